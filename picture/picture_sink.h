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

protected:
    ~PictureSink() = default;
};
