// PNG's five row filters and the choice among them: none for every row, libpng's adaptive choice
// (for each row the filter whose residuals, as signed bytes, have the smallest sum of magnitudes),
// or one filter for every row. Rows are the picture's held rows, each with its filter byte before it.
#pragma once

#include <cstddef>
#include <cstdint>

struct RowSource {
    unsigned char* first;  // row 0's samples; its filter byte stands before them
    size_t stride;
    size_t bytes;          // the samples of a row
    unsigned pixelBytes;   // the bytes of a pixel, or 1 below 8 bits a pixel: the filters' step back
    uint32_t height;

    unsigned char* row(uint32_t y) const { return first + static_cast<size_t>(y) * stride; }
};

enum PngFilter : unsigned char { FILTER_NONE, FILTER_SUB, FILTER_UP, FILTER_AVERAGE, FILTER_PAETH, FILTER_COUNT };

struct FilterPlan {
    enum Kind { None, Adaptive, Uniform } kind = None;
    PngFilter filter = FILTER_NONE;  // for Uniform

    static FilterPlan none() { return FilterPlan(); }
    static FilterPlan adaptive() { return {Adaptive, FILTER_NONE}; }
    static FilterPlan uniform(PngFilter filter) { return {Uniform, filter}; }
    bool isNone() const { return kind == None || (kind == Uniform && filter == FILTER_NONE); }
};

// Writes row y's filter byte and filtered samples to out (1 + bytes); scratch holds bytes.
void filterRowInto(const RowSource& rows, uint32_t y, FilterPlan plan, unsigned char* out, unsigned char* scratch);
// Filters row y where it stands, its filter byte included; the row above must still be unfiltered.
// scratch holds 1 + 2 x bytes.
void filterRowInPlace(const RowSource& rows, uint32_t y, FilterPlan plan, unsigned char* scratch);
// The filter other than none whose residuals over the rows taken have the smallest sum; scratch
// holds bytes.
template <typename Taken>
PngFilter bestUniformFilter(const RowSource& rows, Taken taken, unsigned char* scratch);
unsigned long residualCost(const unsigned char* residuals, size_t bytes);
void applyFilter(PngFilter filter, const unsigned char* row, const unsigned char* above, size_t bytes,
                 unsigned pixelBytes, unsigned char* out);

template <typename Taken>
PngFilter bestUniformFilter(const RowSource& rows, Taken taken, unsigned char* scratch)
{
    unsigned long long cost[FILTER_COUNT] = {};
    for (uint32_t y = 0; y < rows.height; ++y) {
        if (!taken(y)) continue;
        for (unsigned f = FILTER_SUB; f < FILTER_COUNT; ++f) {
            applyFilter(static_cast<PngFilter>(f), rows.row(y), y != 0 ? rows.row(y - 1) : nullptr, rows.bytes,
                        rows.pixelBytes, scratch);
            cost[f] += residualCost(scratch, rows.bytes);
        }
    }
    PngFilter best = FILTER_SUB;
    for (unsigned f = FILTER_UP; f < FILTER_COUNT; ++f) {
        if (cost[f] < cost[best]) best = static_cast<PngFilter>(f);
    }
    return best;
}
