// Fitting and resetting the window, the size notification and the zoom operations: the plain
// arithmetic of view_geometry.cpp applied through MoveWindow and SendMessageA.
#include "view_window.h"

#include "global_records.h"

namespace {

void moveWindowTo(HWND window, const ViewGeometry& geometry)
{
    MoveWindow(window, geometry.windowX, geometry.windowY, geometry.windowWidth,
               geometry.windowHeight, TRUE);
}

}  // namespace

bool fitWindowToPicture(HWND window, ViewGeometry& geometry)
{
    InnerSize lastInner = {lastInnerWidth, lastInnerHeight};
    const bool sizeChanged = fitGeometry(geometry, pictureWidth, pictureHeight, lastInner);
    lastInnerWidth = lastInner.width;
    lastInnerHeight = lastInner.height;
    moveWindowTo(window, geometry);
    if (!sizeChanged) {
        // A move that keeps the size brings no size notification; this one stands in for it, so
        // the viewport and pixel zoom follow the new zoom all the same.
        SendMessageA(window, WM_SIZE, SIZE_RESTORED, 0);
    }
    return true;
}

bool resetWindowSize(HWND window, ViewGeometry& geometry)
{
    InnerSize lastInner = {lastInnerWidth, lastInnerHeight};
    resetGeometry(geometry, lastInner);
    lastInnerWidth = lastInner.width;
    lastInnerHeight = lastInner.height;
    moveWindowTo(window, geometry);
    return true;
}

void clientResized(uint32_t width, uint32_t height)
{
    storeClientSize(viewGeometry, width, height);
    resizeScene(viewGeometry.clientWidth, viewGeometry.clientHeight, viewGeometry);
}

// A zoom step that changed something refits the window (whose size notification sets the
// viewport and pixel zoom) and redraws.
void applyZoom(HWND window, int32_t zoom)
{
    if (zoom != viewGeometry.zoom) {
        viewGeometry.zoom = zoom;
        fitWindowToPicture(window, viewGeometry);
        drawScene();
    }
}

void resetZoom(HWND window)
{
    viewGeometry.zoom = 1;
    fitWindowToPicture(window, viewGeometry);
    // A size change repaints the whole window (CS_HREDRAW | CS_VREDRAW), but a zoom whose window
    // has zoom 1's size brings no repaint of its own: the old zoom would stay on screen.
    InvalidateRect(window, NULL, FALSE);
}
