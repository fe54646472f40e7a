// Builds FORM DEEP files for the tests, the benchmark and the fuzz seeds' C++ twins: DGBL, DPEL,
// DLOC and TVDC from their fields, pixels packed by a DPEL layout, and DBOD bodies plain, in runs
// of whole pixels (one stream over the picture, or row by row) and TVDC-coded. Chunks go through
// IlbmBuilder, so a test can still write broken files.
#pragma once

#include "ilbm_builder.h"

#include <cstdint>
#include <vector>

struct DeepElementField {
    uint16_t type;   // 1 red, 2 green, 3 blue, 4 alpha, ...
    uint16_t depth;  // bits
};
using DeepLayoutFields = std::vector<DeepElementField>;

inline Bytes deepGlobalsChunk(uint16_t width, uint16_t height, uint16_t compression, uint8_t xAspect = 1,
                              uint8_t yAspect = 1)
{
    Bytes data;
    appendBigEndian16(data, width);
    appendBigEndian16(data, height);
    appendBigEndian16(data, compression);
    data.push_back(xAspect);
    data.push_back(yAspect);
    return data;
}

// DPEL's data; count overrides the element count it declares.
inline Bytes deepElementsChunk(const DeepLayoutFields& elements, std::optional<uint32_t> count = std::nullopt)
{
    Bytes data;
    appendBigEndian32(data, count ? *count : static_cast<uint32_t>(elements.size()));
    for (const DeepElementField& element : elements) {
        appendBigEndian16(data, element.type);
        appendBigEndian16(data, element.depth);
    }
    return data;
}

inline Bytes deepLocationChunk(uint16_t width, uint16_t height, uint16_t x = 0, uint16_t y = 0)
{
    Bytes data;
    appendBigEndian16(data, width);
    appendBigEndian16(data, height);
    appendBigEndian16(data, x);
    appendBigEndian16(data, y);
    return data;
}

inline Bytes deepDeltasChunk(const int16_t (&deltas)[16])
{
    Bytes data;
    for (int16_t delta : deltas) appendBigEndian16(data, static_cast<uint16_t>(delta));
    return data;
}

inline uint32_t deepPixelBytes(const DeepLayoutFields& elements)
{
    uint32_t bits = 0;
    for (const DeepElementField& element : elements) bits += element.depth;
    return (bits + 7) / 8;
}

// One pixel of the layout: values[i] is element i's value (its low depth bits), most significant
// bit first, elements in order, padded with zero bits to whole bytes.
inline Bytes packDeepPixel(const DeepLayoutFields& elements, const std::vector<uint32_t>& values)
{
    Bytes pixel(deepPixelBytes(elements), 0);
    uint32_t bit = 0;
    for (size_t e = 0; e < elements.size(); ++e) {
        for (uint32_t i = 0; i < elements[e].depth; ++i, ++bit) {
            const uint32_t set = (values[e] >> (elements[e].depth - 1 - i)) & 1;
            if (set) pixel[bit / 8] |= static_cast<uint8_t>(0x80 >> (bit % 8));
        }
    }
    return pixel;
}

// Runs of whole pixels (pixelBytes each) over pixels [first, first + count): repeats of 2 or more
// pixels as one run of up to maxRepeat (129 reaches the -128 control), the rest literal runs of up
// to 128 pixels.
inline void appendDeepRuns(Bytes& out, const Bytes& pixels, uint32_t pixelBytes, size_t first, size_t count,
                           size_t maxRepeat = 128)
{
    auto same = [&](size_t a, size_t b) {
        for (uint32_t k = 0; k < pixelBytes; ++k)
            if (pixels[a * pixelBytes + k] != pixels[b * pixelBytes + k]) return false;
        return true;
    };
    const size_t end = first + count;
    size_t i = first;
    while (i < end) {
        size_t run = 1;
        while (i + run < end && run < maxRepeat && same(i, i + run)) ++run;
        if (run >= 2) {
            out.push_back(static_cast<uint8_t>(257 - run));  // 1 - n as a byte; 129 gives -128
            out.insert(out.end(), pixels.begin() + i * pixelBytes, pixels.begin() + (i + 1) * pixelBytes);
            i += run;
            continue;
        }
        const size_t start = i;
        while (i < end && i - start < 128 && !(i + 1 < end && same(i, i + 1))) ++i;
        out.push_back(static_cast<uint8_t>(i - start - 1));
        out.insert(out.end(), pixels.begin() + start * pixelBytes, pixels.begin() + i * pixelBytes);
    }
}

