// Per-line palettes: the PCHG, CTBL, SHAM or BEAM chunk a picture holds (extended reading keeps
// them in the record), turned into the palette each row starts with, as the Amiga's copper lists
// changed colour registers between lines. A picture holding several follows the first of PCHG,
// CTBL, SHAM, BEAM that changes any row. The row loop asks row by row, top row first. Only chunks
// read before the BODY count: the BODY is converted as it is read.
#pragma once

#include <cstddef>
#include <cstdint>

class DecoderHost;
class IlbmImage;
struct ConversionPlan;

// One register set at the start of a row (rows ascending; at most one change a register a row).
struct LineChange {
    uint32_t row;
    unsigned char reg;
    unsigned char red;
    unsigned char green;
    unsigned char blue;
};

// The largest PCHG expansion taken (no real file comes near it).
constexpr uint32_t PCHG_EXPANSION_MAX = 16u << 20;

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
    // After paletteOfRow answered true: the registers whose colour it changed, in the order set,
    // changedCount() of them.
    const unsigned char* changedRegisters() const { return changed; }
    unsigned changedCount() const { return changedTotal; }

    // The change list prepare made (for the tests), changeCount() entries.
    const LineChange* changeList() const { return changes; }
    size_t changeCount() const { return changesHeld; }

private:
    DecoderHost& memory;
    LineChange* changes = nullptr;
    size_t changesHeld = 0;
    size_t nextChange = 0;
    unsigned char current[256 * 3] = {};
    unsigned char changed[256] = {};
    unsigned changedTotal = 0;
    uint32_t listedOn[256] = {};  // the call of paletteOfRow that last listed a register
    uint32_t rowsAsked = 0;
};
