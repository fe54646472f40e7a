// The cycled picture: which registers cycle for the picture's mode, the registers of a palette
// picture taken once through the row converter (an identity colour map gives each pixel's register
// as its red byte), the check that the held body gives back the picture shown, and the rows
// rewritten at each moment.
#include "cycled_picture.h"

#include "colour_ranges.h"
#include "ilbm_image.h"

#include <cstring>

namespace {

// The registers whose colours a picture shows: the base registers of HAM (16 or 64), the 32 that
// EHB stores (its upper 32 are their halves, recomputed with them), else the whole colour map.
uint32_t cycledEntries(int32_t viewMode, uint32_t entries)
{
    const uint32_t shown = viewMode == VIEWMODE_HAM6 ? 16 : viewMode == VIEWMODE_HAM8 ? 64 : viewMode == VIEWMODE_EHB ? 32 : 256;
    return entries < shown ? entries : shown;
}

// The body's bytes of source row y (top row first), as the BODY's own conversion reads them.
const unsigned char* sourceRow(const IlbmImage& image, const ConversionPlan& plan, uint32_t y, uint64_t& bytes)
{
    const uint64_t start = y * plan.sourceRowBytes;
    const bool inBody = start < image.bodySize;
    bytes = inBody ? image.bodySize - start : 0;
    return image.bodyData + (inBody ? start : 0);
}

uint32_t bodyLength(const IlbmImage& image)
{
    // A plain body's length is the chunk's (a 32-bit number); a packed one always unpacks whole.
    return image.bodySize < UINT32_MAX ? static_cast<uint32_t>(image.bodySize) : UINT32_MAX;
}

} // namespace

void CycledPicture::stop()
{
    memory.freeBuffer(registers);
    memory.freeBuffer(reinterpret_cast<unsigned char*>(rowSets));
    memory.freeBuffer(scratch);
    registers = nullptr;
    rowSets = nullptr;
    scratch = nullptr;
    picture = nullptr;
}

bool CycledPicture::start(const IlbmImage& image)
{
    stop();
    if (image.rgbData == nullptr || image.bodyData == nullptr || !image.holdsItsOwnPicture() ||
        image.bitplanes == DEEP_PLANES || image.rgbWidth != image.width || image.rgbHeight != image.height) {
        return false;
    }
    const uint32_t held = image.coloursHeld();
    mapEntries = held < 256 ? held : 256;
    plan.prepare(image, image.viewMode, image.colourMap, mapEntries, bodyLength(image));
    entries = cycledEntries(plan.viewMode, mapEntries);
    if (!anyRangeCycles(image.colourRanges, entries) || plan.rgbStride != image.rgbRowStride() ||
        plan.height != image.rgbHeight) {
        return false;
    }
    std::memcpy(baseMap, image.colourMap, 3 * static_cast<size_t>(mapEntries));
    std::memcpy(shownMap, baseMap, sizeof baseMap);
    width = image.rgbWidth;
    height = image.rgbHeight;
    stride = image.rgbRowStride();
    firstSourceRow = height - static_cast<uint32_t>(plan.rowCount);
    ranges = &image.colourRanges;
    indexed = plan.route == RowRoute::ColourTable && plan.viewMode == VIEWMODE_NORMAL;
    scratch = memory.allocateClearedBuffer(stride);
    picture = &image;
    const bool taken = scratch != nullptr && (indexed ? takeRegisters(image) : converter.start(plan));
    if (!taken || !matchesHeld(image)) {
        stop();
        return false;
    }
    return true;
}

// Each pixel's register, from the same row converter as the picture itself: converted with the
// colour map i -> (i, 0, 0), a pixel's red byte is its register.
bool CycledPicture::takeRegisters(const IlbmImage& image)
{
    const uint64_t pixels = static_cast<uint64_t>(width) * height;
    registers = memory.allocateBuffer(pixels);
    rowSets = reinterpret_cast<uint32_t*>(memory.allocateClearedBuffer(static_cast<uint64_t>(height) * SET_WORDS * 4));
    unsigned char identity[768] = {};
    for (uint32_t i = 0; i < 256; ++i) {
        identity[3 * i] = static_cast<unsigned char>(i);
    }
    plan.prepare(image, VIEWMODE_NORMAL, identity, 256, bodyLength(image));
    if (registers == nullptr || rowSets == nullptr || !converter.start(plan)) {
        return false;
    }
    for (uint32_t y = 0; y < plan.rowCount; ++y) {
        uint64_t bytes;
        const unsigned char* source = sourceRow(image, plan, y, bytes);
        converter.convertRow(source, bytes, scratch);
        const uint32_t row = height - 1 - y;
        unsigned char* out = registers + static_cast<size_t>(row) * width;
        uint32_t* set = rowSets + static_cast<size_t>(row) * SET_WORDS;
        for (uint32_t x = 0; x < width; ++x) {
            out[x] = scratch[3 * static_cast<size_t>(x)];
            set[out[x] >> 5] |= 1u << (out[x] & 31);
        }
    }
    return true;
}

