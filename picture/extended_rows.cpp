// The extended reading's row writers: FORM PBM's chunky rows, deep ILBM's channels and wide
// indices, and the ready pixels of the RGB and DEEP forms.
#include "extended_rows.h"

#include "plane_gathering.h"
#include "row_converter.h"
#include "pixel_rules.h"

#include <cstring>

namespace {

void putPixel(unsigned char* out, uint32_t x, uint32_t colour)
{
    unsigned char* pixel = out + 3 * static_cast<size_t>(x);
    pixel[0] = static_cast<unsigned char>(colour);
    pixel[1] = static_cast<unsigned char>(colour >> 8);
    pixel[2] = static_cast<unsigned char>(colour >> 16);
}

} // namespace

unsigned char widened(unsigned value, uint32_t bits)
{
    unsigned result = 0;
    int shift = 8 - static_cast<int>(bits);
    while (shift > -static_cast<int>(bits)) {
        result |= shift >= 0 ? value << shift : value >> -shift;
        shift -= static_cast<int>(bits);
    }
    return static_cast<unsigned char>(result & 0xFF);
}

void writeChunkyRow(const ConversionPlan& plan, const unsigned char* source, unsigned char* out)
{
    if (plan.viewMode == VIEWMODE_HAM6 || plan.viewMode == VIEWMODE_HAM8) {
        uint32_t colour = rowStartColour(plan.palette);
        for (uint32_t x = 0; x < plan.width; ++x) {
            const unsigned bits = source[x];
            colour = (colour & plan.hamKept[bits]) | plan.hamChanged[bits];
            putPixel(out, x, colour);
        }
        return;
    }
    for (uint32_t x = 0; x < plan.width; ++x) {
        putPixel(out, x, plan.colours[source[x]]);
    }
}

void writeDeepChannelRow(const ConversionPlan& plan, const unsigned char* source, size_t usedPlaneBytes,
                         RowScratch scratch, unsigned char* out, unsigned char* alpha)
{
    const size_t planeBytes = static_cast<size_t>(plan.planeRowBytes);
    const size_t pixelBytes = scratch.size / 4;
    const uint32_t bits = plan.channelBits;
    const unsigned channels = plan.channelAlpha ? 4 : 3;
    unsigned char* channel[4];
    for (unsigned c = 0; c < 4; ++c) {
        channel[c] = scratch.bytes + c * pixelBytes;
    }
    unsigned char widen[256];
    if (bits < 8) {
        for (unsigned v = 0; v < (1u << bits); ++v) {
            widen[v] = widened(v, bits);
        }
    }
    for (unsigned c = 0; c < channels; ++c) {
        // Above 8 bits only the top 8 planes count: gathered, they are the value shifted down.
        const uint32_t first = c * bits + (bits > 8 ? bits - 8 : 0);
        const uint32_t count = bits < 8 ? bits : 8;
        gatherPlanes(source + first * planeBytes, count, planeBytes, usedPlaneBytes, channel[c]);
        if (bits < 8) {
            for (uint32_t x = 0; x < plan.width; ++x) {
                channel[c][x] = widen[channel[c][x]];
            }
        }
    }
    writeChannelRows(channel[0], channel[1], channel[2], plan.width, out);
    if (alpha != nullptr && plan.channelAlpha) {
        std::memcpy(alpha, channel[3], plan.width);
    }
}

void writeWideIndexRow(const ConversionPlan& plan, const unsigned char* source, size_t usedPlaneBytes,
                       RowScratch scratch, unsigned char* out)
{
    const size_t planeBytes = static_cast<size_t>(plan.planeRowBytes);
    const size_t pixelBytes = scratch.size / 4;
    unsigned char* low = scratch.bytes;
    unsigned char* high = scratch.bytes + pixelBytes;
    uint16_t* index = reinterpret_cast<uint16_t*>(scratch.bytes + 2 * pixelBytes);
    gatherPlanes(source, 8, planeBytes, usedPlaneBytes, low);
    gatherPlanes(source + 8 * planeBytes, plan.bitplanes - 8, planeBytes, usedPlaneBytes, high);
    if (plan.wideColourMap == nullptr) {
        // Grey levels: the top 8 of the index's bits.
        const uint32_t shift = plan.bitplanes - 8;
        for (uint32_t x = 0; x < plan.width; ++x) {
            const uint32_t i = low[x] | static_cast<uint32_t>(high[x]) << 8;
            index[x] = static_cast<uint16_t>(i);
            const unsigned grey = i >> shift;
            putPixel(out, x, packPixel(grey, grey, grey));
        }
        return;
    }
    for (uint32_t x = 0; x < plan.width; ++x) {
        const uint32_t i = low[x] | static_cast<uint32_t>(high[x]) << 8;
        index[x] = static_cast<uint16_t>(i);
        uint32_t colour = 0;
        if (i < plan.wideEntries) {
            const unsigned char* entry = plan.wideColourMap + 3 * static_cast<size_t>(i);
            colour = packPixel(entry[0], entry[1], entry[2]);
        }
        putPixel(out, x, colour);
    }
}

void writePixelRow(const ConversionPlan& plan, const unsigned char* source, unsigned char* out, unsigned char* alpha)
{
    const size_t width = plan.width;
    // Each pixel's 4 bytes go out at its 3: the alpha byte lands where the next pixel's red goes
    // and is overwritten by it; the last pixel, with no next one in the row, is written by bytes.
    size_t x = 0;
    for (; x + 1 < width; ++x) {
        std::memcpy(out + 3 * x, source + 4 * x, 4);
    }
    if (x < width) {
        std::memcpy(out + 3 * x, source + 4 * x, 3);
    }
    if (alpha != nullptr) {
        for (x = 0; x < width; ++x) {
            alpha[x] = source[4 * x + 3];
        }
    }
}

void writeAlphaThenRgbRow(const ConversionPlan& plan, const unsigned char* source, unsigned char* out,
                          unsigned char* alpha)
{
    const size_t width = plan.width;
    std::memcpy(out, source + width, 3 * width);
    if (alpha != nullptr) {
        std::memcpy(alpha, source, width);
    }
}