// TVDC lines for one row: for each of the elements (8 bits each, pixelBytes of them), codes into
// deltas, whose code 0 must be the run code (delta 0) and whose other codes must reach every step
// the line takes (the caller's pixels are made to fit the table). Each line ends on a byte.
inline void appendDeltaRow(Bytes& out, const Bytes& pixels, uint32_t pixelBytes, size_t first, size_t count,
                           const int16_t (&deltas)[16])
{
    for (uint32_t e = 0; e < pixelBytes; ++e) {
        std::vector<uint8_t> codes;
        uint32_t value = 0;
        size_t x = 0;
        while (x < count) {
            const uint8_t wanted = pixels[(first + x) * pixelBytes + e];
            size_t run = 0;
            while (x + run < count && run < 16 && pixels[(first + x + run) * pixelBytes + e] == value) ++run;
            if (run != 0) {
                codes.push_back(0);
                codes.push_back(static_cast<uint8_t>(run - 1));
                x += run;
                continue;
            }
            uint8_t code = 1;
            while (code < 16 && ((value + static_cast<uint32_t>(deltas[code])) & 0xFF) != wanted) ++code;
            if (code == 16) code = 1;  // unreachable step: the caller's pixels do not fit the table
            codes.push_back(code);
            value = (value + static_cast<uint32_t>(deltas[code])) & 0xFF;
            ++x;
        }
        if (codes.size() % 2) codes.push_back(0);
        for (size_t i = 0; i < codes.size(); i += 2) out.push_back(static_cast<uint8_t>(codes[i] << 4 | codes[i + 1]));
    }
}

// How a DBOD is coded.
enum class DeepBody { Plain, Runs, RowRuns, Deltas };

// The DBOD of width x height pixels (pixelBytes each, top row first) coded as asked.
inline Bytes deepBody(DeepBody coding, const Bytes& pixels, uint32_t pixelBytes, uint32_t width, uint32_t height,
                      const int16_t (&deltas)[16])
{
    Bytes out;
    switch (coding) {
    case DeepBody::Plain:
        return pixels;
    case DeepBody::Runs:
        appendDeepRuns(out, pixels, pixelBytes, 0, size_t(width) * height);
        break;
    case DeepBody::RowRuns:
        for (uint32_t y = 0; y < height; ++y) appendDeepRuns(out, pixels, pixelBytes, size_t(y) * width, width);
        break;
    case DeepBody::Deltas:
        for (uint32_t y = 0; y < height; ++y) appendDeltaRow(out, pixels, pixelBytes, size_t(y) * width, width, deltas);
        break;
    }
    return out;
}

inline uint16_t deepCompressionOf(DeepBody coding)
{
    return coding == DeepBody::Plain ? 0 : coding == DeepBody::Deltas ? 5 : 1;
}

// A TVDC table with which every step of 8-bit values can be coded (0 is the run code): steps of
// +-1, 2, 4, ... 64 and 128.
constexpr int16_t DEEP_STEP_DELTAS[16] = {0, 1, -1, 2, -2, 4, -4, 8, -8, 16, -16, 32, -32, 64, -64, 128};

// A whole FORM DEEP: DGBL, DPEL, TVDC for a delta body, DBOD.
inline Bytes deepPicture(uint16_t width, uint16_t height, const DeepLayoutFields& elements, DeepBody coding,
                         const Bytes& pixels, const int16_t (&deltas)[16] = DEEP_STEP_DELTAS)
{
    IlbmBuilder file;
    file.formType("DEEP")
        .chunk("DGBL", deepGlobalsChunk(width, height, deepCompressionOf(coding)))
        .chunk("DPEL", deepElementsChunk(elements));
    if (coding == DeepBody::Deltas) file.chunk("TVDC", deepDeltasChunk(deltas));
    file.chunk("DBOD", deepBody(coding, pixels, deepPixelBytes(elements), width, height, deltas));
    return file.bytes();
}
