// Ctrl-C and its kin: once watched for, SIGINT, SIGTERM and SIGHUP end the process leaving nothing
// of the run but the outputs already finished, with the exit status 128 + the signal's number.
#pragma once

// Call before the work starts. A signal ignored when the process started stays ignored
// (nohup, a background job).
void watchForInterruptions();
