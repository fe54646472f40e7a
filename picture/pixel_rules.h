// The pixel rules, each written once: which planes feed a pixel's index and which its control value
// in each view mode, the palette, Extra-Half-Brite halving, the HAM6 entry adjustment, the
// Hold-And-Modify step and the 24-plane colour. The word writers and the lookup tables of the row
// converter are built from these and nothing else.
#pragma once

#include <cstddef>
#include <cstdint>

// Palette entries are 4 bytes (red, green, blue, 0) so a pixel can be stored with one 4-byte copy.
constexpr size_t PALETTE_ENTRY = 4;
constexpr unsigned PALETTE_ENTRIES = 256;
constexpr size_t PALETTE_BYTES = PALETTE_ENTRIES * PALETTE_ENTRY;
// Control values are taken modulo this.
constexpr unsigned CONTROL_VALUES = 4;

// A pixel as one number: red in bits 0 to 7, green 8 to 15, blue 16 to 23.
inline uint32_t packPixel(unsigned red, unsigned green, unsigned blue)
{
    return (red & 0xFFu) | (green & 0xFFu) << 8 | (blue & 0xFFu) << 16;
}

// How one plane's set bit enters a pixel: indexWeight is added to the index (the low 8 bits of
// 2^plane for an index plane, so planes 8 and up add nothing), controlWeight to the control value
// (HAM: 2 for the first control plane, 1 for every further one; EHB: 1 for plane 5).
struct PlaneRole {
    unsigned indexWeight;
    unsigned controlWeight;
};
PlaneRole planeRole(int32_t viewMode, uint32_t plane);

// Index and control value of a pixel of at most 8 planes, from its plane bits (plane r in bit r).
struct PixelSplit {
    unsigned index;
    unsigned control;
};
PixelSplit splitPixel(int32_t viewMode, unsigned bits);

// The palette: the colour map's first entries (at most 256 of its entries) in 4-byte entries, every
// entry it does not hold black.
void fillPalette(const unsigned char* colourMap, uint32_t entries, unsigned char* palette);
// The entries HAM's control value 0 takes: in HAM6 each component whose low 4 bits are not all 0 is
// shifted left by 4 within 8 bits; HAM8 takes the palette as it is.
void fillHamEntries(int32_t viewMode, const unsigned char* palette, unsigned char* entries);
// The same for one entry.
void fillHamEntry(int32_t viewMode, const unsigned char* palette, unsigned char* entries, unsigned index);

uint32_t paletteColour(const unsigned char* palette, unsigned index);
// Extra-Half-Brite: control value 1 halves every component of the entry.
uint32_t halfBriteColour(const unsigned char* palette, unsigned index, unsigned control);

// Hold-And-Modify: what a pixel keeps of the colour held from its left neighbour, and what it puts
// in place of the rest. Control 0 takes hamEntries[index]; 1 sets red, 2 blue, 3 green to the index
// shifted into the component's high bits (by 4 in HAM6, 2 in HAM8).
struct HamStep {
    uint32_t kept;
    uint32_t changed;
};
HamStep hamStep(int32_t viewMode, const unsigned char* hamEntries, unsigned index, unsigned control);
inline uint32_t holdAndModify(uint32_t colour, HamStep step)
{
    return (colour & step.kept) | step.changed;
}
// Every row starts from palette entry 0 exactly as stored, without the HAM6 adjustment.
uint32_t rowStartColour(const unsigned char* palette);

// A 24-plane pixel carries its colour itself: planes 0 to 7 red, 8 to 15 green, 16 to 23 blue.
inline uint32_t deepColour(unsigned red, unsigned green, unsigned blue)
{
    return packPixel(red, green, blue);
}

// Lookup tables for rows of at most 8 planes, keyed by a pixel's plane bits: the finished colour of
// a palette or EHB pixel, and the HAM step.
void fillColourTable(int32_t viewMode, const unsigned char* palette, uint32_t* colours);
// One entry of the colour table: the finished colour of a pixel split so.
uint32_t tableColour(int32_t viewMode, const unsigned char* palette, PixelSplit split);
void fillHamTables(int32_t viewMode, const unsigned char* hamEntries, uint32_t* kept, uint32_t* changed);

// What the word writers read besides a word's indices, for one conversion only: the palettes, the
// word's control values and the colour HAM holds from pixel to pixel (carried across words).
struct PixelContext {
    int32_t viewMode;
    const unsigned char* palette;       // PALETTE_ENTRIES entries as stored
    const unsigned char* hamEntries;    // what HAM's control value 0 takes
    const unsigned char* pixelControl;  // control values of the current word
    uint32_t currentColour;             // packed as packPixel
};

// A row's start: the held colour becomes rowStartColour.
void startRow(PixelContext& context);
// A word's n pixels (1 to 16) from their indices, as n red, green, blue triplets at out.
void writePaletteWord(const PixelContext& context, const unsigned char* pixelIndex, uint32_t n, unsigned char* out);
void writeEhbWord(const PixelContext& context, const unsigned char* pixelIndex, uint32_t n, unsigned char* out);
void writeHamWord(PixelContext& context, const unsigned char* pixelIndex, uint32_t n, unsigned char* out);
