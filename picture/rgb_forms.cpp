// FORM RGB8 and RGBN: the BODY's runs of pixels, one stream over the whole picture in reading
// order (a run goes on into the next row), decoded straight from the file and never past the
// chunk. Each row becomes its pixels' alpha bytes, then their red, green and blue bytes (the alpha
// only when a sink takes it); the genlock bit makes a pixel clear. A stream that ends early, or a
// run of no pixels, leaves the rest black and clear.
#include "extended_forms.h"

#include "decoder_messages.h"
#include "file_reader.h"
#include "host_byte_order.h"
#include "ilbm_image.h"
#include "picture_decoding.h"
#include "picture_sink.h"
#include "row_loop.h"
#include "simd_support.h"

#include <cstring>

namespace {

// The record formats: RGBN a UWORD of 4-bit red, green, blue, the genlock bit and a 3-bit count;
// RGB8 a ULONG of 8-bit red, green, blue, the genlock bit and a 7-bit count. A count of 0 is
// followed by a UBYTE count, and when that is 0 too by a UWORD count.
template <bool Nibbles>
struct RunRecords {
    static constexpr unsigned SIZE = Nibbles ? 2 : 4;
    static constexpr unsigned char GENLOCK_BIT = Nibbles ? 0x08 : 0x80;  // of the record's last byte
    static constexpr unsigned char COUNT_MASK = Nibbles ? 0x07 : 0x7F;

    // The colour as its pixel's bytes lie in memory (red first) in the word's first 3 bytes; the
    // fourth is anything. RGB8's record is that already.
    static uint32_t colourOf(const unsigned char* b)
    {
        uint32_t word;
        if (!Nibbles) {
            std::memcpy(&word, b, 4);
            return word;
        }
        const uint32_t red = (b[0] >> 4) * 17u;
        const uint32_t green = (b[0] & 0x0Fu) * 17u;
        const uint32_t blue = (b[1] >> 4) * 17u;
        return hostIsLittleEndian() ? red | green << 8 | blue << 16 : red << 24 | green << 16 | blue << 8;
    }
    static unsigned char alphaOf(const unsigned char* b) { return (b[SIZE - 1] & GENLOCK_BIT) != 0 ? 0 : 255; }
};

// A decoded row: each pixel's alpha (width bytes), then its red, green and blue bytes, and slack
// behind them for the one byte a pixel's 4-byte store writes beyond it.
constexpr size_t RUN_ROW_SLACK = 16;

// n pixels of colour at pixel x of rgb; writes 1 byte beyond them, which the next pixel's store or
// the row's slack takes.
inline void fillColour(unsigned char* rgb, uint32_t x, uint32_t n, uint32_t colour)
{
    unsigned char* out = rgb + 3 * static_cast<size_t>(x);
    uint32_t i = 0;
#ifdef BRACKWEN_SSE2
    // Long runs 16 pixels (48 bytes, three stores) at a time, from the colour repeated: the host
    // is little-endian here.
    if (n >= 16) {
        const uint32_t c = colour & 0x00FFFFFFu;
        const uint32_t first = c | c << 24;  // r g b r
        const uint32_t second = c >> 8 | c << 16;  // g b r g
        const uint32_t third = c >> 16 | c << 8;  // b r g b
        const __m128i a = _mm_set_epi32(static_cast<int>(first), static_cast<int>(third), static_cast<int>(second),
                                        static_cast<int>(first));
        const __m128i b = _mm_set_epi32(static_cast<int>(second), static_cast<int>(first), static_cast<int>(third),
                                        static_cast<int>(second));
        const __m128i d = _mm_set_epi32(static_cast<int>(third), static_cast<int>(second), static_cast<int>(first),
                                        static_cast<int>(third));
        for (; i + 16 <= n; i += 16) {
            __m128i* block = reinterpret_cast<__m128i*>(out + 3 * static_cast<size_t>(i));
            _mm_storeu_si128(block, a);
            _mm_storeu_si128(block + 1, b);
            _mm_storeu_si128(block + 2, d);
        }
    }
#endif
    for (; i < n; ++i) {
        std::memcpy(out + 3 * static_cast<size_t>(i), &colour, 4);
    }
}

class RunRows : public RowSource {
public:
    RunRows(const ConversionPlan& conversion, FileReader& input, uint32_t chunkLength, bool nibbles, bool decoding,
            PictureSink* pictureSink, unsigned char* ownRow)
        : plan(conversion), file(input), left(chunkLength), nibbleRecords(nibbles), wanted(decoding),
          sink(pictureSink), alphaRow(ownRow), rgbRow(ownRow + conversion.width)
    {
    }

