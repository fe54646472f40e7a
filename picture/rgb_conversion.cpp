// Plane-to-RGB conversion: turns the interleaved bitplanes in bodyData into the bottom-row-first,
// row-padded RGB picture in rgbData. Planes are combined a byte (8 pixels) at a time through a
// lookup table; the per-word writers then turn indices into colours.
#include "ilbm_image.h"

#include "error_box.h"
#include "buffer.h"
#include "decoder_limits.h"
#include "trace.h"

#include <cstring>
#include <new>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#define BRACKWEN_SSE2 1
#include <emmintrin.h>
#endif

namespace {

constexpr uint32_t PIXELS_PER_WORD = 16;
constexpr size_t DEEP_TABLE_BYTES = 48;
// Palette entries are 4 bytes (red, green, blue, 0) so a pixel can be stored with one 4-byte copy.
constexpr size_t PALETTE_ENTRY = 4;
constexpr size_t PALETTE_BYTES = 256 * PALETTE_ENTRY;

// spread[v] holds one byte per pixel of the plane byte v, pixel j (bit 7 - j) in memory byte j,
// each 0 or 1. Shifting by less than 8 keeps every bit within its pixel's byte on any byte order.
struct SpreadTable {
    uint64_t spread[256];

    SpreadTable()
    {
        for (unsigned value = 0; value < 256; ++value) {
            unsigned char lanes[8];
            for (unsigned j = 0; j < 8; ++j) {
                lanes[j] = static_cast<unsigned char>((value >> (7 - j)) & 1u);
            }
            std::memcpy(&spread[value], lanes, 8);
        }
    }
};

const SpreadTable spreadTable;

constexpr uint64_t LOW_TWO_BITS = 0x0303030303030303ull;

// How one plane's bits enter a pixel of a palette picture of more than 8 planes.
enum class PlaneRole { None, Index, ControlHigh, ControlLow, ControlOnly };

PlaneRole planeRole(uint32_t plane, int32_t viewMode)
{
    switch (viewMode) {
    case VIEWMODE_HAM6:
        return plane < 4 ? PlaneRole::Index : plane == 4 ? PlaneRole::ControlHigh : PlaneRole::ControlLow;
    case VIEWMODE_HAM8:
        if (plane == 6) {
            return PlaneRole::ControlHigh;
        }
        if (plane == 7) {
            return PlaneRole::ControlLow;
        }
        break;
    case VIEWMODE_EHB:
        if (plane == 5) {
            return PlaneRole::ControlOnly;
        }
        break;
    default:
        break;
    }
    // Weights are the low 8 bits of 2^plane, so planes 8 and up add nothing.
    return plane < 8 ? PlaneRole::Index : PlaneRole::None;
}

// ORs (or adds, for control planes) one plane row into per-pixel bytes, 8 pixels per step.
void combinePlane(const unsigned char* planeRow, size_t byteCount, PlaneRole role, uint32_t shift,
                  uint64_t* index, uint64_t* control)
{
    const uint64_t* spread = spreadTable.spread;
    switch (role) {
    case PlaneRole::Index:
        for (size_t k = 0; k < byteCount; ++k) {
            index[k] |= spread[planeRow[k]] << shift;
        }
        break;
    case PlaneRole::ControlHigh:
        // The first control plane sets the value to twice its bit (the value is 0 before it).
        for (size_t k = 0; k < byteCount; ++k) {
            control[k] += spread[planeRow[k]] << 1;
        }
        break;
    case PlaneRole::ControlLow:
        // Adds its bit; at most 252 per pixel byte over 255 planes, so no carry between pixels.
        for (size_t k = 0; k < byteCount; ++k) {
            control[k] += spread[planeRow[k]];
        }
        break;
    case PlaneRole::ControlOnly:
        for (size_t k = 0; k < byteCount; ++k) {
            control[k] = spread[planeRow[k]];
        }
        break;
    case PlaneRole::None:
        break;
    }
}


// Turns an 8 x 8 bit matrix around its anti-diagonal. With plane r's byte in byte 7 - r of the
// input, byte j of the result holds pixel j's bits, plane r in bit r.
inline uint64_t transposeBits(uint64_t matrix)
{
    uint64_t t = (matrix ^ (matrix >> 36)) & 0x000000000F0F0F0Full;
    matrix ^= t ^ (t << 36);
    t = (matrix ^ (matrix >> 18)) & 0x0000333300003333ull;
    matrix ^= t ^ (t << 18);
    t = (matrix ^ (matrix >> 9)) & 0x0055005500550055ull;
    matrix ^= t ^ (t << 9);
    return matrix;
}

// COUNT consecutive plane rows (1 to 8) as one byte per pixel, 8 pixels per step; bit r of a pixel
// byte comes from the r-th of those planes, missing planes give 0 bits.
bool hostIsLittleEndian()
{
    const uint32_t probe = 1;
    unsigned char first;
    std::memcpy(&first, &probe, 1);
    return first == 1;
}

const bool littleEndianHost = hostIsLittleEndian();

#ifdef BRACKWEN_SSE2
// Swaps the bit blocks of width shift between two rows of the bit matrix, 16 byte lanes at once; the
// 16-bit shifts carry bits across byte lanes only where the mask clears them again.
inline void swapBitBlocks(__m128i& upper, __m128i& lower, int shift, __m128i mask)
{
    const __m128i t = _mm_and_si128(_mm_xor_si128(_mm_srli_epi16(upper, shift), lower), mask);
    lower = _mm_xor_si128(lower, t);
    upper = _mm_xor_si128(upper, _mm_sll_epi16(t, _mm_cvtsi32_si128(shift)));
}

// The same gathering for 16 plane bytes (128 pixels) per step: the eight 8 x 8 bit transposes of
// transposeBits in parallel, then the pixel bytes put back into pixel order. Returns the bytes done.
template <unsigned COUNT>
size_t gatherPlanesWide(const unsigned char* planes, size_t planeBytes, size_t byteCount, unsigned char* out)
{
    const __m128i ones = _mm_set1_epi8(0x55);
    const __m128i pairs = _mm_set1_epi8(0x33);
    const __m128i nibbles = _mm_set1_epi8(0x0F);
    size_t k = 0;
    for (; k + 16 <= byteCount; k += 16) {
        __m128i v[8];
        for (unsigned p = 0; p < 8; ++p) {
            v[p] = p < COUNT ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(planes + p * planeBytes + k))
                             : _mm_setzero_si128();
        }
        swapBitBlocks(v[0], v[1], 1, ones);
        swapBitBlocks(v[2], v[3], 1, ones);
        swapBitBlocks(v[4], v[5], 1, ones);
        swapBitBlocks(v[6], v[7], 1, ones);
        swapBitBlocks(v[0], v[2], 2, pairs);
        swapBitBlocks(v[1], v[3], 2, pairs);
        swapBitBlocks(v[4], v[6], 2, pairs);
        swapBitBlocks(v[5], v[7], 2, pairs);
        swapBitBlocks(v[0], v[4], 4, nibbles);
        swapBitBlocks(v[1], v[5], 4, nibbles);
        swapBitBlocks(v[2], v[6], 4, nibbles);
        swapBitBlocks(v[3], v[7], 4, nibbles);
        // v[7 - j] now holds pixel j of each of the 16 groups; interleave them into pixel order.
        const __m128i a0 = _mm_unpacklo_epi8(v[7], v[6]), a1 = _mm_unpackhi_epi8(v[7], v[6]);
        const __m128i b0 = _mm_unpacklo_epi8(v[5], v[4]), b1 = _mm_unpackhi_epi8(v[5], v[4]);
        const __m128i c0 = _mm_unpacklo_epi8(v[3], v[2]), c1 = _mm_unpackhi_epi8(v[3], v[2]);
        const __m128i d0 = _mm_unpacklo_epi8(v[1], v[0]), d1 = _mm_unpackhi_epi8(v[1], v[0]);
        const __m128i e0 = _mm_unpacklo_epi16(a0, b0), e1 = _mm_unpackhi_epi16(a0, b0);
        const __m128i e2 = _mm_unpacklo_epi16(a1, b1), e3 = _mm_unpackhi_epi16(a1, b1);
        const __m128i f0 = _mm_unpacklo_epi16(c0, d0), f1 = _mm_unpackhi_epi16(c0, d0);
        const __m128i f2 = _mm_unpacklo_epi16(c1, d1), f3 = _mm_unpackhi_epi16(c1, d1);
        __m128i* pixels = reinterpret_cast<__m128i*>(out + 8 * k);
        _mm_storeu_si128(pixels + 0, _mm_unpacklo_epi32(e0, f0));
        _mm_storeu_si128(pixels + 1, _mm_unpackhi_epi32(e0, f0));
        _mm_storeu_si128(pixels + 2, _mm_unpacklo_epi32(e1, f1));
        _mm_storeu_si128(pixels + 3, _mm_unpackhi_epi32(e1, f1));
        _mm_storeu_si128(pixels + 4, _mm_unpacklo_epi32(e2, f2));
        _mm_storeu_si128(pixels + 5, _mm_unpackhi_epi32(e2, f2));
        _mm_storeu_si128(pixels + 6, _mm_unpacklo_epi32(e3, f3));
        _mm_storeu_si128(pixels + 7, _mm_unpackhi_epi32(e3, f3));
    }
    return k;
}
#endif

