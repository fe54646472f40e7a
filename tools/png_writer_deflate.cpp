// The native PNG writer: each row filtered in place, the whole picture deflated in one call by
// libdeflate (several times faster than zlib's stream for the same size, which is why the sink
// holds the picture), and the PNG chunks around it, each with its CRC-32.
#include "png_writer.h"

#include "png_sink.h"

#include <libdeflate.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <system_error>

namespace {

// Measured on the benchmark's pictures: unfiltered indices and colour-map colours compress best,
// at the level where the time still beats netpbm's threefold; a deep picture's rows take the filter
// (none, sub or up) whose residuals are smallest, which Paeth and Average seldom beat on them.
constexpr int INDEXED_LEVEL = 8;
constexpr int RGB_LEVEL = 6;
constexpr size_t IDAT_BYTES = 1u << 20;

enum Filter : unsigned char { FILTER_NONE = 0, FILTER_SUB = 1, FILTER_UP = 2 };

void writeChunk(WriteBehind& stream, const char* type, const unsigned char* data, size_t size)
{
    unsigned char head[8];
    putBigEndian32(head, static_cast<uint32_t>(size));
    std::memcpy(head + 4, type, 4);
    uint32_t crc = libdeflate_crc32(0, head + 4, 4);
    if (size != 0) crc = libdeflate_crc32(crc, data, size);
    unsigned char tail[4];
    putBigEndian32(tail, crc);
    stream.append(head, sizeof head);
    if (size != 0) stream.append(data, size);
    stream.append(tail, sizeof tail);
}

// The sum of the residuals as signed bytes, the usual guess at what deflates smallest.
unsigned long residualCost(const unsigned char* residuals, size_t bytes)
{
    unsigned long cost = 0;
    for (size_t i = 0; i < bytes; ++i) {
        const int value = static_cast<signed char>(residuals[i]);
        cost += static_cast<unsigned long>(value < 0 ? -value : value);
    }
    return cost;
}

// Filters row (its filter byte before it) against the row above, in place; above is null for the
// first row. Rows are done from the last up, so each still sees the row above unfiltered.
void filterRow(unsigned char* row, const unsigned char* above, size_t bytes, unsigned pixelBytes, bool adaptive,
               unsigned char* scratch)
{
    row[-1] = FILTER_NONE;
    if (!adaptive) return;
    unsigned char* sub = scratch;
    unsigned char* up = scratch + bytes;
    for (size_t i = 0; i < bytes; ++i) {
        sub[i] = static_cast<unsigned char>(row[i] - (i >= pixelBytes ? row[i - pixelBytes] : 0));
        up[i] = static_cast<unsigned char>(row[i] - (above != nullptr ? above[i] : 0));
    }
    const unsigned long none = residualCost(row, bytes);
    const unsigned long subCost = residualCost(sub, bytes);
    const unsigned long upCost = above != nullptr ? residualCost(up, bytes) : ~0ul;
    if (subCost < none && subCost <= upCost) {
        std::memcpy(row, sub, bytes);
        row[-1] = FILTER_SUB;
    } else if (upCost < none) {
        std::memcpy(row, up, bytes);
        row[-1] = FILTER_UP;
    }
}

bool fail(std::string& why, int error)
{
    why = std::generic_category().message(error);
    return false;
}

} // namespace

bool writePng(HeldPngPicture& picture, WriteBehind& stream, std::string& why)
{
    picture.packIndices();
    const size_t rowBytes = picture.packedRowBytes();
    const unsigned pixelBytes = picture.indexed ? 1 : 3;
    const bool adaptive = !picture.indexed && !picture.coloursFromMap;
    unsigned char* scratch = adaptive ? new (std::nothrow) unsigned char[2 * rowBytes] : nullptr;
    if (adaptive && scratch == nullptr) return fail(why, ENOMEM);
    for (uint32_t y = picture.height; y-- > 0;) {
        unsigned char* row = picture.row(y);
        // The packed row now follows its filter byte directly: rows keep their stride.
        filterRow(row, y != 0 ? picture.row(y - 1) : nullptr, rowBytes, pixelBytes, adaptive, scratch);
    }
    delete[] scratch;

    // The filtered rows as one stream: each row's filter byte and packed bytes, then the rest of its stride.
    const size_t filteredBytes = (rowBytes + 1) * picture.height;
    if (picture.stride != rowBytes + 1) {
        for (uint32_t y = 1; y < picture.height; ++y) {
            std::memmove(picture.rows + y * (rowBytes + 1), picture.rows + static_cast<size_t>(y) * picture.stride,
                         rowBytes + 1);
        }
    }
    libdeflate_compressor* compressor = libdeflate_alloc_compressor(picture.indexed ? INDEXED_LEVEL : RGB_LEVEL);
    if (compressor == nullptr) return fail(why, ENOMEM);
    const size_t bound = libdeflate_zlib_compress_bound(compressor, filteredBytes);
    unsigned char* deflated = new (std::nothrow) unsigned char[bound];
    if (deflated == nullptr) {
        libdeflate_free_compressor(compressor);
        return fail(why, ENOMEM);
    }
    const size_t deflatedBytes = libdeflate_zlib_compress(compressor, picture.rows, filteredBytes, deflated, bound);
    libdeflate_free_compressor(compressor);
    if (deflatedBytes == 0) {
        delete[] deflated;
        why = "libdeflate could not compress the picture";
        return false;
    }

    stream.append(PNG_SIGNATURE, sizeof PNG_SIGNATURE);
    unsigned char header[13];
    putBigEndian32(header, picture.width);
    putBigEndian32(header + 4, picture.height);
    header[8] = static_cast<unsigned char>(picture.bitDepth());
    header[9] = picture.indexed ? 3 : 2;  // palette or RGB colour type
    header[10] = 0;                       // deflate
    header[11] = 0;                       // the five row filters
    header[12] = 0;                       // not interlaced
    writeChunk(stream, "IHDR", header, sizeof header);
    if (picture.hasAspect()) {
        unsigned char aspect[9];
        picture.aspectChunkData(aspect);
        writeChunk(stream, "pHYs", aspect, sizeof aspect);
    }
    if (picture.indexed) writeChunk(stream, "PLTE", picture.palette, 3 * static_cast<size_t>(picture.paletteEntries));
    for (size_t at = 0; at < deflatedBytes; at += IDAT_BYTES) {
        const size_t size = deflatedBytes - at < IDAT_BYTES ? deflatedBytes - at : IDAT_BYTES;
        writeChunk(stream, "IDAT", deflated + at, size);
    }
    delete[] deflated;
    writeChunk(stream, "IEND", nullptr, 0);
    return true;
}

std::string pngLibraryVersions()
{
    return std::string("libdeflate ") + LIBDEFLATE_VERSION_STRING;
}
