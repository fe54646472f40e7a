// The PNG encoder's gathering. Every picture's rows come from the decoder as RGB; while the
// picture has no more than 256 colours each row is kept as indices into the colours met so far,
// and the 257th colour turns it, rows gathered so far included, into RGB. So a palette picture is
// written indexed (and so is any other of few colours), and what is written always reads back as
// the decoder's bytes. With the picture's transparency a colour is its RGB and its alpha, and the
// rows turn into RGBA; an alpha that is 255 throughout is dropped at the end, so such a picture is
// written byte for byte as without it.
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

uint32_t colourAt(const unsigned char* pixel, unsigned char alpha)
{
    return static_cast<uint32_t>(pixel[0]) << 24 | static_cast<uint32_t>(pixel[1]) << 16 |
           static_cast<uint32_t>(pixel[2]) << 8 | alpha;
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
    picture.alpha = false;
    alphaGiven = false;
    transparent = false;
    rowAlpha = nullptr;
    std::fill(slotColour, slotColour + SLOTS, EMPTY);
    if (!holdRows(1 + static_cast<size_t>(picture.width))) failWithoutMemory();
}

void PngSink::startAlpha()
{
    alphaGiven = true;
}

void PngSink::takeAlphaRow(const unsigned char* alpha)
{
    rowAlpha = alpha;
    for (uint32_t x = 0; x < picture.width && !transparent; ++x) transparent = alpha[x] != 255;
}

// Gives each colour of the row (with its alpha, when given) its index, a new colour the next free
// one; false at the 257th.
bool PngSink::indexRow(const unsigned char* pixels, const unsigned char* alpha, unsigned char* indices)
{
    uint64_t lastColour = EMPTY;
    unsigned lastIndex = 0;
    for (uint32_t x = 0; x < picture.width; ++x) {
        const uint32_t colour = colourAt(pixels + 3 * static_cast<size_t>(x), alpha != nullptr ? alpha[x] : 255);
        if (colour != lastColour) {
            unsigned slot = slotOf(colour, SLOTS);
            while (slotColour[slot] != colour && slotColour[slot] != EMPTY) slot = (slot + 1) & (SLOTS - 1);
            if (slotColour[slot] == EMPTY) {
                if (picture.paletteEntries == MAX_PALETTE) return false;
                slotColour[slot] = colour;
                slotIndex[slot] = static_cast<unsigned char>(picture.paletteEntries);
                std::memcpy(picture.palette + 3 * picture.paletteEntries, pixels + 3 * static_cast<size_t>(x), 3);
                picture.paletteAlpha[picture.paletteEntries] = static_cast<unsigned char>(colour);
                ++picture.paletteEntries;
            }
            lastColour = colour;
            lastIndex = slotIndex[slot];
        }
        indices[x] = static_cast<unsigned char>(lastIndex);
    }
    return true;
}

// The rows gathered as indices become RGB (or RGBA) through the palette, into a buffer of their own.
bool PngSink::fallBackToDirectColour()
{
    unsigned char* indexRows = picture.rows;
    const size_t indexStride = picture.stride;
    const unsigned pixelBytes = heldPixelBytes();
    picture.rows = nullptr;
    if (!holdRows(1 + pixelBytes * static_cast<size_t>(picture.width))) {
        picture.rows = indexRows;
        return false;
    }
    for (uint32_t y = 0; y < rowsTaken; ++y) {
        const unsigned char* indices = indexRows + static_cast<size_t>(y) * indexStride + 1;
        unsigned char* pixel = picture.row(y);
        for (uint32_t x = 0; x < picture.width; ++x, pixel += pixelBytes) {
            std::memcpy(pixel, picture.palette + 3 * indices[x], 3);
            if (pixelBytes == 4) pixel[3] = picture.paletteAlpha[indices[x]];
        }
    }
    delete[] indexRows;
    picture.indexed = false;
    return true;
}

// RGBA rows whose alpha is 255 throughout become the RGB rows they would have been without it.
void PngSink::keepOpaqueAsRgb()
{
    for (uint32_t y = 0; y < picture.height; ++y) {
        unsigned char* pixels = picture.row(y);
        for (uint32_t x = 0; x < picture.width; ++x) {
            const size_t from = 4 * static_cast<size_t>(x), to = 3 * static_cast<size_t>(x);
            pixels[to] = pixels[from];
            pixels[to + 1] = pixels[from + 1];
            pixels[to + 2] = pixels[from + 2];
        }
    }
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
    const unsigned char* alpha = alphaGiven ? rowAlpha : nullptr;
    rowAlpha = nullptr;
    if (picture.indexed && !indexRow(row, alpha, picture.row(rowsTaken)) && !fallBackToDirectColour()) {
        failWithoutMemory();
        return;
    }
    unsigned char* held = picture.row(rowsTaken);
    if (!picture.indexed && alphaGiven) {
        // RGB to RGBA, from the last pixel back: the row may be the held one, converted in place.
        for (uint32_t x = picture.width; x-- > 0;) {
            const unsigned char* from = row + 3 * static_cast<size_t>(x);
            const unsigned char red = from[0], green = from[1], blue = from[2];
            unsigned char* to = held + 4 * static_cast<size_t>(x);
            to[0] = red;
            to[1] = green;
            to[2] = blue;
            to[3] = alpha != nullptr ? alpha[x] : 255;
        }
    } else if (!picture.indexed && row != held) {
        std::memcpy(held, row, 3 * static_cast<size_t>(picture.width));
    }
    ++rowsTaken;
}

bool PngSink::finish()
{
    if (failed()) return false;
    if (rowsTaken < picture.height) {
        // The decoder hands over every row; should one be missing, it is black as in the PPM.
        if (picture.indexed && !fallBackToDirectColour()) {
            failWithoutMemory();
            return false;
        }
        const unsigned pixelBytes = heldPixelBytes();
        for (; rowsTaken < picture.height; ++rowsTaken) {
            unsigned char* pixel = picture.row(rowsTaken);
            std::memset(pixel, 0, pixelBytes * static_cast<size_t>(picture.width));
            for (uint32_t x = 0; pixelBytes == 4 && x < picture.width; ++x) pixel[4 * static_cast<size_t>(x) + 3] = 255;
        }
    }
    picture.alpha = transparent;
    if (alphaGiven && !transparent && !picture.indexed) keepOpaqueAsRgb();
    if (!writePng(picture, stream, failure) && failure.empty()) failure = "the PNG writer failed";
    return !failed();
}
