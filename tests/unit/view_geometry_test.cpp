// The window fit, size reset, viewport shift and zoom steps of the viewer, run natively on the
// worked examples of a 1024 x 768 screen with 3-pixel borders and a 38-pixel caption and menu bar.
#include "view_geometry.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// The geometry window creation gives on that screen: frame 6 x 44, maximised size 1024 x 768.
ViewGeometry startGeometry()
{
    ViewGeometry geometry = {};
    setStartGeometry(geometry, 1024, 768, -3, -41);
    return geometry;
}

TEST(ViewGeometry, StartValues)
{
    const ViewGeometry g = startGeometry();
    EXPECT_EQ(g.zoom, 1);
    EXPECT_EQ(g.centreX, 512);
    EXPECT_EQ(g.centreY, 384);
    EXPECT_EQ(g.frameWidth, 6);
    EXPECT_EQ(g.frameHeight, 44);
    EXPECT_EQ(g.windowWidth, 326);
    EXPECT_EQ(g.windowHeight, 300);
    EXPECT_EQ(g.windowX, 349);
    EXPECT_EQ(g.windowY, 234);
    EXPECT_EQ(g.clientWidth, 320);
    EXPECT_EQ(g.clientHeight, 256);
    EXPECT_EQ(g.scaledWidth, 0);
    EXPECT_EQ(g.scaledHeight, 0);
}

struct FitStep {
    const char* name;
    int32_t pictureWidth;
    int32_t pictureHeight;
    int32_t zoom;
    int32_t windowX, windowY, windowWidth, windowHeight;
    bool sizeChanged;             // false: the fit has to send the size notification itself
    uint32_t notifiedWidth;       // what that notification carries (0 x 0 when forged)
    uint32_t notifiedHeight;
    Viewport viewport;
};

// One sequence, as the viewer runs it: each step fits, then the size notification arrives.
const std::vector<FitStep> WORKED_EXAMPLES = {
    {"320x200 zoom 2", 320, 200, 2, 189, 162, 646, 444, true, 640, 400, {0, 0, 640, 400}},
    {"320x200 zoom 4", 320, 200, 4, -3, -3, 1024, 768, true, 1018, 724, {-131, -38, 1018, 724}},
    {"then zoom 5", 320, 200, 5, -3, -3, 1024, 768, false, 0, 0, {-291, -138, 1018, 724}},
    {"64x48 zoom 1", 64, 48, 1, 349, 262, 326, 244, true, 320, 200, {128, 76, 320, 200}},
    {"427x300 zoom 3", 427, 300, 3, -3, -3, 1024, 768, true, 1018, 724, {-132, -88, 1018, 724}},
};

TEST(ViewGeometry, WorkedExamples)
{
    ViewGeometry g = startGeometry();
    InnerSize lastInner = {START_CLIENT_WIDTH, START_CLIENT_HEIGHT};
    for (const FitStep& step : WORKED_EXAMPLES) {
        SCOPED_TRACE(step.name);
        g.zoom = step.zoom;
        EXPECT_EQ(fitGeometry(g, step.pictureWidth, step.pictureHeight, lastInner),
                  step.sizeChanged);
        EXPECT_EQ(g.windowX, step.windowX);
        EXPECT_EQ(g.windowY, step.windowY);
        EXPECT_EQ(g.windowWidth, step.windowWidth);
        EXPECT_EQ(g.windowHeight, step.windowHeight);
        EXPECT_EQ(lastInner.width, g.windowWidth - g.frameWidth);
        EXPECT_EQ(lastInner.height, g.windowHeight - g.frameHeight);
        storeClientSize(g, step.notifiedWidth, step.notifiedHeight);
        const Viewport v = sceneViewport(g.clientWidth, g.clientHeight, g);
        EXPECT_EQ(v.x, step.viewport.x);
        EXPECT_EQ(v.y, step.viewport.y);
        EXPECT_EQ(v.width, step.viewport.width);
        EXPECT_EQ(v.height, step.viewport.height);
    }
}

