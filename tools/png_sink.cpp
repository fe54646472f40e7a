// The PNG encoder's gathering. Every picture's rows come from the decoder as RGB; while the
// picture has no more than 256 colours each row is kept as indices into the colours met so far,
// and the 257th colour turns it, rows gathered so far included, into RGB. So a palette picture is
// written indexed (and so is any other of few colours), and what is written always reads back as
// the decoder's bytes.
#include "png_sink.h"

#include "ilbm_format.h"
#include "png_writer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <system_error>

namespace {

// Room past the last row: the decoder may convert a row into more bytes than its pixels.
constexpr size_t ROW_SLACK = 256 * 1024;
constexpr unsigned MAX_PALETTE = 256;

uint32_t colourAt(const unsigned char* pixel)
{
    return static_cast<uint32_t>(pixel[0]) << 16 | static_cast<uint32_t>(pixel[1]) << 8 | pixel[2];
}

unsigned slotOf(uint32_t colour, unsigned slots)
{
    return (colour * 0x9E3779B1u) >> 22 & (slots - 1);
}

} // namespace

PngSink::~PngSink()
{
    delete[] picture.rows;
}

void PngSink::failWithoutMemory()
{
    if (failure.empty()) failure = std::generic_category().message(ENOMEM);
}

bool PngSink::holdRows(size_t stride)
{
    const uint64_t bytes = static_cast<uint64_t>(stride) * picture.height + ROW_SLACK;
    if (bytes > SIZE_MAX) return false;
    unsigned char* rows = new (std::nothrow) unsigned char[static_cast<size_t>(bytes)];
    if (rows == nullptr) return false;
    delete[] picture.rows;
    picture.rows = rows;
    picture.stride = stride;
    heldBytes = static_cast<size_t>(bytes);
    return true;
}

void PngSink::startPicture(const BitmapHeader& header)
{
    picture.width = header.width;
    picture.height = header.height;
    picture.xAspect = header.xAspect;
    picture.yAspect = header.yAspect;
    picture.coloursFromMap = header.bitplanes != DEEP_PLANES;
    picture.indexed = true;
    picture.paletteEntries = 0;
    std::fill(slotColour, slotColour + SLOTS, EMPTY);
    if (!holdRows(1 + static_cast<size_t>(picture.width))) failWithoutMemory();
}

// Gives each colour of the row its index, a new colour the next free one; false at the 257th.
bool PngSink::indexRow(const unsigned char* pixels, unsigned char* indices)
{
    uint32_t lastColour = EMPTY;
    unsigned lastIndex = 0;
    for (uint32_t x = 0; x < picture.width; ++x) {
        const uint32_t colour = colourAt(pixels + 3 * static_cast<size_t>(x));
        if (colour != lastColour) {
            unsigned slot = slotOf(colour, SLOTS);
            while (slotColour[slot] != colour && slotColour[slot] != EMPTY) slot = (slot + 1) & (SLOTS - 1);
            if (slotColour[slot] == EMPTY) {
                if (picture.paletteEntries == MAX_PALETTE) return false;
                slotColour[slot] = colour;
                slotIndex[slot] = static_cast<unsigned char>(picture.paletteEntries);
                std::memcpy(picture.palette + 3 * picture.paletteEntries, pixels + 3 * static_cast<size_t>(x), 3);
                ++picture.paletteEntries;
            }
            lastColour = colour;
            lastIndex = slotIndex[slot];
        }
        indices[x] = static_cast<unsigned char>(lastIndex);
    }
    return true;
}

// The rows gathered as indices become RGB through the palette, into a buffer of their own.
bool PngSink::fallBackToRgb()
{
    unsigned char* indexRows = picture.rows;
    const size_t indexStride = picture.stride;
    picture.rows = nullptr;
    if (!holdRows(1 + 3 * static_cast<size_t>(picture.width))) {
        picture.rows = indexRows;
        return false;
    }
    for (uint32_t y = 0; y < rowsTaken; ++y) {
        const unsigned char* indices = indexRows + static_cast<size_t>(y) * indexStride + 1;
        unsigned char* pixels = picture.row(y);
        for (uint32_t x = 0; x < picture.width; ++x) {
            std::memcpy(pixels + 3 * static_cast<size_t>(x), picture.palette + 3 * indices[x], 3);
        }
    }
    delete[] indexRows;
    picture.indexed = false;
    return true;
}

unsigned char* PngSink::rowSpace(size_t bytes)
{
    // RGB rows are converted straight into their place; what a row writes past its pixels lands
    // where the next row will go.
    if (failed() || picture.indexed || rowsTaken >= picture.height) return nullptr;
    const size_t offset = static_cast<size_t>(rowsTaken) * picture.stride + 1;
    return offset + bytes <= heldBytes ? picture.rows + offset : nullptr;
}

void PngSink::takeRow(const unsigned char* row)
{
    if (failed() || rowsTaken >= picture.height) return;
    if (picture.indexed && !indexRow(row, picture.row(rowsTaken)) && !fallBackToRgb()) {
        failWithoutMemory();
        return;
    }
    if (!picture.indexed && row != picture.row(rowsTaken)) {
        std::memcpy(picture.row(rowsTaken), row, 3 * static_cast<size_t>(picture.width));
    }
    ++rowsTaken;
}

bool PngSink::finish()
{
    if (failed()) return false;
    if (rowsTaken < picture.height) {
        // The decoder hands over every row; should one be missing, it is black as in the PPM.
        if (picture.indexed && !fallBackToRgb()) {
            failWithoutMemory();
            return false;
        }
        for (; rowsTaken < picture.height; ++rowsTaken) std::memset(picture.row(rowsTaken), 0, 3 * picture.width);
    }
    if (!writePng(picture, stream, failure) && failure.empty()) failure = "the PNG writer failed";
    return !failed();
}
