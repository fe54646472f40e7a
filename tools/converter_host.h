// The converter's host for one conversion: the decoder's first box kept as the conversion's
// failure (a box has no window to show in, and a batch reports each against its own file), the
// trace sent to standard error, gathered for a batch to print in input order, or dropped.
#pragma once

#include "decoder_host.h"

#include <string>

enum class TraceTo { StandardError, Text, Nowhere };

class ConverterHost : public DecoderHost {
public:
    // collected receives the trace for TraceTo::Text; it must outlive the host.
    ConverterHost(TraceTo trace, std::string* collected)
        : traceTo(trace == TraceTo::Text && collected == nullptr ? TraceTo::Nowhere : trace), traceText(collected)
    {
    }

    void showBox(const char* text, const char* caption, BoxIcon icon) override;
    void writeTraceLine(const char* line) override;

    // The decoder shows one box per failure, at its site; these are its caption and text.
    bool boxShown() const { return shown; }
    const std::string& boxText() const { return shownText; }
    const std::string& boxCaption() const { return shownCaption; }

private:
    TraceTo traceTo;
    std::string* traceText;
    bool shown = false;
    std::string shownText;
    std::string shownCaption;
};
