// Where a picture goes when its BODY is streamed rather than held (the converter's output file):
// the walk starts a picture at each BODY and hands over its rows top row first, each the row's
// 3 x width pixel bytes (red, green, blue) and then zero pad bytes up to a multiple of 4.
#pragma once

#include "ilbm_format.h"

#include <cstddef>

class PictureSink {
public:
    // A BODY's picture begins: header holds the bitmap header it is converted with, and header.height
    // rows follow. A later BODY begins another picture, which replaces this one.
    virtual void startPicture(const BitmapHeader& header) = 0;
    // Where the next row may be converted in place (bytes of room), sparing a copy; null: the walk
    // converts into a row of its own. Either way the row then comes to takeRow.
    virtual unsigned char* rowSpace(size_t bytes) = 0;
    virtual void takeRow(const unsigned char* row) = 0;

    // Transparency, for a sink that wants it (the converter's --alpha): asked once a picture has
    // begun. When the picture carries transparency (a mask plane, a transparent colour, alpha planes
    // or channels), startAlpha follows startPicture, and each row's alpha comes to takeAlphaRow just
    // before the row itself: header.width bytes, 0 transparent to 255 opaque. Pictures without it
    // come as ever.
    virtual bool takesAlpha() const { return false; }
    virtual void startAlpha() {}
    virtual void takeAlphaRow(const unsigned char* alpha) { (void)alpha; }

protected:
    ~PictureSink() = default;
};