template <unsigned COUNT>
void gatherPlanesFixed(const unsigned char* planes, size_t planeBytes, size_t byteCount, unsigned char* out)
{
#ifdef BRACKWEN_SSE2
    const size_t done = gatherPlanesWide<COUNT>(planes, planeBytes, byteCount, out);
    planes += done;
    out += 8 * done;
    byteCount -= done;
#endif
    // Planes beyond COUNT are never read; their pointers only keep the code uniform.
    const unsigned char* p0 = planes;
    const unsigned char* p1 = COUNT > 1 ? planes + 1 * planeBytes : planes;
    const unsigned char* p2 = COUNT > 2 ? planes + 2 * planeBytes : planes;
    const unsigned char* p3 = COUNT > 3 ? planes + 3 * planeBytes : planes;
    const unsigned char* p4 = COUNT > 4 ? planes + 4 * planeBytes : planes;
    const unsigned char* p5 = COUNT > 5 ? planes + 5 * planeBytes : planes;
    const unsigned char* p6 = COUNT > 6 ? planes + 6 * planeBytes : planes;
    const unsigned char* p7 = COUNT > 7 ? planes + 7 * planeBytes : planes;
    for (size_t k = 0; k < byteCount; ++k) {
        uint64_t matrix = static_cast<uint64_t>(p0[k]) << 56;
        if (COUNT > 1) matrix |= static_cast<uint64_t>(p1[k]) << 48;
        if (COUNT > 2) matrix |= static_cast<uint64_t>(p2[k]) << 40;
        if (COUNT > 3) matrix |= static_cast<uint64_t>(p3[k]) << 32;
        if (COUNT > 4) matrix |= static_cast<uint64_t>(p4[k]) << 24;
        if (COUNT > 5) matrix |= static_cast<uint64_t>(p5[k]) << 16;
        if (COUNT > 6) matrix |= static_cast<uint64_t>(p6[k]) << 8;
        if (COUNT > 7) matrix |= static_cast<uint64_t>(p7[k]);
        const uint64_t pixels = transposeBits(matrix);
        if (littleEndianHost) {
            std::memcpy(out + 8 * k, &pixels, 8);
        } else {
            for (unsigned j = 0; j < 8; ++j) {
                out[8 * k + j] = static_cast<unsigned char>(pixels >> (8 * j));
            }
        }
    }
}

