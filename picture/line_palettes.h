// Per-line palettes: the PCHG, CTBL, SHAM or BEAM chunk a picture holds (extended reading keeps
// them in the record), turned into the palette each row starts with, as the Amiga's copper lists
// changed colour registers between lines. A picture holding several follows the first of PCHG,
// CTBL, SHAM, BEAM that changes any row. The row loop asks row by row, top row first.
#pragma once

#include <cstddef>
#include <cstdint>

class DecoderHost;
class IlbmImage;
struct ConversionPlan;

class LinePalettes {
public:
    explicit LinePalettes(DecoderHost& host) : memory(host) {}
    ~LinePalettes();
    LinePalettes(const LinePalettes&) = delete;
    LinePalettes& operator=(const LinePalettes&) = delete;

    // From the record's held chunks, for the picture plan converts: false when none applies (no
    // chunk, none usable, or a route without a palette), and the picture is converted as ever.
    bool prepare(const IlbmImage& image, const ConversionPlan& plan);
    // For rows 0, 1, 2, ... in turn: true when row y starts with another palette than the row
    // above it (row 0: than the colour map), which is then written to colourMap as 256 entries of
    // red, green, blue.
    bool paletteOfRow(uint32_t y, unsigned char* colourMap);

private:
    DecoderHost& memory;
};
