// Plane-to-RGB conversion: turns the interleaved bitplanes in bodyData into the bottom-row-first,
// row-padded RGB picture in rgbData. Planes are combined a byte (8 pixels) at a time through a
// lookup table; the per-word writers then turn indices into colours.
#include "ilbm_image.h"

#include "error_box.h"
#include "decoder_limits.h"
#include "trace.h"

#include <cstring>
#include <new>

namespace {

constexpr uint32_t PIXELS_PER_WORD = 16;
constexpr size_t DEEP_TABLE_BYTES = 48;
constexpr size_t PALETTE_BYTES = 256 * 3;

// spread[v] holds one byte per pixel of the plane byte v, pixel j (bit 7 - j) in memory byte j,
// each 0 or 1. Shifting by less than 8 keeps every bit within its pixel's byte on any byte order.
struct SpreadTable {
    uint64_t spread[256];

    SpreadTable()
    {
        for (unsigned value = 0; value < 256; ++value) {
            unsigned char lanes[8];
            for (unsigned j = 0; j < 8; ++j) {
                lanes[j] = static_cast<unsigned char>((value >> (7 - j)) & 1u);
            }
            std::memcpy(&spread[value], lanes, 8);
        }
    }
};

const SpreadTable spreadTable;

constexpr uint64_t LOW_TWO_BITS = 0x0303030303030303ull;

// How one plane's bits enter a pixel.
enum class PlaneRole { None, Index, Red, Green, Blue, ControlHigh, ControlLow, ControlOnly };

PlaneRole planeRole(uint32_t plane, uint32_t bitplanes, int32_t viewMode)
{
    if (bitplanes == 24) {
        return plane < 8 ? PlaneRole::Red : plane < 16 ? PlaneRole::Green : PlaneRole::Blue;
    }
    switch (viewMode) {
    case VIEWMODE_HAM6:
        return plane < 4 ? PlaneRole::Index : plane == 4 ? PlaneRole::ControlHigh : PlaneRole::ControlLow;
    case VIEWMODE_HAM8:
        if (plane == 6) {
            return PlaneRole::ControlHigh;
        }
        if (plane == 7) {
            return PlaneRole::ControlLow;
        }
        break;
    case VIEWMODE_EHB:
        if (plane == 5) {
            return PlaneRole::ControlOnly;
        }
        break;
    default:
        break;
    }
    // Weights are the low 8 bits of 2^plane, so planes 8 and up add nothing.
    return plane < 8 ? PlaneRole::Index : PlaneRole::None;
}

// ORs (or adds, for control planes) one plane row into per-pixel bytes, 8 pixels per step.
void combinePlane(const unsigned char* planeRow, size_t byteCount, PlaneRole role, uint32_t shift,
                  uint64_t* index, uint64_t* red, uint64_t* green, uint64_t* blue, uint64_t* control)
{
    const uint64_t* spread = spreadTable.spread;
    switch (role) {
    case PlaneRole::Index:
        for (size_t k = 0; k < byteCount; ++k) {
            index[k] |= spread[planeRow[k]] << shift;
        }
        break;
    case PlaneRole::Red:
    case PlaneRole::Green:
    case PlaneRole::Blue: {
        uint64_t* channel = role == PlaneRole::Red ? red : role == PlaneRole::Green ? green : blue;
        for (size_t k = 0; k < byteCount; ++k) {
            channel[k] |= spread[planeRow[k]] << shift;
        }
        break;
    }
    case PlaneRole::ControlHigh:
        // The first control plane sets the value to twice its bit (the value is 0 before it).
        for (size_t k = 0; k < byteCount; ++k) {
            control[k] += spread[planeRow[k]] << 1;
        }
        break;
    case PlaneRole::ControlLow:
        // Adds its bit; at most 252 per pixel byte over 255 planes, so no carry between pixels.
        for (size_t k = 0; k < byteCount; ++k) {
            control[k] += spread[planeRow[k]];
        }
        break;
    case PlaneRole::ControlOnly:
        for (size_t k = 0; k < byteCount; ++k) {
            control[k] = spread[planeRow[k]];
        }
        break;
    case PlaneRole::None:
        break;
    }
}


} // namespace

bool IlbmImage::allocateDeepTable()
{
    unsigned char* table = new (std::nothrow) unsigned char[DEEP_TABLE_BYTES]();
    storeColourMap(table, DEEP_TABLE_BYTES);
    if (table == nullptr) {
        showMessageBox("Couldn't allocate memory for the Colour Map data!", "Error", BoxIcon::Error);
        return false;
    }
    return true;
}

