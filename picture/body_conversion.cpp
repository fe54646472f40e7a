// A BODY from the file to a picture, by one row loop: its source rows, read whole into bodyData
// first (readBody, then convertToRgb) or a row at a time (streamBody), go through the row converter
// into the picture, kept bottom row first as rgbData or handed top row first to a PictureSink.
// Both ways show the same boxes in the same order and leave the record the same, but for the
// body and the picture a streamed load never holds.
#include "body_reading.h"
#include "deep_table.h"
#include "decoder_messages.h"
#include "extended_plan.h"
#include "ilbm_image.h"
#include "line_palettes.h"
#include "picture_decoding.h"
#include "picture_sink.h"
#include "row_converter.h"
#include "row_loop.h"

#include <cstring>

namespace {

// Source rows, top row first: views into the body held in bodyData (rows it does not fully hold
// read as zero bits).
class HeldRows : public RowSource {
public:
    HeldRows(const ConversionPlan& conversion, const unsigned char* heldBody, size_t heldBytes)
        : plan(conversion), body(heldBody), bodyBytes(heldBytes)
    {
    }

    bool next(const unsigned char*& source, uint64_t& bytes) override
    {
        const uint64_t start = rowsDone++ * plan.sourceRowBytes;
        const bool inBody = start < bodyBytes;
        source = body + (inBody ? start : 0);
        bytes = inBody ? bodyBytes - start : 0;
        return true;
    }
    // The body was read whole before the first row.
    bool finish() override { return true; }

private:
    const ConversionPlan& plan;
    const unsigned char* body;
    uint64_t bodyBytes;
    uint64_t rowsDone = 0;
};

// Source rows read from the file one at a time into a row of their own.
class ReadRows : public RowSource {
public:
    ReadRows(const ConversionPlan& conversion, BodyReader& bodyReader, unsigned char* ownRow)
        : plan(conversion), reader(bodyReader), row(ownRow)
    {
    }

    bool next(const unsigned char*& source, uint64_t& bytes) override
    {
        source = row;
        return reader.readRows(row, 1, plan.sourceRowBytes + BYTE_RUN1_SLACK, bytes);
    }
    bool finish() override { return reader.finish(nullptr); }

private:
    const ConversionPlan& plan;
    BodyReader& reader;
    unsigned char* row;
};

// Where the converted rows go: the held picture, bottom row first in a buffer of its own that
// becomes rgbData once it is whole, or the caller's sink, top row first, through a row of the
// walk's own where the sink offers no space.
class PictureRows {
public:
    PictureRows(IlbmImage& record, const ConversionPlan& conversion, PictureSink* streamSink, unsigned char* ownRow)
        : image(record), plan(conversion), sink(streamSink), row(ownRow)
    {
    }
    ~PictureRows()
    {
        image.host().freeBuffer(picture);
        image.host().freeBuffer(alphaRow);
    }
    PictureRows(const PictureRows&) = delete;
    PictureRows& operator=(const PictureRows&) = delete;

