// The output's course through a conversion: the file, the byte stream over it and one encoder per
// picture, chosen here by the format; the end puts the file in place or closes the stream.
#include "picture_output.h"

#include "ilbm_format.h"
#include "ilbm_image.h"
#include "png_sink.h"
#include "ppm_sink.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <system_error>

namespace {

EncodingSink* newEncoder(OutputFormat format, WriteBehind& stream)
{
    switch (format) {
    case OutputFormat::Png:
        return new (std::nothrow) PngSink(stream);
    case OutputFormat::Ppm:
        break;
    }
    return new (std::nothrow) PpmSink(stream);
}

} // namespace

PictureOutput::PictureOutput(const std::string& outputPath, OutputFormat outputFormat, bool secondThread)
    : path(outputPath), format(outputFormat), writeOnSecondThread(secondThread)
{
}

PictureOutput::~PictureOutput()
{
    delete[] scaledRow;
    delete[] scaledAlpha;
    dropEncoder();
    stream.stop();
    file.discard();
}

void PictureOutput::dropEncoder()
{
    if (encoder != nullptr && encoder->failed() && encoderFailure.empty()) encoderFailure = encoder->why();
    delete encoder;
    encoder = nullptr;
}

bool PictureOutput::writable() const
{
    return !createFailed && encoderFailure.empty() && systemError == 0 && file.error() == 0 &&
           stream.error() == 0 && (encoder == nullptr || !encoder->failed());
}

void PictureOutput::startPicture(const BitmapHeader& decodedHeader)
{
    factors = {1, 1};
    alphaStarted = false;
    BitmapHeader header = decodedHeader;
    if (aspectRecord != nullptr) {
        const AspectFactors wanted = pixelAspectFactors(header.xAspect, header.yAspect, aspectRecord->camgMode);
        if (wanted.x != 1 || wanted.y != 1) {
            factors = wanted;
            header.width *= wanted.x;
            header.height *= wanted.y;
            // The pixels are square now: an aspect chunk would correct them twice.
            header.xAspect = 0;
            header.yAspect = 0;
        }
    }
    sourceRowBytes = 3u * decodedHeader.width;
    hasPixels = header.width != 0 && header.height != 0;
    if (!created) {
        created = true;
        if (!file.create(path)) {
            createFailed = true;
            return;
        }
    } else {
        // A later picture replaces the one begun: start again from an empty file.
        dropEncoder();
        stream.stop();
        if (writable()) file.startOver();
    }
    if (!writable()) return;
    if (!stream.start(file, writeOnSecondThread)) {
        systemError = ENOMEM;
        return;
    }
    // An empty picture is never written, but it still replaces the one before.
    if (!hasPixels) return;
    encoder = newEncoder(format, stream);
    if (encoder == nullptr) {
        systemError = ENOMEM;
        return;
    }
    if (scaling()) {
        delete[] scaledRow;
        scaledRow = new (std::nothrow) unsigned char[3u * static_cast<size_t>(header.width)];
        if (scaledRow == nullptr) {
            systemError = ENOMEM;
            return;
        }
    }
    encoder->startPicture(header);
}

bool PictureOutput::takesAlpha() const
{
    return alphaWanted && encoder != nullptr && encoder->takesAlpha();
}

void PictureOutput::startAlpha()
{
    if (encoder == nullptr || !writable()) return;
    if (scaling()) {
        delete[] scaledAlpha;
        scaledAlpha = new (std::nothrow) unsigned char[static_cast<size_t>(sourceRowBytes / 3) * factors.x];
        if (scaledAlpha == nullptr) {
            systemError = ENOMEM;
            return;
        }
    }
    alphaStarted = true;
    encoder->startAlpha();
}

void PictureOutput::takeAlphaRow(const unsigned char* alpha)
{
    if (!alphaStarted || !writable()) return;
    if (!scaling()) {
        encoder->takeAlphaRow(alpha);
        return;
    }
    // Scaled like the row it comes before, and given again before each of its copies.
    unsigned char* out = scaledAlpha;
    for (uint32_t x = 0; x < sourceRowBytes / 3; ++x, out += factors.x) std::memset(out, alpha[x], factors.x);
}

unsigned char* PictureOutput::rowSpace(size_t bytes)
{
    // A scaled row is built apart, so the decoded one goes into the walk's own row.
    if (scaling()) return nullptr;
    return encoder != nullptr && writable() ? encoder->rowSpace(bytes) : nullptr;
}

void PictureOutput::takeRow(const unsigned char* row)
{
    if (encoder == nullptr || !writable()) return;
    if (!scaling()) {
        encoder->takeRow(row);
        return;
    }
    unsigned char* out = scaledRow;
    for (uint32_t at = 0; at < sourceRowBytes; at += 3) {
        for (uint32_t copy = 0; copy < factors.x; ++copy, out += 3) {
            out[0] = row[at];
            out[1] = row[at + 1];
            out[2] = row[at + 2];
        }
    }
    for (uint32_t copy = 0; copy < factors.y && writable(); ++copy) {
        if (alphaStarted) encoder->takeAlphaRow(scaledAlpha);
        encoder->takeRow(scaledRow);
    }
}

bool PictureOutput::finish(ConversionFailure& failure)
{
    bool done = hasPixels && writable() && encoder->finish();
    dropEncoder();
    done = stream.finish() && done;
    if (done) {
        done = file.putInPlace();
        placeFailed = !done && !file.isStream();
    }
    if (!done) {
        describeFailure(failure);
        file.discard();
    }
    return done;
}

void PictureOutput::describeFailure(ConversionFailure& failure) const
{
    if (file.refusedToStartOver()) {
        failure.set(path, ConverterText::STREAM_RESTARTED);
        return;
    }
    int error = systemError;
    if (error == 0) error = file.error();
    if (error == 0) error = stream.error();
    const char* text = createFailed ? ConverterText::CREATE_FAILED
                       : placeFailed ? ConverterText::PLACE_FAILED
                                     : ConverterText::WRITE_FAILED;
    failure.set(path, text, error);
    if (error == 0) failure.reason = encoderFailure;
}
