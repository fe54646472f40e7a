// Fitting and resetting the window, a new frame, the size notification, the zoom operations and
// the pan: the plain arithmetic of view_geometry.cpp and view_pan.cpp applied through MoveWindow,
// SendMessageA and the mouse capture.
#include "view_window.h"

#include "decoder_messages.h"
#include "global_records.h"
#include "message_box.h"
#include "resource.h"

namespace {

void moveWindowTo(HWND window, const ViewGeometry& geometry)
{
    MoveWindow(window, geometry.windowX, geometry.windowY, geometry.windowWidth,
               geometry.windowHeight, TRUE);
}

// The picture's size as shown: each side times its pixel aspect factor (at most 65535 x 4), or
// the whole picture's reduced copy while that is shown.
int32_t shownWidth()
{
    if (wholePicture.shown()) {
        return static_cast<int32_t>(wholePicture.width);
    }
    return pictureWidth * static_cast<int32_t>(shownAspect().x);
}

int32_t shownHeight()
{
    if (wholePicture.shown()) {
        return static_cast<int32_t>(wholePicture.height);
    }
    return pictureHeight * static_cast<int32_t>(shownAspect().y);
}

// The picture comes back centred at that zoom after a change of its shown size.
void refitCentred(HWND window, int32_t zoom)
{
    viewGeometry.zoom = zoom;
    viewPan = {0, 0};
    fitWindowToPicture(window, viewGeometry);
    // A size change repaints the whole window (CS_HREDRAW | CS_VREDRAW), but a fit that keeps the
    // window's size brings no repaint of its own.
    InvalidateRect(window, NULL, FALSE);
}

void showPan(PanOffset wanted)
{
    if (panScene(wanted)) {
        drawScene();
    }
}

// A mouse message's client position: signed, as it lies left of or above the client area while
// the window holds the capture.
int32_t pointerX(LPARAM point)
{
    return static_cast<int16_t>(LOWORD(point));
}

int32_t pointerY(LPARAM point)
{
    return static_cast<int16_t>(HIWORD(point));
}

}  // namespace

bool fitWindowToPicture(HWND window, ViewGeometry& geometry)
{
    InnerSize lastInner = {lastInnerWidth, lastInnerHeight};
    const bool sizeChanged = fitGeometry(geometry, shownWidth(), shownHeight(), lastInner);
    lastInnerWidth = lastInner.width;
    lastInnerHeight = lastInner.height;
    windowFitted = true;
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
    windowFitted = false;
    moveWindowTo(window, geometry);
    return true;
}

void refitForFrame(HWND window, int32_t adjustedLeft, int32_t adjustedTop)
{
    setFrame(viewGeometry, adjustedLeft, adjustedTop);
    RECT placed;
    if (IsIconic(window) || !GetWindowRect(window, &placed)) {
        return;  // the next fit or reset takes the new frame
    }
    InnerSize lastInner = {lastInnerWidth, lastInnerHeight};
    if (windowFitted) {
        fitGeometry(viewGeometry, shownWidth(), shownHeight(), lastInner);
    } else {
        resetGeometry(viewGeometry, lastInner);
    }
    lastInnerWidth = lastInner.width;
    lastInnerHeight = lastInner.height;
    // Centred on the primary display it would leave the display it was moved to, whose scale
    // this is, and come back with the old one.
    viewGeometry.windowX = placed.left;
    viewGeometry.windowY = placed.top;
    moveWindowTo(window, viewGeometry);
    // The client size may stay the same while the frame changes: no notification would come.
    SendMessageA(window, WM_SIZE, SIZE_RESTORED, 0);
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
        const PanOffset panBefore = viewPan;
        const PanScene sceneBefore = currentPanScene();
        const int32_t zoomBefore = sceneLayout.zoom;
        viewGeometry.zoom = zoom;
        fitWindowToPicture(window, viewGeometry);
        // The fit's size notification has set up the new scene: the picture point that was under
        // the client area's centre goes back there.
        panScene(panAfterZoom(panBefore, sceneBefore, zoomBefore, currentPanScene(),
                              sceneLayout.zoom));
        drawScene();
    }
}

void resetZoom(HWND window)
{
    wholePicture.end();
    viewGeometry.zoom = 1;
    viewPan = {0, 0};
    fitWindowToPicture(window, viewGeometry);
    // A size change repaints the whole window (CS_HREDRAW | CS_VREDRAW), but a zoom whose window
    // has zoom 1's size brings no repaint of its own: the old zoom would stay on screen.
    InvalidateRect(window, NULL, FALSE);
}

void setPixelAspect(HWND window, bool on)
{
    pixelAspectOn = on;
    CheckMenuItem(GetMenu(window), CMD_PIXEL_ASPECT, MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED));
    if (wholePicture.shown()) {
        showWholePicture(window);  // reduced anew from the picture with (or without) the aspect
        return;
    }
    if (!windowFitted) {
        return;  // nothing is shown at the picture's size; the next fit takes the aspect
    }
    // The picture changes size, so it comes back centred at the zoom it had.
    viewPan = {0, 0};
    fitWindowToPicture(window, viewGeometry);
    InvalidateRect(window, NULL, FALSE);
}

void showWholePicture(HWND window)
{
    if (!isLoaded()) {
        return;
    }
    const RgbPicture picture = shownPicture();
    const AspectFactors aspect = shownAspect();
    const uint32_t factor = reductionFactor(uint64_t{picture.width} * aspect.x,
                                            uint64_t{picture.height} * aspect.y,
                                            viewGeometry.screenWidth - viewGeometry.frameWidth,
                                            viewGeometry.screenHeight - viewGeometry.frameHeight);
    if (factor == 1) {
        resetZoom(window);  // it fits: shown as at zoom 1
        return;
    }
    const bool wasShown = wholePicture.shown();
    if (!wholePicture.make(picture, aspect, factor)) {
        messageBox(NULL, "Not enough memory to show the whole picture!", CAPTION_ERROR, BoxIcon::Error);
        if (wasShown) {
            resetZoom(window);  // the copy shown before is gone
        }
        return;
    }
    refitCentred(window, 1);
}

bool leaveWholePicture(HWND window, int32_t zoom)
{
    if (!wholePicture.shown()) {
        return false;
    }
    wholePicture.end();
    refitCentred(window, zoom);
    return true;
}

void panByKey(WPARAM virtualKey)
{
    const bool toEdge = GetKeyState(VK_CONTROL) < 0;
    showPan(panAfterKey(viewPan, virtualKey, toEdge, currentPanScene()));
}

void beginDrag(HWND window, LPARAM point)
{
    SetCapture(window);
    panDrag.begin(pointerX(point), pointerY(point), viewPan);
}

void dragTo(LPARAM point)
{
    if (panDrag.active && isLoaded()) {
        showPan(panDrag.moveTo(pointerX(point), pointerY(point), viewPan, currentPanScene()));
    }
}

void endDrag(HWND window)
{
    panDrag.end();
    if (GetCapture() == window) {
        ReleaseCapture();
    }
}

void dragLost()
{
    panDrag.end();
}
