// FORM DEEP: DGBL, DPEL, DLOC and TVDC kept in the record's extended chunks, and the DBOD they
// describe decoded a row at a time (plain, run-length in pixel units, or TVDC deltas) into rows of
// red, green, blue, alpha for the one row loop. Every read stays within its chunk.
#include "extended_forms.h"

#include "decoder_messages.h"
#include "extended_rows.h"
#include "file_reader.h"
#include "ilbm_image.h"
#include "picture_decoding.h"
#include "row_loop.h"

#include <cstring>

namespace {

// DGBL's compression codes.
enum : uint32_t {
    DEEP_PLAIN = 0,
    DEEP_RUNS = 1,         // runs of whole pixels
    DEEP_HUFFMAN = 2,      // 2 to 4: Huffman, dynamic Huffman, JPEG; no peer reads them
    DEEP_JPEG = 4,
    DEEP_DELTAS = 5,       // TVDC: 4-bit codes through the TVDC table, per row and element
};

// DPEL's element types that reach the picture; every other kind (mask, Z, keys, CMYK) is ignored.
enum : uint32_t {
    ELEMENT_RED = 1,
    ELEMENT_GREEN = 2,
    ELEMENT_BLUE = 3,
    ELEMENT_ALPHA = 4,
    ELEMENT_ALPHA_TOO = 17,  // ffmpeg's tables hold it where the alpha stands
};

constexpr uint32_t DEEP_GLOBAL_BYTES = 8;
constexpr uint32_t DEEP_LOCATION_BYTES = 8;
constexpr uint32_t DEEP_DELTA_BYTES = 32;
constexpr uint32_t DEEP_ELEMENT_BITS_MAX = 16;
// The widest pixel: every element at its deepest, padded to whole bytes.
constexpr uint32_t DEEP_PIXEL_BYTES_MAX = DEEP_ELEMENTS_MAX * DEEP_ELEMENT_BITS_MAX / 8;

// A chunk's data with the reads bounded by it: cut is set when the file ends first.
class ChunkInput {
public:
    ChunkInput(FileReader& input, uint32_t chunkLength) : file(input), left(chunkLength) {}

    size_t read(unsigned char* out, size_t count)
    {
        const size_t wanted = count < left ? count : static_cast<size_t>(left);
        const size_t got = file.read(out, wanted);
        left -= got;
        if (got != wanted) {
            fileEnded();
        }
        return got;
    }
    // count bytes of the chunk where the reader holds them already, taken; null when it does not
    // (the caller reads them instead).
    const unsigned char* view(size_t count)
    {
        if (count > left || file.buffered() < count) {
            return nullptr;
        }
        const unsigned char* bytes = file.peek();
        file.consume(count);
        left -= count;
        return bytes;
    }
    bool byte(unsigned char& value)
    {
        if (left == 0) {
            return false;
        }
        if (!file.readByte(value)) {
            fileEnded();
            return false;
        }
        --left;
        return true;
    }
    // What is left of the chunk, read and dropped.
    void discardRest()
    {
        if (file.discard(left) != left) {
            cut = true;
        }
        left = 0;
    }
    bool wasCut() const { return cut; }

private:
    void fileEnded()
    {
        cut = true;
        left = 0;
    }

    FileReader& file;
    uint64_t left;
    bool cut = false;
};

// Reads a header chunk's fixed part of size bytes and drops the rest of it; false after its box
// when the file ends within the chunk.
bool readFixedPart(DecoderHost& host, FileReader& file, uint32_t chunkLength, unsigned char* bytes, uint32_t size)
{
    ChunkInput input(file, chunkLength);
    input.read(bytes, size);
    input.discardRest();
    return !input.wasCut() || host.fail(MESSAGE_DEEP_CHUNK_UNREADABLE);
}

// Where one channel (red, green, blue or alpha) comes from in a pixel: bits [bit, bit + depth)
// counted from the most significant bit of its first byte.
struct ElementField {
    bool present;
    uint32_t bit;
    uint32_t depth;
    unsigned char widen[256];  // depth below 8: each value widened to 8 bits

