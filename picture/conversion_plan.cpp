// Working out the conversion plan: the row sizes, the row count rule (a plain body gives as many
// rows as its length starts, a packed body or one with a mask plane always height), the view mode
// the pixels follow and the tables of the route its rows take.
#include "conversion_plan.h"

#include "ilbm_image.h"

namespace {

unsigned char shiftOf(unsigned weight)
{
    if (weight == 0) {
        return NO_SHIFT;
    }
    unsigned char shift = 0;
    while ((weight >> shift) != 1) {
        ++shift;
    }
    return shift;
}

int32_t followedMode(const IlbmImage& image)
{
    // A 24-plane picture carries its colours itself, whatever its CAMG says.
    if (image.bitplanes == 24) {
        return VIEWMODE_NORMAL;
    }
    switch (image.viewMode) {
    case VIEWMODE_HAM6:
    case VIEWMODE_HAM8:
    case VIEWMODE_EHB:
        return image.viewMode;
    default:
        return VIEWMODE_NORMAL;
    }
}

} // namespace

void ConversionPlan::prepare(const IlbmImage& image, uint32_t bodyLength)
{
    width = image.width;
    height = image.height;
    bitplanes = image.bitplanes;
    viewMode = followedMode(image);

    const uint64_t wordsPerRow = (static_cast<uint64_t>(width) + 15) / 16;
    planeRowBytes = 2 * wordsPerRow;
    imageRowBytes = static_cast<uint64_t>(bitplanes) * planeRowBytes;
    sourceRowBytes = imageRowBytes;
    uint64_t sourceTotal = image.compression == 1 ? height * sourceRowBytes : bodyLength;
    if (image.masking == 1) {
        sourceRowBytes = (static_cast<uint64_t>(bitplanes) + 1) * planeRowBytes;
        sourceTotal = height * sourceRowBytes;
    }
    // The row pad always follows this picture's own width, even for a BODY that came ahead of its
    // file's BMHD, so every row is a multiple of 4 bytes as glDrawPixels expects.
    rgbStride = 3 * static_cast<uint64_t>(width) + width % 4;
    rgbSize = height * rgbStride;

    rowCount = 0;
    if (sourceTotal != 0) {
        if (sourceRowBytes == 0) {
            rowCount = height;
        } else {
            const uint64_t rowsInSource = (sourceTotal + sourceRowBytes - 1) / sourceRowBytes;
            rowCount = rowsInSource < height ? rowsInSource : height;
        }
    }

    const bool ham = viewMode == VIEWMODE_HAM6 || viewMode == VIEWMODE_HAM8;
    if (bitplanes == 24) {
        route = RowRoute::Deep;
    } else if (bitplanes <= 8) {
        route = ham ? RowRoute::HamTable : RowRoute::ColourTable;
    } else {
        route = RowRoute::PlaneByPlane;
    }

    fillPalette(route == RowRoute::Deep ? nullptr : image.colourMap, image.colourMapSize, image.numColours,
                palette);
    if (ham) {
        fillHamEntries(viewMode, palette, hamEntries);
    }
    switch (route) {
    case RowRoute::HamTable:
        fillHamTables(viewMode, hamEntries, hamKept, hamChanged);
        break;
    case RowRoute::ColourTable:
        fillColourTable(viewMode, palette, colours);
        break;
    case RowRoute::PlaneByPlane:
        for (uint32_t p = 0; p < bitplanes && p < 256; ++p) {
            const PlaneRole role = planeRole(viewMode, p);
            indexShift[p] = shiftOf(role.indexWeight);
            controlShift[p] = shiftOf(role.controlWeight);
        }
        break;
    case RowRoute::Deep:
        break;
    }
}
