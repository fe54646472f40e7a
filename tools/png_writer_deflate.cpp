// The native PNG writer: chooses how the rows are filtered and deflated by trying the candidates on
// a sample of rows, then filters every row in place, deflates the picture in one call and writes
// the PNG chunks around it, each with its CRC-32. The row filters themselves are png_filters'.
#include "png_writer.h"

#include "png_filters.h"
#include "png_sink.h"

#include <libdeflate.h>
#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <system_error>

namespace {

// libdeflate's lazy parsing at level 6 matches zlib's level 6 at two to three times its speed; on a
// stream small enough for its time not to count (up to about 10 ms), level 10's near-optimal parsing
// saves a tenth more and is given to the candidate chosen, and on a tiny one level 12's, which
// finds the last few bytes.
constexpr int DEFLATE_LEVEL = 6;
constexpr int SMALL_DEFLATE_LEVEL = 10;
constexpr size_t SMALL_STREAM = 128 * 1024;
constexpr int TINY_DEFLATE_LEVEL = 12;
constexpr size_t TINY_STREAM = 16 * 1024;
// Level 8's deeper search: always on packed indices (whose matches lie far back), and on other
// streams up to DEEP_STREAM where the trial finds it saves a two-hundredth: beyond it level 8
// takes twice level 6's time on HAM and photographs, more than the gain is worth.
constexpr int DEEP_LEVEL = 8;
constexpr size_t DEEP_GAIN = 200;
constexpr size_t DEEP_STREAM = 2u << 20;
// The trials see every row of a stream up to this size, and a sixteenth (in eight bands) beyond.
constexpr size_t WHOLE_SAMPLE = 128 * 1024;
static_assert(SMALL_STREAM <= WHOLE_SAMPLE, "a small stream's trials see all of it, so their result is kept");
constexpr unsigned SAMPLE_BANDS = 8;
constexpr size_t IDAT_BYTES = 1u << 20;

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

bool fail(std::string& why, int error)
{
    why = std::generic_category().message(error);
    return false;
}

// How the filtered rows are deflated: libdeflate's matching, or Huffman codes alone (zlib), which
// wins on the near-random residuals of photographs, where short matches cost more than they save.
// On a tiny stream zlib's own matching at its deepest level is one more try: its blocks are framed
// otherwise than libdeflate's, which decides the last byte or two there.
enum class Coder { Matching, HuffmanOnly, ZlibMatching };

// A zlib stream of in, into out (of compressBound's size at least); 0 on failure.
size_t packRows(Coder coder, int level, const unsigned char* in, size_t inBytes, unsigned char* out, size_t outBytes)
{
    if (coder == Coder::Matching) {
        libdeflate_compressor* compressor = libdeflate_alloc_compressor(level);
        if (compressor == nullptr) return 0;
        const size_t done = libdeflate_zlib_compress(compressor, in, inBytes, out, outBytes);
        libdeflate_free_compressor(compressor);
        return done;
    }
    z_stream zlib = {};
    const bool huffmanOnly = coder == Coder::HuffmanOnly;
    if (deflateInit2(&zlib, huffmanOnly ? Z_DEFAULT_COMPRESSION : level, Z_DEFLATED, 15, 8,
                     huffmanOnly ? Z_HUFFMAN_ONLY : Z_DEFAULT_STRATEGY) != Z_OK) {
        return 0;
    }
    size_t done = 0;
    bool finished = false;
    // zlib counts in 32 bits: a stream beyond 4 GiB goes in and out in parts.
    const size_t part = 1u << 30;
    while (!finished) {
        const size_t inLeft = inBytes - static_cast<size_t>(zlib.total_in);
        const size_t outLeft = outBytes - done;
        zlib.next_in = const_cast<unsigned char*>(in) + (inBytes - inLeft);
        zlib.avail_in = static_cast<uInt>(inLeft < part ? inLeft : part);
        zlib.next_out = out + done;
        zlib.avail_out = static_cast<uInt>(outLeft < part ? outLeft : part);
        const uInt offered = zlib.avail_out;
        const int result = deflate(&zlib, inLeft <= part ? Z_FINISH : Z_NO_FLUSH);
        done += offered - zlib.avail_out;
        finished = result == Z_STREAM_END;
        if (result != Z_OK && !finished) break;
    }
    deflateEnd(&zlib);
    return finished ? done : 0;
}

size_t deflatedBound(size_t bytes)
{
    // libdeflate's bound for any level, and zlib's stored blocks: 5 bytes per 16 KiB and the frame.
    return bytes + bytes / 1000 + 5 * (bytes / 16384 + 1) + 64 * 1024;
}

struct Choice {
    FilterPlan filters;
    Coder coder = Coder::Matching;
    int level = 0;
    size_t size = SIZE_MAX;
};

// The rows a trial sees: all of them, or bands spread over the picture.
bool sampled(uint32_t y, uint32_t height, uint32_t bandRows)
{
    if (bandRows >= height) return true;
    const uint64_t spacing = height / SAMPLE_BANDS;
    return spacing != 0 && y % spacing < bandRows;
}

} // namespace

