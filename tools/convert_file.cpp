// One file's conversion: the output checks, the decoder's streamed load on a host of its own, which
// keeps its box, and its reader kept (so that a refused open or read can be reported with the
// system's reason), and the rows going straight into the PictureOutput as the decoder hands them over.
#include "convert_file.h"

#include "box_line.h"
#include "cycled_png.h"
#include "file_reader.h"
#include "ilbm_image.h"
#include "picture_decoding.h"
#include "picture_output.h"
#include "picture_streaming.h"
#include "program_arguments.h"
#include "utf8_path.h"

#include <filesystem>
#include <system_error>

namespace {

bool isTheInput(const FileConversion& conversion)
{
    if (conversion.input == "-" || conversion.output == "-") return false;
    std::error_code error;
    return std::filesystem::equivalent(pathOf(conversion.input), pathOf(conversion.output), error) && !error;
}

// A load's outcome against the input: its box and the system's reason when it failed, or no
// picture of the file's own.
bool loadedPicture(bool loaded, const FileConversion& conversion, ConverterHost& host, const FileReader& reader,
                   const IlbmImage& image, ConversionFailure& failure)
{
    if (!loaded) {
        failure.file = conversion.input;
        if (host.boxShown()) failure.box = boxLine(host.boxText().c_str(), host.boxCaption().c_str());
        const int error = openingError(conversion.input, reader.systemError());
        if (error != 0) failure.reason = std::generic_category().message(error);
        return false;
    }
    if (!image.holdsItsOwnPicture()) {
        failure.set(conversion.input, ConverterText::NO_PICTURE);
        return false;
    }
    return true;
}

// --cycle: the body and picture held, as the viewer holds them, for the frames to be made from.
bool convertCycled(const FileConversion& conversion, ConverterHost& host, ConversionFailure& failure)
{
    FileReader reader(host);
    IlbmImage image(host);
    image.extendedReading = conversion.extended;
    bool loaded = false;
    if (conversion.input == "-") {
        loaded = walkOpened(image, reader.openStandardInput(), reader, "-", nullptr);
    } else {
#ifdef _WIN32
        loaded = walkOpened(image, reader.open(pathOf(conversion.input).wstring().c_str()), reader,
                            conversion.input.c_str(), nullptr);
#else
        loaded = openAndWalk(image, reader, conversion.input.c_str(), nullptr);
#endif
    }
    return loadedPicture(loaded, conversion, host, reader, image, failure) &&
           writeCycledPng(image, conversion.cycle, conversion.output, failure);
}

} // namespace

bool convertFile(const FileConversion& conversion, ConversionFailure& failure, std::string* traceText)
{
    failure = ConversionFailure();
    if (isTheInput(conversion)) {
        failure.set(conversion.output, ConverterText::OUTPUT_IS_INPUT);
        return false;
    }
    ConverterHost host(conversion.trace, traceText);
    if (conversion.cycle != 0) return convertCycled(conversion, host, failure);
    PictureOutput output(conversion.output, conversion.format, conversion.writeBehind);
    FileReader reader(host);
    // The record lives only inside this block, so its destructor writes the trace's last line here.
    IlbmImage image(host);
    if (conversion.aspect) output.correctAspect(image);
    image.extendedReading = conversion.extended;
    output.keepAlpha(conversion.alpha);
    bool loaded = false;
    if (conversion.input == "-") {
        loaded = streamStandardInput(image, reader, output);
    } else {
#ifdef _WIN32
        // Opened by its UTF-16 name, which every name Windows holds has; the trace shows it as UTF-8.
        loaded = streamFile(image, reader, pathOf(conversion.input).wstring().c_str(), conversion.input.c_str(), output);
#else
        loaded = streamFile(image, reader, conversion.input.c_str(), output);
#endif
    }
    return loadedPicture(loaded, conversion, host, reader, image, failure) && output.finish(failure);
}
