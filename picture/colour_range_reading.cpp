// A range chunk read silently from the file: the trace and the position are a skipped chunk's, so
// a load shows, keeps and draws everything it did before the ranges were kept.
#include "colour_range_reading.h"

#include "file_reader.h"
#include "ilbm_image.h"
#include "picture_decoding.h"

bool keepColourRange(IlbmImage& image, const char id[4], uint32_t chunkLength, FileReader& file)
{
    unsigned char data[MAX_RANGE_CHUNK_BYTES];
    const size_t wanted = chunkLength < MAX_RANGE_CHUNK_BYTES ? chunkLength : MAX_RANGE_CHUNK_BYTES;
    const size_t got = file.read(data, wanted);
    readColourRange(id, data, got, image.colourRanges);
    return skipRestOfChunk(image.host(), chunkLength, static_cast<uint32_t>(got), file);
}