void gatherPlanes(const unsigned char* planes, uint32_t count, size_t planeBytes, size_t byteCount,
                  unsigned char* out)
{
    switch (count) {
    case 0: std::memset(out, 0, 8 * byteCount); break;
    case 1: gatherPlanesFixed<1>(planes, planeBytes, byteCount, out); break;
    case 2: gatherPlanesFixed<2>(planes, planeBytes, byteCount, out); break;
    case 3: gatherPlanesFixed<3>(planes, planeBytes, byteCount, out); break;
    case 4: gatherPlanesFixed<4>(planes, planeBytes, byteCount, out); break;
    case 5: gatherPlanesFixed<5>(planes, planeBytes, byteCount, out); break;
    case 6: gatherPlanesFixed<6>(planes, planeBytes, byteCount, out); break;
    case 7: gatherPlanesFixed<7>(planes, planeBytes, byteCount, out); break;
    default: gatherPlanesFixed<8>(planes, planeBytes, byteCount, out); break;
    }
}

// Index and control value of a pixel of at most 8 planes, from its 8 plane bits, per view mode.
struct PixelSplit {
    unsigned char index[256];
    unsigned char control[256];

    explicit PixelSplit(int32_t viewMode)
    {
        for (unsigned bits = 0; bits < 256; ++bits) {
            const unsigned bit4 = (bits >> 4) & 1, bit5 = (bits >> 5) & 1;
            const unsigned bit6 = (bits >> 6) & 1, bit7 = (bits >> 7) & 1;
            switch (viewMode) {
            case VIEWMODE_HAM6:
                index[bits] = static_cast<unsigned char>(bits & 0x0F);
                control[bits] = static_cast<unsigned char>((2 * bit4 + bit5 + bit6 + bit7) & 3);
                break;
            case VIEWMODE_HAM8:
                index[bits] = static_cast<unsigned char>(bits & 0x3F);
                control[bits] = static_cast<unsigned char>(2 * bit6 + bit7);
                break;
            case VIEWMODE_EHB:
                index[bits] = static_cast<unsigned char>(bits & ~0x20u);
                control[bits] = static_cast<unsigned char>(bit5);
                break;
            default:
                index[bits] = static_cast<unsigned char>(bits);
                control[bits] = 0;
                break;
            }
        }
    }
};

