// The pixel rules of palette, Extra-Half-Brite, HAM6, HAM8 and 24-plane pictures, and the word
// writers and lookup tables made from them.
#include "pixel_rules.h"

#include "ilbm_format.h"

#include <cstring>

namespace {

// Writes exactly three bytes, red first, by shifting rather than copying the number, so the result
// is the same on any host byte order and nothing past the pixel is touched.
void storePixel(uint32_t colour, unsigned char* out)
{
    out[0] = static_cast<unsigned char>(colour);
    out[1] = static_cast<unsigned char>(colour >> 8);
    out[2] = static_cast<unsigned char>(colour >> 16);
}

// A component of 0x0A becomes 0xA0 and 0x3C becomes 0xC0, losing its old high bits, while 0x30
// stays as it is.
unsigned hamSixComponent(unsigned component)
{
    return (component & 0x0F) != 0 ? (component << 4) & 0xFFu : component;
}

} // namespace

PlaneRole planeRole(int32_t viewMode, uint32_t plane)
{
    const PlaneRole control = {0, 1};
    switch (viewMode) {
    case VIEWMODE_HAM6:
        // HAM6 has no upper limit here: planes 5, 6, 7 and beyond each add 1 to the control value,
        // and none of them reaches the index.
        if (plane >= 4) {
            return plane == 4 ? PlaneRole{0, 2} : control;
        }
        break;
    case VIEWMODE_HAM8:
        if (plane == 6 || plane == 7) {
            return plane == 6 ? PlaneRole{0, 2} : control;
        }
        break;
    case VIEWMODE_EHB:
        if (plane == 5) {
            return control;
        }
        break;
    default:
        break;
    }
    // The test also keeps the shift in range, since shifting a 32-bit 1 by 32 or more is
    // undefined.
    return PlaneRole{plane < 8 ? 1u << plane : 0u, 0};
}

// In HAM6, bits 0x35 has planes 0, 2, 4 and 5 set: the index is 1 + 4 = 5 and the control value 2
// + 1 = 3.
PixelSplit splitPixel(int32_t viewMode, unsigned bits)
{
    PixelSplit split = {0, 0};
    for (uint32_t plane = 0; plane < 8; ++plane) {
        if ((bits >> plane) & 1) {
            const PlaneRole role = planeRole(viewMode, plane);
            split.index += role.indexWeight;
            split.control += role.controlWeight;
        }
    }
    // Needed when HAM6 bits have planes 4 to 7 all set: 2 + 1 + 1 + 1 = 5 becomes 1.
    split.control %= CONTROL_VALUES;
    return split;
}

void fillPalette(const unsigned char* colourMap, uint32_t entries, unsigned char* palette)
{
    // Clearing first blacks out the entries not supplied and zeroes every entry's fourth byte,
    // which the 3-byte copies below leave alone.
    std::memset(palette, 0, PALETTE_BYTES);
    if (colourMap == nullptr) {
        return;
    }
    // More entries than this would be copied past the end of palette.
    if (entries > PALETTE_ENTRIES) {
        entries = PALETTE_ENTRIES;
    }
    for (size_t i = 0; i < entries; ++i) {
        std::memcpy(palette + PALETTE_ENTRY * i, colourMap + 3 * i, 3);
    }
}

void fillHamEntries(int32_t viewMode, const unsigned char* palette, unsigned char* entries)
{
    for (unsigned i = 0; i < PALETTE_ENTRIES; ++i) {
        fillHamEntry(viewMode, palette, entries, i);
    }
}

void fillHamEntry(int32_t viewMode, const unsigned char* palette, unsigned char* entries, unsigned index)
{
    for (size_t i = PALETTE_ENTRY * index; i < PALETTE_ENTRY * (index + 1); ++i) {
        entries[i] = viewMode == VIEWMODE_HAM6 ? static_cast<unsigned char>(hamSixComponent(palette[i])) : palette[i];
    }
}

