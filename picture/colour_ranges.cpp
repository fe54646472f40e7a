// Reading CRNG, CCRT and DRNG into rings of cells, and the cycling rule over them: step counts and
// step times from the elapsed time by exact integer arithmetic, and the palette they give.
#include "colour_ranges.h"

#include <cstring>

namespace {

constexpr uint64_t MICROSECONDS = 1000000;

uint32_t word(const unsigned char* p)
{
    return static_cast<uint32_t>(p[0]) << 8 | p[1];
}

int32_t signedWord(const unsigned char* p)
{
    return static_cast<int16_t>(static_cast<uint16_t>(word(p)));
}

int64_t signedLong(const unsigned char* p)
{
    const uint32_t value = word(p) << 16 | word(p + 2);
    return static_cast<int32_t>(value);
}

uint64_t greatestDivisor(uint64_t a, uint64_t b)
{
    while (b != 0) {
        const uint64_t rest = a % b;
        a = b;
        b = rest;
    }
    return a;
}

// CRNG and DRNG: rate 16384 is 60 steps a second, so a step lasts 16384 x 10^6 / (60 x rate)
// microseconds, kept as the reduced fraction; a rate of 0 or below never steps.
void setRate(ColourRange& range, int32_t rate)
{
    range.periodNumerator = 0;
    range.periodDenominator = 1;
    if (rate <= 0) {
        return;
    }
    if (rate > RATE_SIXTY_STEPS) {
        rate = RATE_SIXTY_STEPS;
    }
    const uint64_t numerator = static_cast<uint64_t>(RATE_SIXTY_STEPS) * MICROSECONDS;
    const uint64_t denominator = 60u * static_cast<uint64_t>(rate);
    const uint64_t divisor = greatestDivisor(numerator, denominator);
    range.periodNumerator = numerator / divisor;
    range.periodDenominator = denominator / divisor;
}

// The registers low..high as a ring; GrafX2's reading of a range written high first.
void setRegisters(ColourRange& range, uint32_t low, uint32_t high)
{
    if (low > high) {
        const uint32_t swapped = low;
        low = high;
        high = swapped;
    }
    range.cellCount = high - low + 1;
    for (uint32_t i = 0; i < range.cellCount; ++i) {
        range.cells[i] = RangeCell{false, static_cast<unsigned char>(low + i), {0, 0, 0}};
    }
}

// Deluxe Paint's CRNG: pad, rate, flags (bit 0 active, bit 1 reverse), low, high.
void readCrng(const unsigned char* data, ColourRange& range)
{
    const uint32_t flags = word(data + 4);
    range.active = (flags & 1) != 0;
    range.reverse = (flags & 2) != 0;
    setRate(range, signedWord(data + 2));
    setRegisters(range, data[6], data[7]);
}

// Graphicraft's CCRT: direction, start, end, seconds, microseconds. GrafX2 and PyDPainter both
// turn a positive direction the other way from CRNG's normal motion.
void readCcrt(const unsigned char* data, ColourRange& range)
{
    const int32_t direction = signedWord(data);
    range.active = direction != 0;
    range.reverse = direction > 0;
    const int64_t seconds = signedLong(data + 4);
    const int64_t microseconds = signedLong(data + 8);
    range.periodDenominator = 1;
    range.periodNumerator = seconds < 0 || microseconds < 0
                                ? 0
                                : static_cast<uint64_t>(seconds) * MICROSECONDS + static_cast<uint64_t>(microseconds);
    setRegisters(range, data[2], data[3]);
}

// Deluxe Paint IV's DRNG: min, max, rate, flags (bit 0 active), then ntrue colour cells and nregs
// register cells, as many of each as the chunk holds. The ring is the cells min..max that are
// described, in cell order; a cell described twice keeps its first description.
void readDrng(const unsigned char* data, size_t size, ColourRange& range)
{
    const uint32_t first = data[0];
    const uint32_t last = data[1];
    range.active = (word(data + 4) & 1) != 0;
    range.reverse = false;
    setRate(range, signedWord(data + 2));
    size_t rest = size - 8;
    const size_t colourCells = data[6] < rest / 4 ? data[6] : rest / 4;
    rest -= 4 * colourCells;
    const size_t registerCells = data[7] < rest / 2 ? data[7] : rest / 2;

    bool described[MAX_RANGE_CELLS] = {};
    RangeCell byCell[MAX_RANGE_CELLS];
    const unsigned char* cell = data + 8;
    for (size_t i = 0; i < colourCells; ++i, cell += 4) {
        if (cell[0] >= first && cell[0] <= last && !described[cell[0]]) {
            described[cell[0]] = true;
            byCell[cell[0]] = RangeCell{true, 0, {cell[1], cell[2], cell[3]}};
        }
    }
    for (size_t i = 0; i < registerCells; ++i, cell += 2) {
        if (cell[0] >= first && cell[0] <= last && !described[cell[0]]) {
            described[cell[0]] = true;
            byCell[cell[0]] = RangeCell{false, cell[1], {0, 0, 0}};
        }
    }
    range.cellCount = 0;
    for (uint32_t c = first; c <= last && c < MAX_RANGE_CELLS; ++c) {
        if (described[c]) {
            range.cells[range.cellCount++] = byCell[c];
        }
    }
}

bool sameRegisters(const ColourRange& a, const ColourRange& b)
{
    return a.cellCount == b.cellCount && a.cellCount != 0 && a.cells[0].reg == b.cells[0].reg;
}

// The range's own conditions, the CCRT-beside-CRNG rule aside.
bool cyclesOnItsOwn(const ColourRange& range, uint32_t entries)
{
    if (!range.active || range.periodNumerator == 0 || range.cellCount < 2) {
        return false;
    }
    bool anyRegister = false;
    for (uint32_t i = 0; i < range.cellCount; ++i) {
        if (!range.cells[i].fixedColour) {
            if (range.cells[i].reg >= entries) {
                return false;
            }
            anyRegister = true;
        }
    }
    return anyRegister;
}

} // namespace

