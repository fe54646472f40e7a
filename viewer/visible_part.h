// The part of the zoomed picture that falls in the client area, as plain arithmetic with
// no GL call in it: the drawing hands only that part to the GL, so a zoomed picture of any size
// needs neither a viewport beyond the GL's bounds nor a transfer of pixels nobody sees.
#pragma once

#include <cstdint>

struct VisiblePart {
    // Lower-left corner of the first picture pixel drawn, in client pixels from the client's
    // lower-left corner: the picture's own corner when it fits, else at most zoom - 1 pixels
    // outside the client area, where that pixel's zoomed block starts.
    int32_t originX;
    int32_t originY;
    uint32_t firstColumn;  // picture pixels left of the part
    uint32_t firstRow;     // picture rows below it (the RGB buffer's first row is the bottom one)
    uint32_t columns;      // 0 when nothing of the picture is visible
    uint32_t rows;
};

// pictureX and pictureY: where the picture's lower-left corner lies, centred or panned (it may be
// far outside the client area); clientWidth x clientHeight the area
// shown; pictureWidth x pictureHeight the converted picture; zoom 1 to 10.
VisiblePart visiblePart(int32_t pictureX, int32_t pictureY, int32_t clientWidth,
                        int32_t clientHeight, uint32_t pictureWidth, uint32_t pictureHeight,
                        int32_t zoom);
// The same with a zoom of its own on each axis (the zoom times the pixel aspect's factor there).
VisiblePart visiblePart(int32_t pictureX, int32_t pictureY, int32_t clientWidth,
                        int32_t clientHeight, uint32_t pictureWidth, uint32_t pictureHeight,
                        int32_t columnZoom, int32_t rowZoom);
