// The view geometry record and the arithmetic of the window fit, the size reset, the viewport
// shift and the zoom steps, as plain functions with no Windows or GL call in them: the Win32 and
// GL wrappers (view_window.cpp, scene_drawing.cpp) feed them and apply their results, and native
// tests run them directly.
#pragma once

#include <cstdint>

struct ViewGeometry {
    int32_t screenWidth;   // size of a maximised window on the primary display, read once
    int32_t screenHeight;
    int32_t centreX;
    int32_t centreY;
    int32_t frameWidth;    // outer minus client width: twice the left border
    int32_t frameHeight;   // outer minus client height, taking the bottom border as thick as the left
    int32_t scaledWidth;   // zoom x picture size, 0 until the first fit
    int32_t scaledHeight;
    int32_t windowWidth;   // outer size and position the window was last given
    int32_t windowHeight;
    int32_t clientWidth;   // client size last reported by a size notification
    int32_t clientHeight;
    int32_t windowX;
    int32_t windowY;
    int32_t zoom;          // 1 to 10
};

constexpr int32_t START_CLIENT_WIDTH = 320;
constexpr int32_t START_CLIENT_HEIGHT = 256;
constexpr int32_t MIN_CLIENT_WIDTH = 320;
constexpr int32_t MIN_CLIENT_HEIGHT = 200;
constexpr int32_t MIN_ZOOM = 1;
constexpr int32_t MAX_ZOOM = 10;

// Virtual-key codes and wheel deltas the zoom answers to (VK_PRIOR, VK_NEXT; one notch each way).
constexpr uintptr_t KEY_PAGE_UP = 0x21;
constexpr uintptr_t KEY_PAGE_DOWN = 0x22;
constexpr uint16_t WHEEL_NOTCH_AWAY = 120;
constexpr uint16_t WHEEL_NOTCH_TOWARDS = 65416;  // -120 as an unsigned 16-bit word

// The inner size (outer size minus the frame) that a fit or reset last gave the window.
struct InnerSize {
    int32_t width;
    int32_t height;
};

struct Viewport {
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
};

// First values at window creation. adjustedLeft and adjustedTop are the (negative) left and top of
// the 320 x 256 client rectangle after AdjustWindowRectEx.
void setStartGeometry(ViewGeometry& geometry, int32_t screenWidth, int32_t screenHeight,
                      int32_t adjustedLeft, int32_t adjustedTop);

// The frame from such a rectangle, at creation and whenever the display's scale changes: twice
// the left border across, the left border (as thick as the bottom) and the top part down.
void setFrame(ViewGeometry& geometry, int32_t adjustedLeft, int32_t adjustedTop);

// Sizes and places the window for the zoomed picture, within the screen and above the minimum.
// Returns true when the inner size changed (the platform then sends its own size notification),
// false when it stayed the same (the caller has to send the notification itself).
bool fitGeometry(ViewGeometry& geometry, int32_t pictureWidth, int32_t pictureHeight,
                 InnerSize& lastInner);

// The start-up inner size of 320 x 256, centred.
void resetGeometry(ViewGeometry& geometry, InnerSize& lastInner);

// A size notification's client size is kept only when both halves are non-zero.
void storeClientSize(ViewGeometry& geometry, uint32_t width, uint32_t height);

// Where the centred zoomed picture starts on one axis of the client area: half the room left over
// around it, rounded down (negative when the picture overflows, the odd pixel on the left or
// bottom).
int32_t centredOrigin(int32_t client, int32_t scaled);

// The viewport for a client area of width x height: as large as the client area, shifted so that
// its origin is the lower-left corner of the centred zoomed picture.
Viewport sceneViewport(int32_t width, int32_t height, const ViewGeometry& geometry);

// The zoom after a key or a wheel delta; unchanged for any other key or delta and at the limits.
int32_t zoomAfterKey(int32_t zoom, uintptr_t virtualKey);
int32_t zoomAfterWheel(int32_t zoom, uint16_t wheelDelta);