    // The field's value at 8 bits: its top 8 bits, or widened.
    unsigned char of(const unsigned char* pixel) const
    {
        const uint32_t first = bit / 8;
        const uint32_t last = (bit + depth - 1) / 8;
        uint32_t value = 0;
        for (uint32_t i = first; i <= last; ++i) {
            value = value << 8 | pixel[i];
        }
        value = value >> (8 * (last + 1) - bit - depth) & ((1u << depth) - 1);
        return depth >= 8 ? static_cast<unsigned char>(value >> (depth - 8)) : widen[value];
    }
};

enum { CHANNEL_RED, CHANNEL_GREEN, CHANNEL_BLUE, CHANNEL_ALPHA, CHANNELS };

// The DBOD's pixel layout, worked out from DPEL: the padded pixel size and each channel's field.
struct DeepLayout {
    // The layouts most pictures have, converted a pixel at a time: 8-bit red, green, blue (and
    // alpha) in that order and nothing else.
    enum Shape { Rgb, Rgba, Other };

    uint32_t pixelBytes;
    uint32_t bits;  // the sum of the element depths
    Shape shape;
    ElementField channel[CHANNELS];

    // False with the refusal's text when the elements cannot make a picture.
    bool make(const ExtendedChunks& chunks, const char*& refusal)
    {
        if (chunks.deepElementCount > DEEP_ELEMENTS_MAX) {
            refusal = MESSAGE_DEEP_TOO_MANY_ELEMENTS;
            return false;
        }
        for (ElementField& field : channel) {
            field.present = false;
        }
        bits = 0;
        for (uint32_t e = 0; e < chunks.deepElementCount; ++e) {
            const DeepElement& element = chunks.deepElements[e];
            if (element.depth == 0 || element.depth > DEEP_ELEMENT_BITS_MAX) {
                refusal = MESSAGE_DEEP_ELEMENT_DEPTH;
                return false;
            }
            // A lone element is a grey level, whatever its type (KImageFormats reads it so).
            int kind = -1;
            switch (element.type) {
            case ELEMENT_RED: kind = CHANNEL_RED; break;
            case ELEMENT_GREEN: kind = CHANNEL_GREEN; break;
            case ELEMENT_BLUE: kind = CHANNEL_BLUE; break;
            case ELEMENT_ALPHA:
            case ELEMENT_ALPHA_TOO: kind = CHANNEL_ALPHA; break;
            default: break;
            }
            if (chunks.deepElementCount == 1) {
                kind = CHANNEL_RED;
            }
            // The first element of each kind counts; a second one is ignored.
            if (kind >= 0 && !channel[kind].present) {
                ElementField& field = channel[kind];
                field.present = true;
                field.bit = bits;
                field.depth = element.depth;
                for (unsigned v = 0; element.depth < 8 && v < (1u << element.depth); ++v) {
                    field.widen[v] = widened(v, element.depth);
                }
            }
            bits += element.depth;
        }
        if (chunks.deepElementCount == 1) {
            channel[CHANNEL_GREEN] = channel[CHANNEL_RED];
            channel[CHANNEL_BLUE] = channel[CHANNEL_RED];
        }
        if (!channel[CHANNEL_RED].present && !channel[CHANNEL_GREEN].present && !channel[CHANNEL_BLUE].present) {
            refusal = MESSAGE_DEEP_NO_COLOUR;
            return false;
        }
        pixelBytes = (bits + 7) / 8;
        auto atByte = [&](unsigned c, uint32_t byte) {
            return channel[c].present && channel[c].depth == 8 && channel[c].bit == 8 * byte;
        };
        const bool rgb = atByte(CHANNEL_RED, 0) && atByte(CHANNEL_GREEN, 1) && atByte(CHANNEL_BLUE, 2);
        shape = Other;
        if (rgb && pixelBytes == 3) {
            shape = Rgb;
        } else if (rgb && pixelBytes == 4 && atByte(CHANNEL_ALPHA, 3)) {
            shape = Rgba;
        }
        return true;
    }

