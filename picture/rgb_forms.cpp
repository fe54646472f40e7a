// FORM RGB8 and RGBN: the BODY's runs of pixels, one stream over the whole picture in reading
// order (a run goes on into the next row), decoded straight from the file and never past the
// chunk. Each row becomes red, green, blue and alpha bytes a pixel; the genlock bit makes a pixel
// clear. A stream that ends early, or a run of no pixels, leaves the rest black and clear.
#include "extended_forms.h"

#include "decoder_messages.h"
#include "file_reader.h"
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
        uint32_t x = 0;
        while (x < plan.width) {
            if (runLeft == 0 && !readRun()) {
                std::memset(row + 4 * static_cast<size_t>(x), 0, 4 * static_cast<size_t>(plan.width - x));
                ended = true;
                return true;
            }
            const uint32_t n = runLeft < plan.width - x ? runLeft : plan.width - x;
            unsigned char* out = row + 4 * static_cast<size_t>(x);
            const uint32_t pixel = colour;
            for (uint32_t i = 0; i < n; ++i) {
                std::memcpy(out + 4 * static_cast<size_t>(i), &pixel, 4);
            }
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

    // The next record into colour and runLeft; false when the chunk or the file ends first, or the
    // run has no pixels (the stream is corrupt from there on).
    bool readRun()
    {
        if (!wanted) {
            return false;
        }
        unsigned char b[4];
        const unsigned size = format.nibbles ? 2 : 4;
        for (unsigned i = 0; i < size; ++i) {
            if (!readByte(b[i])) {
                return false;
            }
        }
        const unsigned char last = b[size - 1];
        unsigned char rgba[4];
        if (format.nibbles) {
            rgba[0] = static_cast<unsigned char>((b[0] >> 4) * 17);
            rgba[1] = static_cast<unsigned char>((b[0] & 0x0F) * 17);
            rgba[2] = static_cast<unsigned char>((b[1] >> 4) * 17);
        } else {
            std::memcpy(rgba, b, 3);
        }
        rgba[3] = (last & format.genlockBit) != 0 ? 0 : 255;
        std::memcpy(&colour, rgba, 4);
        uint32_t count = last & format.countMask;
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

    const ConversionPlan& plan;
    FileReader& file;
    uint64_t left;  // bytes of the chunk not yet read
    RunRecordFormat format;
    bool wanted;    // the picture can be had: without it nothing is worth decoding
    unsigned char* row;
    uint32_t colour = 0;  // the run's red, green, blue, alpha bytes as they lie in memory
    uint32_t runLeft = 0;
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
