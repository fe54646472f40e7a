// A BODY streamed instead of held: the plain and ByteRun1 readers' rules and the conversion's, applied
// a source row at a time, each row through the row converter and on to a PictureSink. The file is read
// exactly as the readers read it, and every box comes where, and in the order, the held path shows it.
#include "ilbm_image.h"

#include "allocation.h"
#include "byte_run1.h"
#include "conversion_plan.h"
#include "error_box.h"
#include "file_reader.h"
#include "picture_decoding.h"
#include "picture_sink.h"
#include "row_converter.h"
#include "trace.h"

#include <cstring>

namespace {

// Bytes past a source row's end that the unpacker may overwrite, so that it copies every run of the
// row in whole blocks.
constexpr uint64_t SOURCE_SLACK = BYTE_RUN1_SLACK;

// One source row and one RGB row, freed on every way out.
struct RowBuffers {
    unsigned char* source = nullptr;
    unsigned char* rgb = nullptr;

    bool allocate(uint64_t sourceBytes, uint64_t rgbBytes)
    {
        source = allocateBuffer(sourceBytes + SOURCE_SLACK);
        rgb = allocateClearedBuffer(rgbBytes);
        return source != nullptr && rgb != nullptr;
    }
    ~RowBuffers()
    {
        freeBuffer(source);
        freeBuffer(rgb);
    }
};

unsigned char* rowFor(PictureSink& sink, unsigned char* ownRow, uint64_t stride)
{
    unsigned char* space = sink.rowSpace(static_cast<size_t>(stride));
    return space != nullptr ? space : ownRow;
}

} // namespace

bool IlbmImage::streamBody(uint32_t chunkLength, FileReader& file, PictureSink& sink)
{
    const bool packed = compression == COMPRESSION_BYTE_RUN1;
    ConversionPlan plan;
    preparePlan(plan, *this, chunkLength);
    // What the held readers would allocate: the chunk as stored, or the whole unpacked body.
    const uint64_t heldBody = packed ? static_cast<uint64_t>(height) * plan.sourceRowBytes : chunkLength;
    const char* const bodyTooLarge = packed ? MESSAGE_PACKED_BODY_ALLOCATION : MESSAGE_BODY_ALLOCATION;
    RowBuffers buffers;
    if (!allocationAllowed(heldBody) || !buffers.allocate(plan.sourceRowBytes, plan.rgbStride)) {
        return failWithBox(bodyTooLarge);
    }
    // A picture the held path could not allocate is still read whole first, as the held path reads it.
    RowConverter rows;
    const bool converting = allocationAllowed(plan.rgbSize) && rows.start(plan);
    if (converting) {
        sink.startPicture(plan.header);
    }
    const size_t rowBytes = static_cast<size_t>(plan.sourceRowBytes);

    if (packed) {
        ByteRun1Unpacker unpacker;
        for (uint64_t row = 0; row < height && rowBytes != 0; ++row) {
            if (!unpacker.unpack(file, buffers.source, rowBytes, rowBytes + SOURCE_SLACK)) {
                return false;
            }
            if (converting) {
                unsigned char* out = rowFor(sink, buffers.rgb, plan.rgbStride);
                rows.convertRow(buffers.source, rowBytes, out);
                sink.takeRow(out);
            }
        }
        if (!unpacker.finish(file)) {
            return false;
        }
        traceLine("IFF Compressed image data has been successfully read!! ");
    } else {
        uint64_t left = chunkLength;
        for (uint64_t row = 0; converting && row < plan.rowCount; ++row) {
            const size_t want = left < rowBytes ? static_cast<size_t>(left) : rowBytes;
            if (file.read(buffers.source, want) != want) {
                return failWithBox(MESSAGE_BODY_UNREADABLE);
            }
            left -= want;
            unsigned char* out = rowFor(sink, buffers.rgb, plan.rgbStride);
            rows.convertRow(buffers.source, want, out);
            sink.takeRow(out);
        }
        if (file.discard(left) != left) {
            return failWithBox(MESSAGE_BODY_UNREADABLE);
        }
        traceLine("IFF image data has been successfully read!! ");
    }

    if (bitplanes == DEEP_PLANES && !allocateDeepTable()) {
        return false;
    }
    if (!converting) {
        return failWithBox(MESSAGE_RGB_ALLOCATION);
    }
    // Rows that no source row reached are black, as in the held picture.
    for (uint64_t row = plan.rowCount; row < height; ++row) {
        unsigned char* out = rowFor(sink, buffers.rgb, plan.rgbStride);
        std::memset(out, 0, static_cast<size_t>(plan.rgbStride));
        sink.takeRow(out);
    }
    return finishConversion(plan, rows);
}
