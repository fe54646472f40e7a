// One file's conversion: the output checks, the decoder's streamed load with its boxes collected,
// and the rows going straight into the PictureOutput as the decoder hands them over.
#include "convert_file.h"

#include "error_box.h"
#include "error_box_stderr.h"
#include "file_reader.h"
#include "ilbm_image.h"
#include "picture_output.h"

#include <filesystem>
#include <system_error>

namespace {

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
    PictureOutput sink(conversion.output, conversion.format, conversion.writeBehind);
    // The record lives only inside this block, so its destructor writes the trace's last line here.
    IlbmImage image;
    bool loaded;
    if (conversion.input == "-") {
        FileReader reader;
        loaded = reader.openStandardInput() ? image.loadFrom(reader, "-", &sink)
                                            : failWithBox(MESSAGE_OPEN_FAILED);
    } else {
        loaded = image.streamFile(conversion.input.c_str(), sink);
    }
    if (!loaded) {
        failure.kind = FailureKind::Box;
        failure.text = boxes.line();
        return false;
    }
    if (!sink.holdsPicture()) {
        failure.kind = FailureKind::NoPicture;
        return false;
    }
    if (!sink.finish(failure.text)) {
        failure.kind = FailureKind::Output;
        return false;
    }
    return true;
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
