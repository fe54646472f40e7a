// A box as one line, with the bytes a file brought into its text escaped.
#include "box_line.h"

namespace {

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