uint32_t paletteColour(const unsigned char* palette, unsigned index)
{
    const unsigned char* entry = palette + PALETTE_ENTRY * index;
    return packPixel(entry[0], entry[1], entry[2]);
}

// Only the lowest control bit counts, and halving rounds down: 0xFF gives 0x7F.
uint32_t halfBriteColour(const unsigned char* palette, unsigned index, unsigned control)
{
    const unsigned char* entry = palette + PALETTE_ENTRY * index;
    const unsigned halve = control & 1;
    return packPixel(entry[0] >> halve, entry[1] >> halve, entry[2] >> halve);
}

HamStep hamStep(int32_t viewMode, const unsigned char* hamEntries, unsigned index, unsigned control)
{
    // Index 0x0F gives 0xF0 in HAM6, and 0x3F gives 0xFC in HAM8.
    const unsigned modified = (index << (viewMode == VIEWMODE_HAM8 ? 2 : 4)) & 0xFFu;
    // splitPixel has already reduced its control values, but writeHamWord passes on the context's
    // as they are, so the reduction is repeated here.
    switch (control % CONTROL_VALUES) {
    case 0:
        return {0, paletteColour(hamEntries, index)};
    case 1:
        // The kept mask clears the component being replaced, so the OR in holdAndModify sets it
        // rather than mixing it with the old one.
        return {packPixel(0, 0xFF, 0xFF), packPixel(modified, 0, 0)};
    case 2:
        return {packPixel(0xFF, 0xFF, 0), packPixel(0, 0, modified)};
    default:
        return {packPixel(0xFF, 0, 0xFF), packPixel(0, modified, 0)};
    }
}

uint32_t rowStartColour(const unsigned char* palette)
{
    return paletteColour(palette, 0);
}

void fillColourTable(int32_t viewMode, const unsigned char* palette, uint32_t* colours)
{
    for (unsigned bits = 0; bits < 256; ++bits) {
        colours[bits] = tableColour(viewMode, palette, splitPixel(viewMode, bits));
    }
}

uint32_t tableColour(int32_t viewMode, const unsigned char* palette, PixelSplit split)
{
    return viewMode == VIEWMODE_EHB ? halfBriteColour(palette, split.index, split.control)
                                    : paletteColour(palette, split.index);
}

void fillHamTables(int32_t viewMode, const unsigned char* hamEntries, uint32_t* kept, uint32_t* changed)
{
    for (unsigned bits = 0; bits < 256; ++bits) {
        const PixelSplit split = splitPixel(viewMode, bits);
        const HamStep step = hamStep(viewMode, hamEntries, split.index, split.control);
        kept[bits] = step.kept;
        changed[bits] = step.changed;
    }
}

// Must run before a row's first writeHamWord, or the row would continue from the last colour of
// the one before.
void startRow(PixelContext& context)
{
    context.currentColour = rowStartColour(context.palette);
}

void writePaletteWord(const PixelContext& context, const unsigned char* pixelIndex, uint32_t n, unsigned char* out)
{
    for (uint32_t j = 0; j < n; ++j) {
        storePixel(paletteColour(context.palette, pixelIndex[j]), out + 3 * j);
    }
}

void writeEhbWord(const PixelContext& context, const unsigned char* pixelIndex, uint32_t n, unsigned char* out)
{
    for (uint32_t j = 0; j < n; ++j) {
        storePixel(halfBriteColour(context.palette, pixelIndex[j], context.pixelControl[j]), out + 3 * j);
    }
}

void writeHamWord(PixelContext& context, const unsigned char* pixelIndex, uint32_t n, unsigned char* out)
{
    uint32_t colour = context.currentColour;
    for (uint32_t j = 0; j < n; ++j) {
        colour = holdAndModify(colour, hamStep(context.viewMode, context.hamEntries, pixelIndex[j],
                                               context.pixelControl[j]));
        storePixel(colour, out + 3 * j);
    }
    // Handing the last colour back lets the next word of the same row carry on from it.
    context.currentColour = colour;
}
