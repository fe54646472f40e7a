// A BODY's source rows read from the file by the rules of its two forms: a plain body as stored
// (its chunk length, however many rows that makes), a ByteRun1 body unpacked run by run to its full
// size. Any number of rows at a time: the whole body at once into the record's bodyData, or one
// row at a time for a streamed load; both read the same bytes of the file and show the same boxes.
#pragma once

#include "byte_run1.h"
#include "conversion_plan.h"

#include <cstddef>
#include <cstdint>

class FileReader;

class BodyReader {
public:
    BodyReader(const ConversionPlan& plan, uint32_t chunkLength, FileReader& file);

    // The next rows source rows to out, which may be written up to capacity bytes (at least the
    // rows' bytes); bytes: how many arrived, fewer than the rows' bytes only where a plain body
    // ends. False after its box.
    bool readRows(unsigned char* out, uint64_t rows, uint64_t capacity, uint64_t& bytes);
    // Reads what is left of the BODY once the rows are read: a plain body's bytes beyond them,
    // kept at rest or dropped when rest is null, and a literal run's bytes past the unpacked size.
    // Then writes the reader's trace line. False after its box.
    bool finish(unsigned char* rest);

private:
    const ConversionPlan& plan;
    FileReader& file;
    uint64_t plainLeft;  // bytes of a plain body not yet read
    ByteRun1Unpacker unpacker;
};
