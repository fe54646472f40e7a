// The viewport, projection and repaint, and drawPixels, the one pixel transfer of the picture to
// OpenGL. Only the part of the zoomed picture, centred or panned, that falls in the client area is
// handed over (visible_part.h).
#include "scene_drawing.h"

#include "global_records.h"
#include "visible_part.h"

namespace {

// The viewport starts at the lower-left corner of the first picture pixel drawn, so the raster
// position at the projection's origin lies there: never more than zoom - 1 pixels outside the
// client area, however far the whole picture overflows it (the GL bounds a viewport's origin).
VisiblePart placeVisiblePart()
{
    const RgbPicture drawn = scenePicture();
    const VisiblePart part = visiblePart(sceneLayout.pictureX, sceneLayout.pictureY,
                                         sceneLayout.width, sceneLayout.height,
                                         drawn.width, drawn.height, sceneLayout.columnZoom,
                                         sceneLayout.rowZoom);
    glViewport(part.originX, part.originY, sceneLayout.width, sceneLayout.height);
    return part;
}

}  // namespace

AspectFactors shownAspect()
{
    return pixelAspectOn ? pictureAspect : AspectFactors{1, 1};
}

RgbPicture shownPicture()
{
    return {ilbmImage.rgbData, ilbmImage.rgbWidth, ilbmImage.rgbHeight};
}

RgbPicture scenePicture()
{
    return wholePicture.shown() ? wholePicture.picture() : shownPicture();
}

bool resizeScene(int32_t width, int32_t height, const ViewGeometry& geometry)
{
    // The whole picture's copy holds the aspect's factors already: it is drawn pixel for pixel.
    const AspectFactors aspect = wholePicture.shown() ? AspectFactors{1, 1} : shownAspect();
    const int32_t columnZoom = geometry.zoom * static_cast<int32_t>(aspect.x);
    const int32_t rowZoom = geometry.zoom * static_cast<int32_t>(aspect.y);
    pixelZoomX = static_cast<float>(columnZoom);
    pixelZoomY = static_cast<float>(rowZoom);
    rasterX = 0.0f;
    rasterY = 0.0f;
    const Viewport centred = sceneViewport(width, height, geometry);
    // A new client size or zoom keeps the pan within the picture's edges (a picture that fits
    // comes back to the centre); with no pan the picture is centred.
    viewPan = clampPan(viewPan, {width, height, geometry.scaledWidth, geometry.scaledHeight});
    sceneLayout = {width, height, centred.x + viewPan.x, centred.y + viewPan.y, geometry.zoom,
                   geometry.scaledWidth, geometry.scaledHeight, columnZoom, rowZoom};
    placeVisiblePart();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // One unit per window pixel.
    glOrtho(rasterX, width, rasterY, height, -1.0, 1.0);
    return true;
}

bool drawScene()
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Placed again for the picture held now, which a load may have changed since the last resize.
    const VisiblePart part = placeVisiblePart();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glRasterPos2f(rasterX, rasterY);
    glPixelZoom(pixelZoomX, pixelZoomY);
    if (isLoaded()) {
        drawPixels(scenePicture(), part.firstColumn, part.firstRow, part.columns, part.rows);
    }
    glFlush();
    return true;
}

bool drawPictureRows(uint32_t firstRow, uint32_t rows)
{
    const VisiblePart part = placeVisiblePart();
    const uint32_t from = firstRow > part.firstRow ? firstRow : part.firstRow;
    const uint32_t end = firstRow + rows < part.firstRow + part.rows ? firstRow + rows : part.firstRow + part.rows;
    if (!isLoaded() || part.columns == 0 || from >= end) {
        return true;
    }
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // The band's lowest row lies that many zoomed rows above the part's first.
    glRasterPos2f(rasterX, rasterY + static_cast<float>(from - part.firstRow) * pixelZoomY);
    glPixelZoom(pixelZoomX, pixelZoomY);
    drawPixels(ilbmImage, part.firstColumn, from, part.columns, end - from);
    glFlush();
    return true;
}

PanScene currentPanScene()
{
    return {sceneLayout.width, sceneLayout.height, sceneLayout.scaledWidth,
            sceneLayout.scaledHeight};
}

bool panScene(PanOffset wanted)
{
    const PanOffset pan = clampPan(wanted, currentPanScene());
    if (pan == viewPan) {
        return false;
    }
    viewPan = pan;
    sceneLayout.pictureX = centredOrigin(sceneLayout.width, sceneLayout.scaledWidth) + pan.x;
    sceneLayout.pictureY = centredOrigin(sceneLayout.height, sceneLayout.scaledHeight) + pan.y;
    return true;
}

// Pixel layout of rgbData: rgbHeight rows, the picture's bottom row first, each row 3 x rgbWidth
// bytes of red, green, blue padded with rgbWidth mod 4 bytes to a multiple of 4. That is exactly
// what glDrawPixels reads at the default unpack alignment of 4 with a row length of rgbWidth
// pixels; the alignment is never changed. The skips pick the part's first pixel out of the rows,
// and are put back to 0 so no other transfer inherits them.
// The size drawn is the converted picture's own, not width/height: a later BMHD in the same file
// can change those while rgbData still holds the earlier picture.
bool drawPixels(const IlbmImage& image, uint32_t firstColumn, uint32_t firstRow, uint32_t columns, uint32_t rows)
{
    return drawPixels(RgbPicture{image.rgbData, image.rgbWidth, image.rgbHeight}, firstColumn,
                      firstRow, columns, rows);
}

bool drawPixels(const RgbPicture& image, uint32_t firstColumn, uint32_t firstRow, uint32_t columns, uint32_t rows)
{
    const uint32_t rgbWidth = image.width;
    const uint32_t rgbHeight = image.height;
    if (image.data == nullptr || firstColumn >= rgbWidth || firstRow >= rgbHeight) {
        return true;
    }
    const uint32_t drawnColumns = columns < rgbWidth - firstColumn ? columns : rgbWidth - firstColumn;
    const uint32_t drawnRows = rows < rgbHeight - firstRow ? rows : rgbHeight - firstRow;
    if (drawnColumns == 0 || drawnRows == 0) {
        return true;
    }
    glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(rgbWidth));
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, static_cast<GLint>(firstColumn));
    glPixelStorei(GL_UNPACK_SKIP_ROWS, static_cast<GLint>(firstRow));
    glDrawPixels(static_cast<GLsizei>(drawnColumns), static_cast<GLsizei>(drawnRows), GL_RGB,
                 GL_UNSIGNED_BYTE, image.data);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    return true;
}
