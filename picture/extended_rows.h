// The row writers of the extended reading's routes, for the row converter: each turns one source
// row into the row's red, green, blue bytes (3 x plan.width at out) and, when alpha is not null,
// its transparency (plan.width bytes, 0 clear to 255 opaque) where the route has its own.
#pragma once

#include "conversion_plan.h"

#include <cstddef>
#include <cstdint>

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

// ILBM of 9 to 16 planes with a full colour map: the planes give each pixel's index into it. The
// indices are left in scratch (one uint16_t a pixel), for the transparent colour's test.
void writeWideIndexRow(const ConversionPlan& plan, const unsigned char* source, size_t usedPlaneBytes,
                       RowScratch scratch, unsigned char* out);

// RGB8, RGBN, DEEP: the source row holds each pixel as red, green, blue, alpha.
void writePixelRow(const ConversionPlan& plan, const unsigned char* source, unsigned char* out, unsigned char* alpha);
