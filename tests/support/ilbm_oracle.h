// A deliberately simple reference decoder for the tests: the file walk, the chunk readers and the
// conversion written straight from the format's rules, one pixel and one bit at a time, over the
// whole file held in memory. Slow and obvious on purpose; the real decoder must match it byte
// for byte, including the decisions for the undefined corners (missing bytes read as zero bits,
// missing colour-map entries black, pad bytes and unreached rows zero, 24 planes always deep).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct OracleRecord {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t x = 0;
    uint32_t y = 0;
    uint32_t bitplanes = 0;
    uint32_t numColours = 0;
    uint32_t masking = 0;
    uint32_t compression = 0;
    uint32_t pad = 0;
    uint32_t transColour = 0;
    uint32_t xAspect = 0;
    uint32_t yAspect = 0;
    uint32_t pageWidth = 0;
    uint32_t pageHeight = 0;
    int32_t viewMode = 0;

    bool hasColourMap = false;
    std::vector<uint8_t> colourMap;
    bool hasBody = false;
    std::vector<uint8_t> bodyData;
    bool hasRgb = false;
    std::vector<uint8_t> rgbData;
    uint32_t rgbWidth = 0;
    uint32_t rgbHeight = 0;
};

struct OracleOutcome {
    bool result = false;
    std::string boxText;     // empty on success
    std::string boxCaption;
    OracleRecord record;     // what the record holds afterwards, starting from an empty one
    std::string trace;       // every trace line, each ended by a newline
};

// Decodes a whole file's bytes as a freshly constructed record would load them.
// path only appears in the trace's first line.
OracleOutcome oracleLoad(const std::vector<uint8_t>& file, const std::string& path = "");

// The same, into a record that still holds everything start holds: loadFile releases nothing.
OracleOutcome oracleLoadInto(const std::vector<uint8_t>& file, const OracleRecord& start, const std::string& path = "");

// The same, into a record that held start before and was then released: its buffers are gone
// and its view mode is 0, while the header fields and numColours stay.
OracleOutcome oracleLoadAfterRelease(const std::vector<uint8_t>& file, const OracleRecord& start,
                                     const std::string& path = "");

// A plain FNV-1a hash of a byte buffer, for the corpus table.
uint64_t fnv1a(const uint8_t* data, size_t size);
