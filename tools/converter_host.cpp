// The converter's host: the first box as a value, the trace where the conversion sends it.
#include "converter_host.h"

#include "standard_streams.h"

void ConverterHost::showBox(const char* text, const char* caption, BoxIcon)
{
    if (shown) return;
    shown = true;
    shownText = text;
    shownCaption = caption;
}

void ConverterHost::writeTraceLine(const char* line)
{
    switch (traceTo) {
    case TraceTo::StandardError: {
        // Standard output is the picture's; the line goes out whole, as the host's lines do.
        std::string whole(line);
        whole.push_back('\n');
        writeToStandardError(whole);
        return;
    }
    case TraceTo::Text:
        traceText->append(line).push_back('\n');
        return;
    case TraceTo::Nowhere:
        return;
    }
}
