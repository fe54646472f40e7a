// The conversion plan: what converting one BODY needs, worked out once from the header, colour map
// and view mode read before it (the sizes, how many rows the body gives, the palettes and lookup
// tables), so that a row is converted from the plan and the row's bytes alone.
#pragma once

#include "extended_chunks.h"
#include "ilbm_format.h"
#include "pixel_rules.h"

#include <cstdint>

// How a picture's rows are made.
enum class RowRoute {
    Deep,          // 24 planes: three 8-plane channels give red, green and blue
    HamTable,      // HAM of at most 8 planes: the HAM step looked up by the pixel's plane bits
    ColourTable,   // palette or EHB of at most 8 planes: the finished colour looked up the same way
    PlaneByPlane,  // any other depth: index and control summed plane by plane, then the word writers
    // The extended reading's routes (extended_plan.cpp picks them):
    Chunky,        // FORM PBM: a byte per pixel holds its plane bits, through the ColourTable or HAM tables
    DeepChannels,  // ILBM of 3n planes, n bits a channel, or 32 and 64 planes with alpha
    WideIndex,     // ILBM of 9 to 16 planes as indices: the plane bits index the colour map (or are grey)
    Pixels,        // DEEP: the source row is each pixel's red, green, blue and alpha bytes
    AlphaThenRgb,  // RGB8, RGBN: the source row is the pixels' alpha bytes, then their red, green, blue
};

// Where a pixel's transparency comes from, for a sink that asks for it.
enum class AlphaSource {
    None,               // opaque
    MaskPlane,          // masking 1: the plane row behind the row's bitplanes, 1 opaque
    TransparentColour,  // masking 2: the pixel's plane bits equal the header's transparent colour
    Channel,            // the route's own alpha: alpha planes, a DEEP alpha element, the genlock bit
};

constexpr unsigned char NO_SHIFT = 0xFF;

struct ConversionPlan {
    BitmapHeader header;      // the bitmap header the body is converted with
    uint32_t width;
    uint32_t height;
    uint32_t bitplanes;
    int32_t viewMode;         // the mode the pixels follow: VIEWMODE_NORMAL for 24 planes
    RowRoute route;

    uint64_t planeRowBytes;   // P: 2 bytes per 16 pixels
    uint64_t imageRowBytes;   // bitplanes x P: the bytes of a source row that carry pixels
    uint64_t sourceRowBytes;  // S: imageRowBytes, and one more plane row (the mask) when masking is 1
    uint64_t rgbStride;       // R: 3 x width pixel bytes and width mod 4 pad bytes, a multiple of 4
    uint64_t rgbSize;         // height x R
    uint64_t rowCount;        // source rows the body gives, top row first, at most height
    bool packed;              // ByteRun1: the body unpacks to height rows, whatever its chunk length
    uint64_t bodyBytes;       // what the whole body holds: the chunk length, or height x S when packed

    unsigned char palette[PALETTE_BYTES];     // as stored; entries beyond the colour map black
    unsigned char hamEntries[PALETTE_BYTES];  // HamTable and PlaneByPlane in HAM modes
    uint32_t colours[256];                    // ColourTable
    uint32_t hamKept[256];                    // HamTable
    uint32_t hamChanged[256];
    unsigned char indexShift[256];            // PlaneByPlane: where each plane's bit enters the
    unsigned char controlShift[256];          // index and the control value, or NO_SHIFT
    // ColourTable, HamTable, Chunky: the plane-bit values whose table entry a palette entry feeds
    // (HAM: those of control 0), by index: paletteUsers[userStart[i]] up to userStart[i + 1].
    unsigned char paletteUsers[256];
    uint16_t userStart[257];
    PixelSplit splits[256];  // each plane-bit value's index and control

    AlphaSource alpha;
    // The extended reading's: the form, and what its routes need besides the above.
    PictureForm form;
    uint32_t channelBits;                 // DeepChannels: bits a channel (planes a channel)
    bool channelAlpha;                    // DeepChannels: a fourth channel of alpha planes follows
    const unsigned char* wideColourMap;   // WideIndex: the record's colour map, wideEntries entries;
                                          // null: the indices are grey levels
    uint32_t wideEntries;
    uint64_t scratchBytes;                // more working memory a route asks of the row converter

    // Works the plan out for a BODY whose chunk header gives bodyLength bytes (what a plain body
    // holds; a packed one always unpacks to height rows), from the header, the viewMode and the
    // colourEntries entries of colourMap (none when it is null) read before it.
    void prepare(const BitmapHeader& bitmapHeader, int32_t viewMode, const unsigned char* colourMap,
                 uint32_t colourEntries, uint32_t bodyLength);
    // The palette and the lookup tables again, from another colour map of colourEntries entries
    // (a row of a picture whose palette changes from line to line); sizes and route stay.
    void refillPalette(const unsigned char* colourMap, uint32_t colourEntries);
    // The same for a colour map of 256 entries that differs from the palette held in the count
    // registers listed only: their entries and the table entries they feed, the rest kept.
    void refillEntries(const unsigned char* colourMap, const unsigned char* registers, unsigned count);

private:
    void fillPaletteUsers();
};