const PixelSplit hamSixSplit(VIEWMODE_HAM6);
const PixelSplit hamEightSplit(VIEWMODE_HAM8);
const PixelSplit halfBriteSplit(VIEWMODE_EHB);

// A pixel as one number: red in bits 0 to 7, green 8 to 15, blue 16 to 23.
uint32_t packPixel(unsigned red, unsigned green, unsigned blue)
{
    return (red & 0xFFu) | (green & 0xFFu) << 8 | (blue & 0xFFu) << 16;
}

// Writes a row of pixels made by pixelAt(x). On a little-endian host four pixels go out as three
// whole words (rows start 4-byte aligned; four pixels are 12 bytes), elsewhere byte by byte. The
// words are stored one by one: a 12-byte copy from a local array compiles to narrow stores and a
// wider reload, which the store buffer cannot forward.
template <typename PixelAt>
void writeRow(uint32_t width, unsigned char* out, PixelAt pixelAt)
{
    uint32_t x = 0;
    if (littleEndianHost) {
        for (; x + 4 <= width; x += 4) {
            const uint32_t a = pixelAt(x);
            const uint32_t b = pixelAt(x + 1);
            const uint32_t c = pixelAt(x + 2);
            const uint32_t d = pixelAt(x + 3);
            const uint32_t first = a | b << 24;
            const uint32_t second = b >> 8 | c << 16;
            const uint32_t third = c >> 16 | d << 8;
            unsigned char* group = out + 3 * static_cast<size_t>(x);
            std::memcpy(group, &first, 4);
            std::memcpy(group + 4, &second, 4);
            std::memcpy(group + 8, &third, 4);
        }
    }
    for (; x < width; ++x) {
        const uint32_t a = pixelAt(x);
        unsigned char* pixel = out + 3 * static_cast<size_t>(x);
        pixel[0] = static_cast<unsigned char>(a);
        pixel[1] = static_cast<unsigned char>(a >> 8);
        pixel[2] = static_cast<unsigned char>(a >> 16);
    }
}