TEST(ViewGeometry, FirstLoadAtStartSizeForgesTheNotification)
{
    ViewGeometry g = startGeometry();
    InnerSize lastInner = {START_CLIENT_WIDTH, START_CLIENT_HEIGHT};
    EXPECT_FALSE(fitGeometry(g, 320, 256, lastInner));
    EXPECT_EQ(g.windowX, 349);
    EXPECT_EQ(g.windowY, 234);
    EXPECT_EQ(g.windowWidth, 326);
    EXPECT_EQ(g.windowHeight, 300);
    storeClientSize(g, 0, 0);
    const Viewport v = sceneViewport(g.clientWidth, g.clientHeight, g);
    EXPECT_EQ(v.x, 0);
    EXPECT_EQ(v.y, 0);
    EXPECT_EQ(v.width, 320);
    EXPECT_EQ(v.height, 256);
}

TEST(ViewGeometry, NoPictureFitsTheMinimumCentred)
{
    ViewGeometry g = startGeometry();
    InnerSize lastInner = {START_CLIENT_WIDTH, START_CLIENT_HEIGHT};
    g.zoom = 2;
    EXPECT_TRUE(fitGeometry(g, 0, 0, lastInner));
    EXPECT_EQ(g.windowWidth, 326);
    EXPECT_EQ(g.windowHeight, 244);
    EXPECT_EQ(g.windowX, 349);
    EXPECT_EQ(g.windowY, 262);
}

TEST(ViewGeometry, ScreenEdgesAreStrictAndTheMinimumWins)
{
    struct Case {
        const char* name;
        int32_t screenWidth, screenHeight, pictureWidth, pictureHeight;
        int32_t windowX, windowY, windowWidth, windowHeight;
    };
    const Case cases[] = {
        // Exactly the screen's size is not clamped.
        {"exact fit", 1024, 768, 1018, 724, 0, 0, 1024, 768},
        // One pixel more is, and the top uses half the frame width, not height.
        {"one over", 1024, 768, 1019, 725, -3, -3, 1024, 768},
        // A screen below the minimum window: the minimum comes last and wins.
        {"tiny screen", 300, 200, 1000, 1000, 150 - 163, 100 - 122, 326, 244},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ViewGeometry g = {};
        setStartGeometry(g, c.screenWidth, c.screenHeight, -3, -41);
        InnerSize lastInner = {START_CLIENT_WIDTH, START_CLIENT_HEIGHT};
        fitGeometry(g, c.pictureWidth, c.pictureHeight, lastInner);
        EXPECT_EQ(g.windowX, c.windowX);
        EXPECT_EQ(g.windowY, c.windowY);
        EXPECT_EQ(g.windowWidth, c.windowWidth);
        EXPECT_EQ(g.windowHeight, c.windowHeight);
    }
}

TEST(ViewGeometry, OddNegativeShiftsRoundDown)
{
    ViewGeometry g = startGeometry();
    g.scaledWidth = 1281;  // 1018 - 1281 = -263, halved to -132
    g.scaledHeight = 3;    // 724 - 3 = 721, halved to 360
    const Viewport v = sceneViewport(1018, 724, g);
    EXPECT_EQ(v.x, -132);
    EXPECT_EQ(v.y, 360);
    ViewGeometry odd = {};
    setStartGeometry(odd, 1025, 769, -3, -41);
    EXPECT_EQ(odd.centreX, 512);
    EXPECT_EQ(odd.centreY, 384);
}

TEST(ViewGeometry, ResetGivesTheStartSizeAndKeepsZoomAndClient)
{
    ViewGeometry g = startGeometry();
    InnerSize lastInner = {START_CLIENT_WIDTH, START_CLIENT_HEIGHT};
    g.zoom = 4;
    fitGeometry(g, 320, 200, lastInner);
    storeClientSize(g, 1018, 724);
    resetGeometry(g, lastInner);
    EXPECT_EQ(g.windowX, 349);
    EXPECT_EQ(g.windowY, 234);
    EXPECT_EQ(g.windowWidth, 326);
    EXPECT_EQ(g.windowHeight, 300);
    EXPECT_EQ(lastInner.width, 320);
    EXPECT_EQ(lastInner.height, 256);
    EXPECT_EQ(g.zoom, 4);
    EXPECT_EQ(g.clientWidth, 1018);
    EXPECT_EQ(g.scaledWidth, 1280);
}

