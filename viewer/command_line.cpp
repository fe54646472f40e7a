// The first argument of the command line. A Windows path cannot hold a double quote, so quotes
// only ever delimit; a missing closing quote takes the rest of the line.
#include "command_line.h"

namespace {

template <typename Char>
bool isBlank(Char c)
{
    return c == ' ' || c == '\t';
}

// Where the first argument starts and how long it is, its quotes left out.
template <typename Char>
const Char* firstArgument(const Char* commandLine, size_t& length, bool& quoted)
{
    const Char* p = commandLine;
    while (isBlank(*p)) {
        ++p;
    }
    quoted = *p == '"';
    if (quoted) {
        ++p;
    }
    length = 0;
    while (p[length] != '\0' && (quoted ? p[length] != '"' : !isBlank(p[length]))) {
        ++length;
    }
    return p;
}

template <typename Char>
const Char* skipArgument(const Char* commandLine)
{
    if (commandLine == nullptr) {
        return nullptr;
    }
    size_t length = 0;
    bool quoted = false;
    const Char* rest = firstArgument(commandLine, length, quoted) + length;
    return quoted && *rest == '"' ? rest + 1 : rest;
}

template <typename Char>
bool isAspectSwitch(const Char* argument, size_t length)
{
    const char* const name = "--aspect";
    for (size_t i = 0; i < length; ++i) {
        if (name[i] == '\0' || argument[i] != static_cast<Char>(name[i])) {
            return false;
        }
    }
    return length == 8;
}

template <typename Char>
const Char* skipSwitches(const Char* arguments, bool& aspect)
{
    const Char* rest = arguments;
    while (rest != nullptr) {
        size_t length = 0;
        bool quoted = false;
        const Char* argument = firstArgument(rest, length, quoted);
        if (quoted || !isAspectSwitch(argument, length)) {
            break;
        }
        aspect = true;
        rest = argument + length;
    }
    return rest;
}

template <typename Char>
bool copyFirstArgument(const Char* commandLine, Char* path, size_t pathSize)
{
    if (path == nullptr || pathSize == 0) {
        return false;
    }
    path[0] = '\0';
    if (commandLine == nullptr) {
        return false;
    }
    size_t length = 0;
    bool quoted = false;
    const Char* p = firstArgument(commandLine, length, quoted);
    if (length == 0 || length >= pathSize) {
        return false;
    }
    for (size_t i = 0; i < length; ++i) {
        path[i] = p[i];
    }
    path[length] = '\0';
    return true;
}

}  // namespace

const char* skipFirstArgument(const char* commandLine)
{
    return skipArgument(commandLine);
}

const wchar_t* skipFirstArgument(const wchar_t* commandLine)
{
    return skipArgument(commandLine);
}

const char* skipViewerSwitches(const char* arguments, bool& aspect)
{
    return skipSwitches(arguments, aspect);
}

const wchar_t* skipViewerSwitches(const wchar_t* arguments, bool& aspect)
{
    return skipSwitches(arguments, aspect);
}

bool firstCommandLinePath(const char* commandLine, char* path, size_t pathSize)
{
    return copyFirstArgument(commandLine, path, pathSize);
}

bool firstCommandLinePath(const wchar_t* commandLine, wchar_t* path, size_t pathSize)
{
    return copyFirstArgument(commandLine, path, pathSize);
}
