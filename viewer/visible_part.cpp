// The visible part of the zoomed picture, one axis at a time, in 64 bits so that no picture size,
// zoom or offset can overflow.
#include "visible_part.h"

namespace {

struct AxisPart {
    int32_t origin;
    uint32_t first;
    uint32_t count;
};

// One axis: the picture starts at `start` (client pixels) and covers size x zoom pixels; the
// client shows 0 to client - 1.
AxisPart visibleAxis(int32_t start, int32_t client, uint32_t size, int32_t zoom)
{
    if (client <= 0 || size == 0 || zoom <= 0) {
        return {0, 0, 0};
    }
    const int64_t z = zoom;
    // Whole pixels that lie entirely before the client's first column.
    const int64_t first = start < 0 ? -static_cast<int64_t>(start) / z : 0;
    const int64_t origin = start + first * z;
    if (first >= size || origin >= client) {
        return {0, 0, 0};
    }
    // Pixels that reach into the client area from the origin on, the last one perhaps partly.
    const int64_t reach = (client - origin + z - 1) / z;
    const int64_t left = static_cast<int64_t>(size) - first;
    const int64_t count = reach < left ? reach : left;
    return {static_cast<int32_t>(origin), static_cast<uint32_t>(first),
            static_cast<uint32_t>(count)};
}

}  // namespace

VisiblePart visiblePart(int32_t pictureX, int32_t pictureY, int32_t clientWidth,
                        int32_t clientHeight, uint32_t pictureWidth, uint32_t pictureHeight,
                        int32_t zoom)
{
    return visiblePart(pictureX, pictureY, clientWidth, clientHeight, pictureWidth, pictureHeight, zoom, zoom);
}

VisiblePart visiblePart(int32_t pictureX, int32_t pictureY, int32_t clientWidth,
                        int32_t clientHeight, uint32_t pictureWidth, uint32_t pictureHeight,
                        int32_t columnZoom, int32_t rowZoom)
{
    const AxisPart x = visibleAxis(pictureX, clientWidth, pictureWidth, columnZoom);
    const AxisPart y = visibleAxis(pictureY, clientHeight, pictureHeight, rowZoom);
    if (x.count == 0 || y.count == 0) {
        return {0, 0, 0, 0, 0, 0};
    }
    return {x.origin, y.origin, x.first, y.first, x.count, y.count};
}
