// FORM RGB8 and RGBN: the BODY's runs of pixels, one stream over the whole picture in reading
// order (a run goes on into the next row), decoded straight from the file and never past the
// chunk. Each row becomes red, green, blue and alpha bytes a pixel; the genlock bit makes a pixel
// clear. A stream that ends early, or a run of no pixels, leaves the rest black and clear.
#include "extended_forms.h"

#include "decoder_messages.h"
#include "file_reader.h"
#include "host_byte_order.h"
#include "ilbm_image.h"
#include "picture_decoding.h"
#include "row_loop.h"

#include <cstring>

namespace {

// The record formats: RGBN a UWORD of 4-bit red, green, blue, the genlock bit and a 3-bit count;
// RGB8 a ULONG of 8-bit red, green, blue, the genlock bit and a 7-bit count. A count of 0 is
// followed by a UBYTE count, and when that is 0 too by a UWORD count.
struct RunRecordFormat {
    bool nibbles;
    unsigned char genlockBit;  // of the record's last byte, above its count bits
    unsigned char countMask;
};
constexpr RunRecordFormat RGBN_RECORDS = {true, 0x08, 0x07};
constexpr RunRecordFormat RGB8_RECORDS = {false, 0x80, 0x7F};

class RunRows : public RowSource {
public:
    RunRows(const ConversionPlan& conversion, FileReader& input, uint32_t chunkLength, RunRecordFormat records,
            bool decoding, unsigned char* ownRow)
        : plan(conversion), file(input), left(chunkLength), format(records), wanted(decoding), row(ownRow)
    {
    }

