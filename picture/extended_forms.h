// The chunk readers of the extended reading, and the one place the walk hands chunks to them.
// Each returns true to let the walk go on, or false after its own box; with a sink the picture is
// streamed to it, without one held in the record, as for an ILBM BODY.
#pragma once

#include <cstdint>

class FileReader;
class IlbmImage;
class PictureSink;

// The header's compression values the extended forms know: ACBM's planes are plain only, RGB8's
// and RGBN's pixels come in runs only.
constexpr uint32_t COMPRESSION_NONE = 0;
constexpr uint32_t COMPRESSION_RGB_RUNS = 4;
// The trace's flag of pixel data that ends before its picture does (what it lacks is black).
constexpr char TRACE_PICTURE_DATA_ENDED[] = "WARNING: The image data ends early. The rest of the picture is black!";

// The chunk the extended reading takes in the record's form, read: handled is false for every
// other chunk, which the walk reads as ever (BMHD, CMAP, CAMG, and the BODY of ILBM and PBM).
bool readExtendedChunk(IlbmImage& image, const char id[4], uint32_t chunkLength, FileReader& file, PictureSink* sink,
                       bool& handled);

// FORM ACBM's ABIT: the whole planes one after another.
bool readContiguousPlanes(IlbmImage& image, uint32_t chunkLength, FileReader& file, PictureSink* sink);
// FORM RGB8's and RGBN's BODY: runs of pixels.
bool readRgbRuns(IlbmImage& image, uint32_t chunkLength, FileReader& file, PictureSink* sink);
// FORM DEEP's chunks: the global header, the pixel elements, the body's location, the deltas of
// its delta compression, and the body.
bool readDeepGlobals(IlbmImage& image, uint32_t chunkLength, FileReader& file);
bool readDeepElements(IlbmImage& image, uint32_t chunkLength, FileReader& file);
bool readDeepLocation(IlbmImage& image, uint32_t chunkLength, FileReader& file);
bool readDeepDeltas(IlbmImage& image, uint32_t chunkLength, FileReader& file);
bool readDeepBody(IlbmImage& image, uint32_t chunkLength, FileReader& file, PictureSink* sink);
// PCHG, CTBL, SHAM, BEAM: held in the record for the BODY that follows.
bool readLinePalette(IlbmImage& image, unsigned kind, uint32_t chunkLength, FileReader& file);
