// Colour cycling's ranges: the CRNG, CCRT and DRNG chunks read into one plain list of rings of
// colour cells, and the rule that gives the colour registers at a time elapsed since cycling
// began. Time is whole microseconds; every step count comes from the elapsed time itself, never
// from a running sum, so a ring never drifts and a late caller jumps straight to the right step.
#pragma once

#include <cstddef>
#include <cstdint>

// GrafX2 keeps 16 ranges, PyDPainter 6; Deluxe Paint writes 4 to 8. Ranges past this are dropped.
constexpr uint32_t MAX_COLOUR_RANGES = 16;
// A ring has at most one cell per colour register (a DRNG's cells are numbered by one byte).
constexpr uint32_t MAX_RANGE_CELLS = 256;
// The most bytes of a range chunk that can mean anything: a DRNG of 255 colour and 255 register cells.
constexpr uint32_t MAX_RANGE_CHUNK_BYTES = 8 + 4 * 255 + 2 * 255;
// The rate that means 60 steps a second; higher rates are clamped to it (PyDPainter).
constexpr int32_t RATE_SIXTY_STEPS = 16384;

enum class RangeChunk { Crng, Ccrt, Drng };

// One cell of a ring: a colour register, or (DRNG only) a fixed colour.
struct RangeCell {
    bool fixedColour;
    unsigned char reg;
    unsigned char rgb[3];
};

// A range as its chunk gave it. A step moves every register's colour one cell on: the register in
// ring cell j shows, after s steps, the colour that began in cell j - s (j + s when reverse),
// counted round the ring. The time between steps is periodNumerator / periodDenominator
// microseconds; a numerator of 0 never steps.
struct ColourRange {
    RangeChunk chunk;
    bool active;   // the chunk's own switch: the active flag, or a direction other than 0
    bool reverse;
    uint64_t periodNumerator;
    uint64_t periodDenominator;
    uint32_t cellCount;
    RangeCell cells[MAX_RANGE_CELLS];
};

struct ColourRangeList {
    uint32_t count = 0;
    ColourRange ranges[MAX_COLOUR_RANGES];

    void clear() { count = 0; }
};

// The chunk ids read here, and the reading of one chunk's data (size bytes) into the list: a
// chunk shorter than its fixed part, or one past MAX_COLOUR_RANGES, is ignored.
bool isColourRangeChunk(const char id[4]);
void readColourRange(const char id[4], const unsigned char* data, size_t size, ColourRangeList& list);

// Whether range `index` of the list cycles over a palette of `entries` registers: switched on,
// stepping, two cells or more, every register in the palette, and not a CCRT over the same
// registers as a cycling CRNG (Deluxe Paint writes both; the CRNG is the one meant).
bool rangeCycles(const ColourRangeList& list, uint32_t index, uint32_t entries);
bool anyRangeCycles(const ColourRangeList& list, uint32_t entries);

// The steps a range has taken at `elapsed` microseconds, and the first time after `elapsed` at
// which it takes another.
uint64_t rangeSteps(const ColourRange& range, uint64_t elapsed);
uint64_t nextRangeStep(const ColourRange& range, uint64_t elapsed);

// The palette at `elapsed`: the first `entries` registers of base (3 bytes each), every cycling
// range applied to them in list order, into out (3 x entries bytes).
void cycledPalette(const ColourRangeList& list, const unsigned char* base, uint32_t entries, uint64_t elapsed,
                   unsigned char* out);
// The first time after `elapsed` at which any cycling range steps; UINT64_MAX when none does.
uint64_t nextPaletteChange(const ColourRangeList& list, uint32_t entries, uint64_t elapsed);
