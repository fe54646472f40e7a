// One file's conversion: the output checks, the decoder's streamed load with its boxes collected and
// its reader kept (so that a refused open or read can be reported with the system's reason),
// and the rows going straight into the PictureOutput as the decoder hands them over.
#include "convert_file.h"

#include "error_box_stderr.h"
#include "file_reader.h"
#include "ilbm_image.h"
#include "picture_output.h"
#include "picture_streaming.h"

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
        failure.set(conversion.output, ConverterText::OUTPUT_IS_INPUT);
        return false;
    }
    BoxCollection boxes;
    PictureOutput output(conversion.output, conversion.format, conversion.writeBehind);
    FileReader reader;
    // The record lives only inside this block, so its destructor writes the trace's last line here.
    IlbmImage image;
    const bool loaded = conversion.input == "-" ? streamStandardInput(image, reader, output)
                                                : streamFile(image, reader, conversion.input.c_str(), output);
    if (!loaded) {
        failure.file = conversion.input;
        failure.box = boxes.line();
        if (reader.systemError() != 0) failure.reason = std::generic_category().message(reader.systemError());
        return false;
    }
    if (!output.holdsPicture()) {
        failure.set(conversion.input, ConverterText::NO_PICTURE);
        return false;
    }
    return output.finish(failure);
}
