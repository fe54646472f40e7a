// A picture held for PNG encoding: the sink gathers every row here, as palette indices (one byte
// a pixel) while the picture has no more than 256 colours (with its transparency, colours and
// alpha), else as RGB, or RGBA when it is transparent; a platform's PNG writer (png_writer.h) then
// encodes it whole. Each row leaves its first byte free for the filter type.
#pragma once

#include <cstddef>
#include <cstdint>

// What every PNG file begins with.
constexpr unsigned char PNG_SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// The colour types the converter writes.
constexpr unsigned char PNG_GREY = 0;
constexpr unsigned char PNG_RGB = 2;
constexpr unsigned char PNG_INDEXED = 3;
constexpr unsigned char PNG_RGBA = 6;

void putBigEndian32(unsigned char* to, uint32_t value);

struct HeldPngPicture {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t xAspect = 0;  // 0 on either side: no pixel aspect known
    uint32_t yAspect = 0;
    bool indexed = false;
    unsigned paletteEntries = 0;  // the colours met, in the order met, at most 256
    unsigned char palette[3 * 256] = {};
    // Some pixel is not opaque: an indexed picture carries its entries' alpha (tRNS), any other is
    // RGBA. Without it the picture is written exactly as one that never had alpha.
    bool alpha = false;
    unsigned char paletteAlpha[256] = {};
    // The colours come from a colour map (palette, HAM, EHB: all but deep pictures): neighbours
    // repeat exact values, which deflate finds unfiltered; a deep picture's gradients want the filters.
    bool coloursFromMap = false;
    unsigned char* rows = nullptr;  // height rows of stride bytes: the filter byte, then the pixels
    size_t stride = 0;
    unsigned greyDepth = 0;         // after prepareSamples: the grey samples' depth, 0 when not grey

    unsigned char* row(uint32_t y) const { return rows + static_cast<size_t>(y) * stride + 1; }
    // The smallest PNG bit depth that holds the indices (1, 2, 4 or 8); 8 for RGB and RGBA.
    unsigned bitDepth() const;
    // The bytes of a pixel of a picture not indexed: 3, or 4 with alpha.
    unsigned pixelBytes() const { return alpha ? 4 : 3; }
    // Bytes of one row as PNG lays it out: indices packed at bitDepth, or 3 or 4 per pixel.
    size_t packedRowBytes() const;
    // Packs every row's indices to bitDepth, first pixel in the high bits, in place.
    void packIndices();
    // Packs every row's bytes, or the levels they index (when levels is not null), to depth bits.
    void packSamples(unsigned depth, const unsigned char* levels);
    // The rows as the written PNG holds them before filtering: an indexed picture whose colours are
    // all grey becomes grey samples when they take no more bits than its indices (no palette to
    // write, and levels that filters can predict), as netpbm writes such a picture; else packIndices.
    // A transparent indexed picture stays indexed, its entries that are not opaque put first so
    // that the tRNS chunk, which lists alpha up to the last of them, is as short as it can be.
    void prepareSamples();
    // The entries the tRNS chunk lists: up to the last that is not opaque.
    unsigned alphaEntries() const;
    unsigned char colourType() const
    {
        return greyDepth != 0 ? PNG_GREY : indexed ? PNG_INDEXED : alpha ? PNG_RGBA : PNG_RGB;
    }
    unsigned sampleDepth() const { return greyDepth != 0 ? greyDepth : bitDepth(); }
    size_t sampleRowBytes() const;
    // The filters' step back: a pixel's bytes, or 1 below 8 bits a pixel.
    unsigned filterPixelBytes() const { return indexed || greyDepth != 0 ? 1 : pixelBytes(); }
    // Filters have a chance only on whole bytes a sample that lie in an order: grey levels and RGB,
    // not indices in the order their colours were met (libpng filters no palette picture either).
    bool filtersCanHelp() const { return sampleDepth() == 8 && colourType() != PNG_INDEXED; }
    // The rows one after the other, each its filter byte and samples, dropping the rest of each stride.
    void closeUpRows();
    // The pHYs chunk's 9 bytes for the pixel aspect, when the header gave one that is not square
    // (square pixels are PNG's own assumption).
    bool hasAspect() const { return xAspect != 0 && yAspect != 0 && xAspect != yAspect; }
    void aspectChunkData(unsigned char data[9]) const;

private:
    void putTransparentEntriesFirst();
};
