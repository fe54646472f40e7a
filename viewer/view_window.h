// The view geometry applied to the window: fitting it to the zoomed picture, resetting it, the
// size notification and the zoom operations. The arithmetic is in view_geometry.h, the GL side in
// scene_drawing.h.
#pragma once

#include "scene_drawing.h"
#include "view_geometry.h"
#include "windows_gl.h"

#include <cstdint>

extern int32_t pictureWidth;     // of the last successful load; never cleared
extern int32_t pictureHeight;
extern int32_t lastInnerWidth;   // inner size the last fit or reset gave the window
extern int32_t lastInnerHeight;

bool fitWindowToPicture(HWND window, ViewGeometry& geometry);
bool resetWindowSize(HWND window, ViewGeometry& geometry);
void clientResized(uint32_t width, uint32_t height);
void resetZoom(HWND window);
