// The view geometry applied to the window: fitting it to the zoomed picture, resetting it, a new
// frame, the size notification, the zoom operations and the pan by arrow keys and drag. The arithmetic is in
// view_geometry.h and view_pan.h, the GL side in scene_drawing.h.
#pragma once

#include "scene_drawing.h"
#include "view_geometry.h"
#include "windows_gl.h"

#include <cstdint>

bool fitWindowToPicture(HWND window, ViewGeometry& geometry);
bool resetWindowSize(HWND window, ViewGeometry& geometry);
// The frame as measured anew (adjustedLeft and adjustedTop as for setFrame), the window given the
// size of its last fit or reset with it, where it stands: the client area stays what it was.
void refitForFrame(HWND window, int32_t adjustedLeft, int32_t adjustedTop);
void clientResized(uint32_t width, uint32_t height);
void resetZoom(HWND window);
// A zoom step's result: when it differs from the zoom now, the window is refitted and redrawn.
void applyZoom(HWND window, int32_t zoom);

// A picture larger than the client area moves by the arrow keys (with Ctrl to its edge) and
// follows the mouse while the left button holds it; a move redraws at once.
// View > "Amiga Pixel Aspect" and --aspect: the check mark, and a picture shown refitted to its
// size with (or without) the pixel aspect's factors.
void setPixelAspect(HWND window, bool on);
// View > "Whole Picture": a picture larger than the maximised window's client area is shown
// reduced by the smallest whole factor that fits it (whole_picture.h), one that fits as at zoom 1;
// nothing without a picture. It lasts until the next zoom step, right click or Open.
void showWholePicture(HWND window);
// A zoom key or wheel notch while the whole picture is shown: the picture at its size again, at
// zoom (the step's from 1), centred. False, with nothing done, when it is not shown.
bool leaveWholePicture(HWND window, int32_t zoom);

void panByKey(WPARAM virtualKey);
void beginDrag(HWND window, LPARAM point);
void dragTo(LPARAM point);
void endDrag(HWND window);  // the button's release: lets the capture go
void dragLost();            // the capture went elsewhere: the drag is over
