// The walk's step for a CRNG, CCRT or DRNG chunk: its bytes kept in the record's range list, while
// the trace reads exactly as for any other chunk skipped.
#pragma once

#include "colour_ranges.h"

#include <cstdint>

class FileReader;
class IlbmImage;

// Reads what can matter of the chunk (at most MAX_RANGE_CHUNK_BYTES) into image.colourRanges and
// skips the rest; the position after it is the one a skip of the whole chunk gives.
bool keepColourRange(IlbmImage& image, const char id[4], uint32_t chunkLength, FileReader& file);