    bool next(const unsigned char*& source, uint64_t& bytes) override
    {
        source = alphaRow;
        bytes = plan.sourceRowBytes;
        if (ended) {
            // Every row after the one the stream ended in is clear; it is cleared once.
            if (!rowClear) {
                std::memset(alphaRow, 0, static_cast<size_t>(plan.sourceRowBytes));
                rowClear = true;
            }
            return true;
        }
        if (!started) {
            // The row loop gives a sink alpha when it asks for it, which it can tell once its
            // picture has begun, before the first row: without, no alpha is decoded.
            started = true;
            alphaWanted = sink != nullptr && sink->takesAlpha();
        }
        if (nibbleRecords) {
            return alphaWanted ? decodeRow<true, true>() : decodeRow<true, false>();
        }
        return alphaWanted ? decodeRow<false, true>() : decodeRow<false, false>();
    }

    // What the picture did not use of the chunk is passed over; the flag when it ran short.
    bool finish() override
    {
        DecoderHost& host = file.host();
        if (ended && wanted) {
            host.trace(TRACE_PICTURE_DATA_ENDED);
        }
        file.skipForward(left);
        left = 0;
        host.trace("IFF Compressed image data has been successfully read!! ");
        return true;
    }

private:
    template <bool Nibbles, bool Alpha>
    bool decodeRow()
    {
        const uint32_t width = plan.width;
        uint32_t x = 0;
        while (x < width) {
            if (runLeft == 0) {
                x = decodeInPlace<Nibbles, Alpha>(x);
                if (x == width) {
                    break;
                }
            }
            if (runLeft == 0 && (noPixels || !readRun<Nibbles>())) {
                std::memset(alphaRow + x, 0, width - x);
                std::memset(rgbRow + 3 * static_cast<size_t>(x), 0, 3 * static_cast<size_t>(width - x));
                ended = true;
                return true;
            }
            const uint32_t n = runLeft < width - x ? runLeft : width - x;
            fillColour(rgbRow, x, n, colour);
            if (Alpha) {
                std::memset(alphaRow + x, alpha, n);
            }
            x += n;
            runLeft -= n;
        }
        return true;
    }

    bool readByte(unsigned char& value)
    {
        if (left == 0 || !file.readByte(value)) {
            left = 0;
            return false;
        }
        --left;
        return true;
    }

    // Runs from x on whose records lie whole in the reader's buffer and the chunk, read in place;
    // returns where the row stands. It stops at the row's end (runLeft holds what passes it), at a
    // record nearer the end than the longest can be (runLeft 0, for readRun), or at a run of no
    // pixels (noPixels). The state is held in locals meanwhile: the row's byte stores might alias
    // any member.
    template <bool Nibbles, bool Alpha>
    uint32_t decodeInPlace(uint32_t x)
    {
        using Records = RunRecords<Nibbles>;
        if (!wanted) {
            return x;
        }
        const size_t held = file.buffered() < left ? file.buffered() : static_cast<size_t>(left);
        if (held < MAX_RECORD_BYTES) {
            return x;
        }
        const unsigned char* const start = file.peek();
        const unsigned char* const last = start + (held - MAX_RECORD_BYTES);
#ifdef BRACKWEN_SSE2
        // Where four RGB8 records can still be loaded at once (never before the first record).
        const unsigned char* const groupLast = start + (held >= GROUP_BYTES ? held - GROUP_BYTES : 0);
#endif
        const uint32_t width = plan.width;
        unsigned char* const rgb = rgbRow;
        unsigned char* const clear = alphaRow;
        const unsigned char* b = start;
        uint32_t pixel = colour;
        unsigned char pixelAlpha = alpha;
        uint32_t rest = 0;
        // x < width on entry, and the loop leaves when a run reaches the row's end: a run that
        // stays inside the row adds its count to x, with the test for the row's end off that chain.
        while (b <= last) {
            const unsigned char* const record = b;
            uint32_t count = record[Records::SIZE - 1] & Records::COUNT_MASK;
            b += Records::SIZE;
            if (count == 0) {
                count = *b++;
                if (count == 0) {
                    count = fromBigEndian16(b);
                    b += 2;
                    if (count == 0) {
                        noPixels = true;
                        break;
                    }
                }
            }
            pixel = Records::colourOf(record);
            // The run's first pixel at once: most records of a busy picture are runs of one.
            std::memcpy(rgb + 3 * static_cast<size_t>(x), &pixel, 4);
            if (Alpha) {
                pixelAlpha = Records::alphaOf(record);
            }
            const uint32_t room = width - x;
            if (count >= room) {
                fillColour(rgb, x + 1, room - 1, pixel);
                if (Alpha) {
                    std::memset(clear + x, pixelAlpha, room);
                }
                rest = count - room;
                x = width;
                break;
            }
            if (count > 1) {
                fillColour(rgb, x + 1, count - 1, pixel);
            }
            if (Alpha) {
                if (count == 1) {
                    clear[x] = pixelAlpha;
                } else {
                    std::memset(clear + x, pixelAlpha, count);
                }
            }
            x += count;
#ifdef BRACKWEN_SSE2
            if (!Nibbles && !Alpha && count == 1) {
                x = takeSinglePixelGroups(b, groupLast, rgb, x, width);
            }
#endif
        }
        const size_t used = static_cast<size_t>(b - start);
        file.consume(used);
        left -= used;
        colour = pixel;
        alpha = pixelAlpha;
        runLeft = rest;
        return x;
    }

#ifdef BRACKWEN_SSE2
    // After a run of one pixel, more are likely: RGB8 records four at a time while all four are runs
    // of one (count bits 1 in the record's own byte) and a pixel of the row follows them, each
    // group one 16-byte store whose last 4 bytes the next pixels overwrite. Returns where the row
    // stands; b goes past the records taken. Their colours are never carried over: a run that
    // reaches the row's end is always a record of the loop above.
    static uint32_t takeSinglePixelGroups(const unsigned char*& b, const unsigned char* groupLast, unsigned char* rgb,
                                          uint32_t x, uint32_t width)
    {
        const __m128i countBits = _mm_set1_epi32(static_cast<int>(0x7F000000u));
        const __m128i singleRuns = _mm_set1_epi32(0x01000000);
        while (b <= groupLast && width - x > 4) {
            const __m128i records = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b));
            const __m128i counts = _mm_and_si128(records, countBits);
            if (_mm_movemask_epi8(_mm_cmpeq_epi32(counts, singleRuns)) != 0xFFFF) {
                break;
            }
            _mm_storeu_si128(reinterpret_cast<__m128i*>(rgb + 3 * static_cast<size_t>(x)), packFourPixels(records));
            b += GROUP_BYTES;
            x += 4;
        }
        return x;
    }
