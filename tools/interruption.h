// Ctrl-C and its kin: once watched for, SIGINT, SIGTERM and SIGHUP end the process leaving nothing
// of the run but the outputs already finished, with the exit status 128 + the signal's number.
#pragma once

// Call first thing. A signal ignored when the process started stays ignored
// (nohup, a background job).
void watchForInterruptions();

// Once a watched signal has come, never returns: the process is being ended with that signal's
// status. Called where the run would otherwise report a failure the clean-up caused, or exit first.
void waitIfInterrupted();

// While a progress line stands unfinished on standard error, a stop ends it with a line feed, so
// that the shell's prompt starts a line of its own.
void noteProgressLine(bool standing);
