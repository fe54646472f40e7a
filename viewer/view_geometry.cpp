// The window fit, size reset, viewport shift and zoom steps as plain signed 32-bit arithmetic.
// x >> 1 on a negative value must round down (-263 >> 1 is -132); halve() keeps that exact
// without relying on the compiler's choice for shifting negative numbers.
#include "view_geometry.h"

namespace {

int32_t halve(int32_t value)
{
    return value >= 0 ? value / 2 : -((-(value + 1)) / 2) - 1;
}

}  // namespace

void setStartGeometry(ViewGeometry& geometry, int32_t screenWidth, int32_t screenHeight,
                      int32_t adjustedLeft, int32_t adjustedTop)
{
    geometry.zoom = 1;
    geometry.screenWidth = screenWidth;
    geometry.screenHeight = screenHeight;
    geometry.centreX = halve(screenWidth);
    geometry.centreY = halve(screenHeight);
    setFrame(geometry, adjustedLeft, adjustedTop);
    geometry.windowWidth = geometry.frameWidth + START_CLIENT_WIDTH;
    geometry.windowHeight = geometry.frameHeight + START_CLIENT_HEIGHT;
    geometry.clientWidth = START_CLIENT_WIDTH;
    geometry.clientHeight = START_CLIENT_HEIGHT;
    geometry.windowX = geometry.centreX - halve(geometry.windowWidth);
    geometry.windowY = geometry.centreY - halve(geometry.windowHeight);
}

void setFrame(ViewGeometry& geometry, int32_t adjustedLeft, int32_t adjustedTop)
{
    geometry.frameWidth = 2 * -adjustedLeft;
    geometry.frameHeight = -adjustedLeft + -adjustedTop;
}

bool fitGeometry(ViewGeometry& geometry, int32_t pictureWidth, int32_t pictureHeight,
                 InnerSize& lastInner)
{
    ViewGeometry& g = geometry;
    g.scaledWidth = g.zoom * pictureWidth;
    g.scaledHeight = g.zoom * pictureHeight;
    g.windowWidth = g.frameWidth + g.scaledWidth;
    g.windowHeight = g.frameHeight + g.scaledHeight;
    g.windowX = g.centreX - halve(g.windowWidth);
    g.windowY = g.centreY - halve(g.windowHeight);
    // Larger than the screen: the side borders lie just beyond the screen edge.
    if (g.windowWidth > g.screenWidth) {
        g.windowWidth = g.screenWidth;
        g.windowX = -halve(g.frameWidth);
    }
    // Raised by half the frame width only, so the caption stays on the screen.
    if (g.windowHeight > g.screenHeight) {
        g.windowHeight = g.screenHeight;
        g.windowY = -halve(g.frameWidth);
    }
    // The minimum comes last, so it wins on a screen smaller than the minimum window.
    if (g.windowWidth < g.frameWidth + MIN_CLIENT_WIDTH) {
        g.windowWidth = g.frameWidth + MIN_CLIENT_WIDTH;
        g.windowX = g.centreX - halve(g.frameWidth + MIN_CLIENT_WIDTH);
    }
    if (g.windowHeight < g.frameHeight + MIN_CLIENT_HEIGHT) {
        g.windowHeight = g.frameHeight + MIN_CLIENT_HEIGHT;
        g.windowY = g.centreY - halve(g.frameHeight + MIN_CLIENT_HEIGHT);
    }
    const InnerSize inner = {g.windowWidth - g.frameWidth, g.windowHeight - g.frameHeight};
    if (inner.width == lastInner.width && inner.height == lastInner.height) {
        return false;
    }
    lastInner = inner;
    return true;
}

void resetGeometry(ViewGeometry& geometry, InnerSize& lastInner)
{
    geometry.windowWidth = geometry.frameWidth + START_CLIENT_WIDTH;
    geometry.windowHeight = geometry.frameHeight + START_CLIENT_HEIGHT;
    geometry.windowX = geometry.centreX - halve(geometry.windowWidth);
    geometry.windowY = geometry.centreY - halve(geometry.windowHeight);
    lastInner = {START_CLIENT_WIDTH, START_CLIENT_HEIGHT};
}

void storeClientSize(ViewGeometry& geometry, uint32_t width, uint32_t height)
{
    // The halves of a size notification are 16-bit words, so they always fit.
    if (width != 0 && height != 0 && width <= 0xFFFFu && height <= 0xFFFFu) {
        geometry.clientWidth = static_cast<int32_t>(width);
        geometry.clientHeight = static_cast<int32_t>(height);
    }
}

int32_t centredOrigin(int32_t client, int32_t scaled)
{
    return halve(client - scaled);
}

Viewport sceneViewport(int32_t width, int32_t height, const ViewGeometry& geometry)
{
    return {centredOrigin(width, geometry.scaledWidth),
            centredOrigin(height, geometry.scaledHeight), width, height};
}

int32_t zoomAfterKey(int32_t zoom, uintptr_t virtualKey)
{
    if (virtualKey == KEY_PAGE_UP) {
        return zoom > MAX_ZOOM - 1 ? zoom : zoom + 1;
    }
    if (virtualKey == KEY_PAGE_DOWN) {
        return zoom < MIN_ZOOM + 1 ? zoom : zoom - 1;
    }
    return zoom;
}

int32_t zoomAfterWheel(int32_t zoom, uint16_t wheelDelta)
{
    if (wheelDelta == WHEEL_NOTCH_AWAY) {
        return zoomAfterKey(zoom, KEY_PAGE_UP);
    }
    if (wheelDelta == WHEEL_NOTCH_TOWARDS) {
        return zoomAfterKey(zoom, KEY_PAGE_DOWN);
    }
    return zoom;
}
