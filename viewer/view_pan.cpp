// The pan's arithmetic, one axis at a time, in 64 bits so that no client size, picture size,
// offset or pointer position can overflow; every result is clamped to the picture's edges.
#include "view_pan.h"

#include "view_geometry.h"

namespace {

int32_t clampAxis(int64_t offset, PanRange range)
{
    if (offset < range.lowest) {
        return range.lowest;
    }
    if (offset > range.highest) {
        return range.highest;
    }
    return static_cast<int32_t>(offset);
}

int64_t floorDivide(int64_t numerator, int64_t denominator)
{
    const int64_t quotient = numerator / denominator;
    return (numerator % denominator != 0 && numerator < 0) ? quotient - 1 : quotient;
}

// One axis of a zoom. The client's centre lies client / 2 pixels along the axis, so the picture
// point under it is (client / 2 - start) / zoom picture pixels from the picture's start; the new
// start puts that point at the new client's centre. Worked in halves to stay in integers.
int32_t zoomedAxis(int32_t offset, int32_t clientBefore, int32_t scaledBefore, int32_t zoomBefore,
                   int32_t clientAfter, int32_t scaledAfter, int32_t zoomAfter)
{
    const PanRange range = panRange(clientAfter, scaledAfter);
    const bool zoomsValid = zoomBefore >= MIN_ZOOM && zoomBefore <= MAX_ZOOM &&
                            zoomAfter >= MIN_ZOOM && zoomAfter <= MAX_ZOOM;
    if (offset == 0 || !zoomsValid) {
        return clampAxis(offset, range);
    }
    const int64_t start = int64_t(centredOrigin(clientBefore, scaledBefore)) + offset;
    const int64_t twiceStartAfter =
        int64_t(clientAfter) * zoomBefore - (int64_t(clientBefore) - 2 * start) * zoomAfter;
    // To the nearest pixel, a half going up.
    const int64_t startAfter = floorDivide(twiceStartAfter + zoomBefore, 2 * int64_t(zoomBefore));
    return clampAxis(startAfter - centredOrigin(clientAfter, scaledAfter), range);
}

}  // namespace

PanRange panRange(int32_t client, int32_t scaled)
{
    if (scaled <= client) {
        return {0, 0};
    }
    const int64_t centred = centredOrigin(client, scaled);
    return {static_cast<int32_t>(int64_t(client) - scaled - centred),
            static_cast<int32_t>(-centred)};
}

PanOffset clampPan(PanOffset offset, const PanScene& scene)
{
    return {clampAxis(offset.x, panRange(scene.clientWidth, scene.scaledWidth)),
            clampAxis(offset.y, panRange(scene.clientHeight, scene.scaledHeight))};
}

int32_t panStep(int32_t client)
{
    const int64_t step = (int64_t(client) + 4) / 8;
    return step < 1 ? 1 : static_cast<int32_t>(step);
}

PanOffset panAfterKey(PanOffset offset, uintptr_t virtualKey, bool toEdge, const PanScene& scene)
{
    const PanRange across = panRange(scene.clientWidth, scene.scaledWidth);
    const PanRange up = panRange(scene.clientHeight, scene.scaledHeight);
    int64_t x = offset.x;
    int64_t y = offset.y;
    switch (virtualKey) {
    case KEY_LEFT:  // the picture moves right, towards its left edge
        x = toEdge ? across.highest : x + panStep(scene.clientWidth);
        break;
    case KEY_RIGHT:
        x = toEdge ? across.lowest : x - panStep(scene.clientWidth);
        break;
    case KEY_UP:    // the picture moves down, towards its top edge
        y = toEdge ? up.lowest : y - panStep(scene.clientHeight);
        break;
    case KEY_DOWN:
        y = toEdge ? up.highest : y + panStep(scene.clientHeight);
        break;
    default:
        break;
    }
    return {clampAxis(x, across), clampAxis(y, up)};
}

PanOffset panAfterZoom(PanOffset offset, const PanScene& before, int32_t zoomBefore,
                       const PanScene& after, int32_t zoomAfter)
{
    return {zoomedAxis(offset.x, before.clientWidth, before.scaledWidth, zoomBefore,
                       after.clientWidth, after.scaledWidth, zoomAfter),
            zoomedAxis(offset.y, before.clientHeight, before.scaledHeight, zoomBefore,
                       after.clientHeight, after.scaledHeight, zoomAfter)};
}

void PanDrag::begin(int32_t x, int32_t y, PanOffset offset)
{
    active = true;
    anchorX = lastX = x;
    anchorY = lastY = y;
    anchorOffset = lastOffset = offset;
}

PanOffset PanDrag::moveTo(int32_t x, int32_t y, PanOffset current, const PanScene& scene)
{
    if (!active) {
        return current;
    }
    if (current != lastOffset) {
        anchorX = lastX;
        anchorY = lastY;
        anchorOffset = current;
    }
    // The pointer's y grows downwards, the offset's upwards.
    const PanOffset moved = {
        clampAxis(int64_t(anchorOffset.x) + (int64_t(x) - anchorX),
                  panRange(scene.clientWidth, scene.scaledWidth)),
        clampAxis(int64_t(anchorOffset.y) - (int64_t(y) - anchorY),
                  panRange(scene.clientHeight, scene.scaledHeight))};
    lastX = x;
    lastY = y;
    lastOffset = moved;
    return moved;
}

void PanDrag::end()
{
    active = false;
}
