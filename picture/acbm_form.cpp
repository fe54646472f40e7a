// FORM ACBM: the ABIT chunk's whole planes, one after another (plane p's row y at
// (p x height + y) x rowbytes), gathered row by row into the interleaved rows ILBM reading converts.
// Only plain planes exist in this form; a short chunk leaves the plane rows it lacks at zero.
#include "extended_forms.h"

#include "decoder_messages.h"
#include "file_reader.h"
#include "ilbm_image.h"
#include "picture_decoding.h"
#include "row_loop.h"

#include <cstring>

namespace {

// Row y of each plane (and of the mask plane when the chunk holds one) copied behind one another.
class ContiguousRows : public RowSource {
public:
    ContiguousRows(const ConversionPlan& conversion, const unsigned char* chunkBytes, uint64_t chunkSize,
                   uint32_t planesHeld, unsigned char* ownRow)
        : plan(conversion), abit(chunkBytes), abitBytes(chunkSize), planes(planesHeld), row(ownRow)
    {
    }

    bool next(const unsigned char*& source, uint64_t& bytes) override
    {
        const uint64_t planeBytes = plan.planeRowBytes;
        for (uint32_t p = 0; p < planes; ++p) {
            const uint64_t start = (static_cast<uint64_t>(p) * plan.height + y) * planeBytes;
            const uint64_t held = start < abitBytes ? abitBytes - start : 0;
            const size_t copied = static_cast<size_t>(held < planeBytes ? held : planeBytes);
            unsigned char* out = row + static_cast<size_t>(p * planeBytes);
            if (copied != 0) {
                std::memcpy(out, abit + static_cast<size_t>(start), copied);
            }
            std::memset(out + copied, 0, static_cast<size_t>(planeBytes) - copied);
        }
        ++y;
        source = row;
        bytes = planes * planeBytes;
        return true;
    }
    // The chunk was read whole before the first row.
    bool finish() override { return true; }

private:
    const ConversionPlan& plan;
    const unsigned char* abit;
    uint64_t abitBytes;
    uint32_t planes;
    unsigned char* row;
    uint64_t y = 0;
};

} // namespace

bool readContiguousPlanes(IlbmImage& image, uint32_t chunkLength, FileReader& file, PictureSink* sink)
{
    DecoderHost& host = image.host();
    if (!image.headerRead) {
        return host.fail(MESSAGE_PIXELS_BEFORE_HEADER);
    }
    if (image.compression != COMPRESSION_NONE) {
        return host.fail(MESSAGE_ACBM_PACKED);
    }
    ConversionPlan plan;
    preparePlan(plan, image, chunkLength);

    // What the planes need, a mask plane included; it counts only when the chunk holds it whole.
    const uint64_t planeBytes = static_cast<uint64_t>(plan.height) * plan.planeRowBytes;
    const bool maskAsked = plan.header.masking == MASKING_HAS_MASK;
    const uint64_t wanted = (plan.bitplanes + (maskAsked ? 1u : 0u)) * planeBytes;
    const uint64_t kept = chunkLength < wanted ? chunkLength : wanted;
    // The chunk's bytes, the gathered row and a row for the sink, all freed on every way out but
    // the chunk a held load keeps as its bodyData.
    HostBuffer abitBytes(host);
    HostBuffer sourceRow(host);
    HostBuffer rgbRow(host);
    if (abitBytes.allocate(kept) == nullptr) {
        if (sink == nullptr) {
            image.storeBodyData(nullptr, 0);
        }
        return host.fail(MESSAGE_BODY_ALLOCATION);
    }
    // A file that ends inside the chunk gives what it holds; the rest reads as zero like a short chunk.
    const uint64_t got = file.read(abitBytes.get(), static_cast<size_t>(kept));
    file.skipForward(chunkLength - got);
    if (got < plan.bitplanes * planeBytes) {
        host.trace(TRACE_PICTURE_DATA_ENDED);
    }
    host.trace("IFF image data has been successfully read!! ");

    uint32_t planes = plan.bitplanes;
    if (maskAsked && got == wanted) {
        ++planes;
    } else if (plan.alpha == AlphaSource::MaskPlane) {
        plan.alpha = AlphaSource::None;
    }
    // Rows plane 0 reaches have their pixels (the planes they lack at zero); the rest are black.
    plan.rowCount = plan.planeRowBytes == 0 ? 0 : (got + plan.planeRowBytes - 1) / plan.planeRowBytes;
    if (plan.rowCount > plan.height) {
        plan.rowCount = plan.height;
    }

    sourceRow.allocate(plan.sourceRowBytes, true);
    if (sink != nullptr) {
        rgbRow.allocate(plan.rgbStride, true);
    }
    const unsigned char* abit = abitBytes.get();
    if (sink == nullptr) {
        // The record keeps the planes as read, as it keeps an ILBM BODY.
        image.storeBodyData(abitBytes.handOver(), static_cast<size_t>(got));
    }
    if (sourceRow.get() == nullptr || (sink != nullptr && rgbRow.get() == nullptr)) {
        return host.fail(MESSAGE_BODY_ALLOCATION);
    }
    ContiguousRows source(plan, abit, got, planes, sourceRow.get());
    return convertSourceRows(image, plan, source, sink, rgbRow.get());
}
