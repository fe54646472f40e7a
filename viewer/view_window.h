// The view geometry applied to the window: fitting it to the zoomed picture, resetting it, the
// size notification and the zoom operations. The arithmetic is in view_geometry.h, the GL side in
// scene_drawing.h.
#pragma once

#include "scene_drawing.h"
#include "view_geometry.h"
#include "windows_gl.h"

#include <cstdint>

bool fitWindowToPicture(HWND window, ViewGeometry& geometry);
bool resetWindowSize(HWND window, ViewGeometry& geometry);
void clientResized(uint32_t width, uint32_t height);
void resetZoom(HWND window);
// A zoom step's result: when it differs from the zoom now, the window is refitted and redrawn.
void applyZoom(HWND window, int32_t zoom);
