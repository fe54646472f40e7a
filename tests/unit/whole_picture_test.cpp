// View > "Whole Picture" without a window: the factor that fits a picture into the maximised
// window's room, and the reduced copy against the pixel-by-pixel rule (the top-left pixel of each
// block of the picture as shown, its pixels repeated by the aspect's factors).
#include "whole_picture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// A picture in rgbData's layout whose every pixel differs: red the column, green the row (both
// counted from the top-left), blue their high bits.
struct TestPicture {
    uint32_t width;
    uint32_t height;
    std::vector<unsigned char> bytes;

    TestPicture(uint32_t w, uint32_t h) : width(w), height(h), bytes(static_cast<size_t>(rgbRowBytes(w) * h), 0xEE)
    {
        for (uint32_t y = 0; y < h; ++y) {
            for (uint32_t x = 0; x < w; ++x) {
                unsigned char* pixel = at(x, y);
                pixel[0] = static_cast<unsigned char>(x);
                pixel[1] = static_cast<unsigned char>(y);
                pixel[2] = static_cast<unsigned char>((x >> 8) | ((y >> 8) << 4));
            }
        }
    }
    unsigned char* at(uint32_t x, uint32_t fromTop)
    {
        return bytes.data() + (height - 1 - fromTop) * rgbRowBytes(width) + 3 * x;
    }
    RgbPicture picture() const { return {bytes.data(), width, height}; }
};

TEST(WholePicture, FactorIsTheSmallestThatFits)
{
    struct Case {
        const char* name;
        uint64_t width, height;
        int32_t roomWidth, roomHeight;
        uint32_t factor;
    };
    const Case cases[] = {
        {"fits exactly", 1018, 724, 1018, 724, 1},
        {"smaller", 320, 200, 1018, 724, 1},
        {"one column more", 1019, 724, 1018, 724, 2},
        {"twice the room across", 2036, 100, 1018, 724, 2},
        {"twice and one across", 2037, 100, 1018, 724, 3},
        {"down decides", 1000, 7241, 1018, 724, 11},
        {"the largest picture", 16384, 28672, 1018, 724, 40},
        {"super-hires shown four times as tall", 640, 4 * 512, 1018, 724, 3},
        {"no room", 5, 7, 0, -3, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(reductionFactor(c.width, c.height, c.roomWidth, c.roomHeight), c.factor);
        const uint32_t k = c.factor;
        EXPECT_LE(reducedSide(c.width, k), static_cast<uint64_t>(c.roomWidth < 1 ? 1 : c.roomWidth));
        EXPECT_LE(reducedSide(c.height, k), static_cast<uint64_t>(c.roomHeight < 1 ? 1 : c.roomHeight));
    }
    EXPECT_EQ(reducedSide(2037, 3), 679u);
    EXPECT_EQ(reducedSide(2036, 2), 1018u);
}

TEST(WholePicture, CopyPicksTheTopLeftPixelOfEachBlock)
{
    struct Case {
        const char* name;
        uint32_t width, height;
        AspectFactors aspect;
        uint32_t factor;
    };
    const Case cases[] = {
        {"square pixels, even blocks", 40, 30, {1, 1}, 2},
        {"square pixels, cut blocks", 41, 31, {1, 1}, 3},
        {"a width of no padding", 36, 9, {1, 1}, 4},
        {"twice as wide", 33, 20, {2, 1}, 3},
        {"twice as tall", 21, 17, {1, 2}, 3},
        {"four times as tall", 300, 13, {1, 4}, 5},
        {"factor larger than a side", 5, 3, {1, 1}, 7},
        {"wide, blocks of the aspect's width", 30, 10, {4, 1}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestPicture source(c.width, c.height);
        WholePicture whole;
        ASSERT_TRUE(whole.make(source.picture(), c.aspect, c.factor));
        EXPECT_TRUE(whole.shown());
        EXPECT_EQ(whole.factor, c.factor);
        const uint32_t width = reducedSide(uint64_t{c.width} * c.aspect.x, c.factor);
        const uint32_t height = reducedSide(uint64_t{c.height} * c.aspect.y, c.factor);
        ASSERT_EQ(whole.width, width);
        ASSERT_EQ(whole.height, height);
        int wrong = 0;
        for (uint32_t j = 0; j < height; ++j) {
            const unsigned char* row = whole.data + (height - 1 - j) * rgbRowBytes(width);
            for (uint32_t i = 0; i < width; ++i) {
                const unsigned char* want = source.at(i * c.factor / c.aspect.x, j * c.factor / c.aspect.y);
                const unsigned char* got = row + 3 * i;
                if (got[0] != want[0] || got[1] != want[1] || got[2] != want[2]) {
                    if (++wrong == 1) {
                        ADD_FAILURE() << "pixel (" << i << ", " << j << ") from the top-left";
                    }
                }
            }
            for (uint64_t pad = 3 * uint64_t{width}; pad < rgbRowBytes(width); ++pad) {
                EXPECT_EQ(row[pad], 0) << "row " << j << " padding";
            }
        }
        EXPECT_EQ(wrong, 0);
        whole.end();
        EXPECT_FALSE(whole.shown());
        EXPECT_EQ(whole.data, nullptr);
    }
}

TEST(WholePicture, NothingToReduce)
{
    TestPicture source(8, 8);
    WholePicture whole;
    EXPECT_FALSE(whole.make({nullptr, 8, 8}, {1, 1}, 2));
    EXPECT_FALSE(whole.make({source.bytes.data(), 0, 8}, {1, 1}, 2));
    EXPECT_FALSE(whole.make(source.picture(), {1, 1}, 1));  // a factor of 1 is the picture itself
    EXPECT_FALSE(whole.shown());
    // A copy made replaces the one before.
    ASSERT_TRUE(whole.make(source.picture(), {1, 1}, 2));
    ASSERT_TRUE(whole.make(source.picture(), {1, 1}, 4));
    EXPECT_EQ(whole.width, 2u);
    EXPECT_FALSE(whole.make({nullptr, 8, 8}, {1, 1}, 2));
    EXPECT_FALSE(whole.shown());
}

}  // namespace
