// View > "Whole Picture" as plain arithmetic and pixels: the smallest whole factor that fits a
// picture into the room of the maximised window, and the reduced copy made once by picking one
// pixel of every factor x factor block (no blending), so the drawing hands the GL a picture no
// larger than the screen, at zoom 1. The window side is in view_window.cpp.
#pragma once

#include "pixel_aspect.h"
#include "rgb_picture.h"

#include <cstdint>

// The smallest k >= 1 for which a width x height picture, reduced to ceil(width / k) x
// ceil(height / k), fits within roomWidth x roomHeight (a room below 1 counts as 1).
uint32_t reductionFactor(uint64_t width, uint64_t height, int32_t roomWidth, int32_t roomHeight);

// ceil(side / factor): every picked pixel, the last block's too even when it is cut short.
uint32_t reducedSide(uint64_t side, uint32_t factor);

// The reduced copy of the picture as shown (each pixel repeated by the aspect's factors), while
// the whole picture is shown; empty otherwise. Its pixel (i, j), counted from the top-left
// corner, is the shown picture's pixel (i x factor, j x factor): the top-left pixel of each block.
struct WholePicture {
    unsigned char* data = nullptr;  // in the layout of rgb_picture.h
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t factor = 0;  // 0 while not shown

    WholePicture() = default;
    ~WholePicture();
    WholePicture(const WholePicture&) = delete;
    WholePicture& operator=(const WholePicture&) = delete;

    // Makes the copy of source shown with aspect, reduced by factor (2 or more); false, with
    // nothing shown, when the copy cannot be allocated or the source is empty.
    bool make(const RgbPicture& source, AspectFactors aspect, uint32_t factor);
    void end();  // frees the copy: the picture is shown at its size again
    bool shown() const { return factor != 0; }
    RgbPicture picture() const { return {data, width, height}; }
};
