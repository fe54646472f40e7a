// A box as one line of text, for the hosts that have no window to show it in ("<caption>: <text>"),
// and the escaping that keeps a file's own bytes (a form type, a chunk id) or a user's names from
// splitting such a line or reaching a terminal raw.
#pragma once

#include <string>

enum class EscapeRule {
    AllButPrintableAscii,  // box texts: every byte outside 0x20-0x7E, and the backslash, as \xHH
    ControlCharacters,     // names the user gave: only 0x00-0x1F and 0x7F as \xHH
};
void appendEscaped(std::string& line, const char* text, EscapeRule rule);

// The line a box shows as, without its newline.
std::string boxLine(const char* text, const char* caption);
