// The ByteRun1 unpacker, resumable at any output boundary: a held body is unpacked in one call, a
// streamed body a source row at a time, and both read exactly the same bytes of the file. A run may
// straddle two calls; the last literal run's bytes beyond the unpacked size are read by finish().
#pragma once

#include <cstddef>

class FileReader;

// Room past count that lets every run up to count be written in whole blocks: a caller that gives
// unpack this much capacity beyond count keeps it on its fastest path to the last run.
constexpr size_t BYTE_RUN1_SLACK = 32;

class ByteRun1Unpacker {
public:
    // Writes exactly count unpacked bytes at out, reading whole runs from file as they are needed;
    // the bytes from count up to capacity may be overwritten on the way. False after its error box
    // when the file ends first.
    bool unpack(FileReader& file, unsigned char* out, size_t count, size_t capacity);
    // The unpacked size is reached: reads what is left of a literal run that reached past it.
    bool finish(FileReader& file);

private:
    size_t literalLeft = 0;  // bytes of the current literal run still to copy
    size_t repeatLeft = 0;   // bytes of the current repeat run still to write
    unsigned char repeatValue = 0;
};
