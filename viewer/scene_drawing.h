// The GL side of the view: the viewport and projection on a size notification and the repaint.
// The GL pixel state they carry between them is in global_records.h.
#pragma once

#include "view_geometry.h"

#include <cstdint>

// The scene the last resizeScene set up: the client size, the lower-left corner of the centred
// zoomed picture in it, and the zoom.
struct SceneLayout {
    int32_t width;
    int32_t height;
    int32_t pictureX;
    int32_t pictureY;
    int32_t zoom;
};

bool resizeScene(int32_t width, int32_t height, const ViewGeometry& geometry);
bool drawScene();
