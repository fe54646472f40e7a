// Packing a held picture's indices to the bit depth PNG stores them at, and the bytes of the chunks
// both PNG writers put in alike.
#include "png_picture.h"

#include <cstring>

void putBigEndian32(unsigned char* to, uint32_t value)
{
    to[0] = static_cast<unsigned char>(value >> 24);
    to[1] = static_cast<unsigned char>(value >> 16);
    to[2] = static_cast<unsigned char>(value >> 8);
    to[3] = static_cast<unsigned char>(value);
}

void HeldPngPicture::aspectChunkData(unsigned char data[9]) const
{
    // xAspect:yAspect is a pixel's width to its height, so the pixels per unit go the other way.
    putBigEndian32(data, yAspect);
    putBigEndian32(data + 4, xAspect);
    data[8] = 0;  // unit unknown: an aspect alone
}

unsigned HeldPngPicture::bitDepth() const
{
    if (!indexed) return 8;
    if (paletteEntries <= 2) return 1;
    if (paletteEntries <= 4) return 2;
    if (paletteEntries <= 16) return 4;
    return 8;
}

size_t HeldPngPicture::packedRowBytes() const
{
    if (!indexed) return pixelBytes() * static_cast<size_t>(width);
    return (static_cast<size_t>(width) * bitDepth() + 7) / 8;
}

void HeldPngPicture::packIndices()
{
    if (indexed && bitDepth() != 8) packSamples(bitDepth(), nullptr);
}

void HeldPngPicture::packSamples(unsigned depth, const unsigned char* levels)
{
    const unsigned perByte = 8 / depth;
    for (uint32_t y = 0; y < height; ++y) {
        unsigned char* pixels = row(y);
        // Byte i gathers pixels perByte * i onwards, so it never overtakes a pixel still to be read.
        size_t out = 0;
        for (uint32_t x = 0; x < width; x += perByte) {
            unsigned value = 0;
            for (unsigned k = 0; k < perByte; ++k) {
                const unsigned index = x + k < width ? pixels[x + k] : 0;
                value |= (levels != nullptr ? levels[index] : index) << (8 - depth * (k + 1));
            }
            pixels[out++] = static_cast<unsigned char>(value);
        }
    }
}

namespace {

// The smallest grey depth whose levels hold every value, or 0 when some colour is not grey.
unsigned greyDepthOf(const unsigned char* palette, unsigned entries)
{
    unsigned depth = 1;
    for (unsigned i = 0; i < entries; ++i) {
        const unsigned char* entry = palette + 3 * i;
        if (entry[0] != entry[1] || entry[1] != entry[2]) return 0;
        // A level of depth d is a multiple of 255 / (2^d - 1): 255, 85 or 17.
        while (depth < 8 && entry[0] % (255u / ((1u << depth) - 1)) != 0) depth *= 2;
    }
    return depth;
}

} // namespace

unsigned HeldPngPicture::alphaEntries() const
{
    unsigned entries = alpha ? paletteEntries : 0;
    while (entries != 0 && paletteAlpha[entries - 1] == 255) --entries;
    return entries;
}

void HeldPngPicture::putTransparentEntriesFirst()
{
    unsigned char newIndex[256] = {};
    unsigned char colours[3 * 256];
    unsigned char alphas[256];
    unsigned next = 0;
    for (int opaque = 0; opaque < 2; ++opaque) {
        for (unsigned i = 0; i < paletteEntries; ++i) {
            if ((paletteAlpha[i] == 255) != (opaque != 0)) continue;
            newIndex[i] = static_cast<unsigned char>(next);
            std::memcpy(colours + 3 * next, palette + 3 * i, 3);
            alphas[next++] = paletteAlpha[i];
        }
    }
    std::memcpy(palette, colours, 3 * static_cast<size_t>(paletteEntries));
    std::memcpy(paletteAlpha, alphas, paletteEntries);
    for (uint32_t y = 0; y < height; ++y) {
        unsigned char* indices = row(y);
        for (uint32_t x = 0; x < width; ++x) indices[x] = newIndex[indices[x]];
    }
}

void HeldPngPicture::prepareSamples()
{
    greyDepth = 0;
    if (!indexed) return;
    if (alpha) {
        // Grey with alpha would need a grey-alpha picture twice the indices' size, or a tRNS level
        // that no opaque pixel shares: the palette carries the alpha instead.
        putTransparentEntriesFirst();
        packIndices();
        return;
    }
    const unsigned grey = greyDepthOf(palette, paletteEntries);
    if (grey == 0 || grey > bitDepth()) {
        packIndices();
        return;
    }
    const unsigned step = 255u / ((1u << grey) - 1);
    unsigned char levels[256] = {};
    for (unsigned i = 0; i < paletteEntries; ++i) levels[i] = static_cast<unsigned char>(palette[3 * i] / step);
    packSamples(grey, levels);
    greyDepth = grey;
}

size_t HeldPngPicture::sampleRowBytes() const
{
    if (greyDepth == 0) return packedRowBytes();
    return (static_cast<size_t>(width) * greyDepth + 7) / 8;
}

void HeldPngPicture::closeUpRows()
{
    const size_t bytes = sampleRowBytes() + 1;
    if (stride == bytes) return;
    for (uint32_t y = 1; y < height; ++y) {
        std::memmove(rows + static_cast<size_t>(y) * bytes, rows + static_cast<size_t>(y) * stride, bytes);
    }
    stride = bytes;
}