bool writePng(HeldPngPicture& picture, WriteBehind& stream, std::string& why)
{
    picture.prepareSamples();
    const size_t rowBytes = picture.sampleRowBytes();
    const unsigned pixelBytes = picture.filterPixelBytes();
    const size_t filteredBytes = (rowBytes + 1) * picture.height;
    const bool small = filteredBytes <= SMALL_STREAM;
    const int level = DEFLATE_LEVEL;

    // The sample: every row, or eight bands that together hold a sixteenth of the stream.
    const bool whole = filteredBytes <= WHOLE_SAMPLE;
    const uint64_t wantedRows = whole ? picture.height : picture.height / 16 + 1;
    const uint32_t bandRows = whole ? picture.height : static_cast<uint32_t>(wantedRows / SAMPLE_BANDS + 1);
    size_t sampleBytes = 0;
    for (uint32_t y = 0; y < picture.height; ++y) {
        if (sampled(y, picture.height, bandRows)) sampleBytes += rowBytes + 1;
    }
    const RowSource rows = {picture.row(0), picture.stride, rowBytes, pixelBytes, picture.height};

    unsigned char* trial = new (std::nothrow) unsigned char[sampleBytes + 2 * rowBytes];
    unsigned char* best = new (std::nothrow) unsigned char[deflatedBound(sampleBytes)];
    unsigned char* packed = new (std::nothrow) unsigned char[deflatedBound(sampleBytes)];
    if (trial == nullptr || best == nullptr || packed == nullptr) {
        delete[] trial;
        delete[] best;
        delete[] packed;
        return fail(why, ENOMEM);
    }
    Choice chosen;
    FilterPlan plans[2 + FILTER_COUNT - 1];
    unsigned planCount = 0;
    plans[planCount++] = FilterPlan::none();
    if (picture.filtersCanHelp()) {
        plans[planCount++] = FilterPlan::adaptive();
        for (unsigned f = FILTER_SUB; f < FILTER_COUNT; ++f) plans[planCount++] = FilterPlan::uniform(static_cast<PngFilter>(f));
    }
    const auto trialOf = [&](const FilterPlan& plan, Coder coder, int trialLevel) {
        size_t at = 0;
        for (uint32_t y = 0; y < picture.height; ++y) {
            if (!sampled(y, picture.height, bandRows)) continue;
            filterRowInto(rows, y, plan, trial + at, trial + sampleBytes);
            at += rowBytes + 1;
        }
        const size_t size = packRows(coder, trialLevel, trial, sampleBytes, packed, deflatedBound(sampleBytes));
        if (size != 0 && size < chosen.size) {
            chosen = {plan, coder, trialLevel, size};
            std::swap(best, packed);
        }
    };
    for (unsigned p = 0; p < planCount; ++p) {
        trialOf(plans[p], Coder::Matching, level);
        // Huffman codes alone pay on the residuals the adaptive choice makes smallest.
        if (plans[p].kind == FilterPlan::Adaptive) trialOf(plans[p], Coder::HuffmanOnly, level);
    }
    // Deeper matching where the trial shows it pays: packed indices and held HAM colours repeat
    // far back, which lazy parsing at level 6 misses.
    // The trials ran at level 6; the one chosen is tried once more deeper, at level 12 or 10 on a
    // small stream (the whole of it: the result is kept), at level 8 elsewhere.
    const int deeper = filteredBytes <= TINY_STREAM ? TINY_DEFLATE_LEVEL : small ? SMALL_DEFLATE_LEVEL : DEEP_LEVEL;
    const bool deepAffordable = small || picture.colourType() == PNG_INDEXED || filteredBytes <= DEEP_STREAM;
    if (chosen.coder == Coder::Matching && deepAffordable) {
        const size_t shallow = chosen.size;
        trialOf(chosen.filters, Coder::Matching, deeper);
        const bool indices = picture.colourType() == PNG_INDEXED;
        if (!small && !indices && chosen.level == deeper && chosen.size > shallow - shallow / DEEP_GAIN) {
            chosen.level = level;  // not enough gained for its time; the trial's stream stays the best
        }
    }
    if (filteredBytes <= TINY_STREAM) {
        trialOf(chosen.filters, Coder::ZlibMatching, Z_BEST_COMPRESSION);
    }
    delete[] trial;
    delete[] packed;
    if (chosen.size == SIZE_MAX) {
        delete[] best;
        why = "the picture could not be compressed";
        return false;
    }

    unsigned char* deflated = best;
    size_t deflatedBytes = chosen.size;
    if (!whole) {
        delete[] best;
        // Every row filtered in place, from the last up, so that each still sees the row above
        // unfiltered; then the rows closed up into one stream.
        unsigned char* scratch = new (std::nothrow) unsigned char[2 * rowBytes + 1];
        if (scratch == nullptr) return fail(why, ENOMEM);
        for (uint32_t y = picture.height; y-- > 0;) filterRowInPlace(rows, y, chosen.filters, scratch);
        delete[] scratch;
        picture.closeUpRows();
        deflated = new (std::nothrow) unsigned char[deflatedBound(filteredBytes)];
        if (deflated == nullptr) return fail(why, ENOMEM);
        deflatedBytes = packRows(chosen.coder, chosen.level, picture.rows, filteredBytes, deflated, deflatedBound(filteredBytes));
        if (deflatedBytes == 0) {
            delete[] deflated;
            why = "the picture could not be compressed";
            return false;
        }
    }

    stream.append(PNG_SIGNATURE, sizeof PNG_SIGNATURE);
    unsigned char header[13];
    putBigEndian32(header, picture.width);
    putBigEndian32(header + 4, picture.height);
    header[8] = static_cast<unsigned char>(picture.sampleDepth());
    header[9] = picture.colourType();
    header[10] = 0;  // deflate
    header[11] = 0;  // the five row filters
    header[12] = 0;  // not interlaced
    writeChunk(stream, "IHDR", header, sizeof header);
    if (picture.hasAspect()) {
        unsigned char aspect[9];
        picture.aspectChunkData(aspect);
        writeChunk(stream, "pHYs", aspect, sizeof aspect);
    }
    if (picture.colourType() == PNG_INDEXED) {
        writeChunk(stream, "PLTE", picture.palette, 3 * static_cast<size_t>(picture.paletteEntries));
        if (picture.alphaEntries() != 0) writeChunk(stream, "tRNS", picture.paletteAlpha, picture.alphaEntries());
    }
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
    return std::string("libdeflate ") + LIBDEFLATE_VERSION_STRING + ", zlib " + zlibVersion();
}
