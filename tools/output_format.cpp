// The format names and extensions, one table for both.
#include "output_format.h"

#include <cstring>

namespace {

struct FormatName {
    OutputFormat format;
    const char* name;       // as -f takes it
    const char* extension;  // with its dot
};

const FormatName FORMATS[] = {
    {OutputFormat::Ppm, "ppm", ".ppm"},
    {OutputFormat::Png, "png", ".png"},
};

std::string lowerCase(std::string text)
{
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

} // namespace

bool formatFromName(const std::string& path, OutputFormat& format)
{
    const std::string lower = lowerCase(path);
    for (const FormatName& entry : FORMATS) {
        const size_t length = std::strlen(entry.extension);
        if (lower.size() >= length && lower.compare(lower.size() - length, length, entry.extension) == 0) {
            format = entry.format;
            return true;
        }
    }
    return false;
}

bool formatFromOption(const std::string& name, OutputFormat& format)
{
    const std::string lower = lowerCase(name);
    for (const FormatName& entry : FORMATS) {
        if (lower == entry.name) {
            format = entry.format;
            return true;
        }
    }
    return false;
}

const char* extensionOf(OutputFormat format)
{
    for (const FormatName& entry : FORMATS) {
        if (entry.format == format) return entry.extension;
    }
    return "";
}
