// The converter's host: the first box as a value, the trace where the conversion sends it.
#include "converter_host.h"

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
    case TraceTo::StandardOutput:
        DecoderHost::writeTraceLine(line);
        return;
    case TraceTo::Text:
        traceText->append(line).push_back('\n');
        return;
    case TraceTo::Nowhere:
        return;
    }
}
