// The first argument of the command line. A Windows path cannot hold a double quote, so quotes
// only ever delimit; a missing closing quote takes the rest of the line.
#include "command_line.h"

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

}  // namespace

bool firstCommandLinePath(const char* commandLine, char* path, size_t pathSize)
{
    if (path == nullptr || pathSize == 0) {
        return false;
    }
    path[0] = '\0';
    if (commandLine == nullptr) {
        return false;
    }
    const char* p = commandLine;
    while (isBlank(*p)) {
        ++p;
    }
    const bool quoted = *p == '"';
    if (quoted) {
        ++p;
    }
    size_t length = 0;
    while (p[length] != '\0' && (quoted ? p[length] != '"' : !isBlank(p[length]))) {
        ++length;
    }
    if (length == 0 || length >= pathSize) {
        return false;
    }
    for (size_t i = 0; i < length; ++i) {
        path[i] = p[i];
    }
    path[length] = '\0';
    return true;
}
