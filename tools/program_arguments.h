// The command line as UTF-8 strings, the program's name left out: main's own arguments on POSIX
// systems, whose shells expand patterns; on Windows the wide command line, so that any name opens,
// and operands with * or ? expanded here, since neither cmd nor PowerShell expands them.
// program_arguments_posix.cpp and program_arguments_win32.cpp.
#pragma once

#include <string>
#include <vector>

std::vector<std::string> programArguments(int argc, char** argv);
// Replaces each operand whose last part holds * or ? by the files it matches, in order of their
// names; one that matches none stays as typed, to fail at its opening as on any other system.
void expandPatterns(std::vector<std::string>& operands);
// The reason to give for an operand whose opening failed with error: a pattern left as typed names
// no file, which Windows reports as an invalid name.
int openingError(const std::string& operand, int error);
