// The record's conversion: convertToRgb runs the body's rows through the row converter into rgbData,
// bottom row first, and keeps the deep table of 24-plane pictures; the word writers' record
// operations forward to the pixel rules.
#include "ilbm_image.h"

#include "allocation.h"
#include "conversion_plan.h"
#include "error_box.h"
#include "picture_decoding.h"
#include "pixel_rules.h"
#include "row_converter.h"
#include "trace.h"

#include <cstring>

namespace {

constexpr size_t DEEP_TABLE_BYTES = 48;

// The deep table is brought up to date once, after the last row, with the words that the
// word-by-word rule would have stored last: the row's last word, and the whole word before it.
void storeLastDeepWords(IlbmImage& image, const ConversionPlan& plan, const RowConverter& rows)
{
    const uint32_t words = static_cast<uint32_t>(plan.planeRowBytes / 2);
    if (words == 0) {
        return;
    }
    const uint32_t channelPlanes[3] = {7, 15, 23};
    const uint32_t lastCount = plan.width - (words - 1) * PIXELS_PER_WORD;
    for (unsigned channel = 0; channel < 3; ++channel) {
        const unsigned char* row = rows.channelRow(channel);
        if (words >= 2) {
            image.storeDeepChannel(PIXELS_PER_WORD, row + static_cast<size_t>(words - 2) * PIXELS_PER_WORD,
                                   channelPlanes[channel]);
        }
    }
    for (unsigned channel = 0; channel < 3; ++channel) {
        const unsigned char* row = rows.channelRow(channel);
        image.storeDeepChannel(lastCount, row + static_cast<size_t>(words - 1) * PIXELS_PER_WORD,
                               channelPlanes[channel]);
    }
}

// The word writers' output position moves on by one pixel for each pixel written.
bool movedOn(size_t& outputPosition, uint32_t n)
{
    outputPosition += 3 * static_cast<size_t>(n);
    return true;
}

} // namespace

void preparePlan(ConversionPlan& plan, const IlbmImage& image, uint32_t bodyLength)
{
    plan.prepare(image.header(), image.viewMode, image.colourMap, image.coloursHeld(), bodyLength);
}

bool IlbmImage::allocateDeepTable()
{
    unsigned char* table = allocateBuffer(DEEP_TABLE_BYTES);
    storeColourMap(table, DEEP_TABLE_BYTES);
    if (table == nullptr) {
        return failWithBox(MESSAGE_COLOUR_MAP_ALLOCATION);
    }
    std::memset(table, 0, DEEP_TABLE_BYTES);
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

// 24-plane rows are written whole by the row converter, with the same bytes the deep table holds.
bool IlbmImage::writePalettePixels(const PixelContext& context, const unsigned char* pixelIndex, uint32_t n,
                                   size_t& outputPosition)
{
    writePaletteWord(context, pixelIndex, n, rgbData + outputPosition);
    return movedOn(outputPosition, n);
}

bool IlbmImage::loadRowStartColour(PixelContext& context)
{
    startRow(context);
    return true;
}

bool IlbmImage::writeHamPixels(PixelContext& context, const unsigned char* pixelIndex, uint32_t n,
                               size_t& outputPosition)
{
    writeHamWord(context, pixelIndex, n, rgbData + outputPosition);
    return movedOn(outputPosition, n);
}

bool IlbmImage::writeEhbPixels(const PixelContext& context, const unsigned char* pixelIndex, uint32_t n,
                               size_t& outputPosition)
{
    writeEhbWord(context, pixelIndex, n, rgbData + outputPosition);
    return movedOn(outputPosition, n);
}

bool IlbmImage::convertToRgb(uint32_t bodyLength, uint32_t)
{
    ConversionPlan plan;
    preparePlan(plan, *this, bodyLength);
    if (bitplanes == DEEP_PLANES && !allocateDeepTable()) {
        return false;
    }
    unsigned char* picture = allocateBuffer(plan.rgbSize);
    storeRgbData(picture, width, height);
    RowConverter rows;
    if (picture == nullptr || !rows.start(plan)) {
        storeRgbData(nullptr, 0, 0);
        return failWithBox(MESSAGE_RGB_ALLOCATION);
    }

    const size_t stride = static_cast<size_t>(plan.rgbStride);
    const size_t rgbSize = static_cast<size_t>(plan.rgbSize);
    for (uint64_t row = 0; row < plan.rowCount; ++row) {
        const uint64_t start = row * plan.sourceRowBytes;
        const bool inBody = start < bodySize;
        rows.convertRow(bodyData + (inBody ? start : 0), inBody ? bodySize - start : 0,
                        rgbData + rgbSize - stride * static_cast<size_t>(row + 1));
    }
    // Buffer rows that no source row reached stay black.
    std::memset(rgbData, 0, static_cast<size_t>((height - plan.rowCount) * plan.rgbStride));
    return finishConversion(plan, rows);
}

bool IlbmImage::finishConversion(const ConversionPlan& plan, const RowConverter& rows)
{
    if (plan.route == RowRoute::Deep && plan.rowCount != 0) {
        storeLastDeepWords(*this, plan, rows);
    }
    traceLine("IFF image data has been successfully converted to 24-bit!! ");
    traceLine("IFF 24-bit Image Size = ", static_cast<uint32_t>(plan.rgbSize), " bytes");
    return true;
}