    // count packed pixels to red, green, blue, alpha bytes; a channel without its element is 0,
    // alpha without one 255.
    void toPixels(const unsigned char* packed, uint32_t count, unsigned char* out) const
    {
        if (shape == Rgba) {
            std::memcpy(out, packed, 4 * static_cast<size_t>(count));
            return;
        }
        if (shape == Rgb) {
            for (uint32_t x = 0; x < count; ++x) {
                const unsigned char* from = packed + 3 * static_cast<size_t>(x);
                unsigned char* to = out + 4 * static_cast<size_t>(x);
                to[0] = from[0];
                to[1] = from[1];
                to[2] = from[2];
                to[3] = 255;
            }
            return;
        }
        for (unsigned c = 0; c < CHANNELS; ++c) {
            const ElementField& field = channel[c];
            unsigned char* to = out + c;
            if (!field.present) {
                const unsigned char value = c == CHANNEL_ALPHA ? 255 : 0;
                for (uint32_t x = 0; x < count; ++x) {
                    to[4 * static_cast<size_t>(x)] = value;
                }
            } else if (field.bit % 8 == 0 && field.depth % 8 == 0) {
                // Whole bytes: the first (of a 16-bit element, the high) byte is the value.
                const unsigned char* from = packed + field.bit / 8;
                for (uint32_t x = 0; x < count; ++x) {
                    to[4 * static_cast<size_t>(x)] = from[static_cast<size_t>(x) * pixelBytes];
                }
            } else {
                for (uint32_t x = 0; x < count; ++x) {
                    to[4 * static_cast<size_t>(x)] = field.of(packed + static_cast<size_t>(x) * pixelBytes);
                }
            }
        }
    }
};

// The DBOD's rows, top row first, each as red, green, blue, alpha; a row the chunk does not reach
// whole ends at its last whole pixel (the row loop shows the rest black and clear).
class DeepRows : public RowSource {
public:
    DeepRows(DecoderHost& decoderHost, const DeepLayout& pixelLayout, const ExtendedChunks& chunks, uint32_t width,
             FileReader& file, uint32_t chunkLength)
        : host(decoderHost), layout(pixelLayout), compression(chunks.deepCompression), deltas(chunks.deltas),
          elementCount(chunks.deepElementCount), pixels(width), input(file, chunkLength)
    {
    }
    ~DeepRows() { host.freeBuffer(block); }
    DeepRows(const DeepRows&) = delete;
    DeepRows& operator=(const DeepRows&) = delete;

    // A packed row, its pixels as red, green, blue, alpha, and a row of one element's deltas.
    bool allocate()
    {
        packedBytes = static_cast<size_t>(pixels) * layout.pixelBytes;
        block = host.allocateClearedBuffer(4 * static_cast<uint64_t>(pixels) + packedBytes + pixels);
        rgba = block;
        packed = rgba + 4 * static_cast<size_t>(pixels);
        line = packed + packedBytes;
        return block != nullptr;
    }

    bool next(const unsigned char*& source, uint64_t& bytes) override
    {
        uint32_t got = 0;
        switch (compression) {
        case DEEP_RUNS:
            got = readRuns();
            break;
        case DEEP_DELTAS:
            got = readDeltaRow();
            layout.toPixels(packed, got, rgba);
            break;
        default:
            got = readLiteral(0, pixels);
            break;
        }
        if (input.wasCut()) {
            return host.fail(MESSAGE_BODY_UNREADABLE);
        }
        source = rgba;
        bytes = 4 * static_cast<uint64_t>(got);
        return true;
    }

