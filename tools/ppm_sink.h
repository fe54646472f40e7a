// The PPM encoder: binary PPM (P6, maxval 255), the header and then each row's pixel bytes as
// the decoder makes them, most rows made straight in the stream's buffer.
#pragma once

#include "encoding_sink.h"

#include <cstdint>

class PpmSink : public EncodingSink {
public:
    explicit PpmSink(WriteBehind& byteStream) : EncodingSink(byteStream) {}

    void startPicture(const BitmapHeader& header) override;
    unsigned char* rowSpace(size_t bytes) override;
    void takeRow(const unsigned char* row) override;
    bool finish() override { return true; }

private:
    uint32_t rowBytes = 0;  // the pixel bytes of a row, without the decoder's pad
    unsigned char* reservedRow = nullptr;
};