#endif

    // The next record into colour, alpha and runLeft; false when the chunk or the file ends first,
    // or the run has no pixels (the stream is corrupt from there on).
    template <bool Nibbles>
    bool readRun()
    {
        using Records = RunRecords<Nibbles>;
        if (!wanted) {
            return false;
        }
        unsigned char b[4];
        for (unsigned i = 0; i < Records::SIZE; ++i) {
            if (!readByte(b[i])) {
                return false;
            }
        }
        colour = Records::colourOf(b);
        alpha = Records::alphaOf(b);
        uint32_t count = b[Records::SIZE - 1] & Records::COUNT_MASK;
        if (count == 0) {
            unsigned char extended[2];
            if (!readByte(extended[0])) {
                return false;
            }
            count = extended[0];
            if (count == 0) {
                if (!readByte(extended[0]) || !readByte(extended[1])) {
                    return false;
                }
                count = fromBigEndian16(extended);
            }
        }
        runLeft = count;
        return count != 0;
    }

    // The longest record: an RGB8 ULONG, the UBYTE of a count of 0 and the UWORD after it.
    static constexpr unsigned MAX_RECORD_BYTES = 7;
    // Four RGB8 records taken at once.
    static constexpr unsigned GROUP_BYTES = 16;

    const ConversionPlan& plan;
    FileReader& file;
    uint64_t left;  // bytes of the chunk not yet read
    bool nibbleRecords;  // RGBN's records, else RGB8's
    bool wanted;    // the picture can be had: without it nothing is worth decoding
    PictureSink* sink;
    unsigned char* alphaRow;
    unsigned char* rgbRow;
    uint32_t colour = 0;  // the run's red, green, blue bytes as they lie in memory
    unsigned char alpha = 0;
    uint32_t runLeft = 0;
    bool started = false;
    bool alphaWanted = false;
    bool noPixels = false;  // a run of no pixels was read in place
    bool ended = false;
    bool rowClear = false;
};

} // namespace

bool readRgbRuns(IlbmImage& image, uint32_t chunkLength, FileReader& file, PictureSink* sink)
{
    DecoderHost& host = image.host();
    if (!image.headerRead) {
        return host.fail(MESSAGE_PIXELS_BEFORE_HEADER);
    }
    // The form fixes the records; the depth (13 or 25 by the format) sizes nothing, so any passes.
    if (image.compression != COMPRESSION_RGB_RUNS) {
        return host.fail(MESSAGE_RGB_NOT_RUNS);
    }
    ConversionPlan plan;
    preparePlan(plan, image, chunkLength);
    // The row the runs are decoded into and a row for the sink, freed on every way out.
    HostBuffer sourceRow(host);
    HostBuffer rgbRow(host);
    sourceRow.allocate(plan.sourceRowBytes + RUN_ROW_SLACK, true);
    if (sink != nullptr) {
        rgbRow.allocate(plan.rgbStride, true);
    }
    if (sourceRow.get() == nullptr || (sink != nullptr && rgbRow.get() == nullptr)) {
        return host.fail(MESSAGE_PACKED_BODY_ALLOCATION);
    }
    if (sink == nullptr) {
        // No body is held for these forms: none of an earlier one stays with this picture.
        image.storeBodyData(nullptr, 0);
    }
    // A picture the row loop cannot have is refused after the chunk; its runs are not decoded.
    const bool decoding = host.allows(plan.rgbSize);
    RunRows source(plan, file, chunkLength, plan.form == PictureForm::Rgbn, decoding, sink, sourceRow.get());
    return convertSourceRows(image, plan, source, sink, rgbRow.get());
}