// Hold-And-Modify of at most 8 planes, keyed by the pixel's raw plane bits: which components of the
// held colour stay, and what the pixel puts in place of the others. One AND and one OR per pixel,
// with no branch on the control value (random enough in real pictures to defeat prediction).
struct HamTables {
    uint32_t kept[256];
    uint32_t changed[256];

    void fill(int32_t viewMode, const unsigned char* entries)
    {
        const bool ham8 = viewMode == VIEWMODE_HAM8;
        const PixelSplit& split = ham8 ? hamEightSplit : hamSixSplit;
        for (unsigned bits = 0; bits < 256; ++bits) {
            const unsigned index = split.index[bits];
            const unsigned modified = (index << (ham8 ? 2 : 4)) & 0xFFu;
            const unsigned char* entry = entries + 4 * static_cast<size_t>(index);
            switch (split.control[bits]) {
            case 0:
                kept[bits] = 0;
                changed[bits] = packPixel(entry[0], entry[1], entry[2]);
                break;
            case 1:
                kept[bits] = packPixel(0, 0xFF, 0xFF);
                changed[bits] = packPixel(modified, 0, 0);
                break;
            case 2:
                kept[bits] = packPixel(0xFF, 0xFF, 0);
                changed[bits] = packPixel(0, 0, modified);
                break;
            default:
                kept[bits] = packPixel(0xFF, 0, 0xFF);
                changed[bits] = packPixel(0, modified, 0);
                break;
            }
        }
    }
};

// Palette and Extra-Half-Brite pixels of at most 8 planes: the raw plane bits give the finished colour.
void fillColourTable(int32_t viewMode, const unsigned char* entries, uint32_t* colours)
{
    for (unsigned bits = 0; bits < 256; ++bits) {
        const unsigned index = viewMode == VIEWMODE_EHB ? halfBriteSplit.index[bits] : bits;
        const unsigned halve = viewMode == VIEWMODE_EHB ? halfBriteSplit.control[bits] : 0;
        const unsigned char* entry = entries + 4 * static_cast<size_t>(index);
        colours[bits] = packPixel(entry[0] >> halve, entry[1] >> halve, entry[2] >> halve);
    }
}

void writeColourRow(const unsigned char* rawBits, uint32_t width, const uint32_t* colours, unsigned char* out)
{
    writeRow(width, out, [&](uint32_t x) { return colours[rawBits[x]]; });
}

void writeHamRow(const unsigned char* rawBits, uint32_t width, const HamTables& tables, uint32_t colour,
                 unsigned char* out)
{
    writeRow(width, out, [&](uint32_t x) {
        const unsigned bits = rawBits[x];
        colour = (colour & tables.kept[bits]) | tables.changed[bits];
        return colour;
    });
}

} // namespace

bool IlbmImage::allocateDeepTable()
{
    unsigned char* table = allocateBuffer(DEEP_TABLE_BYTES);
    storeColourMap(table, DEEP_TABLE_BYTES);
    if (table == nullptr) {
        showMessageBox("Couldn't allocate memory for the Colour Map data!", "Error", BoxIcon::Error);
        return false;
    }
    std::memset(table, 0, DEEP_TABLE_BYTES);
    return true;
}

bool IlbmImage::storeDeepChannel(uint32_t n, const unsigned char* pixelIndex, uint32_t plane)
{
    const size_t channel = plane == 7 ? 0 : plane == 15 ? 1 : plane == 23 ? 2 : 3;
    if (channel == 3 || colourMap == nullptr || colourMapSize < DEEP_TABLE_BYTES) {
        return true;
    }
    for (uint32_t j = 0; j < n && j < PIXELS_PER_WORD; ++j) {
        colourMap[3 * j + channel] = pixelIndex[j];
    }
    return true;
}

