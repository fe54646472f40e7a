// The row converter: one source row of interleaved plane rows in, one RGB row out, by the
// conversion plan alone. It knows nothing of where its rows come from or go: the one row loop
// (body_conversion.cpp) feeds it the held body's rows or rows read from the file, and puts its rows
// bottom row first into rgbData or top row first into a sink:
//
//     ConversionPlan plan;
//     plan.prepare(header, viewMode, colourMap, colourEntries, bodyLength);  // read before the BODY
//     RowConverter rows(host);  // its working rows are the host's memory
//     if (!rows.start(plan)) { /* out of memory */ }
//     for (uint64_t y = 0; y < plan.rowCount; ++y) {
//         // source: row y's plan.sourceRowBytes bytes, of which held exist (the rest read as 0)
//         rows.convertRow(source, held, out);  // out: plan.rgbStride bytes
//     }
//
// Picture rows from plan.rowCount on (the bottom ones) have no source row and show black. What the
// record keeps besides the picture (the deep table of a 24-plane picture) is the row loop's.
#pragma once

#include "conversion_plan.h"
#include "decoder_host.h"

#include <cstddef>
#include <cstdint>

// A row of width pixels from its red, green and blue bytes (one a pixel each): the 24-plane
// route's writer, for the deep routes of the extended reading too.
void writeChannelRows(const unsigned char* red, const unsigned char* green, const unsigned char* blue, uint32_t width,
                      unsigned char* out);

class RowConverter {
public:
    explicit RowConverter(DecoderHost& host) : memory(host) {}
    ~RowConverter();
    RowConverter(const RowConverter&) = delete;
    RowConverter& operator=(const RowConverter&) = delete;

    // Allocates the working rows for plan, which must stay in place while rows are converted.
    // False when they cannot be allocated; the caller reports it.
    bool start(const ConversionPlan& plan);

    // Converts one source row, after a successful start. source holds held bytes of it (held may
    // be 0, or more than the row; bytes the row lacks read as zero bits). Writes plan.rgbStride
    // bytes at out: the row's pixels as red, green, blue, then the row pad as zeros; and, with
    // alpha not null, plan.width bytes of the row's transparency there (255 where the plan's
    // picture has none). Rows are independent of one another.
    void convertRow(const unsigned char* source, uint64_t held, unsigned char* out, unsigned char* alpha = nullptr);

    // After a row of a 24-plane picture: that row's red, green or blue bytes (channel 0, 1 or 2),
    // one per pixel, in whole 16-pixel words.
    const unsigned char* channelRow(unsigned channel) const;

private:
    void writeAlpha(const unsigned char* source, const unsigned char* planeBits, unsigned char* alpha) const;

    DecoderHost& memory;
    const ConversionPlan* plan = nullptr;
    unsigned char* scratch = nullptr;
    uint64_t* pixelRows[3] = {nullptr, nullptr, nullptr};  // index, control (or red, green, blue)
    unsigned char* paddedSource = nullptr;
    unsigned char* routeScratch = nullptr;  // plan.scratchBytes for the extended routes
    size_t routeScratchBytes = 0;
    size_t pixelWords = 0;      // 8-byte words per pixel row: one byte per pixel of whole 16-pixel words
    size_t usedPlaneBytes = 0;  // plane bytes that hold pixels of the row
};