    // The rest of the chunk: a last run's pixels beyond the picture, or whatever follows them.
    bool finish() override
    {
        input.discardRest();
        if (input.wasCut()) {
            return host.fail(MESSAGE_BODY_UNREADABLE);
        }
        host.trace(compression == DEEP_PLAIN ? "IFF image data has been successfully read!! "
                                             : "IFF Compressed image data has been successfully read!! ");
        return true;
    }

private:
    // n pixels as stored, converted into the row from pixel x on; returns how many whole ones came.
    uint32_t readLiteral(uint32_t x, uint32_t n)
    {
        const size_t bytes = static_cast<size_t>(n) * layout.pixelBytes;
        const unsigned char* from = input.view(bytes);
        uint32_t got = n;
        if (from == nullptr) {
            unsigned char* at = packed + static_cast<size_t>(x) * layout.pixelBytes;
            got = static_cast<uint32_t>(input.read(at, bytes) / layout.pixelBytes);
            from = at;
        }
        layout.toPixels(from, got, rgba + 4 * static_cast<size_t>(x));
        return got;
    }

    // One stream of runs over the whole picture, so a run carries over into the next row; the run
    // that passes the picture's last pixel ends there. A repeated pixel is converted once.
    uint32_t readRuns()
    {
        uint32_t x = 0;
        while (x < pixels) {
            const uint32_t room = pixels - x;
            if (literalLeft != 0) {
                const uint32_t n = literalLeft < room ? literalLeft : room;
                const uint32_t got = readLiteral(x, n);
                if (got != n) {
                    return x + got;
                }
                literalLeft -= n;
                x += n;
            } else if (repeatLeft != 0) {
                const uint32_t n = repeatLeft < room ? repeatLeft : room;
                unsigned char* at = rgba + 4 * static_cast<size_t>(x);
                for (uint32_t i = 0; i < n; ++i) {
                    std::memcpy(at + 4 * static_cast<size_t>(i), repeatedPixel, 4);
                }
                repeatLeft -= n;
                x += n;
            } else {
                unsigned char control;
                if (!input.byte(control)) {
                    return x;
                }
                if (control < 128) {
                    literalLeft = control + 1u;
                } else {
                    // -1 to -128 as a byte: 2 to 129 copies of the one pixel that follows.
                    if (input.read(repeated, layout.pixelBytes) != layout.pixelBytes) {
                        return x;
                    }
                    layout.toPixels(repeated, 1, repeatedPixel);
                    repeatLeft = 257u - control;
                }
            }
        }
        return x;
    }

    // One row of TVDC lines, one per element (all of 8 bits), each from a byte boundary.
    uint32_t readDeltaRow()
    {
        uint32_t rowPixels = pixels;
        for (uint32_t e = 0; e < elementCount; ++e) {
            const uint32_t got = readDeltaLine();
            rowPixels = got < rowPixels ? got : rowPixels;
            for (uint32_t x = 0; x < got; ++x) {
                packed[static_cast<size_t>(x) * layout.pixelBytes + e] = line[x];
            }
        }
        return rowPixels;
    }

    // An element's values: code k adds deltas[k] to the value (from 0) and gives it; a code of
    // delta 0 gives the value as often as the next code plus one.
    uint32_t readDeltaLine()
    {
        bool lowHeld = false;
        unsigned low = 0;
        auto code = [&](unsigned& k) {
            if (lowHeld) {
                lowHeld = false;
                k = low;
                return true;
            }
            unsigned char b;
            if (!input.byte(b)) {
                return false;
            }
            k = b >> 4;
            low = b & 0x0F;
            lowHeld = true;
            return true;
        };
        uint32_t value = 0;
        uint32_t x = 0;
        unsigned k;
        while (x < pixels && code(k)) {
            const int32_t delta = deltas[k];
            if (delta != 0) {
                value = (value + static_cast<uint32_t>(delta)) & 0xFF;
                line[x++] = static_cast<unsigned char>(value);
                continue;
            }
            unsigned repeat;
            if (!code(repeat)) {
                break;
            }
            const uint32_t n = repeat + 1 < pixels - x ? repeat + 1 : pixels - x;
            std::memset(line + x, static_cast<int>(value), n);
            x += n;
        }
        return x;
    }