    bool next(const unsigned char*& source, uint64_t& bytes) override
    {
        source = row;
        bytes = plan.sourceRowBytes;
        if (ended) {
            // Every row after the one the stream ended in is clear; it is cleared once.
            if (!rowClear) {
                std::memset(row, 0, static_cast<size_t>(plan.sourceRowBytes));
                rowClear = true;
            }
            return true;
        }
        const uint32_t width = plan.width;
        uint32_t x = 0;
        while (x < width) {
            if (runLeft == 0) {
                x = decodeInPlace(x);
                if (x == width) {
                    break;
                }
            }
            if (runLeft == 0 && (noPixels || !readRun())) {
                std::memset(row + 4 * static_cast<size_t>(x), 0, 4 * static_cast<size_t>(width - x));
                ended = true;
                return true;
            }
            const uint32_t n = runLeft < width - x ? runLeft : width - x;
            fill(row, x, n, colour);
            x += n;
            runLeft -= n;
        }
        return true;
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
    bool readByte(unsigned char& value)
    {
        if (left == 0 || !file.readByte(value)) {
            left = 0;
            return false;
        }
        --left;
        return true;
    }

    static void fill(unsigned char* row, uint32_t x, uint32_t n, uint32_t pixel)
    {
        unsigned char* out = row + 4 * static_cast<size_t>(x);
        for (uint32_t i = 0; i < n; ++i) {
            std::memcpy(out + 4 * static_cast<size_t>(i), &pixel, 4);
        }
    }

    // Colour and alpha as they lie in memory (red first), from a record's first bytes. Made in a
    // register: bytes stored one by one and read back as a word would stall each record.
    static uint32_t pixelOf(const unsigned char* b, RunRecordFormat format)
    {
        uint32_t red, green, blue;
        const unsigned char last = b[format.nibbles ? 1 : 3];
        if (format.nibbles) {
            red = (b[0] >> 4) * 17u;
            green = (b[0] & 0x0Fu) * 17u;
            blue = (b[1] >> 4) * 17u;
        } else {
            red = b[0];
            green = b[1];
            blue = b[2];
        }
        const uint32_t alpha = (last & format.genlockBit) != 0 ? 0u : 255u;
        return hostIsLittleEndian() ? red | green << 8 | blue << 16 | alpha << 24
                                    : red << 24 | green << 16 | blue << 8 | alpha;
    }

    // Runs from x on whose records lie whole in the reader's buffer and the chunk, read in place;
    // returns where the row stands. It stops at the row's end (runLeft holds what passes it), at a
    // record nearer the end than the longest can be (runLeft 0, for readRun), or at a run of no
    // pixels (noPixels). The state is held in locals meanwhile: the row's byte stores might alias
    // any member.
    uint32_t decodeInPlace(uint32_t x)
    {
        if (!wanted) {
            return x;
        }
        const size_t held = file.buffered() < left ? file.buffered() : static_cast<size_t>(left);
        if (held < MAX_RECORD_BYTES) {
            return x;
        }
        const unsigned char* const start = file.peek();
        const unsigned char* const last = start + (held - MAX_RECORD_BYTES);
        const RunRecordFormat records = format;
        const unsigned size = records.nibbles ? 2 : 4;
        const uint32_t width = plan.width;
        unsigned char* const out = row;
        const unsigned char* b = start;
        uint32_t pixel = colour;
        uint32_t rest = 0;
        while (x < width && b <= last) {
            pixel = pixelOf(b, records);
            uint32_t count = b[size - 1] & records.countMask;
            b += size;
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
            const uint32_t n = count < width - x ? count : width - x;
            fill(out, x, n, pixel);
            x += n;
            rest = count - n;
        }
        const size_t used = static_cast<size_t>(b - start);
        file.consume(used);
        left -= used;
        colour = pixel;
        runLeft = rest;
        return x;
    }

    // The next record into colour and runLeft; false when the chunk or the file ends first, or the
    // run has no pixels (the stream is corrupt from there on).
    bool readRun()
    {
        if (!wanted) {
            return false;
        }
        const unsigned size = format.nibbles ? 2 : 4;
        unsigned char b[4];
        for (unsigned i = 0; i < size; ++i) {
            if (!readByte(b[i])) {
                return false;
            }
        }
        colour = pixelOf(b, format);
        uint32_t count = b[size - 1] & format.countMask;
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

    const ConversionPlan& plan;
    FileReader& file;
    uint64_t left;  // bytes of the chunk not yet read
    RunRecordFormat format;
    bool wanted;    // the picture can be had: without it nothing is worth decoding
    unsigned char* row;
    uint32_t colour = 0;  // the run's red, green, blue, alpha bytes as they lie in memory
    uint32_t runLeft = 0;
    bool noPixels = false;  // a run of no pixels was read in place
    bool ended = false;
    bool rowClear = false;
};

// The row the runs are decoded into and a row for the sink, from the host, freed on every way out.
struct RunBuffers {
    DecoderHost& memory;
    unsigned char* source = nullptr;
    unsigned char* rgb = nullptr;

    explicit RunBuffers(DecoderHost& host) : memory(host) {}
    ~RunBuffers()
    {
        memory.freeBuffer(source);
        memory.freeBuffer(rgb);
    }
    RunBuffers(const RunBuffers&) = delete;
    RunBuffers& operator=(const RunBuffers&) = delete;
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
    RunBuffers buffers(host);
    buffers.source = host.allocateClearedBuffer(plan.sourceRowBytes);
    buffers.rgb = sink != nullptr ? host.allocateClearedBuffer(plan.rgbStride) : nullptr;
    if (buffers.source == nullptr || (sink != nullptr && buffers.rgb == nullptr)) {
        return host.fail(MESSAGE_PACKED_BODY_ALLOCATION);
    }
    if (sink == nullptr) {
        // No body is held for these forms: none of an earlier one stays with this picture.
        image.storeBodyData(nullptr, 0);
    }
    // A picture the row loop cannot have is refused after the chunk; its runs are not decoded.
    const bool decoding = host.allows(plan.rgbSize);
    const RunRecordFormat records = plan.form == PictureForm::Rgbn ? RGBN_RECORDS : RGB8_RECORDS;
    RunRows source(plan, file, chunkLength, records, decoding, buffers.source);
    return convertSourceRows(image, plan, source, sink, buffers.rgb);
}
