// The deep table of 24-plane pictures: allocated in place of the colour map, and brought up to date
// once, after the last row, with the words that the word-by-word rule would have stored last.
#include "deep_table.h"

#include "conversion_plan.h"
#include "decoder_messages.h"
#include "ilbm_image.h"
#include "row_converter.h"

#include <cstring>

namespace {

constexpr size_t DEEP_TABLE_BYTES = 3 * PIXELS_PER_WORD;

} // namespace

bool allocateDeepTable(IlbmImage& image)
{
    unsigned char* table = image.host().allocateBuffer(DEEP_TABLE_BYTES);
    image.storeColourMap(table, DEEP_TABLE_BYTES);
    if (table == nullptr) {
        return image.host().fail(MESSAGE_COLOUR_MAP_ALLOCATION);
    }
    std::memset(table, 0, DEEP_TABLE_BYTES);
    return true;
}

bool storeDeepChannel(IlbmImage& image, uint32_t n, const unsigned char* pixelIndex, uint32_t plane)
{
    const size_t channel = plane == 7 ? 0 : plane == 15 ? 1 : plane == 23 ? 2 : 3;
    if (channel == 3 || image.colourMap == nullptr || image.colourMapSize < DEEP_TABLE_BYTES) {
        return true;
    }
    for (uint32_t j = 0; j < n && j < PIXELS_PER_WORD; ++j) {
        image.colourMap[3 * j + channel] = pixelIndex[j];
    }
    return true;
}

// The row's last word, and the whole word before it.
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
            storeDeepChannel(image, PIXELS_PER_WORD, row + static_cast<size_t>(words - 2) * PIXELS_PER_WORD,
                             channelPlanes[channel]);
        }
    }
    for (unsigned channel = 0; channel < 3; ++channel) {
        const unsigned char* row = rows.channelRow(channel);
        storeDeepChannel(image, lastCount, row + static_cast<size_t>(words - 1) * PIXELS_PER_WORD,
                         channelPlanes[channel]);
    }
}
