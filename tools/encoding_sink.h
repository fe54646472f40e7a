// A picture encoder: one of the decoder's row sinks, turning one picture's rows into a format's
// bytes on the output's byte stream. The encoders are ppm_sink and png_sink; picture_output picks
// one per picture and owns the stream and the file.
#pragma once

#include "picture_sink.h"
#include "write_behind.h"

#include <string>

class EncodingSink : public PictureSink {
public:
    explicit EncodingSink(WriteBehind& byteStream) : stream(byteStream) {}
    virtual ~EncodingSink() = default;
    EncodingSink(const EncodingSink&) = delete;
    EncodingSink& operator=(const EncodingSink&) = delete;

    // Writes what follows the last row; false if the encoder failed.
    virtual bool finish() = 0;
    // The encoder has failed (the stream's own failures are the stream's); why() says why.
    bool failed() const { return !failure.empty(); }
    const std::string& why() const { return failure; }

protected:
    WriteBehind& stream;
    std::string failure;
};
