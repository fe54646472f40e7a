// The driver's subcommands for the dialogs, the About box's OpenGL strings and the export's
// message boxes. Kept apart from the viewer driver's own commands; main() offers each command here first.
#pragma once

// Runs the subcommand argv[1] when it is one of these and stores its exit code; false otherwise.
bool runDialogsCommand(int argc, char** argv, int& exitCode);
