// The one row loop of every BODY-like chunk (BODY, ABIT, DBOD): source rows from a RowSource go
// through the row converter into the picture, held in the record bottom row first as rgbData or
// handed top row first to a PictureSink. A chunk's reader supplies the rows; the loop does the
// rest: the picture's allocation and its box, per-line palettes, transparency for a sink that
// asks, the black rows no source row reaches, the success lines of the trace.
#pragma once

#include <cstdint>

class IlbmImage;
class PictureSink;
struct ConversionPlan;

class RowSource {
public:
    // The next source row, top row first: bytes of it at source (any number; the bytes a row lacks
    // read as zero). False after its box.
    virtual bool next(const unsigned char*& source, uint64_t& bytes) = 0;
    // After the last row: what is left of the chunk. False after its box.
    virtual bool finish() = 0;

protected:
    ~RowSource() = default;
};

// plan.rowCount rows from source, converted by plan (which per-line palettes change as rows go).
// With a sink, rowOfOwn is a row of plan.rgbStride bytes the loop converts into where the sink
// offers no space; null without a sink.
bool convertSourceRows(IlbmImage& image, ConversionPlan& plan, RowSource& source, PictureSink* sink,
                       unsigned char* rowOfOwn);
