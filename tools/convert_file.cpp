// One file's conversion: the output checks, the decoder's streamed load with its boxes collected,
// and the rows written through PictureOutput as the decoder hands them over.
#include "convert_file.h"

#include "error_box.h"
#include "error_box_stderr.h"
#include "file_reader.h"
#include "ilbm_image.h"
#include "picture_sink.h"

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

// The decoder's rows straight into the output: opened at the first BODY, so a file that fails
// before one, or holds none, never touches it; restarted by every later BODY. A write that fails is
// remembered and reported once the load is over.
class OutputSink : public PictureSink {
public:
    OutputSink(const FileConversion& fileConversion) : conversion(fileConversion) {}

    void startPicture(const IlbmImage& header) override
    {
        shape.width = header.width;
        shape.height = header.height;
        shape.xAspect = header.xAspect;
        shape.yAspect = header.yAspect;
        started = true;
        if (!opened) {
            opened = true;
            writable = output.open(conversion.output, conversion.format, conversion.writeBehind, failure);
        }
        // An empty picture is never written, but it still replaces the one before.
        writable = writable && (shape.width == 0 || shape.height == 0 || output.begin(shape));
    }

    unsigned char* rowSpace(size_t bytes) override { return writable ? output.rowSpace(bytes) : nullptr; }

    void takeRow(const unsigned char* row) override
    {
        writable = writable && output.writeRow(row);
    }

    bool holdsPicture() const { return started && shape.width != 0 && shape.height != 0; }

    // Puts the last picture in place; what is left behind on failure goes with the output.
    bool finish(std::string& reason)
    {
        if (!failure.empty()) {
            reason = failure;
            return false;
        }
        return output.finish(reason);
    }

private:
    const FileConversion& conversion;
    PictureOutput output;
    PictureShape shape;
    std::string failure;  // why the output could not be opened
    bool started = false;
    bool opened = false;
    bool writable = false;  // nothing has failed yet
};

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
    OutputSink sink(conversion);
    // The record lives only inside this block, so its destructor writes the trace's last line here.
    IlbmImage image;
    bool loaded;
    if (conversion.input == "-") {
        FileReader reader;
        loaded = reader.openStandardInput() ? image.loadFrom(reader, "-", &sink)
                                            : (showMessageBox(OPEN_FAILED, "Error", BoxIcon::Error), false);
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
