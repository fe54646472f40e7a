// The picture named on the command line, as plain text handling with no Windows call in it.
#pragma once

#include <cstddef>

// Copies the first argument of commandLine (the text after the program's name, as WinMain gets
// it) into path, a buffer of pathSize bytes. An argument in double quotes may hold blanks (Explorer
// quotes a path that has them); one without quotes ends at the first blank or tab. Further
// arguments are ignored: of several files only the first is opened. False, with path empty, when
// there is no argument or it does not fit.
bool firstCommandLinePath(const char* commandLine, char* path, size_t pathSize);
