// Moving a zoomed picture: the edges it is kept within, arrow keys and their eighth steps, drags,
// and zooms about the client area's centre, on the client area of a 1024 x 768 screen (1018 x 724)
// with the 320 x 256 picture at zoom 9 (2880 x 2304), odd sizes and pictures that fit one way.
#include "view_pan.h"

#include "view_geometry.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

namespace {

// 320 x 256 at zoom 9 in the largest client area: centred at (-931, -790).
constexpr PanScene ZOOM_9 = {1018, 724, 2880, 2304};

TEST(ViewPan, RangeOfEachAxis)
{
    struct Case {
        const char* name;
        int32_t client, scaled;
        PanRange expected;
    };
    const Case cases[] = {
        {"even overflow", 1018, 2880, {-931, 931}},
        // 1863 pixels over: the centred start -932 has the odd pixel on the left.
        {"odd overflow", 1018, 2881, {-931, 932}},
        {"odd client", 725, 2304, {-789, 790}},
        {"one pixel over", 1018, 1019, {0, 1}},
        {"fits exactly", 1018, 1018, {0, 0}},
        {"smaller", 1018, 320, {0, 0}},
        {"no picture", 320, 0, {0, 0}},
        {"largest picture at zoom 10", 1018, 655350, {-327166, 327166}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PanRange got = panRange(c.client, c.scaled);
        EXPECT_EQ(got.lowest, c.expected.lowest);
        EXPECT_EQ(got.highest, c.expected.highest);
        // At the range's ends the picture's border lies on the client's: never past it.
        if (c.scaled > c.client) {
            const int32_t centred = centredOrigin(c.client, c.scaled);
            EXPECT_EQ(centred + got.highest, 0);
            EXPECT_EQ(centred + got.lowest + c.scaled, c.client);
        }
    }
}

TEST(ViewPan, ClampAtEachEdge)
{
    struct Case {
        const char* name;
        PanOffset offset;
        PanScene scene;
        PanOffset expected;
    };
    const Case cases[] = {
        {"inside", {100, -200}, ZOOM_9, {100, -200}},
        {"past the left edge", {5000, 0}, ZOOM_9, {931, 0}},
        {"past the right edge", {-5000, 0}, ZOOM_9, {-931, 0}},
        {"past the bottom edge", {0, 791}, ZOOM_9, {0, 790}},
        {"past the top edge", {0, -791}, ZOOM_9, {0, -790}},
        {"past a corner", {INT32_MAX, INT32_MIN}, ZOOM_9, {931, -790}},
        // Wide but short: the height fits, so it stays centred however far it is pushed.
        {"fits upwards", {40, 300}, {1018, 360, 2880, 360}, {40, 0}},
        {"fits across", {300, 40}, {1018, 724, 900, 2304}, {0, 40}},
        {"fits both ways", {300, 40}, {1018, 724, 320, 256}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PanOffset got = clampPan(c.offset, c.scene);
        EXPECT_EQ(got.x, c.expected.x);
        EXPECT_EQ(got.y, c.expected.y);
    }
}

TEST(ViewPan, EighthSteps)
{
    struct Case {
        int32_t client, step;
    };
    // 127.25, 90.5 and 127.5 go to the nearest pixel, a half up; a tiny area still moves.
    const Case cases[] = {{1018, 127}, {724, 91}, {1020, 128}, {320, 40}, {725, 91}, {4, 1},
                          {3, 1}, {0, 1}};
    for (const Case& c : cases) {
        EXPECT_EQ(panStep(c.client), c.step) << "client " << c.client;
    }
}

TEST(ViewPan, ArrowKeys)
{
    struct Case {
        const char* name;
        PanOffset offset;
        uintptr_t key;
        bool toEdge;
        PanScene scene;
        PanOffset expected;
    };
    const PanScene wide = {1018, 360, 2880, 360};
    const Case cases[] = {
        // The view moves the arrow's way, the picture the other.
        {"left", {0, 0}, KEY_LEFT, false, ZOOM_9, {127, 0}},
        {"right", {0, 0}, KEY_RIGHT, false, ZOOM_9, {-127, 0}},
        {"up", {0, 0}, KEY_UP, false, ZOOM_9, {0, -91}},
        {"down", {0, 0}, KEY_DOWN, false, ZOOM_9, {0, 91}},
        {"ctrl left: the left edge", {10, 20}, KEY_LEFT, true, ZOOM_9, {931, 20}},
        {"ctrl right: the right edge", {10, 20}, KEY_RIGHT, true, ZOOM_9, {-931, 20}},
        {"ctrl up: the top edge", {10, 20}, KEY_UP, true, ZOOM_9, {10, -790}},
        {"ctrl down: the bottom edge", {10, 20}, KEY_DOWN, true, ZOOM_9, {10, 790}},
        // The last step stops at the edge, and a step at the edge changes nothing.
        {"last step to the left edge", {900, 0}, KEY_LEFT, false, ZOOM_9, {931, 0}},
        {"step at the left edge", {931, 0}, KEY_LEFT, false, ZOOM_9, {931, 0}},
        {"step at the top edge", {0, -790}, KEY_UP, false, ZOOM_9, {0, -790}},
        {"up where the height fits", {50, 0}, KEY_UP, false, wide, {50, 0}},
        {"ctrl down where the height fits", {50, 0}, KEY_DOWN, true, wide, {50, 0}},
        {"right where the height fits", {50, 0}, KEY_RIGHT, false, wide, {-77, 0}},
        {"page up", {50, 60}, KEY_PAGE_UP, false, ZOOM_9, {50, 60}},
        {"ctrl and another key", {50, 60}, 0x41, true, ZOOM_9, {50, 60}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PanOffset got = panAfterKey(c.offset, c.key, c.toEdge, c.scene);
        EXPECT_EQ(got.x, c.expected.x);
        EXPECT_EQ(got.y, c.expected.y);
    }
}

TEST(ViewPan, EightStepsCrossTheClientArea)
{
    // From the bottom-left corner eight steps right and up move the view by about one client area.
    PanOffset offset = {931, 790};
    for (int i = 0; i < 8; ++i) {
        offset = panAfterKey(offset, KEY_RIGHT, false, ZOOM_9);
        offset = panAfterKey(offset, KEY_UP, false, ZOOM_9);
    }
    EXPECT_EQ(offset.x, 931 - 8 * 127);  // 1016 of 1018 and 728 of 724: the eighths are rounded
    EXPECT_EQ(offset.y, 790 - 8 * 91);
    // The picture is 2.8 client areas wide and 3.2 high: ten more reach the far edges and stop.
    for (int i = 0; i < 10; ++i) {
        offset = panAfterKey(offset, KEY_RIGHT, false, ZOOM_9);
        offset = panAfterKey(offset, KEY_UP, false, ZOOM_9);
    }
    EXPECT_EQ(offset.x, -931);
    EXPECT_EQ(offset.y, -790);
}

TEST(ViewPan, ZoomAboutTheCentre)
{
    struct Case {
        const char* name;
        PanOffset offset;
        PanScene before;
        int32_t zoomBefore;
        PanScene after;
        int32_t zoomAfter;
        PanOffset expected;
    };
    const PanScene zoom10 = {1018, 724, 3200, 2560};
    const Case cases[] = {
        // Centre column 509 shows picture x 104.44 (start -431), which lands on 509 again from
        // start -535.44, rounded to -535; the centred start at zoom 10 is -1091. Up: centre 362
        // shows 161.33 (start -1090); -1251.33 goes to -1251, the centred start is -918.
        {"zoom 9 to 10", {500, -300}, ZOOM_9, 9, zoom10, 10, {556, -333}},
        {"and back", {556, -333}, zoom10, 10, ZOOM_9, 9, {500, -300}},
        {"centred stays centred", {0, 0}, ZOOM_9, 9, zoom10, 10, {0, 0}},
        {"centred one way", {0, -300}, ZOOM_9, 9, zoom10, 10, {0, -333}},
        // Zoom 4 to 3 of 320 x 256: the fit narrows the client area to 960, where the width
        // fits; up, start -130 shows 123 at 362, which lands there from -7 (centred: -22).
        {"client area narrowed", {100, 20}, {1018, 724, 1280, 1024}, 4, {960, 724, 960, 768}, 3,
         {0, 15}},
        // The same zoom with the point too near the top: stopped at the edge.
        {"stopped at the edge", {100, 50}, {1018, 724, 1280, 1024}, 4, {960, 724, 960, 768}, 3,
         {0, 22}},
        // Zoom 1 to 2 in an odd client area: start -128 of 1000 gives -618.5, a half, going up.
        {"odd client area", {10, 0}, {725, 724, 1000, 100}, 1, {725, 724, 2000, 200}, 2, {20, 0}},
        {"out to a picture that fits", {500, -300}, ZOOM_9, 9, {320, 256, 320, 256}, 1, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PanOffset got = panAfterZoom(c.offset, c.before, c.zoomBefore, c.after, c.zoomAfter);
        EXPECT_EQ(got.x, c.expected.x);
        EXPECT_EQ(got.y, c.expected.y);
    }
}

// The picture point under the centre (client / 2) stays under it to within half a pixel, unless
// the edge stops it or the axis was centred; in halves of a pixel, picture units times zoom.
TEST(ViewPan, ZoomKeepsTheCentrePointEverywhere)
{
    int checked = 0;
    for (int32_t client : {320, 321, 724, 725, 1018}) {
        for (int32_t size : {99, 256, 320, 427}) {
            for (int32_t zoom = 1; zoom <= 10; ++zoom) {
                for (int32_t nextZoom : {zoom - 1, zoom + 1}) {
                    if (nextZoom < MIN_ZOOM || nextZoom > MAX_ZOOM) {
                        continue;
                    }
                    const PanRange range = panRange(client, zoom * size);
                    const PanRange next = panRange(client, nextZoom * size);
                    for (int32_t offset = range.lowest; offset <= range.highest; offset += 7) {
                        const PanScene before = {client, client, zoom * size, zoom * size};
                        const PanScene after = {client, client, nextZoom * size, nextZoom * size};
                        const PanOffset zoomed =
                            panAfterZoom({offset, offset}, before, zoom, after, nextZoom);
                        const int32_t got = zoomed.x;
                        ASSERT_EQ(got, zoomed.y);
                        ASSERT_GE(got, next.lowest);
                        ASSERT_LE(got, next.highest);
                        if (offset == 0) {
                            ASSERT_EQ(got, 0);
                            continue;
                        }
                        if (got == next.lowest || got == next.highest) {
                            continue;
                        }
                        // (client / 2 - start) / zoom before and after, compared times 2 x zoom x
                        // nextZoom; the miss may be at most half a pixel at the new zoom.
                        const int64_t start = centredOrigin(client, zoom * size) + offset;
                        const int64_t startAfter = centredOrigin(client, nextZoom * size) + got;
                        const int64_t miss = (client - 2 * startAfter) * zoom -
                                             (client - 2 * start) * nextZoom;
                        ASSERT_LE(std::llabs(miss), zoom) << "client " << client << " size "
                            << size << " zoom " << zoom << " to " << nextZoom << " offset "
                            << offset;
                        ++checked;
                    }
                }
            }
        }
    }
    EXPECT_GT(checked, 1000);
}

TEST(ViewPan, DragFollowsThePointer)
{
    struct Move {
        int32_t x, y;
        PanOffset current;   // the offset the view holds before the move
        PanOffset expected;
    };
    struct Case {
        const char* name;
        PanOffset atStart;
        PanScene scene;
        Move moves[3];
    };
    const Case cases[] = {
        // Right and up on the screen: the picture goes right, and up (the offset's y is upwards).
        {"follows", {0, 0}, ZOOM_9,
         {{150, 80, {0, 0}, {50, 20}},
          {90, 130, {50, 20}, {-10, -30}},
          {100, 100, {-10, -30}, {0, 0}}}},
        // Past the left edge the picture stops; coming back, it moves again only once the
        // pointer is back where the grabbed point reached the edge.
        {"stops at the edge", {900, 0}, ZOOM_9,
         {{200, 100, {900, 0}, {931, 0}},
          {140, 100, {931, 0}, {931, 0}},
          {110, 100, {931, 0}, {910, 0}}}},
        {"fits upwards", {0, 0}, {1018, 360, 2880, 360},
         {{120, 300, {0, 0}, {20, 0}},
          {-400, -900, {20, 0}, {-500, 0}},
          {100, 100, {-500, 0}, {0, 0}}}},
        // A zoom during the drag moved the picture to (300, 300): the drag goes on from there.
        {"moved meanwhile", {0, 0}, ZOOM_9,
         {{110, 100, {0, 0}, {10, 0}},
          {120, 100, {300, 300}, {310, 300}},
          {100, 100, {310, 300}, {290, 300}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PanDrag drag = {};
        drag.begin(100, 100, c.atStart);
        for (const Move& move : c.moves) {
            const PanOffset got = drag.moveTo(move.x, move.y, move.current, c.scene);
            EXPECT_EQ(got.x, move.expected.x) << "to " << move.x << ", " << move.y;
            EXPECT_EQ(got.y, move.expected.y) << "to " << move.x << ", " << move.y;
        }
        drag.end();
        const PanOffset after = drag.moveTo(500, 500, {7, 8}, c.scene);
        EXPECT_EQ(after.x, 7);
        EXPECT_EQ(after.y, 8);
    }
}

}  // namespace
