// The word writers as record operations, forwarding to the pixel rules: each writes one word's
// pixels at the output position in rgbData and moves the position on past them.
#include "word_writers.h"

#include "ilbm_image.h"
#include "pixel_rules.h"

namespace {

void moveOn(size_t& outputPosition, uint32_t n)
{
    outputPosition += 3 * static_cast<size_t>(n);
}

} // namespace

// 24-plane rows are written whole by the row converter, with the same bytes the deep table holds.
bool writePalettePixels(IlbmImage& image, const PixelContext& context, const unsigned char* pixelIndex, uint32_t n,
                        size_t& outputPosition)
{
    writePaletteWord(context, pixelIndex, n, image.rgbData + outputPosition);
    moveOn(outputPosition, n);
    return true;
}

bool loadRowStartColour(PixelContext& context)
{
    startRow(context);
    return true;
}

bool writeHamPixels(IlbmImage& image, PixelContext& context, const unsigned char* pixelIndex, uint32_t n,
                    size_t& outputPosition)
{
    writeHamWord(context, pixelIndex, n, image.rgbData + outputPosition);
    moveOn(outputPosition, n);
    return true;
}

bool writeEhbPixels(IlbmImage& image, const PixelContext& context, const unsigned char* pixelIndex, uint32_t n,
                    size_t& outputPosition)
{
    writeEhbWord(context, pixelIndex, n, image.rgbData + outputPosition);
    moveOn(outputPosition, n);
    return true;
}