    DecoderHost& host;
    const DeepLayout& layout;
    uint32_t compression;
    const int32_t* deltas;
    uint32_t elementCount;
    uint32_t pixels;  // a row's
    ChunkInput input;
    unsigned char* block = nullptr;
    unsigned char* packed = nullptr;
    size_t packedBytes = 0;
    unsigned char* rgba = nullptr;
    unsigned char* line = nullptr;
    uint32_t literalLeft = 0;  // pixels of the current literal run still to read
    uint32_t repeatLeft = 0;   // copies of the current repeat run still to write
    unsigned char repeated[DEEP_PIXEL_BYTES_MAX] = {};
    unsigned char repeatedPixel[4] = {};  // repeated as red, green, blue, alpha
};

// The record's header as DGBL, DPEL and DLOC give it: DLOC's size and place when there was one,
// else the display's; the display size as the page.
void fillHeader(IlbmImage& image, const DeepLayout& layout)
{
    const ExtendedChunks& chunks = image.extended;
    BitmapHeader header = {};
    header.width = chunks.deepLocationRead ? chunks.deepLocationWidth : chunks.deepDisplayWidth;
    header.height = chunks.deepLocationRead ? chunks.deepLocationHeight : chunks.deepDisplayHeight;
    header.x = chunks.deepLocationX;
    header.y = chunks.deepLocationY;
    header.bitplanes = layout.bits;
    header.compression = chunks.deepCompression;
    header.xAspect = chunks.deepXAspect;
    header.yAspect = chunks.deepYAspect;
    header.pageWidth = static_cast<int32_t>(chunks.deepDisplayWidth);
    header.pageHeight = static_cast<int32_t>(chunks.deepDisplayHeight);
    static_cast<BitmapHeader&>(image) = header;
}

// Whether the layout's pixels can be decoded by the DGBL's compression; false with the refusal.
bool compressionReadable(const ExtendedChunks& chunks, const char*& refusal)
{
    const uint32_t compression = chunks.deepCompression;
    if (compression >= DEEP_HUFFMAN && compression <= DEEP_JPEG) {
        refusal = MESSAGE_DEEP_HUFFMAN_OR_JPEG;
        return false;
    }
    if (compression > DEEP_DELTAS) {
        refusal = MESSAGE_DEEP_UNKNOWN_COMPRESSION;
        return false;
    }
    if (compression != DEEP_DELTAS) {
        return true;
    }
    for (uint32_t e = 0; e < chunks.deepElementCount; ++e) {
        if (chunks.deepElements[e].depth != 8) {
            refusal = MESSAGE_DEEP_DELTA_DEPTH;
            return false;
        }
    }
    if (!chunks.deltasRead) {
        refusal = MESSAGE_DEEP_DELTAS_MISSING;
        return false;
    }
    return true;
}

} // namespace

bool readDeepGlobals(IlbmImage& image, uint32_t chunkLength, FileReader& file)
{
    // Shorter than its fixed part: not a DGBL to go by.
    if (chunkLength < DEEP_GLOBAL_BYTES) {
        return skipChunk(image.host(), chunkLength, file);
    }
    unsigned char bytes[DEEP_GLOBAL_BYTES];
    if (!readFixedPart(image.host(), file, chunkLength, bytes, sizeof bytes)) {
        return false;
    }
    ExtendedChunks& chunks = image.extended;
    chunks.deepGlobalRead = true;
    chunks.deepDisplayWidth = fromBigEndian16(bytes);
    chunks.deepDisplayHeight = fromBigEndian16(bytes + 2);
    chunks.deepCompression = fromBigEndian16(bytes + 4);
    chunks.deepXAspect = bytes[6];
    chunks.deepYAspect = bytes[7];
    return true;
}

