// IlbmImage::drawPixels, the one pixel transfer of the picture to OpenGL. Linked into the viewer
// only, so the decoder library itself needs no GL.
#include "gl_platform.h"
#include "ilbm_image.h"

// Pixel layout of rgbData: rgbHeight rows, the picture's bottom row first, each row 3 x rgbWidth
// bytes of red, green, blue padded with rgbWidth mod 4 bytes to a multiple of 4. That is exactly
// what glDrawPixels reads at the default unpack alignment of 4, which nothing here changes.
// The size drawn is the converted picture's own, not width/height: a later BMHD in the same file
// can change those while rgbData still holds the earlier picture.
bool IlbmImage::drawPixels() const
{
    if (rgbData != nullptr) {
        glDrawPixels(static_cast<GLsizei>(rgbWidth), static_cast<GLsizei>(rgbHeight), GL_RGB,
                     GL_UNSIGNED_BYTE, rgbData);
    }
    return true;
}
