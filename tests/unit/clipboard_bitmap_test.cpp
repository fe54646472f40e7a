// The clipboard's CF_DIB of the picture as shown: the header's fields, and every pixel and pad
// byte against the rule (bottom-up rows, blue first, each pixel repeated by the aspect's factors).
#include "clipboard_bitmap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

uint32_t read32(const unsigned char* at)
{
    return at[0] | (at[1] << 8) | (at[2] << 16) | (static_cast<uint32_t>(at[3]) << 24);
}

uint16_t read16(const unsigned char* at)
{
    return static_cast<uint16_t>(at[0] | (at[1] << 8));
}

TEST(ClipboardBitmap, HeaderAndPixels)
{
    struct Case {
        const char* name;
        uint32_t width, height;
        AspectFactors aspect;
    };
    const Case cases[] = {
        {"no padding", 4, 3, {1, 1}},
        {"padded rows", 5, 2, {1, 1}},
        {"one pixel", 1, 1, {1, 1}},
        {"twice as wide", 3, 2, {2, 1}},
        {"four times as tall", 7, 3, {1, 4}},
        {"twice each way", 6, 5, {2, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<unsigned char> source(static_cast<size_t>(rgbRowBytes(c.width) * c.height), 0xAA);
        for (uint32_t row = 0; row < c.height; ++row) {  // stored bottom row first
            for (uint32_t x = 0; x < c.width; ++x) {
                unsigned char* pixel = source.data() + row * rgbRowBytes(c.width) + 3 * x;
                pixel[0] = static_cast<unsigned char>(10 + x);
                pixel[1] = static_cast<unsigned char>(100 + row);
                pixel[2] = static_cast<unsigned char>(200 + x + row);
            }
        }
        const RgbPicture picture = {source.data(), c.width, c.height};
        const uint32_t width = c.width * c.aspect.x;
        const uint32_t height = c.height * c.aspect.y;
        const uint64_t rowBytes = rgbRowBytes(width);
        const uint64_t bytes = clipboardBitmapBytes(picture, c.aspect);
        ASSERT_EQ(bytes, DIB_HEADER_BYTES + rowBytes * height);
        std::vector<unsigned char> bitmap(static_cast<size_t>(bytes), 0x55);
        writeClipboardBitmap(picture, c.aspect, bitmap.data());

        const unsigned char* header = bitmap.data();
        EXPECT_EQ(read32(header), 40u);
        EXPECT_EQ(read32(header + 4), width);
        EXPECT_EQ(read32(header + 8), height);
        EXPECT_EQ(read16(header + 12), 1);
        EXPECT_EQ(read16(header + 14), 24);
        EXPECT_EQ(read32(header + 16), 0u);  // BI_RGB
        EXPECT_EQ(read32(header + 20), rowBytes * height);
        for (int field = 24; field < 40; field += 4) {
            EXPECT_EQ(read32(header + field), 0u) << "field at " << field;
        }
        for (uint32_t y = 0; y < height; ++y) {
            const unsigned char* row = bitmap.data() + DIB_HEADER_BYTES + y * rowBytes;
            const uint32_t sourceRow = y / c.aspect.y;
            for (uint32_t x = 0; x < width; ++x) {
                const uint32_t sourceX = x / c.aspect.x;
                EXPECT_EQ(row[3 * x], 200 + sourceX + sourceRow) << x << ", " << y;
                EXPECT_EQ(row[3 * x + 1], 100 + sourceRow) << x << ", " << y;
                EXPECT_EQ(row[3 * x + 2], 10 + sourceX) << x << ", " << y;
            }
            for (uint64_t pad = 3 * uint64_t{width}; pad < rowBytes; ++pad) {
                EXPECT_EQ(row[pad], 0) << "row " << y << " padding";
            }
        }
    }
}

TEST(ClipboardBitmap, NothingToCopy)
{
    unsigned char pixel[4] = {1, 2, 3, 0};
    EXPECT_EQ(clipboardBitmapBytes({nullptr, 1, 1}, {1, 1}), 0u);
    EXPECT_EQ(clipboardBitmapBytes({pixel, 0, 1}, {1, 1}), 0u);
    EXPECT_EQ(clipboardBitmapBytes({pixel, 1, 0}, {1, 1}), 0u);
    // The largest picture, shown four times as tall: far beyond 32 bits, yet counted exactly.
    EXPECT_EQ(clipboardBitmapBytes({pixel, 65535, 65535}, {1, 4}),
              DIB_HEADER_BYTES + rgbRowBytes(65535) * 65535 * 4);
}

}  // namespace
