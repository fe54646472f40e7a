// The PNG encoder: gathers the picture's rows, as palette indices while the picture has no more
// than 256 colours, else as RGB, and has the platform's writer (png_writer.h) encode them whole,
// with the pixel aspect (pHYs) when the header gives both xAspect and yAspect. Given the picture's
// transparency (startAlpha), a colour is its RGB and alpha together, and a picture that turns out
// transparent somewhere is written indexed with the entries' alpha, or else as RGBA.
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
    bool takesAlpha() const override { return true; }
    void startAlpha() override;
    void takeAlphaRow(const unsigned char* alpha) override;
    bool finish() override;

private:
    bool holdRows(size_t stride);
    // The bytes of a held pixel once the picture is not indexed: RGB, or RGBA with its alpha.
    unsigned heldPixelBytes() const { return alphaGiven ? 4 : 3; }
    bool indexRow(const unsigned char* pixels, const unsigned char* alpha, unsigned char* indices);
    bool fallBackToDirectColour();
    void keepOpaqueAsRgb();
    void failWithoutMemory();

    HeldPngPicture picture;
    size_t heldBytes = 0;  // the rows' buffer, with room beyond the last row for the decoder's slack
    uint32_t rowsTaken = 0;
    bool alphaGiven = false;                   // startAlpha came: every row has its alpha
    bool transparent = false;                  // some alpha so far is below 255
    const unsigned char* rowAlpha = nullptr;   // the next row's, from takeAlphaRow
    // The colours met, 0xRRGGBBAA (alpha 255 without transparency), to their index, by open addressing.
    static constexpr unsigned SLOTS = 1024;
    static constexpr uint64_t EMPTY = UINT64_MAX;
    uint64_t slotColour[SLOTS] = {};
    unsigned char slotIndex[SLOTS] = {};
};

// The library the encoder writes with and its version, for --version; each platform's PNG writer
// (png_writer.h) defines it.
std::string pngLibraryVersions();