bool IlbmImage::storeDeepChannel(uint32_t n, const unsigned char* pixelIndex, uint32_t plane)
{
    const size_t channel = plane == 7 ? 0 : plane == 15 ? 1 : plane == 23 ? 2 : 3;
    if (channel == 3 || colourMap == nullptr || colourMapSize < DEEP_TABLE_BYTES) {
        return true;
    }
    for (uint32_t j = 0; j < n && j < PIXELS_PER_WORD; ++j) {
        colourMap[3 * j + channel] = pixelIndex[j];
    }
    return true;
}

bool IlbmImage::writePalettePixels(const unsigned char* pixelIndex, uint32_t n, size_t& outputPosition)
{
    unsigned char* out = rgbData + outputPosition;
    if (bitplanes == 24) {
        std::memcpy(out, colourMap, 3 * static_cast<size_t>(n));
    } else {
        for (uint32_t j = 0; j < n; ++j) {
            std::memcpy(out + 3 * j, palette + 3 * static_cast<size_t>(pixelIndex[j]), 3);
        }
    }
    outputPosition += 3 * static_cast<size_t>(n);
    return true;
}

bool IlbmImage::convertToRgb(uint32_t bodyLength, uint32_t)
{
    const uint64_t wordsPerRow = (static_cast<uint64_t>(width) + 15) / 16;
    const uint64_t planeRowBytes = 2 * wordsPerRow;
    uint64_t sourceRowBytes = static_cast<uint64_t>(bitplanes) * planeRowBytes;
    uint64_t sourceTotal = compression == 1 ? height * sourceRowBytes : bodyLength;
    if (masking == 1) {
        sourceRowBytes = (static_cast<uint64_t>(bitplanes) + 1) * planeRowBytes;
        sourceTotal = height * sourceRowBytes;
    }
    // The row pad always follows this picture's own width, even for a BODY that came ahead of its
    // file's BMHD, so every row is a multiple of 4 bytes as glDrawPixels expects.
    const uint64_t rowPad = width % 4;
    const uint64_t rgbStride = 3 * static_cast<uint64_t>(width) + rowPad;
    const uint64_t rgbSize = height * rgbStride;

    if (bitplanes == 24 && !allocateDeepTable()) {
        return false;
    }

    uint64_t rowCount = 0;
    if (sourceTotal != 0) {
        if (sourceRowBytes == 0) {
            rowCount = height;
        } else {
            const uint64_t rowsInSource = (sourceTotal + sourceRowBytes - 1) / sourceRowBytes;
            rowCount = rowsInSource < height ? rowsInSource : height;
        }
    }

    // Working storage: five per-pixel rows (index, red, green, blue, control) of whole plane bytes,
    // a zero-padded copy of a source row that the body does not fully hold, and two palettes.
    const uint64_t pixelRowBytes = wordsPerRow * PIXELS_PER_WORD;
    const uint64_t scratchBytes = 5 * pixelRowBytes + sourceRowBytes + 2 * PALETTE_BYTES + 8;
    unsigned char* picture = rgbSize <= MAX_BUFFER_BYTES
                                 ? new (std::nothrow) unsigned char[rgbSize == 0 ? 1 : static_cast<size_t>(rgbSize)]
                                 : nullptr;
    storeRgbData(picture, width, height);
    uint64_t* scratch = picture != nullptr && scratchBytes <= MAX_BUFFER_BYTES
                            ? new (std::nothrow) uint64_t[static_cast<size_t>(scratchBytes / 8 + 1)]
                            : nullptr;
    if (picture == nullptr || scratch == nullptr) {
        storeRgbData(nullptr, 0, 0);
        delete[] scratch;
        showMessageBox("Couldn't allocate RAM for the 24-bit IFF image data!", "Error", BoxIcon::Error);
        return false;
    }

    const size_t pixelWords = static_cast<size_t>(pixelRowBytes / 8);
    uint64_t* indexRow = scratch;
    uint64_t* redRow = indexRow + pixelWords;
    uint64_t* greenRow = redRow + pixelWords;
    uint64_t* blueRow = greenRow + pixelWords;
    uint64_t* controlRow = blueRow + pixelWords;
    unsigned char* paddedSource = reinterpret_cast<unsigned char*>(controlRow + pixelWords);
    unsigned char* fullPalette = paddedSource + sourceRowBytes;
    unsigned char* adjustedPalette = fullPalette + PALETTE_BYTES;

    // Entries the colour map does not hold show as black.
    std::memset(fullPalette, 0, PALETTE_BYTES);
    if (bitplanes != 24 && colourMap != nullptr) {
        uint64_t entries = colourMapSize / 3;
        if (entries > numColours) {
            entries = numColours;
        }
        if (entries > 256) {
            entries = 256;
        }
        std::memcpy(fullPalette, colourMap, static_cast<size_t>(entries) * 3);
    }
    for (size_t i = 0; i < PALETTE_BYTES; ++i) {
        const unsigned char component = fullPalette[i];
        adjustedPalette[i] = (component & 0x0F) != 0 ? static_cast<unsigned char>(component << 4) : component;
    }
    palette = fullPalette;
    hamPalette = adjustedPalette;

    const int32_t mode = bitplanes == 24 ? VIEWMODE_NORMAL : viewMode;
    PlaneRole roles[256];
    for (uint32_t p = 0; p < bitplanes && p < 256; ++p) {
        roles[p] = planeRole(p, bitplanes, mode);
    }

    const size_t stride = static_cast<size_t>(rgbStride);
    const size_t planeBytes = static_cast<size_t>(planeRowBytes);
    const size_t imageBytes = static_cast<size_t>(bitplanes) * planeBytes;
    const size_t usedPlaneBytes = (static_cast<size_t>(width) + 7) / 8;
    const uint32_t words = static_cast<uint32_t>(wordsPerRow);
    unsigned char* indexBytes = reinterpret_cast<unsigned char*>(indexRow);
    unsigned char* redBytes = reinterpret_cast<unsigned char*>(redRow);
    unsigned char* greenBytes = reinterpret_cast<unsigned char*>(greenRow);
    unsigned char* blueBytes = reinterpret_cast<unsigned char*>(blueRow);
    const unsigned char* controlBytes = reinterpret_cast<const unsigned char*>(controlRow);

    for (uint64_t row = 0; row < rowCount; ++row) {
        const uint64_t sourceStart = row * sourceRowBytes;
        const unsigned char* source = bodyData + (sourceStart < bodySize ? sourceStart : 0);
        const uint64_t held = sourceStart < bodySize ? bodySize - sourceStart : 0;
        if (held < imageBytes) {
            // Bytes the body does not hold read as zero bits.
            std::memset(paddedSource, 0, imageBytes);
            if (held != 0) {
                std::memcpy(paddedSource, source, static_cast<size_t>(held));
            }
            source = paddedSource;
        }

        std::memset(scratch, 0, 5 * pixelWords * sizeof(uint64_t));
        for (uint32_t p = 0; p < bitplanes; ++p) {
            combinePlane(source + p * planeBytes, usedPlaneBytes, roles[p], p % 8, indexRow, redRow, greenRow,
                         blueRow, controlRow);
        }
        if (mode == VIEWMODE_HAM6 || mode == VIEWMODE_HAM8) {
            for (size_t k = 0; k < pixelWords; ++k) {
                controlRow[k] &= LOW_TWO_BITS;
            }
        }

        size_t outputPosition = static_cast<size_t>(rgbSize) - stride * static_cast<size_t>(row + 1);
        const size_t rowStart = outputPosition;
        if (mode != VIEWMODE_NORMAL) {
            loadRowStartColour();
        }
        uint32_t pixelsLeft = width;
        for (uint32_t w = 0; w < words; ++w) {
            const uint32_t n = pixelsLeft > PIXELS_PER_WORD ? PIXELS_PER_WORD : pixelsLeft;
            pixelsLeft -= n;
            const size_t first = static_cast<size_t>(w) * PIXELS_PER_WORD;
            pixelControl = controlBytes + first;
            if (bitplanes == 24) {
                storeDeepChannel(n, redBytes + first, 7);
                storeDeepChannel(n, greenBytes + first, 15);
                storeDeepChannel(n, blueBytes + first, 23);
            }
            switch (mode) {
            case VIEWMODE_HAM6:
            case VIEWMODE_HAM8:
                writeHamPixels(indexBytes + first, n, outputPosition);
                break;
            case VIEWMODE_EHB:
                writeEhbPixels(indexBytes + first, n, outputPosition);
                break;
            default:
                writePalettePixels(indexBytes + first, n, outputPosition);
                break;
            }
        }
        std::memset(rgbData + rowStart + 3 * static_cast<size_t>(width), 0, static_cast<size_t>(rowPad));
    }
    // Buffer rows that no source row reached stay black.
    std::memset(rgbData, 0, static_cast<size_t>((height - rowCount) * rgbStride));

    palette = nullptr;
    hamPalette = nullptr;
    pixelControl = nullptr;
    delete[] scratch;

    traceLine("IFF image data has been successfully converted to 24-bit!! ");
    traceLine("IFF 24-bit Image Size = ", static_cast<uint32_t>(rgbSize), " bytes");
    return true;
}
