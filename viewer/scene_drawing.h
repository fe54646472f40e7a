// The GL side of the view: the viewport and projection on a size notification, the picture's
// place in the client area (centred, or moved by a pan), and the repaint. The GL pixel state they
// carry between them is in global_records.h.
#pragma once

#include "ilbm_image.h"
#include "pixel_aspect.h"
#include "rgb_picture.h"
#include "view_geometry.h"
#include "view_pan.h"

#include <cstdint>

// The scene the last resizeScene set up: the client size, the lower-left corner of the zoomed
// picture in it (centred, moved by the pan), the zoom, the zoomed picture's size, and the client
// pixels a picture pixel covers across and down (the zoom times the pixel aspect's factors).
struct SceneLayout {
    int32_t width;
    int32_t height;
    int32_t pictureX;
    int32_t pictureY;
    int32_t zoom;
    int32_t scaledWidth;
    int32_t scaledHeight;
    int32_t columnZoom;
    int32_t rowZoom;
};

// Draws columns x rows pixels of the picture's RGB picture from (firstColumn, firstRow), counted
// from its bottom-left corner, at the current raster position; clamped to the picture held.
bool drawPixels(const IlbmImage& image, uint32_t firstColumn, uint32_t firstRow, uint32_t columns, uint32_t rows);
bool drawPixels(const RgbPicture& picture, uint32_t firstColumn, uint32_t firstRow, uint32_t columns, uint32_t rows);

// The picture at full size as it is shown now: the picture record's RGB picture. The one place
// that the whole picture's reduced copy and the clipboard's copy take their pixels from, so a
// picture shown in other colours (a colour cycle's step) is handed out here for both.
RgbPicture shownPicture();
// What the scene draws: the whole picture's reduced copy while it is shown, else shownPicture().
RgbPicture scenePicture();

// The factors a picture pixel is repeated by across and down: the picture's own while the pixel
// aspect is on, else 1:1.
AspectFactors shownAspect();

bool resizeScene(int32_t width, int32_t height, const ViewGeometry& geometry);
bool drawScene();
// Draws only the picture rows firstRow..firstRow + rows - 1 (of rgbData, bottom row first) where
// they are visible, over the scene the back buffer holds: a colour-cycling step.
bool drawPictureRows(uint32_t firstRow, uint32_t rows);

// The client area and zoomed picture that the pan is kept within.
PanScene currentPanScene();
// Moves the picture to the offset wanted, kept within its edges; true when it moved (the caller
// redraws).
bool panScene(PanOffset wanted);
