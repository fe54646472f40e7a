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

// Whether the argument is exactly name.
template <typename Char>
bool isSwitch(const Char* argument, size_t length, const char* name)
{
    size_t i = 0;
    for (; i < length; ++i) {
        if (name[i] == '\0' || argument[i] != static_cast<Char>(name[i])) {
            return false;
        }
    }
    return name[i] == '\0';
}

// The switch an argument names, or null: each sets one mode of the viewer on at start.
template <typename Char>
bool* switchNamed(const Char* argument, size_t length, ViewerSwitches& switches)
{
    const struct {
        const char* name;
        bool ViewerSwitches::*mode;
    } table[] = {
        {"--aspect", &ViewerSwitches::aspect},
        {"--cycle", &ViewerSwitches::cycle},
        {"--extended", &ViewerSwitches::extended},
    };
    for (const auto& entry : table) {
        if (isSwitch(argument, length, entry.name)) {
            return &(switches.*entry.mode);
        }
    }
    return nullptr;
}

template <typename Char>
const Char* skipSwitches(const Char* arguments, ViewerSwitches& switches)
{
    const Char* rest = arguments;
    while (rest != nullptr) {
        size_t length = 0;
        bool quoted = false;
        const Char* argument = firstArgument(rest, length, quoted);
        bool* mode = quoted ? nullptr : switchNamed(argument, length, switches);
        if (mode == nullptr) {
            break;
        }
        *mode = true;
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

const char* skipViewerSwitches(const char* arguments, ViewerSwitches& switches)
{
    return skipSwitches(arguments, switches);
}

const wchar_t* skipViewerSwitches(const wchar_t* arguments, ViewerSwitches& switches)
{
    return skipSwitches(arguments, switches);
}

bool firstCommandLinePath(const char* commandLine, char* path, size_t pathSize)
{
    return copyFirstArgument(commandLine, path, pathSize);
}

bool firstCommandLinePath(const wchar_t* commandLine, wchar_t* path, size_t pathSize)
{
    return copyFirstArgument(commandLine, path, pathSize);
}
