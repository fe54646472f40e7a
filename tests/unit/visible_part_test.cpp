// The part of the centred, zoomed picture that the drawing hands to the GL: the worked cases of
// pictures that fit, overflow a little and overflow far beyond the GL's viewport bounds, and a
// sweep against the pixel-by-pixel rule (which picture column lands on each client column).
#include "visible_part.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// Every field of a visible part, each failure naming the one that differs.
void expectPart(const VisiblePart& got, const VisiblePart& expected)
{
    EXPECT_EQ(got.originX, expected.originX);
    EXPECT_EQ(got.originY, expected.originY);
    EXPECT_EQ(got.firstColumn, expected.firstColumn);
    EXPECT_EQ(got.firstRow, expected.firstRow);
    EXPECT_EQ(got.columns, expected.columns);
    EXPECT_EQ(got.rows, expected.rows);
}

TEST(VisiblePart, WorkedCases)
{
    struct Case {
        const char* name;
        int32_t pictureX, pictureY, clientWidth, clientHeight;
        uint32_t pictureWidth, pictureHeight;
        int32_t zoom;
        VisiblePart expected;
    };
    const Case cases[] = {
        // The picture fills the client area: the whole of it, from the client's corner.
        {"320x200 zoom 2 filling 640x400", 0, 0, 640, 400, 320, 200, 2, {0, 0, 0, 0, 320, 200}},
        // Smaller: centred, whole.
        {"64x48 centred in 320x200", 128, 76, 320, 200, 64, 48, 1, {128, 76, 0, 0, 64, 48}},
        // A little larger: 132 zoomed pixels cut on the left are 44 whole pixels; 88 at the bottom
        // are 29 whole pixels and a third of the 30th, whose block starts 1 pixel below the client.
        {"427x300 zoom 3 in 1018x724", -132, -88, 1018, 724, 427, 300, 3, {0, -1, 44, 29, 340, 242}},
        // 7001 x 40 at zoom 10: 70010 pixels across, centred at -34496.
        {"7001x40 zoom 10", -34496, 162, 1018, 724, 7001, 40, 10, {-6, 162, 3449, 0, 103, 40}},
        // 8192 x 8192 at zoom 10: the centring viewport would start at (-40451, -40598).
        {"8192x8192 zoom 10", -40451, -40598, 1018, 724, 8192, 8192, 10, {-1, -8, 4045, 4059, 102, 74}},
        // The largest header there is, at the largest zoom: nothing overflows 32 bits.
        {"65535x65535 zoom 10", -327166, -327313, 1018, 724, 65535, 65535, 10,
         {-6, -3, 32716, 32731, 103, 73}},
        // The last column reaches the client's edge exactly.
        {"exact edge", -5, 0, 10, 1, 3, 1, 5, {0, 0, 1, 0, 2, 1}},
        // Nothing of the picture in the client area, or no client area at all.
        {"right of the client", 2000, 0, 1018, 724, 100, 100, 1, {0, 0, 0, 0, 0, 0}},
        {"left of the client", -2000, 0, 1018, 724, 100, 100, 10, {0, 0, 0, 0, 0, 0}},
        {"no picture", 0, 0, 320, 256, 0, 0, 1, {0, 0, 0, 0, 0, 0}},
        {"no client area", 0, 0, 0, 0, 320, 256, 1, {0, 0, 0, 0, 0, 0}},
        {"most negative offset", INT32_MIN, INT32_MIN, 1018, 724, 65535, 65535, 10,
         {0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const VisiblePart got = visiblePart(c.pictureX, c.pictureY, c.clientWidth, c.clientHeight,
                                            c.pictureWidth, c.pictureHeight, c.zoom);
        expectPart(got, c.expected);
    }
}

// A zoom of its own on each axis (the pixel aspect's factor times the zoom): each axis as the
// single-zoom rule gives it with that axis's zoom.
TEST(VisiblePart, ZoomPerAxis)
{
    struct Case {
        const char* name;
        int32_t pictureX, pictureY, clientWidth, clientHeight;
        uint32_t pictureWidth, pictureHeight;
        int32_t columnZoom, rowZoom;
        VisiblePart expected;
    };
    const Case cases[] = {
        {"320x200 twice across filling 640x200", 0, 0, 640, 200, 320, 200, 2, 1, {0, 0, 0, 0, 320, 200}},
        {"640x256 twice down filling 640x512", 0, 0, 640, 512, 640, 256, 1, 2, {0, 0, 0, 0, 640, 256}},
        // 320 x 256 at zoom 2, twice across: 1280 x 512 centred in 1018 x 724 at (-131, 106).
        {"320x256 zoom 2 twice across", -131, 106, 1018, 724, 320, 256, 4, 2, {-3, 106, 32, 0, 256, 256}},
        // Super-hires at zoom 10, four down: 40 client rows a picture row.
        {"1280x200 zoom 10 four down", -5891, -3638, 1018, 724, 1280, 200, 10, 40, {-1, -38, 589, 90, 102, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const VisiblePart got = visiblePart(c.pictureX, c.pictureY, c.clientWidth, c.clientHeight,
                                            c.pictureWidth, c.pictureHeight, c.columnZoom, c.rowZoom);
        expectPart(got, c.expected);
    }
}

// Client column x shows picture column floor((x - start) / zoom) when that lies in the picture.
// The part must start with the first such column, at its block's left edge, and end with the last.
TEST(VisiblePart, MatchesThePixelRuleOnEveryAxis)
{
    int checked = 0;
    for (int32_t zoom = 1; zoom <= 10; ++zoom) {
        for (int32_t client = 1; client <= 24; client += 3) {
            for (uint32_t size = 1; size <= 20; size += 3) {
                for (int32_t start = -260; start <= 30; ++start) {
                    int64_t firstShown = -1;
                    int64_t lastShown = -1;
                    for (int32_t x = 0; x < client; ++x) {
                        const int64_t offset = int64_t(x) - start;
                        const int64_t column = offset >= 0 ? offset / zoom : -1;
                        if (column >= 0 && column < int64_t(size)) {
                            if (firstShown < 0) firstShown = column;
                            lastShown = column;
                        }
                    }
                    // The same axis as x and as y.
                    const VisiblePart across = visiblePart(start, 0, client, 1, size, 1, zoom);
                    const VisiblePart up = visiblePart(0, start, 1, client, 1, size, zoom);
                    SCOPED_TRACE("zoom " + std::to_string(zoom) + ", client " + std::to_string(client) +
                                 ", size " + std::to_string(size) + ", start " + std::to_string(start));
                    if (firstShown < 0) {
                        ASSERT_EQ(across.columns, 0u);
                        ASSERT_EQ(up.rows, 0u);
                        continue;
                    }
                    ASSERT_EQ(across.firstColumn, uint32_t(firstShown));
                    ASSERT_EQ(across.columns, uint32_t(lastShown - firstShown + 1));
                    ASSERT_EQ(across.originX, start + int32_t(firstShown) * zoom);
                    ASSERT_GT(across.originX, -zoom);
                    ASSERT_EQ(up.firstRow, across.firstColumn);
                    ASSERT_EQ(up.rows, across.columns);
                    ASSERT_EQ(up.originY, across.originX);
                    ++checked;
                }
            }
        }
    }
    EXPECT_GT(checked, 10000);
}

}  // namespace
