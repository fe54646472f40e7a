// The pixel aspect rule as a table: the Amiga's own ratios, each bucket's boundary on both sides,
// and the CAMG words that decide when the header gives no ratio.
#include "pixel_aspect.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

struct AspectCase {
    const char* name;
    uint32_t xAspect;
    uint32_t yAspect;
    uint32_t camg;
    uint32_t factorX;
    uint32_t factorY;
};

const AspectCase CASES[] = {
    // The displays' own ratios (both sources of the aspect table).
    {"PAL lores interlace 44:22", 44, 22, 0, 2, 1},
    {"NTSC lores interlace 20:11", 20, 11, 0, 2, 1},
    {"NTSC lores interlace 44:26", 44, 26, 0, 2, 1},
    {"PAL hires 22:44", 22, 44, 0, 1, 2},
    {"NTSC hires 5:11", 5, 11, 0, 1, 2},
    {"NTSC hires 22:52", 22, 52, 0, 1, 2},
    {"super-hires interlace 11:22", 11, 22, 0, 1, 2},
    {"super-hires 11:44", 11, 44, 0, 1, 4},
    {"NTSC lores 10:11", 10, 11, 0, 1, 1},
    {"NTSC lores 44:52", 44, 52, 0, 1, 1},
    {"PAL lores 44:44", 44, 44, 0, 1, 1},
    {"PAL hires interlace 22:22", 22, 22, 0, 1, 1},
    {"NTSC hires interlace 22:26", 22, 26, 0, 1, 1},
    {"GrafX2 wide 20:10", 20, 10, 0, 2, 1},
    // Each boundary exactly and one step inside the neighbour.
    {"3:2 is wide", 3, 2, 0, 2, 1},
    {"149:100 is square", 149, 100, 0, 1, 1},
    {"3:1 is four wide", 3, 1, 0, 4, 1},
    {"299:100 is two wide", 299, 100, 0, 2, 1},
    {"255:1 is four wide", 255, 1, 0, 4, 1},
    {"3:5 is tall", 3, 5, 0, 1, 2},
    {"61:100 is square", 61, 100, 0, 1, 1},
    {"1:3 is four tall", 1, 3, 0, 1, 4},
    {"34:100 is two tall", 34, 100, 0, 1, 2},
    {"1:255 is four tall", 1, 255, 0, 1, 4},
    // A ratio in the header wins over the mode word.
    {"44:44 with a hires CAMG", 44, 44, 0x8000, 1, 1},
    {"44:22 with a hires CAMG", 44, 22, 0x8000, 2, 1},
    // Either field 0: the classic CAMG bits.
    {"0:0 no CAMG", 0, 0, 0, 1, 1},
    {"0:0 lores", 0, 0, 0x00000000, 1, 1},
    {"0:0 lores lace", 0, 0, 0x00000004, 2, 1},
    {"0:11 lores lace", 0, 11, 0x00000004, 2, 1},
    {"10:0 hires", 10, 0, 0x00008000, 1, 2},
    {"0:0 hires lace", 0, 0, 0x00008004, 1, 1},
    {"0:0 super-hires", 0, 0, 0x00008020, 1, 4},
    {"0:0 super-hires lace", 0, 0, 0x00008024, 1, 2},
    {"0:0 HAM lace", 0, 0, 0x00000804, 2, 1},
    {"0:0 EHB hires", 0, 0, 0x00008080, 1, 2},
    {"0:0 old mode word with sprites and extended bits", 0, 0, 0x00007104, 2, 1},
    {"0:0 PAL hires", 0, 0, 0x00029000, 1, 2},
    {"0:0 PAL hires lace", 0, 0, 0x00029004, 1, 1},
    {"0:0 NTSC lores lace", 0, 0, 0x00011004, 2, 1},
    {"0:0 NTSC super-hires", 0, 0, 0x00019020, 1, 4},
    {"0:0 VGA reuses the low bits", 0, 0, 0x00039004, 1, 1},
    {"0:0 DBLPAL reuses the low bits", 0, 0, 0x000A9000, 1, 1},
    {"0:0 junk: high half without the monitor bit", 0, 0, 0x00018004, 1, 1},
};

TEST(PixelAspect, Factors)
{
    for (const AspectCase& c : CASES) {
        SCOPED_TRACE(c.name);
        const AspectFactors factors = pixelAspectFactors(c.xAspect, c.yAspect, c.camg);
        EXPECT_EQ(factors.x, c.factorX);
        EXPECT_EQ(factors.y, c.factorY);
    }
}

}  // namespace