bool isColourRangeChunk(const char id[4])
{
    return std::memcmp(id, "CRNG", 4) == 0 || std::memcmp(id, "CCRT", 4) == 0 || std::memcmp(id, "DRNG", 4) == 0;
}

void readColourRange(const char id[4], const unsigned char* data, size_t size, ColourRangeList& list)
{
    if (list.count >= MAX_COLOUR_RANGES) {
        return;
    }
    ColourRange& range = list.ranges[list.count];
    if (std::memcmp(id, "CRNG", 4) == 0 && size >= 8) {
        range.chunk = RangeChunk::Crng;
        readCrng(data, range);
    } else if (std::memcmp(id, "CCRT", 4) == 0 && size >= 12) {
        range.chunk = RangeChunk::Ccrt;
        readCcrt(data, range);
    } else if (std::memcmp(id, "DRNG", 4) == 0 && size >= 8) {
        range.chunk = RangeChunk::Drng;
        readDrng(data, size, range);
    } else {
        return;
    }
    ++list.count;
}

bool rangeCycles(const ColourRangeList& list, uint32_t index, uint32_t entries)
{
    if (index >= list.count || !cyclesOnItsOwn(list.ranges[index], entries)) {
        return false;
    }
    const ColourRange& range = list.ranges[index];
    if (range.chunk == RangeChunk::Ccrt) {
        for (uint32_t i = 0; i < list.count; ++i) {
            const ColourRange& other = list.ranges[i];
            if (other.chunk == RangeChunk::Crng && sameRegisters(other, range) && cyclesOnItsOwn(other, entries)) {
                return false;
            }
        }
    }
    return true;
}

bool anyRangeCycles(const ColourRangeList& list, uint32_t entries)
{
    for (uint32_t i = 0; i < list.count; ++i) {
        if (rangeCycles(list, i, entries)) {
            return true;
        }
    }
    return false;
}

// floor(elapsed x denominator / numerator), split so that no product leaves 64 bits.
uint64_t rangeSteps(const ColourRange& range, uint64_t elapsed)
{
    const uint64_t n = range.periodNumerator;
    const uint64_t d = range.periodDenominator;
    if (n == 0) {
        return 0;
    }
    return (elapsed / n) * d + (elapsed % n) * d / n;
}

// The least t with floor(t x d / n) reaching the next step: ceil(k x n / d), split the same way.
uint64_t nextRangeStep(const ColourRange& range, uint64_t elapsed)
{
    const uint64_t n = range.periodNumerator;
    const uint64_t d = range.periodDenominator;
    if (n == 0) {
        return UINT64_MAX;
    }
    const uint64_t k = rangeSteps(range, elapsed) + 1;
    const uint64_t whole = k / d;
    const uint64_t part = ((k % d) * n + d - 1) / d;
    if (whole > (UINT64_MAX - part) / n) {
        return UINT64_MAX;
    }
    return whole * n + part;
}

void cycledPalette(const ColourRangeList& list, const unsigned char* base, uint32_t entries, uint64_t elapsed,
                   unsigned char* out)
{
    std::memcpy(out, base, 3 * static_cast<size_t>(entries));
    for (uint32_t r = 0; r < list.count; ++r) {
        if (!rangeCycles(list, r, entries)) {
            continue;
        }
        const ColourRange& range = list.ranges[r];
        const uint32_t length = range.cellCount;
        const uint32_t shift = static_cast<uint32_t>(rangeSteps(range, elapsed) % length);
        for (uint32_t j = 0; j < length; ++j) {
            if (range.cells[j].fixedColour) {
                continue;
            }
            const RangeCell& from = range.cells[range.reverse ? (j + shift) % length : (j + length - shift) % length];
            const unsigned char* colour = from.fixedColour ? from.rgb : base + 3 * static_cast<size_t>(from.reg);
            std::memcpy(out + 3 * static_cast<size_t>(range.cells[j].reg), colour, 3);
        }
    }
}

uint64_t nextPaletteChange(const ColourRangeList& list, uint32_t entries, uint64_t elapsed)
{
    uint64_t next = UINT64_MAX;
    for (uint32_t r = 0; r < list.count; ++r) {
        if (rangeCycles(list, r, entries)) {
            const uint64_t step = nextRangeStep(list.ranges[r], elapsed);
            next = step < next ? step : next;
        }
    }
    return next;
}
