// The row writers of the extended reading's routes, for the row converter: each turns one source
// row into the row's red, green, blue bytes (3 x plan.width at out) and, when alpha is not null,
// its transparency (plan.width bytes, 0 clear to 255 opaque) where the route has its own.
#pragma once

#include "conversion_plan.h"

#include <cstddef>
#include <cstdint>

// A channel of n bits (1 to 7) widened to 8 by repeating its bit pattern from the top down, so
// that all-ones stays all-ones: 4-bit 0xA gives 0xAA, 3-bit 5 gives 0xB6. Deep ILBM's channels and
// FORM DEEP's elements of fewer than 8 bits.
unsigned char widened(unsigned value, uint32_t bits);

// FORM PBM: the source row's bytes are the pixels' plane bits, through the plan's colour table
// (palette, EHB) or HAM tables.
void writeChunkyRow(const ConversionPlan& plan, const unsigned char* source, unsigned char* out);

// Working memory of the deep routes: plan.scratchBytes bytes, aligned to 8.
struct RowScratch {
    unsigned char* bytes;
    size_t size;
};

// ILBM of 3n planes (or 32 and 64 with alpha): n planes a channel brought to 8 bits. usedPlaneBytes:
// the plane bytes of a plane row that hold pixels.
void writeDeepChannelRow(const ConversionPlan& plan, const unsigned char* source, size_t usedPlaneBytes,
                         RowScratch scratch, unsigned char* out, unsigned char* alpha);

// ILBM of 9 to 16 planes read as indexed: the planes give each pixel's index into the colour map
// (black beyond its entries), or without one a grey level of the index's top 8 bits. The
// indices are left in scratch (one uint16_t a pixel), for the transparent colour's test.
void writeWideIndexRow(const ConversionPlan& plan, const unsigned char* source, size_t usedPlaneBytes,
                       RowScratch scratch, unsigned char* out);

// DEEP: the source row holds each pixel as red, green, blue, alpha.
void writePixelRow(const ConversionPlan& plan, const unsigned char* source, unsigned char* out, unsigned char* alpha);

// RGB8, RGBN: the source row holds the pixels' alpha bytes (plan.width), then their red, green and
// blue bytes as the picture's row has them.
void writeAlphaThenRgbRow(const ConversionPlan& plan, const unsigned char* source, unsigned char* out,
                          unsigned char* alpha);
