// Hold-And-Modify and Extra-Half-Brite pixels: the colour each row starts from and the writers
// that turn a word's indices and control values into colours.
#include "ilbm_image.h"

#include <cstring>

bool IlbmImage::loadRowStartColour()
{
    // Entry 0 exactly as stored, without the HAM6 adjustment.
    std::memcpy(currentColour, palette, 3);
    return true;
}

bool IlbmImage::writeHamPixels(const unsigned char* pixelIndex, uint32_t n, size_t& outputPosition)
{
    const bool ham8 = viewMode == VIEWMODE_HAM8;
    const unsigned shift = ham8 ? 2 : 4;
    const unsigned char* entries = ham8 ? palette : hamPalette;
    unsigned char* out = rgbData + outputPosition;
    for (uint32_t j = 0; j < n; ++j) {
        const unsigned index = pixelIndex[j];
        const unsigned char modified = static_cast<unsigned char>(index << shift);
        switch (pixelControl[j]) {
        case 0:
            std::memcpy(currentColour, entries + 3 * index, 3);
            break;
        case 1:
            currentColour[0] = modified;
            break;
        case 2:
            currentColour[2] = modified;
            break;
        default:
            currentColour[1] = modified;
            break;
        }
        std::memcpy(out + 3 * j, currentColour, 3);
    }
    outputPosition += 3 * static_cast<size_t>(n);
    return true;
}

bool IlbmImage::writeEhbPixels(const unsigned char* pixelIndex, uint32_t n, size_t& outputPosition)
{
    unsigned char* out = rgbData + outputPosition;
    for (uint32_t j = 0; j < n; ++j) {
        const unsigned char* entry = palette + 3 * static_cast<size_t>(pixelIndex[j]);
        const unsigned halve = pixelControl[j];
        out[3 * j + 0] = static_cast<unsigned char>(entry[0] >> halve);
        out[3 * j + 1] = static_cast<unsigned char>(entry[1] >> halve);
        out[3 * j + 2] = static_cast<unsigned char>(entry[2] >> halve);
    }
    outputPosition += 3 * static_cast<size_t>(n);
    return true;
}
