// The GL side of the view: the viewport and projection on a size notification, the repaint, and
// the globals that carry the GL pixel state between them.
#pragma once

#include "view_geometry.h"

#include <cstdint>

extern float pixelZoomX;
extern float pixelZoomY;
extern float rasterX;
extern float rasterY;

bool resizeScene(int32_t width, int32_t height, const ViewGeometry& geometry);
bool drawScene();
