// Pixel data of the extended reading's forms, for the tests and the benchmark's pictures: FORM
// ACBM's whole planes, FORM PBM's chunky rows (plain or ByteRun1 a row at a time) and the run
// records of FORM RGB8 and RGBN. Like the ILBM builder, able to write what no paint program would.
#pragma once

#include "ilbm_builder.h"

#include <cstdint>
#include <functional>
#include <vector>

// ACBM's ABIT: plane 0's rows top to bottom, then plane 1's, ...; with a mask, one more plane of
// maskBits(x, y) (1 opaque) behind them. planeBits(x, y) gives the pixel's bits, bit p for plane p.
inline Bytes contiguousPlanes(uint32_t width, uint32_t height, uint32_t planes,
                              const std::function<uint64_t(uint32_t, uint32_t)>& planeBits,
                              const std::function<bool(uint32_t, uint32_t)>& maskBits = nullptr)
{
    const size_t rowBytes = (width + 15) / 16 * 2;
    const uint32_t allPlanes = planes + (maskBits ? 1 : 0);
    Bytes abit(size_t(allPlanes) * height * rowBytes, 0);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            const uint64_t bits = planeBits(x, y);
            for (uint32_t p = 0; p < allPlanes; ++p) {
                const bool set = p < planes ? (p < 64 && ((bits >> p) & 1) != 0) : maskBits(x, y);
                if (set) abit[(size_t(p) * height + y) * rowBytes + x / 8] |= uint8_t(0x80 >> (x % 8));
            }
        }
    }
    return abit;
}

// PBM's BODY: a byte a pixel, each row padded to an even length with padByte; packed, each padded
// row is one ByteRun1 unit.
inline Bytes chunkyRows(uint32_t width, uint32_t height, const std::function<uint8_t(uint32_t, uint32_t)>& index,
                        bool packed, uint8_t padByte = 0)
{
    Bytes body;
    Bytes row;
    for (uint32_t y = 0; y < height; ++y) {
        row.clear();
        for (uint32_t x = 0; x < width; ++x) row.push_back(index(x, y));
        if (width % 2 != 0) row.push_back(padByte);
        if (packed) {
            appendByteRun1(body, row.data(), row.size());
        } else {
            body.insert(body.end(), row.begin(), row.end());
        }
    }
    return body;
}

// One RGB8/RGBN record: colour (RGBN keeps the top nibbles), the genlock bit and a count, written
// in the record's own bits when it fits (or as given with countInRecord), else as the UBYTE or
// UWORD that follows a count of 0. A count of 0 written as a UWORD is the corrupt record of no pixels.
enum class RunCount { Shortest, Byte, Word };
struct PixelRun {
    uint8_t red;
    uint8_t green;
    uint8_t blue;
    bool genlock;
    uint32_t count;
    RunCount form = RunCount::Shortest;
};

inline void appendRunCount(Bytes& out, uint32_t count, RunCount form, uint32_t recordMaximum, uint8_t& countBits)
{
    if (form == RunCount::Shortest && count >= 1 && count <= recordMaximum) {
        countBits = static_cast<uint8_t>(count);
        return;
    }
    countBits = 0;
    if ((form == RunCount::Shortest && count <= 255 && count != 0) || form == RunCount::Byte) {
        out.push_back(static_cast<uint8_t>(count));
        return;
    }
    out.push_back(0);
    appendBigEndian16(out, count);
}

// The BODY of FORM RGB8: a ULONG a record, 7-bit counts.
inline Bytes rgb8Runs(const std::vector<PixelRun>& runs)
{
    Bytes out;
    for (const PixelRun& run : runs) {
        Bytes extension;
        uint8_t countBits = 0;
        appendRunCount(extension, run.count, run.form, 127, countBits);
        out.push_back(run.red);
        out.push_back(run.green);
        out.push_back(run.blue);
        out.push_back(static_cast<uint8_t>((run.genlock ? 0x80 : 0) | countBits));
        out.insert(out.end(), extension.begin(), extension.end());
    }
    return out;
}

// The BODY of FORM RGBN: a UWORD a record, 4 bits a colour, 3-bit counts.
inline Bytes rgbnRuns(const std::vector<PixelRun>& runs)
{
    Bytes out;
    for (const PixelRun& run : runs) {
        Bytes extension;
        uint8_t countBits = 0;
        appendRunCount(extension, run.count, run.form, 7, countBits);
        out.push_back(static_cast<uint8_t>((run.red & 0xF0) | run.green >> 4));
        out.push_back(static_cast<uint8_t>((run.blue & 0xF0) | (run.genlock ? 0x08 : 0) | countBits));
        out.insert(out.end(), extension.begin(), extension.end());
    }
    return out;
}
