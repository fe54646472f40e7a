// The command line on POSIX systems: main's arguments as they are; the shell has expanded patterns.
#include "program_arguments.h"

std::vector<std::string> programArguments(int argc, char** argv)
{
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) arguments.push_back(argv[i]);
    return arguments;
}

void expandPatterns(std::vector<std::string>&)
{
}

int openingError(const std::string&, int error)
{
    return error;
}