bool readDeepElements(IlbmImage& image, uint32_t chunkLength, FileReader& file)
{
    if (chunkLength < 4) {
        return skipChunk(image.host(), chunkLength, file);
    }
    ChunkInput input(file, chunkLength);
    unsigned char bytes[4];
    input.read(bytes, 4);
    // As many elements as the chunk holds, of those it counts.
    const uint32_t counted = fromBigEndian32(bytes);
    const uint32_t held = (chunkLength - 4) / 4;
    ExtendedChunks& chunks = image.extended;
    chunks.deepElementsRead = true;
    chunks.deepElementCount = counted < held ? counted : held;
    for (uint32_t e = 0; e < chunks.deepElementCount && e < DEEP_ELEMENTS_MAX; ++e) {
        input.read(bytes, 4);
        chunks.deepElements[e] = {fromBigEndian16(bytes), fromBigEndian16(bytes + 2)};
    }
    input.discardRest();
    return !input.wasCut() || image.host().fail(MESSAGE_DEEP_CHUNK_UNREADABLE);
}

bool readDeepLocation(IlbmImage& image, uint32_t chunkLength, FileReader& file)
{
    if (chunkLength < DEEP_LOCATION_BYTES) {
        return skipChunk(image.host(), chunkLength, file);
    }
    unsigned char bytes[DEEP_LOCATION_BYTES];
    if (!readFixedPart(image.host(), file, chunkLength, bytes, sizeof bytes)) {
        return false;
    }
    ExtendedChunks& chunks = image.extended;
    chunks.deepLocationRead = true;
    chunks.deepLocationWidth = fromBigEndian16(bytes);
    chunks.deepLocationHeight = fromBigEndian16(bytes + 2);
    // Held as the record holds a BMHD's place: the 16-bit values without sign.
    chunks.deepLocationX = static_cast<int32_t>(fromBigEndian16(bytes + 4));
    chunks.deepLocationY = static_cast<int32_t>(fromBigEndian16(bytes + 6));
    return true;
}

bool readDeepDeltas(IlbmImage& image, uint32_t chunkLength, FileReader& file)
{
    if (chunkLength < DEEP_DELTA_BYTES) {
        return skipChunk(image.host(), chunkLength, file);
    }
    unsigned char bytes[DEEP_DELTA_BYTES];
    if (!readFixedPart(image.host(), file, chunkLength, bytes, sizeof bytes)) {
        return false;
    }
    ExtendedChunks& chunks = image.extended;
    chunks.deltasRead = true;
    for (unsigned k = 0; k < 16; ++k) {
        chunks.deltas[k] = static_cast<int16_t>(fromBigEndian16(bytes + 2 * k));
    }
    return true;
}

bool readDeepBody(IlbmImage& image, uint32_t chunkLength, FileReader& file, PictureSink* sink)
{
    DecoderHost& host = image.host();
    const ExtendedChunks& chunks = image.extended;
    if (!chunks.deepGlobalRead || !chunks.deepElementsRead) {
        return host.fail(MESSAGE_DEEP_LAYOUT_MISSING);
    }
    DeepLayout layout;
    const char* refusal = nullptr;
    const bool layoutMade = layout.make(chunks, refusal);
    if (!layoutMade) {
        layout.bits = 0;
        for (uint32_t e = 0; e < chunks.deepElementCount && e < DEEP_ELEMENTS_MAX; ++e) {
            layout.bits += chunks.deepElements[e].depth;
        }
    }
    fillHeader(image, layout);
    if (image.width == 0 || image.height == 0) {
        return host.fail(MESSAGE_HEADER_CORRUPTED);
    }
    // The header is whole now: traced as a BMHD's, and this load's own.
    traceBitmapHeader(host, image);
    image.headerRead = true;
    if (!layoutMade || !compressionReadable(chunks, refusal)) {
        return host.fail(refusal);
    }

    ConversionPlan plan;
    preparePlan(plan, image, chunkLength);
    if (!layout.channel[CHANNEL_ALPHA].present) {
        plan.alpha = AlphaSource::None;
    }
    DeepRows source(host, layout, chunks, plan.width, file, chunkLength);
    HostBuffer rowOfOwn(host);
    if (sink != nullptr) {
        rowOfOwn.allocate(plan.rgbStride, true);
    }
    if (!source.allocate() || (sink != nullptr && rowOfOwn.get() == nullptr)) {
        return host.fail(MESSAGE_BODY_ALLOCATION);
    }
    return convertSourceRows(image, plan, source, sink, rowOfOwn.get());
}
