// An RGB picture held elsewhere, in the layout of the picture record's rgbData: height rows, the
// bottom row first, each 3 x width bytes of red, green, blue padded to a multiple of 4. The whole
// picture's reduction and the clipboard's bitmap read it; neither owns it.
#pragma once

#include "ilbm_format.h"  // rgbRowBytes, the row's length with its padding

#include <cstdint>

struct RgbPicture {
    const unsigned char* data;  // null: no picture
    uint32_t width;
    uint32_t height;
};
