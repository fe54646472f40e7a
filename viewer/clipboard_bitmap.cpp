// The CF_DIB of the picture as shown: the header's fields, then each shown row built once from
// its source row (pixels repeated across, blue first) and repeated down by the aspect's factor.
#include "clipboard_bitmap.h"

#include <cstring>

namespace {

constexpr uint16_t DIB_PLANES = 1;
constexpr uint16_t DIB_BITS = 24;
constexpr uint32_t DIB_BI_RGB = 0;
constexpr uint64_t DIB_LARGEST_SIDE = 0x7FFFFFFF;

struct ShownSize {
    uint64_t width;
    uint64_t height;
};

ShownSize shownSize(const RgbPicture& picture, AspectFactors aspect)
{
    return {uint64_t{picture.width} * aspect.x, uint64_t{picture.height} * aspect.y};
}

unsigned char* put16(unsigned char* out, uint32_t value)
{
    out[0] = static_cast<unsigned char>(value);
    out[1] = static_cast<unsigned char>(value >> 8);
    return out + 2;
}

unsigned char* put32(unsigned char* out, uint32_t value)
{
    return put16(put16(out, value & 0xFFFF), value >> 16);
}

}  // namespace

uint64_t clipboardBitmapBytes(const RgbPicture& picture, AspectFactors aspect)
{
    const ShownSize shown = shownSize(picture, aspect);
    if (picture.data == nullptr || shown.width == 0 || shown.height == 0 ||
        shown.width > DIB_LARGEST_SIDE || shown.height > DIB_LARGEST_SIDE) {
        return 0;
    }
    // At most 65535 x 4 pixels a side: far within 64 bits.
    return DIB_HEADER_BYTES + rgbRowBytes(static_cast<uint32_t>(shown.width)) * shown.height;
}

void writeClipboardBitmap(const RgbPicture& picture, AspectFactors aspect, unsigned char* out)
{
    const ShownSize shown = shownSize(picture, aspect);
    const uint64_t rowBytes = rgbRowBytes(static_cast<uint32_t>(shown.width));
    const uint64_t pixelBytes = rowBytes * shown.height;
    unsigned char* at = put32(out, DIB_HEADER_BYTES);
    at = put32(at, static_cast<uint32_t>(shown.width));
    at = put32(at, static_cast<uint32_t>(shown.height));  // positive: bottom row first
    at = put16(at, DIB_PLANES);
    at = put16(at, DIB_BITS);
    at = put32(at, DIB_BI_RGB);
    // The image size only when it fits the field; 0 is allowed for BI_RGB.
    at = put32(at, pixelBytes <= 0xFFFFFFFF ? static_cast<uint32_t>(pixelBytes) : 0);
    at = put32(at, 0);  // pixels per metre across and down: unknown
    at = put32(at, 0);
    at = put32(at, 0);  // colours used and important: none, no colour table
    at = put32(at, 0);

    const uint64_t sourceRowBytes = rgbRowBytes(picture.width);
    for (uint32_t sourceRow = 0; sourceRow < picture.height; ++sourceRow) {
        const unsigned char* from = picture.data + sourceRow * sourceRowBytes;
        unsigned char* row = at;
        for (uint32_t column = 0; column < picture.width; ++column, from += 3) {
            for (uint32_t copy = 0; copy < aspect.x; ++copy, at += 3) {
                at[0] = from[2];
                at[1] = from[1];
                at[2] = from[0];
            }
        }
        std::memset(at, 0, static_cast<size_t>(rowBytes - 3 * shown.width));
        at = row + rowBytes;
        for (uint32_t copy = 1; copy < aspect.y; ++copy, at += rowBytes) {
            std::memcpy(at, row, static_cast<size_t>(rowBytes));
        }
    }
}