void CycledPicture::recolourRow(uint32_t row, unsigned char* out) const
{
    const unsigned char* pixel = registers + static_cast<size_t>(row) * width;
    // Registers past the colour map show black, as in the picture's own conversion.
    for (uint32_t x = 0; x < width; ++x, out += 3) {
        if (pixel[x] < mapEntries) {
            std::memcpy(out, shownMap + 3 * static_cast<size_t>(pixel[x]), 3);
        } else {
            out[0] = out[1] = out[2] = 0;
        }
    }
}

// Row (of rgbData) converted again with the plan's colour map as it stands.
bool CycledPicture::convertRow(const IlbmImage& image, uint32_t row, unsigned char* out)
{
    uint64_t bytes;
    const unsigned char* source = sourceRow(image, plan, height - 1 - row, bytes);
    converter.convertRow(source, bytes, out);
    return true;
}

// The colours as they were taken must give back every row of the picture held, byte for byte:
// then stepping back to time 0 restores it exactly.
bool CycledPicture::matchesHeld(const IlbmImage& image)
{
    for (uint32_t row = firstSourceRow; row < height; ++row) {
        if (indexed) {
            std::memset(scratch, 0, stride);
            recolourRow(row, scratch);
        } else {
            convertRow(image, row, scratch);
        }
        if (std::memcmp(scratch, image.rgbData + static_cast<size_t>(row) * stride, stride) != 0) {
            return false;
        }
    }
    return true;
}

void CycledPicture::note(ChangedRows& changed, uint32_t row) const
{
    if (changed.count == 0) {
        changed = {row, 1};
    } else {
        changed.count = row - changed.first + 1;
    }
}

void CycledPicture::showAt(IlbmImage& image, uint64_t elapsed, ChangedRows& changed)
{
    changed = {0, 0};
    if (picture != &image || image.rgbData == nullptr) {
        return;
    }
    cycledPalette(*ranges, baseMap, entries, elapsed, cycledMap);
    std::memcpy(cycledMap + 3 * static_cast<size_t>(entries), baseMap + 3 * static_cast<size_t>(entries),
                3 * static_cast<size_t>(mapEntries - entries));
    if (std::memcmp(cycledMap, shownMap, 3 * static_cast<size_t>(mapEntries)) == 0) {
        return;
    }
    uint32_t moved[SET_WORDS] = {};
    for (uint32_t r = 0; r < mapEntries; ++r) {
        if (std::memcmp(cycledMap + 3 * r, shownMap + 3 * r, 3) != 0) {
            moved[r >> 5] |= 1u << (r & 31);
        }
    }
    std::memcpy(shownMap, cycledMap, sizeof shownMap);
    if (!indexed) {
        plan.prepare(image, image.viewMode, shownMap, mapEntries, bodyLength(image));
    }
    for (uint32_t row = firstSourceRow; row < height; ++row) {
        unsigned char* out = image.rgbData + static_cast<size_t>(row) * stride;
        if (indexed) {
            const uint32_t* set = rowSets + static_cast<size_t>(row) * SET_WORDS;
            bool holdsMoved = false;
            for (uint32_t w = 0; w < SET_WORDS; ++w) {
                holdsMoved = holdsMoved || (set[w] & moved[w]) != 0;
            }
            if (holdsMoved) {
                recolourRow(row, out);
                note(changed, row);
            }
            continue;
        }
        // Every HAM pixel depends on the ones left of it: the whole row is converted, and only a
        // row that came out different counts as changed.
        convertRow(image, row, scratch);
        if (std::memcmp(scratch, out, stride) != 0) {
            std::memcpy(out, scratch, stride);
            note(changed, row);
        }
    }
}

uint64_t CycledPicture::nextChange(uint64_t elapsed) const
{
    return running() ? nextPaletteChange(*ranges, entries, elapsed) : UINT64_MAX;
}
