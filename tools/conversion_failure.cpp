// The failure line, the same for a lone conversion and for every file of a batch.
#include "conversion_failure.h"

#include "box_line.h"

#include <system_error>

void ConversionFailure::set(const std::string& concerned, const char* text, int error)
{
    file = concerned;
    box = boxLine(text, ConverterText::CAPTION);
    // Error 0 has a message text of its own, so it must give an empty reason, which failureLine
    // leaves out.
    reason = error != 0 ? std::generic_category().message(error) : std::string();
}

void ConversionFailure::setNaming(const std::string& concerned, std::initializer_list<std::string> pieces)
{
    set(concerned, "");
    bool isName = false;
    for (const std::string& piece : pieces) {
        appendEscaped(box, piece.c_str(), isName ? EscapeRule::ControlCharacters : EscapeRule::AllButPrintableAscii);
        isName = !isName;
    }
}

std::string failureLine(const ConversionFailure& failure)
{
    std::string line = "brackwen-convert: ";
    appendEscaped(line, failure.file.c_str(), EscapeRule::ControlCharacters);
    line += ": ";
    // The box was escaped when it was built, so it goes in as it is; file and reason are held raw
    // and escaped only here.
    line += failure.box;
    if (!failure.reason.empty()) {
        line += ": ";
        appendEscaped(line, failure.reason.c_str(), EscapeRule::ControlCharacters);
    }
    return line;
}
