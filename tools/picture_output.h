// The converter's output as the decoder's row sink: the output file is made at the first picture
// (so a file that fails before one, or holds none, never touches it), every later picture starts it
// over, and the last one is put in place whole or nothing remains; a stream (standard output, a
// pipe, a device) is sent the rows as they come. With the pixel aspect corrected, each pixel is
// repeated by the aspect's factors across and down on its way to the encoder, and so is its alpha.
#pragma once

#include "conversion_failure.h"
#include "encoding_sink.h"
#include "output_file.h"
#include "output_format.h"
#include "picture_sink.h"
#include "pixel_aspect.h"
#include "write_behind.h"

#include <string>

class IlbmImage;

class PictureOutput : public PictureSink {
public:
    // The name "-" is standard output. secondThread lets large writes overlap the decoding.
    PictureOutput(const std::string& path, OutputFormat format, bool secondThread);
    ~PictureOutput();
    PictureOutput(const PictureOutput&) = delete;
    PictureOutput& operator=(const PictureOutput&) = delete;

    // Every later picture is scaled by its pixel aspect (pixel_aspect.h), from its header and the
    // CAMG mode word the record holds when the picture begins; a scaled one carries no pHYs.
    void correctAspect(const IlbmImage& record) { aspectRecord = &record; }
    // PNG pictures that carry transparency are written with an alpha channel (--alpha).
    void keepAlpha(bool on) { alphaWanted = on; }

    void startPicture(const BitmapHeader& header) override;
    unsigned char* rowSpace(size_t bytes) override;
    void takeRow(const unsigned char* row) override;
    // The picture's transparency goes to an encoder that keeps it, when --alpha asks for it.
    bool takesAlpha() const override;
    void startAlpha() override;
    void takeAlphaRow(const unsigned char* alpha) override;

    // Completes the last picture and puts it in place; on failure nothing remains of it.
    bool finish(ConversionFailure& failure);

private:
    bool writable() const;
    void dropEncoder();
    void describeFailure(ConversionFailure& failure) const;

    const std::string path;
    const OutputFormat format;
    const bool writeOnSecondThread;
    OutputFile file;
    WriteBehind stream;
    EncodingSink* encoder = nullptr;
    const IlbmImage* aspectRecord = nullptr;
    bool alphaWanted = false;
    AspectFactors factors = {1, 1};      // the picture's now: 1:1 unless it is being scaled
    bool scaling() const { return factors.x != 1 || factors.y != 1; }
    uint32_t sourceRowBytes = 0;         // 3 x the decoded width
    unsigned char* scaledRow = nullptr;  // one scaled row, 3 x the scaled width
    unsigned char* scaledAlpha = nullptr;  // its alpha, the scaled width, once alpha has started
    bool alphaStarted = false;           // the picture's rows come with their alpha
    bool created = false;
    bool createFailed = false;
    bool placeFailed = false;
    bool hasPixels = false;
    std::string encoderFailure;  // why an encoder failed
    int systemError = 0;         // errno of a failed step of this file's own
};