// A display of another scale: the frame measured for it (a 3-pixel border, a caption and menu bar
// of 56 pixels at 144 DPI) gives every later fit and reset its outer size; the inner size stays.
TEST(ViewGeometry, NewFrameSizesLaterFitsAndResets)
{
    struct Case {
        const char* name;
        int32_t adjustedLeft, adjustedTop;
        int32_t frameWidth, frameHeight;
    };
    const Case cases[] = {
        {"96 DPI", -3, -41, 6, 44},
        {"144 DPI", -3, -59, 6, 62},
        {"192 DPI, wider borders", -5, -77, 10, 82},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ViewGeometry g = startGeometry();
        setFrame(g, c.adjustedLeft, c.adjustedTop);
        EXPECT_EQ(g.frameWidth, c.frameWidth);
        EXPECT_EQ(g.frameHeight, c.frameHeight);
        InnerSize lastInner = {START_CLIENT_WIDTH, START_CLIENT_HEIGHT};
        g.zoom = 2;
        fitGeometry(g, 320, 200, lastInner);
        EXPECT_EQ(g.windowWidth, c.frameWidth + 640);
        EXPECT_EQ(g.windowHeight, c.frameHeight + 400);
        EXPECT_EQ(lastInner.width, 640);
        EXPECT_EQ(lastInner.height, 400);
        resetGeometry(g, lastInner);
        EXPECT_EQ(g.windowWidth, c.frameWidth + START_CLIENT_WIDTH);
        EXPECT_EQ(g.windowHeight, c.frameHeight + START_CLIENT_HEIGHT);
    }
}

TEST(ViewGeometry, ClientSizeKeptUnlessBothHalvesAreSet)
{
    ViewGeometry g = startGeometry();
    storeClientSize(g, 0, 400);
    storeClientSize(g, 640, 0);
    EXPECT_EQ(g.clientWidth, 320);
    EXPECT_EQ(g.clientHeight, 256);
    storeClientSize(g, 640, 400);
    EXPECT_EQ(g.clientWidth, 640);
    EXPECT_EQ(g.clientHeight, 400);
}

TEST(ViewGeometry, ZoomSteps)
{
    struct Case {
        const char* name;
        int32_t zoom;
        bool wheel;
        uintptr_t input;  // virtual key or wheel delta
        int32_t expected;
    };
    const Case cases[] = {
        {"page up", 1, false, KEY_PAGE_UP, 2},
        {"page up at 10", 10, false, KEY_PAGE_UP, 10},
        {"page down", 5, false, KEY_PAGE_DOWN, 4},
        {"page down at 1", 1, false, KEY_PAGE_DOWN, 1},
        {"other key", 3, false, 0x26, 3},
        {"notch away", 9, true, 120, 10},
        {"notch away at 10", 10, true, 120, 10},
        {"notch towards", 2, true, 65416, 1},
        {"notch towards at 1", 1, true, 65416, 1},
        {"two notches at once", 3, true, 240, 3},
        {"fine step", 3, true, 60, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t zoom = c.wheel ? zoomAfterWheel(c.zoom, static_cast<uint16_t>(c.input))
                                     : zoomAfterKey(c.zoom, c.input);
        EXPECT_EQ(zoom, c.expected);
    }
}

// The client size follows a notification that arrives with no picture loaded, so the fit after
// a reset that keeps the window's size uses the size the window has, not an older one.
TEST(ViewGeometry, ForgedNotificationAfterResetUsesTheCurrentClientSize)
{
    ViewGeometry g = startGeometry();
    InnerSize lastInner = {START_CLIENT_WIDTH, START_CLIENT_HEIGHT};
    g.zoom = 4;
    fitGeometry(g, 320, 200, lastInner);
    storeClientSize(g, 1018, 724);
    resetGeometry(g, lastInner);   // failed load
    storeClientSize(g, 320, 256);  // its notification, no picture loaded
    g.zoom = 1;
    EXPECT_FALSE(fitGeometry(g, 320, 256, lastInner));
    storeClientSize(g, 0, 0);
    const Viewport v = sceneViewport(g.clientWidth, g.clientHeight, g);
    EXPECT_EQ(v.x, 0);
    EXPECT_EQ(v.y, 0);
    EXPECT_EQ(v.width, 320);
    EXPECT_EQ(v.height, 256);
}

}  // namespace
