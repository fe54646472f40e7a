// Loading into the view, fitting and resetting the window, the viewport and projection on a size
// notification, the one-call repaint, and the zoom operations. The arithmetic is in
// view_geometry.cpp; this file applies it through MoveWindow, SendMessageA and GL.
#include "scene.h"

#include "globals.h"

float pixelZoomX = 0.0f;
float pixelZoomY = 0.0f;
float rasterX = 0.0f;
float rasterY = 0.0f;
int32_t pictureWidth = 0;
int32_t pictureHeight = 0;
int32_t lastInnerWidth = START_CLIENT_WIDTH;
int32_t lastInnerHeight = START_CLIENT_HEIGHT;

namespace {

void moveWindowTo(HWND window, const ViewGeometry& geometry)
{
    MoveWindow(window, geometry.windowX, geometry.windowY, geometry.windowWidth,
               geometry.windowHeight, TRUE);
}

}  // namespace

bool loadPicture(const char* path)
{
    if (!ilbmImage.loadFile(path)) {
        return false;
    }
    pictureWidth = ilbmImage.getAttribute("width");
    pictureHeight = ilbmImage.getAttribute("height");
    return true;
}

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

bool resizeScene(int32_t width, int32_t height, const ViewGeometry& geometry)
{
    pixelZoomX = static_cast<float>(geometry.zoom);
    pixelZoomY = static_cast<float>(geometry.zoom);
    rasterX = 0.0f;
    rasterY = 0.0f;
    const Viewport viewport = sceneViewport(width, height, geometry);
    glViewport(viewport.x, viewport.y, viewport.width, viewport.height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // One unit per window pixel; the raster origin is the centred picture's lower-left corner.
    glOrtho(rasterX, width, rasterY, height, -1.0, 1.0);
    return true;
}

bool drawScene()
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glRasterPos2f(rasterX, rasterY);
    glPixelZoom(pixelZoomX, pixelZoomY);
    if (isLoaded()) {
        ilbmImage.drawPixels();
    }
    glFlush();
    return true;
}

namespace {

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

} // namespace

bool GlWindow::zoomByKey(WPARAM virtualKey)
{
    applyZoom(hWnd, zoomAfterKey(viewGeometry.zoom, virtualKey));
    return true;
}

bool GlWindow::zoomByWheel(uint16_t wheelDelta)
{
    applyZoom(hWnd, zoomAfterWheel(viewGeometry.zoom, wheelDelta));
    return true;
}

void resetZoom(HWND window)
{
    viewGeometry.zoom = 1;
    fitWindowToPicture(window, viewGeometry);
    // A size change repaints the whole window (CS_HREDRAW | CS_VREDRAW), but a zoom whose window
    // has zoom 1's size brings no repaint of its own: the old zoom would stay on screen.
    InvalidateRect(window, NULL, FALSE);
}