bool IlbmImage::writePalettePixels(const unsigned char* pixelIndex, uint32_t n, size_t& outputPosition)
{
    // 24-plane rows are written whole by writeDeepRow, with the same bytes the deep table holds.
    unsigned char* out = rgbData + outputPosition;
    if (n != 0) {
        // Each 4-byte store spills one byte into the next pixel, which overwrites it; the word's
        // last pixel is stored with 3 bytes so nothing lands beyond it.
        const unsigned char* entries = palette;
        for (uint32_t j = 0; j + 1 < n; ++j) {
            std::memcpy(out + 3 * j, entries + PALETTE_ENTRY * pixelIndex[j], 4);
        }
        std::memcpy(out + 3 * (n - 1), entries + PALETTE_ENTRY * pixelIndex[n - 1], 3);
    }
    outputPosition += 3 * static_cast<size_t>(n);
    return true;
}

namespace {

// A 24-plane row straight from its three channel rows. The deep table is brought up to date once,
// after the last row, with the words that the word-by-word rule would have stored last.
void writeDeepRow(const unsigned char* red, const unsigned char* green, const unsigned char* blue,
                  uint32_t pixelCount, unsigned char* out)
{
    for (uint32_t x = 0; x < pixelCount; ++x) {
        out[3 * x + 0] = red[x];
        out[3 * x + 1] = green[x];
        out[3 * x + 2] = blue[x];
    }
}

} // namespace

