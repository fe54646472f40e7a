// The converter's output as the decoder's row sink: the output file is made at the first picture
// (so a file that fails before one, or holds none, never touches it), every later picture starts it
// over, and the last one is put in place whole, or copied to standard output, or nothing remains.
#pragma once

#include "encoding_sink.h"
#include "output_file.h"
#include "output_format.h"
#include "picture_sink.h"
#include "write_behind.h"

#include <string>

class PictureOutput : public PictureSink {
public:
    // The name "-" is standard output. secondThread lets large writes overlap the decoding.
    PictureOutput(const std::string& path, OutputFormat format, bool secondThread);
    ~PictureOutput();
    PictureOutput(const PictureOutput&) = delete;
    PictureOutput& operator=(const PictureOutput&) = delete;

    void startPicture(const BitmapHeader& header) override;
    unsigned char* rowSpace(size_t bytes) override;
    void takeRow(const unsigned char* row) override;

    // A picture with pixels has begun (the last one counts: an empty picture replaces the one before).
    bool holdsPicture() const { return hasPixels; }
    // Completes the last picture and puts it in place; on failure reason says why and nothing remains.
    bool finish(std::string& reason);

private:
    bool writable() const;
    void dropEncoder();
    std::string failureText() const;

    const std::string path;
    const OutputFormat format;
    const bool writeOnSecondThread;
    OutputFile file;
    WriteBehind stream;
    EncodingSink* encoder = nullptr;
    bool created = false;
    bool hasPixels = false;
    std::string refusal;         // why the output may not be written at all
    std::string encoderFailure;  // why an encoder failed
    int systemError = 0;  // errno of a failed step
};
