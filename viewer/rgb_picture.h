// An RGB picture held elsewhere, in the layout of the picture record's rgbData: height rows, the
// bottom row first, each 3 x width bytes of red, green, blue padded to a multiple of 4. The whole
// picture's reduction and the clipboard's bitmap read it; neither owns it.
#pragma once

#include <cstddef>
#include <cstdint>

struct RgbPicture {
    const unsigned char* data;  // null: no picture
    uint32_t width;
    uint32_t height;
};

// The bytes of one row: 3 x width padded to a multiple of 4 (width mod 4 pad bytes).
constexpr uint64_t rgbRowBytes(uint32_t width)
{
    return (3 * static_cast<uint64_t>(width) + 3) & ~static_cast<uint64_t>(3);
}
