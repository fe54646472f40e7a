// Geometry, zoom and drawing as the window sees them: the Win32 and GL wrappers around the plain
// arithmetic of view_geometry.h, and the globals that carry the picture size and GL pixel state.
#pragma once

#include "gl_platform.h"
#include "view_geometry.h"

#include <cstdint>

extern float pixelZoomX;
extern float pixelZoomY;
extern float rasterX;
extern float rasterY;
extern int32_t pictureWidth;     // of the last successful load; never cleared
extern int32_t pictureHeight;
extern int32_t lastInnerWidth;   // inner size the last fit or reset gave the window
extern int32_t lastInnerHeight;

bool loadPicture(const char* path);
bool fitWindowToPicture(HWND window, ViewGeometry& geometry);
bool resetWindowSize(HWND window, ViewGeometry& geometry);
void clientResized(uint32_t width, uint32_t height);
bool resizeScene(int32_t width, int32_t height, const ViewGeometry& geometry);
bool drawScene();
void resetZoom(HWND window);
