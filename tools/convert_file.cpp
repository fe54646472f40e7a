// One file's conversion: the output checks, the decoder's load with its boxes collected, and the
// picture written through PictureOutput.
#include "convert_file.h"

#include "error_box.h"
#include "error_box_stderr.h"
#include "file_reader.h"
#include "ilbm_image.h"

#include <filesystem>
#include <system_error>

namespace {

const char* const OPEN_FAILED = "Failed to open the Amiga IFF file!";

// Collects this thread's boxes for as long as it lives.
struct BoxCollection {
    std::string lines;
    BoxCollection() { collectBoxLinesOfThisThread(&lines); }
    ~BoxCollection() { collectBoxLinesOfThisThread(nullptr); }
    BoxCollection(const BoxCollection&) = delete;
    BoxCollection& operator=(const BoxCollection&) = delete;

    // The decoder shows one box per failure; its line without the newline.
    std::string line() const
    {
        const size_t end = lines.find('\n');
        return lines.substr(0, end);
    }
};

bool isTheInput(const FileConversion& conversion)
{
    if (conversion.input == "-" || conversion.output == "-") return false;
    std::error_code error;
    return std::filesystem::equivalent(conversion.input, conversion.output, error) && !error;
}

bool writePicture(const IlbmImage& image, const FileConversion& conversion, ConversionFailure& failure)
{
    PictureOutput output;
    PictureShape shape;
    shape.width = image.rgbWidth;
    shape.height = image.rgbHeight;
    shape.xAspect = image.xAspect;
    shape.yAspect = image.yAspect;
    failure.kind = FailureKind::Output;
    if (!output.open(conversion.output, conversion.format, failure.text)) return false;
    bool written = output.begin(shape);
    // rgbData holds the picture bottom row first.
    const size_t stride = image.rgbRowStride();
    for (uint32_t row = 0; written && row < image.rgbHeight; ++row) {
        written = output.writeRow(image.rgbData + static_cast<size_t>(image.rgbHeight - 1 - row) * stride);
    }
    if (!output.finish(failure.text)) return false;
    failure.kind = FailureKind::None;
    return true;
}

} // namespace

bool convertFile(const FileConversion& conversion, ConversionFailure& failure)
{
    failure = ConversionFailure();
    if (isTheInput(conversion)) {
        failure.kind = FailureKind::Output;
        failure.text = "cannot write " + conversion.output + ": it is the input file";
        return false;
    }
    BoxCollection boxes;
    // The record lives only inside this block, so its destructor writes the trace's last line here.
    IlbmImage image;
    bool loaded;
    if (conversion.input == "-") {
        FileReader reader;
        loaded = reader.openStandardInput() ? image.loadFrom(reader, "-")
                                            : (showMessageBox(OPEN_FAILED, "Error", BoxIcon::Error), false);
    } else {
        loaded = image.loadFile(conversion.input.c_str());
    }
    if (!loaded) {
        failure.kind = FailureKind::Box;
        failure.text = boxes.line();
        return false;
    }
    if (!image.isLoaded() || image.rgbWidth == 0 || image.rgbHeight == 0) {
        failure.kind = FailureKind::NoPicture;
        return false;
    }
    return writePicture(image, conversion, failure);
}

std::string failureLine(const FileConversion& conversion, const ConversionFailure& failure, bool inBatch)
{
    std::string line;
    if (inBatch) {
        line = "brackwen-convert: ";
        appendEscaped(line, conversion.input.c_str(), EscapeRule::ControlCharacters);
        line += ": ";
    }
    switch (failure.kind) {
    case FailureKind::Box:
        line += failure.text;
        break;
    case FailureKind::NoPicture:
        if (!inBatch) {
            line = "brackwen-convert: ";
            appendEscaped(line, conversion.input.c_str(), EscapeRule::ControlCharacters);
            line += " ";
        }
        line += "holds no picture (no BODY chunk after a valid BMHD)";
        break;
    case FailureKind::Output:
        if (!inBatch) line = "brackwen-convert: ";
        appendEscaped(line, failure.text.c_str(), EscapeRule::ControlCharacters);
        break;
    case FailureKind::None:
        break;
    }
    return line;
}
