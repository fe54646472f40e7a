// Working out the conversion plan: the row sizes, the row count rule (a plain body gives as many
// rows as its length starts, a packed body or one with a mask plane always height), the view mode
// the pixels follow and the tables of the route its rows take.
#include "conversion_plan.h"

#include <cstring>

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

int32_t followedMode(uint32_t bitplanes, int32_t viewMode)
{
    // A 24-plane picture carries its colours itself, whatever its CAMG says.
    if (bitplanes == DEEP_PLANES) {
        return VIEWMODE_NORMAL;
    }
    switch (viewMode) {
    case VIEWMODE_HAM6:
    case VIEWMODE_HAM8:
    case VIEWMODE_EHB:
        return viewMode;
    default:
        return VIEWMODE_NORMAL;
    }
}

} // namespace

void ConversionPlan::prepare(const BitmapHeader& bitmapHeader, int32_t pictureViewMode,
                             const unsigned char* colourMap, uint32_t colourEntries, uint32_t bodyLength)
{
    header = bitmapHeader;
    width = header.width;
    height = header.height;
    bitplanes = header.bitplanes;
    viewMode = followedMode(bitplanes, pictureViewMode);

    planeRowBytes = ::planeRowBytes(width);
    imageRowBytes = static_cast<uint64_t>(bitplanes) * planeRowBytes;
    sourceRowBytes = ::sourceRowBytes(header);
    packed = header.compression == COMPRESSION_BYTE_RUN1;
    bodyBytes = packed ? unpackedBodyBytes(header) : bodyLength;
    // A packed body, and every body with a mask plane, is height rows; a plain one what it holds.
    const uint64_t sourceTotal = header.masking == MASKING_HAS_MASK ? unpackedBodyBytes(header) : bodyBytes;
    // The row pad always follows this picture's own width, even for a BODY that came ahead of its
    // file's BMHD, so every row is a multiple of 4 bytes as glDrawPixels expects.
    rgbStride = rgbRowBytes(width);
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
    if (bitplanes == DEEP_PLANES) {
        route = RowRoute::Deep;
    } else if (bitplanes <= 8) {
        route = ham ? RowRoute::HamTable : RowRoute::ColourTable;
    } else {
        route = RowRoute::PlaneByPlane;
    }

    alpha = AlphaSource::None;
    if (header.masking == MASKING_HAS_MASK) {
        alpha = AlphaSource::MaskPlane;
    } else if (header.masking == MASKING_TRANSPARENT_COLOUR && bitplanes <= 8 && header.transColour < (1u << bitplanes)) {
        alpha = AlphaSource::TransparentColour;
    }
    form = PictureForm::Ilbm;
    channelBits = 0;
    channelAlpha = false;
    wideColourMap = nullptr;
    wideEntries = 0;
    scratchBytes = 0;

    fillPaletteUsers();
    refillPalette(route == RowRoute::Deep ? nullptr : colourMap, colourEntries);
}

void ConversionPlan::fillPaletteUsers()
{
    const bool ham = viewMode == VIEWMODE_HAM6 || viewMode == VIEWMODE_HAM8;
    uint16_t count[257] = {};
    for (unsigned bits = 0; bits < 256; ++bits) {
        splits[bits] = splitPixel(viewMode, bits);
        if (!ham || splits[bits].control == 0) {
            ++count[splits[bits].index + 1];
        }
    }
    userStart[0] = 0;
    for (unsigned i = 0; i < 256; ++i) {
        userStart[i + 1] = static_cast<uint16_t>(userStart[i] + count[i + 1]);
        count[i + 1] = userStart[i];
    }
    for (unsigned bits = 0; bits < 256; ++bits) {
        if (!ham || splits[bits].control == 0) {
            paletteUsers[count[splits[bits].index + 1]++] = static_cast<unsigned char>(bits);
        }
    }
}

void ConversionPlan::refillEntries(const unsigned char* colourMap, const unsigned char* registers, unsigned count)
{
    const bool ham = viewMode == VIEWMODE_HAM6 || viewMode == VIEWMODE_HAM8;
    const bool hamTables = ham && (route == RowRoute::HamTable || route == RowRoute::Chunky);
    const bool colourTable = !ham && (route == RowRoute::ColourTable || route == RowRoute::Chunky);
    for (unsigned i = 0; i < count; ++i) {
        const unsigned reg = registers[i];
        std::memcpy(palette + PALETTE_ENTRY * reg, colourMap + 3 * reg, 3);
        if (ham) {
            fillHamEntry(viewMode, palette, hamEntries, reg);
        }
        if (hamTables) {
            // Control 0 sets the whole colour (kept is 0); the other controls ignore the palette.
            const uint32_t colour = hamStep(viewMode, hamEntries, reg, 0).changed;
            for (unsigned k = userStart[reg]; k < userStart[reg + 1]; ++k) {
                hamChanged[paletteUsers[k]] = colour;
            }
        } else if (colourTable) {
            for (unsigned k = userStart[reg]; k < userStart[reg + 1]; ++k) {
                const unsigned bits = paletteUsers[k];
                colours[bits] = tableColour(viewMode, palette, splits[bits]);
            }
        }
    }
}

void ConversionPlan::refillPalette(const unsigned char* colourMap, uint32_t colourEntries)
{
    const bool ham = viewMode == VIEWMODE_HAM6 || viewMode == VIEWMODE_HAM8;
    fillPalette(colourMap, colourEntries, palette);
    if (ham) {
        fillHamEntries(viewMode, palette, hamEntries);
    }
    switch (route) {
    case RowRoute::Chunky:
        if (ham) {
            fillHamTables(viewMode, hamEntries, hamKept, hamChanged);
        } else {
            fillColourTable(viewMode, palette, colours);
        }
        break;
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
    default:
        break;
    }
}
