// The row filters as the PNG format defines them, byte by byte, and libpng's adaptive choice.
#include "png_filters.h"

#include <cstdlib>
#include <cstring>

namespace {

unsigned char paethPredictor(int left, int up, int upLeft)
{
    const int estimate = left + up - upLeft;
    const int toLeft = std::abs(estimate - left);
    const int toUp = std::abs(estimate - up);
    const int toUpLeft = std::abs(estimate - upLeft);
    if (toLeft <= toUp && toLeft <= toUpLeft) return static_cast<unsigned char>(left);
    return static_cast<unsigned char>(toUp <= toUpLeft ? up : upLeft);
}

// The filter of the adaptive choice for row y, its residuals left in best.
PngFilter adaptiveFilter(const RowSource& rows, uint32_t y, unsigned char* best, unsigned char* scratch)
{
    const unsigned char* row = rows.row(y);
    const unsigned char* above = y != 0 ? rows.row(y - 1) : nullptr;
    PngFilter chosen = FILTER_NONE;
    std::memcpy(best, row, rows.bytes);
    unsigned long lowest = residualCost(row, rows.bytes);
    for (unsigned f = FILTER_SUB; f < FILTER_COUNT; ++f) {
        applyFilter(static_cast<PngFilter>(f), row, above, rows.bytes, rows.pixelBytes, scratch);
        const unsigned long cost = residualCost(scratch, rows.bytes);
        if (cost < lowest) {
            lowest = cost;
            chosen = static_cast<PngFilter>(f);
            std::memcpy(best, scratch, rows.bytes);
        }
    }
    return chosen;
}

} // namespace

unsigned long residualCost(const unsigned char* residuals, size_t bytes)
{
    unsigned long cost = 0;
    for (size_t i = 0; i < bytes; ++i) {
        const int value = static_cast<signed char>(residuals[i]);
        cost += static_cast<unsigned long>(value < 0 ? -value : value);
    }
    return cost;
}

// The first row has a row of zeros above it, and each row's first pixel zeros to its left.
void applyFilter(PngFilter filter, const unsigned char* row, const unsigned char* above, size_t bytes,
                 unsigned pixelBytes, unsigned char* out)
{
    const size_t step = pixelBytes < bytes ? pixelBytes : bytes;
    switch (filter) {
    case FILTER_NONE:
        std::memcpy(out, row, bytes);
        return;
    case FILTER_SUB:
        std::memcpy(out, row, step);
        for (size_t i = step; i < bytes; ++i) out[i] = static_cast<unsigned char>(row[i] - row[i - step]);
        return;
    case FILTER_UP:
        if (above == nullptr) {
            std::memcpy(out, row, bytes);
            return;
        }
        for (size_t i = 0; i < bytes; ++i) out[i] = static_cast<unsigned char>(row[i] - above[i]);
        return;
    case FILTER_AVERAGE:
        for (size_t i = 0; i < bytes; ++i) {
            const unsigned left = i >= step ? row[i - step] : 0;
            const unsigned up = above != nullptr ? above[i] : 0;
            out[i] = static_cast<unsigned char>(row[i] - ((left + up) >> 1));
        }
        return;
    case FILTER_PAETH:
    case FILTER_COUNT:
        break;
    }
    for (size_t i = 0; i < bytes; ++i) {
        const int left = i >= step ? row[i - step] : 0;
        const int up = above != nullptr ? above[i] : 0;
        const int upLeft = above != nullptr && i >= step ? above[i - step] : 0;
        out[i] = static_cast<unsigned char>(row[i] - paethPredictor(left, up, upLeft));
    }
}

void filterRowInto(const RowSource& rows, uint32_t y, FilterPlan plan, unsigned char* out, unsigned char* scratch)
{
    if (plan.kind == FilterPlan::Adaptive) {
        out[0] = adaptiveFilter(rows, y, out + 1, scratch);
        return;
    }
    const PngFilter filter = plan.kind == FilterPlan::Uniform ? plan.filter : FILTER_NONE;
    out[0] = filter;
    applyFilter(filter, rows.row(y), y != 0 ? rows.row(y - 1) : nullptr, rows.bytes, rows.pixelBytes, out + 1);
}

void filterRowInPlace(const RowSource& rows, uint32_t y, FilterPlan plan, unsigned char* scratch)
{
    unsigned char* row = rows.row(y);
    if (plan.isNone()) {
        row[-1] = FILTER_NONE;
        return;
    }
    filterRowInto(rows, y, plan, scratch, scratch + 1 + rows.bytes);
    std::memcpy(row - 1, scratch, 1 + rows.bytes);
}
