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
    const unsigned char* control = pixelControl;
    unsigned char* out = rgbData + outputPosition;
    // Held in locals: stores through out may alias any member as far as the compiler knows.
    unsigned char red = currentColour[0], green = currentColour[1], blue = currentColour[2];
    for (uint32_t j = 0; j < n; ++j) {
        const unsigned index = pixelIndex[j];
        const unsigned char modified = static_cast<unsigned char>(index << shift);
        switch (control[j]) {
        case 0:
            red = entries[4 * index + 0];
            green = entries[4 * index + 1];
            blue = entries[4 * index + 2];
            break;
        case 1:
            red = modified;
            break;
        case 2:
            blue = modified;
            break;
        default:
            green = modified;
            break;
        }
        out[3 * j + 0] = red;
        out[3 * j + 1] = green;
        out[3 * j + 2] = blue;
    }
    currentColour[0] = red;
    currentColour[1] = green;
    currentColour[2] = blue;
    outputPosition += 3 * static_cast<size_t>(n);
    return true;
}

bool IlbmImage::writeEhbPixels(const unsigned char* pixelIndex, uint32_t n, size_t& outputPosition)
{
    const unsigned char* entries = palette;
    const unsigned char* control = pixelControl;
    unsigned char* out = rgbData + outputPosition;
    for (uint32_t j = 0; j < n; ++j) {
        const unsigned char* entry = entries + 4 * static_cast<size_t>(pixelIndex[j]);
        const unsigned halve = control[j];
        out[3 * j + 0] = static_cast<unsigned char>(entry[0] >> halve);
        out[3 * j + 1] = static_cast<unsigned char>(entry[1] >> halve);
        out[3 * j + 2] = static_cast<unsigned char>(entry[2] >> halve);
    }
    outputPosition += 3 * static_cast<size_t>(n);
    return true;
}