    // Whether the picture can be had, without a box: a held one is allocated, a streamed one must
    // be of a size the held one could be.
    bool reserve()
    {
        if (sink != nullptr) {
            return image.host().allows(plan.rgbSize);
        }
        picture = image.host().allocateBuffer(plan.rgbSize);
        return picture != nullptr;
    }
    // A sink that asks for transparency gets it when the picture carries any; false when its row
    // cannot be had.
    bool start()
    {
        if (sink == nullptr) {
            return true;
        }
        sink->startPicture(plan.header);
        if (plan.alpha == AlphaSource::None || !sink->takesAlpha()) {
            return true;
        }
        alphaRow = image.host().allocateClearedBuffer(plan.width);
        if (alphaRow == nullptr) {
            return false;
        }
        sink->startAlpha();
        return true;
    }
    // Where the row converter writes the row's transparency, or null when nobody takes it.
    unsigned char* alphaSpace() { return alphaRow; }
    unsigned char* space()
    {
        const size_t stride = static_cast<size_t>(plan.rgbStride);
        if (sink == nullptr) {
            return picture + static_cast<size_t>(plan.rgbSize) - stride * static_cast<size_t>(rowsDone + 1);
        }
        unsigned char* offered = sink->rowSpace(stride);
        return offered != nullptr ? offered : row;
    }
    void take(const unsigned char* converted)
    {
        ++rowsDone;
        if (sink != nullptr) {
            if (alphaRow != nullptr) {
                sink->takeAlphaRow(alphaRow);
            }
            sink->takeRow(converted);
        }
    }
    // The picture could not be had: a held load gives up the picture it held before, too.
    bool refuse()
    {
        if (sink == nullptr) {
            image.storeRgbData(nullptr, 0, 0);
        }
        image.pictureOfItsOwn = false;
        return image.host().fail(MESSAGE_RGB_ALLOCATION);
    }
    void complete()
    {
        if (sink == nullptr) {
            image.storeRgbData(picture, plan.width, plan.height);
            picture = nullptr;
        }
        image.pictureOfItsOwn = image.headerRead && plan.width > 0 && plan.height > 0;
    }

private:
    IlbmImage& image;
    const ConversionPlan& plan;
    PictureSink* sink;
    unsigned char* row;
    unsigned char* picture = nullptr;
    unsigned char* alphaRow = nullptr;
    uint64_t rowsDone = 0;
};

// The one row loop. Every source row is read, and converted when the picture can be had; rows no
// source row reaches are black (and clear). The boxes come as the held readers and conversion
// show them: the body's reading, then the deep table's allocation, then the picture's.
bool convertRows(IlbmImage& image, ConversionPlan& plan, RowSource& source, PictureRows& picture)
{
    DecoderHost& host = image.host();
    RowConverter converter(host);
    LinePalettes linePalettes(host);
    const bool paletteChanges = image.extendedReading && linePalettes.prepare(image, plan);
    unsigned char rowColourMap[PALETTE_ENTRIES * 3];
    const bool converting = picture.reserve() && converter.start(plan) && picture.start();
    for (uint64_t y = 0; y < plan.rowCount; ++y) {
        const unsigned char* row;
        uint64_t bytes;
        if (!source.next(row, bytes)) {
            return false;
        }
        if (converting) {
            if (paletteChanges && linePalettes.paletteOfRow(static_cast<uint32_t>(y), rowColourMap)) {
                plan.refillEntries(rowColourMap, linePalettes.changedRegisters(), linePalettes.changedCount());
            }
            unsigned char* out = picture.space();
            converter.convertRow(row, bytes, out, picture.alphaSpace());
            picture.take(out);
        }
    }
    if (!source.finish()) {
        return false;
    }
    if (plan.bitplanes == DEEP_PLANES && plan.route == RowRoute::Deep && !allocateDeepTable(image)) {
        return false;
    }
    if (!converting) {
        return picture.refuse();
    }
    for (uint64_t y = plan.rowCount; y < plan.height; ++y) {
        unsigned char* out = picture.space();
        std::memset(out, 0, static_cast<size_t>(plan.rgbStride));
        if (unsigned char* alpha = picture.alphaSpace()) {
            std::memset(alpha, 0, plan.width);
        }
        picture.take(out);
    }
    picture.complete();
    if (plan.route == RowRoute::Deep && plan.rowCount != 0) {
        storeLastDeepWords(image, plan, converter);
    }
    host.trace("IFF image data has been successfully converted to 24-bit!! ");
    host.trace("IFF 24-bit Image Size = ", static_cast<uint32_t>(plan.rgbSize), " bytes");
    return true;
}

const char* bodyAllocationMessage(const ConversionPlan& plan)
{
    return plan.packed ? MESSAGE_PACKED_BODY_ALLOCATION : MESSAGE_BODY_ALLOCATION;
}

} // namespace

void preparePlan(ConversionPlan& plan, const IlbmImage& image, uint32_t bodyLength)
{
    plan.prepare(image, image.viewMode, image.colourMap, image.coloursHeld(), bodyLength);
    if (image.extendedReading) {
        extendPlan(plan, image, bodyLength);
    }
}

bool convertSourceRows(IlbmImage& image, ConversionPlan& plan, RowSource& source, PictureSink* sink,
                       unsigned char* rowOfOwn)
{
    PictureRows picture(image, plan, sink, rowOfOwn);
    return convertRows(image, plan, source, picture);
}

bool readBody(IlbmImage& image, uint32_t chunkLength, FileReader& file)
{
    ConversionPlan plan;
    preparePlan(plan, image, chunkLength);
    // Not cleared: the body is read whole before it is ever converted.
    unsigned char* body = image.host().allocateBuffer(plan.bodyBytes);
    image.storeBodyData(body, static_cast<size_t>(plan.bodyBytes));
    if (body == nullptr) {
        return image.host().fail(bodyAllocationMessage(plan));
    }
    // The size fits size_t here: it passed the allocation limit.
    BodyReader reader(plan, chunkLength, file);
    uint64_t rowBytes;
    return reader.readRows(body, plan.rowCount, plan.bodyBytes, rowBytes) && reader.finish(body + rowBytes);
}

bool convertToRgb(IlbmImage& image, uint32_t bodyLength, uint32_t)
{
    ConversionPlan plan;
    preparePlan(plan, image, bodyLength);
    HeldRows source(plan, image.bodyData, image.bodySize);
    return convertSourceRows(image, plan, source, nullptr, nullptr);
}

bool streamBody(IlbmImage& image, uint32_t chunkLength, FileReader& file, PictureSink& sink)
{
    ConversionPlan plan;
    preparePlan(plan, image, chunkLength);
    // A body the held path could not allocate fails here as it would there.
    DecoderHost& host = image.host();
    // One source row, with the slack that lets the unpacker copy every run of the row in whole
    // blocks, and one RGB row.
    HostBuffer sourceRow(host);
    HostBuffer rgbRow(host);
    if (!host.allows(plan.bodyBytes)) {
        return host.fail(bodyAllocationMessage(plan));
    }
    const bool sourceHad = sourceRow.allocate(plan.sourceRowBytes + BYTE_RUN1_SLACK) != nullptr;
    if (rgbRow.allocate(plan.rgbStride, true) == nullptr || !sourceHad) {
        return host.fail(bodyAllocationMessage(plan));
    }
    BodyReader reader(plan, chunkLength, file);
    ReadRows source(plan, reader, sourceRow.get());
    return convertSourceRows(image, plan, source, &sink, rgbRow.get());
}
