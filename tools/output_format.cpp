// The format names and extensions, one table for both.
#include "output_format.h"

#include <cstring>

namespace {

struct FormatName {
    OutputFormat format;
    const char* name;       // as -f takes it
    const char* extension;  // with its dot
};

// Names and extensions here must be lower case, since the lookups lower only the caller's text
// before comparing. The first row also serves as entryOf's fallback.
const FormatName FORMATS[] = {
    {OutputFormat::Ppm, "ppm", ".ppm"},
    {OutputFormat::Png, "png", ".png"},
};

// Changes only ASCII A to Z, whatever the locale; other bytes pass through as they are.
std::string lowerCase(std::string text)
{
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

const char* const PICTURE_EXTENSIONS[] = {".iff", ".ilbm", ".lbm"};

const FormatName& entryOf(OutputFormat format)
{
    for (const FormatName& entry : FORMATS) {
        if (entry.format == format) return entry;
    }
    return FORMATS[0];
}

} // namespace

bool hasExtension(const std::string& path, const char* extension)
{
    const size_t length = std::strlen(extension);
    // The size test comes first because a shorter path would wrap the subtraction and make substr
    // throw. "A.PNG" has 5 characters, so substr(1) gives ".PNG", lowered to ".png".
    return path.size() >= length && lowerCase(path.substr(path.size() - length)) == extension;
}

const char* pictureExtensionOf(const std::string& path)
{
    for (const char* extension : PICTURE_EXTENSIONS) {
        // Returns the table's own lower-case string, not the path's spelling: "X.LBM" gives
        // ".lbm".
        if (hasExtension(path, extension)) return extension;
    }
    return nullptr;
}

// On false, format keeps the value the caller gave it.
bool formatFromName(const std::string& path, OutputFormat& format)
{
    for (const FormatName& entry : FORMATS) {
        if (hasExtension(path, entry.extension)) {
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
    return entryOf(format).extension;
}

const char* formatName(OutputFormat format)
{
    return entryOf(format).name;
}

const char* formatNames()
{
    // Written out by hand, so a new row in FORMATS needs a change here too.
    return "ppm and png";
}
