// The PPM encoder. The decoder's rows carry pad bytes up to a multiple of 4; a row made in the
// stream's buffer counts only its pixel bytes, so the next row overwrites the pad.
#include "ppm_sink.h"

#include "ilbm_format.h"

#include <cstdio>

void PpmSink::startPicture(const BitmapHeader& header)
{
    char text[48];
    const int length = std::snprintf(text, sizeof text, "P6\n%lu %lu\n255\n", static_cast<unsigned long>(header.width),
                                     static_cast<unsigned long>(header.height));
    rowBytes = 3u * header.width;
    stream.append(text, static_cast<size_t>(length));
    stream.expect(static_cast<uint64_t>(length) + static_cast<uint64_t>(rowBytes) * header.height);
}

unsigned char* PpmSink::rowSpace(size_t bytes)
{
    reservedRow = bytes <= WriteBehind::ROW_ROOM ? stream.reserve(bytes) : nullptr;
    return reservedRow;
}

void PpmSink::takeRow(const unsigned char* row)
{
    if (row == reservedRow) {
        stream.commit(rowBytes);
    } else {
        stream.append(row, rowBytes);
    }
    reservedRow = nullptr;
}
