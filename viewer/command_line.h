// The picture named on the command line and the switches before it, as plain text handling with no
// Windows call in it. The viewer reads the wide command line (every name Windows can hold); tests
// use the narrow one.
#pragma once

#include <cstddef>

// The text behind the first argument of commandLine: behind the program's own name in the whole
// command line (GetCommandLineW), quoted or not, by the same rule as below.
const char* skipFirstArgument(const char* commandLine);
const wchar_t* skipFirstArgument(const wchar_t* commandLine);

// The modes the switches before the path turn on at start, every one off without its switch.
struct ViewerSwitches {
    bool aspect = false;    // --aspect: View > "Amiga Pixel Aspect"
    bool cycle = false;     // --cycle: View > "Colour Cycling"
    bool extended = false;  // --extended: View > "Extended Amiga Pictures"
};

// The text after the switches that lead the arguments (the text after the program's name): each
// switch, unquoted, sets its mode in switches. Anything else, a quoted switch included, ends them
// and is left for firstCommandLinePath; null stays null.
const char* skipViewerSwitches(const char* arguments, ViewerSwitches& switches);
const wchar_t* skipViewerSwitches(const wchar_t* arguments, ViewerSwitches& switches);

// Copies the first argument of commandLine (the text after the program's name) into path, a
// buffer of pathSize characters; a buffer one longer than the text always holds it. An argument in
// double quotes may hold blanks (Explorer quotes a path that has them); one without quotes ends at
// the first blank or tab. Further arguments are ignored: of several files only the first is
// opened. False, with path empty, when there is no argument or it does not fit.
bool firstCommandLinePath(const char* commandLine, char* path, size_t pathSize);
bool firstCommandLinePath(const wchar_t* commandLine, wchar_t* path, size_t pathSize);
