// The standard-error box of native tools: "<caption>: <text>" as one line. Bytes a file brought into
// the text (a form type, a chunk id) may be anything, so the line shows them escaped; a thread may
// collect its own box lines instead, to report them against the file it was working on.
#pragma once

#include <string>

enum class EscapeRule {
    AllButPrintableAscii,  // box texts: every byte outside 0x20-0x7E, and the backslash, as \xHH
    ControlCharacters,     // names the user gave: only 0x00-0x1F and 0x7F as \xHH
};
void appendEscaped(std::string& line, const char* text, EscapeRule rule);

// The line a box shows as on standard error, without its newline.
std::string boxLine(const char* text, const char* caption);

// From now on the calling thread's box lines, each with its newline, are appended to collector
// instead of going to standard error; null restores standard error.
void collectBoxLinesOfThisThread(std::string* collector);