bool IlbmImage::convertToRgb(uint32_t bodyLength, uint32_t)
{
    const uint64_t wordsPerRow = (static_cast<uint64_t>(width) + 15) / 16;
    const uint64_t planeRowBytes = 2 * wordsPerRow;
    uint64_t sourceRowBytes = static_cast<uint64_t>(bitplanes) * planeRowBytes;
    uint64_t sourceTotal = compression == 1 ? height * sourceRowBytes : bodyLength;
    if (masking == 1) {
        sourceRowBytes = (static_cast<uint64_t>(bitplanes) + 1) * planeRowBytes;
        sourceTotal = height * sourceRowBytes;
    }
    // The row pad always follows this picture's own width, even for a BODY that came ahead of its
    // file's BMHD, so every row is a multiple of 4 bytes as glDrawPixels expects.
    const uint64_t rowPad = width % 4;
    const uint64_t rgbStride = 3 * static_cast<uint64_t>(width) + rowPad;
    const uint64_t rgbSize = height * rgbStride;

    if (bitplanes == 24 && !allocateDeepTable()) {
        return false;
    }

    uint64_t rowCount = 0;
    if (sourceTotal != 0) {
        if (sourceRowBytes == 0) {
            rowCount = height;
        } else {
            const uint64_t rowsInSource = (sourceTotal + sourceRowBytes - 1) / sourceRowBytes;
            rowCount = rowsInSource < height ? rowsInSource : height;
        }
    }

    // Working storage: five per-pixel rows (index, red, green, blue, control) of whole plane bytes,
    // a zero-padded copy of a source row that the body does not fully hold, and two palettes.
    const uint64_t pixelRowBytes = wordsPerRow * PIXELS_PER_WORD;
    const uint64_t scratchBytes = 5 * pixelRowBytes + sourceRowBytes + 2 * PALETTE_BYTES + 8;
    unsigned char* picture = allocateBuffer(rgbSize);
    storeRgbData(picture, width, height);
    uint64_t* scratch = picture != nullptr && scratchBytes <= MAX_BUFFER_BYTES
                            ? new (std::nothrow) uint64_t[static_cast<size_t>(scratchBytes / 8 + 1)]
                            : nullptr;
    if (picture == nullptr || scratch == nullptr) {
        storeRgbData(nullptr, 0, 0);
        delete[] scratch;
        showMessageBox("Couldn't allocate RAM for the 24-bit IFF image data!", "Error", BoxIcon::Error);
        return false;
    }

    const size_t pixelWords = static_cast<size_t>(pixelRowBytes / 8);
    uint64_t* indexRow = scratch;
    uint64_t* redRow = indexRow + pixelWords;
    uint64_t* greenRow = redRow + pixelWords;
    uint64_t* blueRow = greenRow + pixelWords;
    uint64_t* controlRow = blueRow + pixelWords;
    unsigned char* paddedSource = reinterpret_cast<unsigned char*>(controlRow + pixelWords);
    unsigned char* fullPalette = paddedSource + sourceRowBytes;
    unsigned char* adjustedPalette = fullPalette + PALETTE_BYTES;

    // Entries the colour map does not hold show as black.
    std::memset(fullPalette, 0, 2 * PALETTE_BYTES);
    if (bitplanes != 24 && colourMap != nullptr) {
        uint64_t entries = colourMapSize / 3;
        if (entries > numColours) {
            entries = numColours;
        }
        if (entries > 256) {
            entries = 256;
        }
        for (size_t i = 0; i < entries; ++i) {
            std::memcpy(fullPalette + PALETTE_ENTRY * i, colourMap + 3 * i, 3);
        }
    }
    for (size_t i = 0; i < PALETTE_BYTES; ++i) {
        const unsigned char component = fullPalette[i];
        adjustedPalette[i] = (component & 0x0F) != 0 ? static_cast<unsigned char>(component << 4) : component;
    }
    palette = fullPalette;
    hamPalette = adjustedPalette;

    // A 24-plane picture carries its colours itself, whatever its CAMG says.
    const bool deep = bitplanes == 24;
    const int32_t mode = deep ? VIEWMODE_NORMAL : viewMode;
    // Rows of up to 8 planes go straight from the raw plane bits through small tables: two for HAM
    // (colour held from pixel to pixel), one finished colour per value for palette and EHB pictures.
    // Deeper pictures go plane by plane through the word writers.
    const bool hamRows = (mode == VIEWMODE_HAM6 || mode == VIEWMODE_HAM8) && bitplanes <= 8;
    HamTables hamTables;
    if (hamRows) {
        hamTables.fill(mode, mode == VIEWMODE_HAM8 ? fullPalette : adjustedPalette);
    }
    const uint32_t rowStartColour = packPixel(fullPalette[0], fullPalette[1], fullPalette[2]);
    const bool colourRows = !deep && !hamRows && bitplanes <= 8 && (mode == VIEWMODE_NORMAL || mode == VIEWMODE_EHB);
    uint32_t colourTable[256];
    if (colourRows) {
        fillColourTable(mode, fullPalette, colourTable);
    }

    PlaneRole roles[256];
    for (uint32_t p = 0; p < bitplanes && p < 256; ++p) {
        roles[p] = planeRole(p, mode);
    }

    const size_t stride = static_cast<size_t>(rgbStride);
    const size_t planeBytes = static_cast<size_t>(planeRowBytes);
    const size_t imageBytes = static_cast<size_t>(bitplanes) * planeBytes;
    const size_t usedPlaneBytes = (static_cast<size_t>(width) + 7) / 8;
    const uint32_t words = static_cast<uint32_t>(wordsPerRow);
    unsigned char* indexBytes = reinterpret_cast<unsigned char*>(indexRow);
    unsigned char* redBytes = reinterpret_cast<unsigned char*>(redRow);
    unsigned char* greenBytes = reinterpret_cast<unsigned char*>(greenRow);
    unsigned char* blueBytes = reinterpret_cast<unsigned char*>(blueRow);
    const unsigned char* controlBytes = reinterpret_cast<const unsigned char*>(controlRow);

    for (uint64_t row = 0; row < rowCount; ++row) {
        const uint64_t sourceStart = row * sourceRowBytes;
        const unsigned char* source = bodyData + (sourceStart < bodySize ? sourceStart : 0);
        const uint64_t held = sourceStart < bodySize ? bodySize - sourceStart : 0;
        if (held < imageBytes) {
            // Bytes the body does not hold read as zero bits.
            std::memset(paddedSource, 0, imageBytes);
            if (held != 0) {
                std::memcpy(paddedSource, source, static_cast<size_t>(held));
            }
            source = paddedSource;
        }

        if (deep) {
            gatherPlanes(source, 8, planeBytes, usedPlaneBytes, redBytes);
            gatherPlanes(source + 8 * planeBytes, 8, planeBytes, usedPlaneBytes, greenBytes);
            gatherPlanes(source + 16 * planeBytes, 8, planeBytes, usedPlaneBytes, blueBytes);
        } else if (bitplanes <= 8) {
            gatherPlanes(source, bitplanes, planeBytes, usedPlaneBytes, indexBytes);
        } else {
            // Deeper palette pictures: plane by plane, with the weights and control roles above.
            std::memset(indexRow, 0, pixelWords * sizeof(uint64_t));
            std::memset(controlRow, 0, pixelWords * sizeof(uint64_t));
            for (uint32_t p = 0; p < bitplanes; ++p) {
                combinePlane(source + p * planeBytes, usedPlaneBytes, roles[p], p % 8, indexRow, controlRow);
            }
            if (mode == VIEWMODE_HAM6 || mode == VIEWMODE_HAM8) {
                for (size_t k = 0; k < pixelWords; ++k) {
                    controlRow[k] &= LOW_TWO_BITS;
                }
            }
        }

        size_t outputPosition = static_cast<size_t>(rgbSize) - stride * static_cast<size_t>(row + 1);
        const size_t rowStart = outputPosition;
        if (deep) {
            writeDeepRow(redBytes, greenBytes, blueBytes, width, rgbData + outputPosition);
        } else if (hamRows) {
            writeHamRow(indexBytes, width, hamTables, rowStartColour, rgbData + outputPosition);
        } else if (colourRows) {
            writeColourRow(indexBytes, width, colourTable, rgbData + outputPosition);
        } else {
            if (mode != VIEWMODE_NORMAL) {
                loadRowStartColour();
            }
            uint32_t pixelsLeft = width;
            for (uint32_t w = 0; w < words; ++w) {
                const uint32_t n = pixelsLeft > PIXELS_PER_WORD ? PIXELS_PER_WORD : pixelsLeft;
                pixelsLeft -= n;
                const size_t first = static_cast<size_t>(w) * PIXELS_PER_WORD;
                pixelControl = controlBytes + first;
                switch (mode) {
                case VIEWMODE_HAM6:
                case VIEWMODE_HAM8:
                    writeHamPixels(indexBytes + first, n, outputPosition);
                    break;
                case VIEWMODE_EHB:
                    writeEhbPixels(indexBytes + first, n, outputPosition);
                    break;
                default:
                    writePalettePixels(indexBytes + first, n, outputPosition);
                    break;
                }
            }
        }
        std::memset(rgbData + rowStart + 3 * static_cast<size_t>(width), 0, static_cast<size_t>(rowPad));
    }
    if (deep && rowCount != 0 && words != 0) {
        // The channel rows still hold the last row converted.
        const uint32_t lastCount = width - (words - 1) * PIXELS_PER_WORD;
        if (words >= 2) {
            const size_t before = static_cast<size_t>(words - 2) * PIXELS_PER_WORD;
            storeDeepChannel(PIXELS_PER_WORD, redBytes + before, 7);
            storeDeepChannel(PIXELS_PER_WORD, greenBytes + before, 15);
            storeDeepChannel(PIXELS_PER_WORD, blueBytes + before, 23);
        }
        const size_t last = static_cast<size_t>(words - 1) * PIXELS_PER_WORD;
        storeDeepChannel(lastCount, redBytes + last, 7);
        storeDeepChannel(lastCount, greenBytes + last, 15);
        storeDeepChannel(lastCount, blueBytes + last, 23);
    }
    // Buffer rows that no source row reached stay black.
    std::memset(rgbData, 0, static_cast<size_t>((height - rowCount) * rgbStride));

    palette = nullptr;
    hamPalette = nullptr;
    pixelControl = nullptr;
    delete[] scratch;

    traceLine("IFF image data has been successfully converted to 24-bit!! ");
    traceLine("IFF 24-bit Image Size = ", static_cast<uint32_t>(rgbSize), " bytes");
    return true;
}
