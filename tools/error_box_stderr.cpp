// The message box of native builds: "<caption>: <text>" as one line on standard error, with the
// file's own bytes escaped so that they can neither split the line nor reach the terminal raw.
#include "error_box.h"
#include "error_box_stderr.h"

#include <cstdio>

namespace {

thread_local std::string* threadCollector = nullptr;

bool keptAsIs(unsigned char c, EscapeRule rule)
{
    if (rule == EscapeRule::ControlCharacters) {
        return c >= 0x20 && c != 0x7F;
    }
    return c >= 0x20 && c <= 0x7E && c != '\\';
}

} // namespace

void appendEscaped(std::string& line, const char* text, EscapeRule rule)
{
    static const char HEX[] = "0123456789ABCDEF";
    for (const char* at = text; *at != '\0'; ++at) {
        const unsigned char c = static_cast<unsigned char>(*at);
        if (keptAsIs(c, rule)) {
            line.push_back(*at);
        } else {
            const char escape[4] = {'\\', 'x', HEX[c >> 4], HEX[c & 0x0F]};
            line.append(escape, sizeof escape);
        }
    }
}

std::string boxLine(const char* text, const char* caption)
{
    std::string line;
    appendEscaped(line, caption, EscapeRule::AllButPrintableAscii);
    line.append(": ");
    appendEscaped(line, text, EscapeRule::AllButPrintableAscii);
    return line;
}

void collectBoxLinesOfThisThread(std::string* collector)
{
    threadCollector = collector;
}

void showMessageBox(const char* text, const char* caption, BoxIcon)
{
    const std::string line = boxLine(text, caption);
    if (threadCollector != nullptr) {
        threadCollector->append(line).push_back('\n');
        return;
    }
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
}
