// The PNG encoder: gathers the picture's rows, as palette indices while the picture has no more
// than 256 colours, else as RGB, and has the platform's writer (png_writer.h) encode them whole,
// with the pixel aspect (pHYs) when the header gives both xAspect and yAspect.
#pragma once

#include "encoding_sink.h"
#include "png_picture.h"

#include <cstdint>
#include <string>

class PngSink : public EncodingSink {
public:
    explicit PngSink(WriteBehind& byteStream) : EncodingSink(byteStream) {}
    ~PngSink() override;

    void startPicture(const BitmapHeader& header) override;
    unsigned char* rowSpace(size_t bytes) override;
    void takeRow(const unsigned char* row) override;
    bool finish() override;

private:
    bool holdRows(size_t stride);
    bool indexRow(const unsigned char* pixels, unsigned char* indices);
    bool fallBackToRgb();
    void failWithoutMemory();

    HeldPngPicture picture;
    size_t heldBytes = 0;  // the rows' buffer, with room beyond the last row for the decoder's slack
    uint32_t rowsTaken = 0;
    // The colours met, 0xRRGGBB, to their index, by open addressing.
    static constexpr unsigned SLOTS = 1024;
    static constexpr uint32_t EMPTY = 0xFFFFFFFFu;
    uint32_t slotColour[SLOTS] = {};
    unsigned char slotIndex[SLOTS] = {};
};

// The library the encoder writes with and its version, for --version; each platform's PNG writer
// (png_writer.h) defines it.
std::string pngLibraryVersions();
