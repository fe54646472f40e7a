// Converting one source row into one RGB row: gathers the row's planes into pixel bytes, then
// writes the pixels by the plan's route, through its lookup tables for rows of up to 8 planes and
// through the word writers of the pixel rules for other depths.
#include "row_converter.h"

#include "extended_rows.h"
#include "host_byte_order.h"
#include "ilbm_format.h"
#include "plane_gathering.h"
#include "simd_support.h"

#include <cstring>

namespace {

// One byte per pixel held 8 to a word: control values taken modulo 4 in every pixel byte at once.
constexpr uint64_t CONTROL_MASK = 0x0303030303030303ull;
static_assert(CONTROL_VALUES == 4, "CONTROL_MASK keeps the low two bits");

// Writes a row of pixels made by pixelAt(x). On a little-endian host each pixel but the last goes
// out as one 4-byte store at its 3 bytes, whose fourth byte the next pixel's store overwrites: one
// store a pixel and nothing to combine, so the loop's live values fit the 8 registers of 32-bit x86
// too. The last pixel, whose fourth byte would be beyond the row, and other hosts go byte by byte.
template <typename PixelAt>
void writeRow(uint32_t width, unsigned char* out, PixelAt pixelAt)
{
    uint32_t x = 0;
    if (hostIsLittleEndian()) {
        for (; x + 1 < width; ++x) {
            const uint32_t a = pixelAt(x);
            std::memcpy(out + 3 * static_cast<size_t>(x), &a, 4);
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

void writeColourRow(const unsigned char* rawBits, uint32_t width, const uint32_t* colours, unsigned char* out)
{
    writeRow(width, out, [&](uint32_t x) { return colours[rawBits[x]]; });
}

// One AND and one OR per pixel, with no branch on the control value (random enough in real
// pictures to defeat prediction).
void writeHamRow(const unsigned char* rawBits, uint32_t width, const uint32_t* kept, const uint32_t* changed,
                 uint32_t colour, unsigned char* out)
{
    writeRow(width, out, [&](uint32_t x) {
        const unsigned bits = rawBits[x];
        colour = (colour & kept[bits]) | changed[bits];
        return colour;
    });
}

#ifdef BRACKWEN_SSE2
// The deep row's pixels 16 at a time; returns how many were written. Each 16-byte store writes 4
// bytes beyond its 12, which the next store overwrites, or after a step's last store the pixels
// that follow: so the steps stop while at least 2 more pixels follow.
uint32_t writeDeepPixelsWide(const unsigned char* red, const unsigned char* green, const unsigned char* blue,
                             uint32_t width, unsigned char* out)
{
    const __m128i zero = _mm_setzero_si128();
    uint32_t x = 0;
    for (; x + 18 <= width; x += 16) {
        const __m128i r = _mm_loadu_si128(reinterpret_cast<const __m128i*>(red + x));
        const __m128i g = _mm_loadu_si128(reinterpret_cast<const __m128i*>(green + x));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(blue + x));
        const __m128i redGreenLow = _mm_unpacklo_epi8(r, g);
        const __m128i redGreenHigh = _mm_unpackhi_epi8(r, g);
        const __m128i blueLow = _mm_unpacklo_epi8(b, zero);
        const __m128i blueHigh = _mm_unpackhi_epi8(b, zero);
        unsigned char* group = out + 3 * static_cast<size_t>(x);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(group),
                         packFourPixels(_mm_unpacklo_epi16(redGreenLow, blueLow)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(group + 12),
                         packFourPixels(_mm_unpackhi_epi16(redGreenLow, blueLow)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(group + 24),
                         packFourPixels(_mm_unpacklo_epi16(redGreenHigh, blueHigh)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(group + 36),
                         packFourPixels(_mm_unpackhi_epi16(redGreenHigh, blueHigh)));
    }
    return x;
}
#endif

#ifdef BRACKWEN_AVX2
// Byte shuffles that place one channel's 16 pixels into the bytes they take in 48 bytes of RGB,
// 16 bytes at a time: part p, byte i holds channel i mod 3 of pixel (16p + i) / 3.
struct DeepShuffles {
    unsigned char select[3][3][16];  // [part][channel][byte]: the pixel, or 0x80 for none

    DeepShuffles()
    {
        for (unsigned part = 0; part < 3; ++part) {
            for (unsigned channel = 0; channel < 3; ++channel) {
                for (unsigned i = 0; i < 16; ++i) {
                    const unsigned at = 16 * part + i;
                    select[part][channel][i] = static_cast<unsigned char>(at % 3 == channel ? at / 3 : 0x80);
                }
            }
        }
    }
};
const DeepShuffles deepShuffles;

// The deep row's pixels 16 at a time by byte shuffles, each step writing exactly its 48 bytes;
// returns how many were written. The SSSE3 code's one entry.
BRACKWEN_SSSE3_ENTRY uint32_t writeDeepPixelsShuffled(const unsigned char* red, const unsigned char* green,
                                                      const unsigned char* blue, uint32_t width, unsigned char* out)
{
    __m128i select[3][3];
    for (unsigned part = 0; part < 3; ++part) {
        for (unsigned channel = 0; channel < 3; ++channel) {
            select[part][channel] =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(deepShuffles.select[part][channel]));
        }
    }
    uint32_t x = 0;
    for (; x + 16 <= width; x += 16) {
        const __m128i r = _mm_loadu_si128(reinterpret_cast<const __m128i*>(red + x));
        const __m128i g = _mm_loadu_si128(reinterpret_cast<const __m128i*>(green + x));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(blue + x));
        __m128i* group = reinterpret_cast<__m128i*>(out + 3 * static_cast<size_t>(x));
        for (unsigned part = 0; part < 3; ++part) {
            const __m128i bytes = _mm_or_si128(
                _mm_or_si128(_mm_shuffle_epi8(r, select[part][0]), _mm_shuffle_epi8(g, select[part][1])),
                _mm_shuffle_epi8(b, select[part][2]));
            _mm_storeu_si128(group + part, bytes);
        }
    }
    return x;
}
#endif

// A 24-plane row straight from its three channel rows.
void writeDeepRow(const unsigned char* red, const unsigned char* green, const unsigned char* blue,
                  uint32_t width, unsigned char* out)
{
    uint32_t done = 0;
#ifdef BRACKWEN_AVX2
    if (cpuFeatures().ssse3) {
        done = writeDeepPixelsShuffled(red, green, blue, width, out);
    }
#endif
#ifdef BRACKWEN_SSE2
    done += writeDeepPixelsWide(red + done, green + done, blue + done, width - done,
                                out + 3 * static_cast<size_t>(done));
#endif
    writeRow(width - done, out + 3 * static_cast<size_t>(done),
             [&](uint32_t x) { return deepColour(red[done + x], green[done + x], blue[done + x]); });
}

// Deeper palette pictures word by word, as the word writers take them.
void writeWords(const ConversionPlan& plan, const unsigned char* index, const unsigned char* control,
                unsigned char* out)
{
    PixelContext context = {plan.viewMode, plan.palette, plan.hamEntries, control, 0};
    if (plan.viewMode != VIEWMODE_NORMAL) {
        startRow(context);
    }
    uint32_t pixelsLeft = plan.width;
    for (size_t wordStart = 0; pixelsLeft != 0; wordStart += PIXELS_PER_WORD) {
        const uint32_t n = pixelsLeft > PIXELS_PER_WORD ? PIXELS_PER_WORD : pixelsLeft;
        pixelsLeft -= n;
        context.pixelControl = control + wordStart;
        switch (plan.viewMode) {
        case VIEWMODE_HAM6:
        case VIEWMODE_HAM8:
            writeHamWord(context, index + wordStart, n, out + 3 * wordStart);
            break;
        case VIEWMODE_EHB:
            writeEhbWord(context, index + wordStart, n, out + 3 * wordStart);
            break;
        default:
            writePaletteWord(context, index + wordStart, n, out + 3 * wordStart);
            break;
        }
    }
}

} // namespace

void writeChannelRows(const unsigned char* red, const unsigned char* green, const unsigned char* blue, uint32_t width,
                      unsigned char* out)
{
    writeDeepRow(red, green, blue, width, out);
}

RowConverter::~RowConverter()
{
    memory.freeBuffer(scratch);
}

bool RowConverter::start(const ConversionPlan& conversion)
{
    memory.freeBuffer(scratch);
    scratch = nullptr;
    plan = &conversion;
    const uint64_t pixelRowBytes = conversion.planeRowBytes / 2 * PIXELS_PER_WORD;
    // Three pixel rows (index and control, or red, green and blue), a route's own working memory
    // (whole 8-byte words) and a zero-padded copy of a source row that the body does not fully
    // hold, its mask plane row included.
    const uint64_t routeBytes = (conversion.scratchBytes + 7) / 8 * 8;
    unsigned char* block = memory.allocateBuffer(3 * pixelRowBytes + routeBytes + conversion.sourceRowBytes);
    if (block == nullptr) {
        return false;
    }
    scratch = block;
    pixelWords = static_cast<size_t>(pixelRowBytes / 8);
    for (size_t r = 0; r < 3; ++r) {
        pixelRows[r] = reinterpret_cast<uint64_t*>(block) + r * pixelWords;
    }
    routeScratch = block + 3 * static_cast<size_t>(pixelRowBytes);
    routeScratchBytes = static_cast<size_t>(conversion.scratchBytes);
    paddedSource = routeScratch + static_cast<size_t>(routeBytes);
    usedPlaneBytes = (static_cast<size_t>(conversion.width) + 7) / 8;
    return true;
}

void RowConverter::writeAlpha(const unsigned char* source, const unsigned char* planeBits, unsigned char* alpha) const
{
    const ConversionPlan& rule = *plan;
    switch (rule.alpha) {
    case AlphaSource::None:
        std::memset(alpha, 255, rule.width);
        break;
    case AlphaSource::MaskPlane: {
        const unsigned char* mask = source + static_cast<size_t>(rule.imageRowBytes);
        for (uint32_t x = 0; x < rule.width; ++x) {
            alpha[x] = (mask[x >> 3] >> (7 - (x & 7)) & 1) != 0 ? 255 : 0;
        }
        break;
    }
    case AlphaSource::TransparentColour:
        if (rule.route == RowRoute::WideIndex) {
            const uint16_t* index = reinterpret_cast<const uint16_t*>(routeScratch + routeScratchBytes / 2);
            for (uint32_t x = 0; x < rule.width; ++x) {
                alpha[x] = index[x] == rule.header.transColour ? 0 : 255;
            }
        } else if (planeBits != nullptr) {
            for (uint32_t x = 0; x < rule.width; ++x) {
                alpha[x] = planeBits[x] == rule.header.transColour ? 0 : 255;
            }
        } else {
            std::memset(alpha, 255, rule.width);
        }
        break;
    case AlphaSource::Channel:
        break;  // the route wrote it
    }
}

const unsigned char* RowConverter::channelRow(unsigned channel) const
{
    return reinterpret_cast<const unsigned char*>(pixelRows[channel < 3 ? channel : 2]);
}

void RowConverter::convertRow(const unsigned char* source, uint64_t held, unsigned char* out, unsigned char* alpha)
{
    const ConversionPlan& rule = *plan;
    const size_t planeBytes = static_cast<size_t>(rule.planeRowBytes);
    // Transparency from the mask plane needs the source row's last plane row too.
    const bool maskWanted = alpha != nullptr && rule.alpha == AlphaSource::MaskPlane;
    const size_t neededBytes = static_cast<size_t>(maskWanted ? rule.sourceRowBytes : rule.imageRowBytes);
    if (held < neededBytes) {
        std::memset(paddedSource, 0, neededBytes);
        if (held != 0) {
            std::memcpy(paddedSource, source, static_cast<size_t>(held));
        }
        source = paddedSource;
    }
    // The pixels' plane bits, one byte each, where the route leaves them: for the transparent colour.
    const unsigned char* planeBitRow = nullptr;
    const RowScratch routeMemory = {routeScratch, routeScratchBytes};
    switch (rule.route) {
    case RowRoute::Deep: {
        unsigned char* red = reinterpret_cast<unsigned char*>(pixelRows[0]);
        unsigned char* green = reinterpret_cast<unsigned char*>(pixelRows[1]);
        unsigned char* blue = reinterpret_cast<unsigned char*>(pixelRows[2]);
        gatherPlanes(source, 8, planeBytes, usedPlaneBytes, red);
        gatherPlanes(source + 8 * planeBytes, 8, planeBytes, usedPlaneBytes, green);
        gatherPlanes(source + 16 * planeBytes, 8, planeBytes, usedPlaneBytes, blue);
        writeDeepRow(red, green, blue, rule.width, out);
        break;
    }
    case RowRoute::HamTable: {
        unsigned char* planeBits = reinterpret_cast<unsigned char*>(pixelRows[0]);
        gatherPlanes(source, rule.bitplanes, planeBytes, usedPlaneBytes, planeBits);
        writeHamRow(planeBits, rule.width, rule.hamKept, rule.hamChanged, rowStartColour(rule.palette), out);
        planeBitRow = planeBits;
        break;
    }
    case RowRoute::ColourTable: {
        unsigned char* planeBits = reinterpret_cast<unsigned char*>(pixelRows[0]);
        gatherPlanes(source, rule.bitplanes, planeBytes, usedPlaneBytes, planeBits);
        writeColourRow(planeBits, rule.width, rule.colours, out);
        planeBitRow = planeBits;
        break;
    }
    case RowRoute::PlaneByPlane: {
        uint64_t* index = pixelRows[0];
        uint64_t* control = pixelRows[1];
        std::memset(index, 0, pixelWords * sizeof(uint64_t));
        std::memset(control, 0, pixelWords * sizeof(uint64_t));
        // Pixel bytes stay below 256: index planes have distinct weights, and control values
        // reach at most 2 + 250 over 255 planes.
        for (uint32_t plane = 0; plane < rule.bitplanes; ++plane) {
            const unsigned char* planeRow = source + plane * planeBytes;
            if (rule.indexShift[plane] != NO_SHIFT) {
                addPlaneBits(planeRow, usedPlaneBytes, rule.indexShift[plane], index);
            }
            if (rule.controlShift[plane] != NO_SHIFT) {
                addPlaneBits(planeRow, usedPlaneBytes, rule.controlShift[plane], control);
            }
        }
        for (size_t k = 0; k < pixelWords; ++k) {
            control[k] &= CONTROL_MASK;
        }
        writeWords(rule, reinterpret_cast<const unsigned char*>(index), reinterpret_cast<const unsigned char*>(control),
                   out);
        break;
    }
    case RowRoute::Chunky:
        writeChunkyRow(rule, source, out);
        planeBitRow = source;
        break;
    case RowRoute::DeepChannels:
        writeDeepChannelRow(rule, source, usedPlaneBytes, routeMemory, out, alpha);
        break;
    case RowRoute::WideIndex:
        writeWideIndexRow(rule, source, usedPlaneBytes, routeMemory, out);
        break;
    case RowRoute::Pixels:
        writePixelRow(rule, source, out, alpha);
        break;
    case RowRoute::AlphaThenRgb:
        writeAlphaThenRgbRow(rule, source, out, alpha);
        break;
    }
    if (alpha != nullptr) {
        writeAlpha(source, planeBitRow, alpha);
    }
    const size_t pixelBytes = 3 * static_cast<size_t>(rule.width);
    std::memset(out + pixelBytes, 0, static_cast<size_t>(rule.rgbStride) - pixelBytes);
}
