// A held picture shown at a moment of its colour cycling: its RGB rows rewritten from the palette
// that the ranges give at that time, only the rows that change. A palette picture keeps each
// pixel's register once and recolours the rows holding a register whose colour moved; a HAM, EHB or
// deeper picture is converted again from its held body with the cycled colour map. The viewer
// draws the rows it reports; the converter's animation takes whole frames.
#pragma once

#include "conversion_plan.h"
#include "decoder_host.h"
#include "row_converter.h"

#include <cstdint>

class IlbmImage;
struct ColourRangeList;

// Rows of rgbData (bottom row first) that a step rewrote: first..first + count - 1; none when 0.
struct ChangedRows {
    uint32_t first;
    uint32_t count;
};

class CycledPicture {
public:
    explicit CycledPicture(DecoderHost& host) : memory(host), converter(host) {}
    ~CycledPicture() { stop(); }
    CycledPicture(const CycledPicture&) = delete;
    CycledPicture& operator=(const CycledPicture&) = delete;

    // Takes the picture the record holds now. False, keeping nothing, when no range cycles over its
    // registers, when its body and colour map do not give back exactly the picture held (a BMHD or
    // CMAP behind the BODY, a 24-plane picture), or when memory lacks. The record must keep its
    // buffers and ranges until stop.
    bool start(const IlbmImage& image);
    void stop();
    bool running() const { return picture != nullptr; }

    // Rewrites the record's rgbData as the picture shows at `elapsed` microseconds after the
    // start; 0 gives back the picture as it was taken.
    void showAt(IlbmImage& image, uint64_t elapsed, ChangedRows& changed);
    // The first time after `elapsed` at which the palette changes; UINT64_MAX for never.
    uint64_t nextChange(uint64_t elapsed) const;

private:
    // The bits of register r in a row's set.
    static constexpr uint32_t SET_WORDS = 256 / 32;

    bool takeRegisters(const IlbmImage& image);
    void recolourRow(uint32_t row, unsigned char* out) const;
    bool convertRow(const IlbmImage& image, uint32_t row, unsigned char* out);
    bool matchesHeld(const IlbmImage& image);
    void note(ChangedRows& changed, uint32_t row) const;

    DecoderHost& memory;
    const IlbmImage* picture = nullptr;
    const ColourRangeList* ranges = nullptr;
    bool indexed = false;       // a palette picture: registers kept, rows recoloured
    uint32_t entries = 0;       // registers the ranges may cycle
    uint32_t mapEntries = 0;    // colour-map entries converted with (at most 256)
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t firstSourceRow = 0;  // rgbData rows from here up come from the body; below, black
    size_t stride = 0;
    unsigned char baseMap[768] = {};
    unsigned char shownMap[768] = {};
    unsigned char cycledMap[768] = {};
    unsigned char* registers = nullptr;  // indexed: one register per pixel, rgbData's row order
    uint32_t* rowSets = nullptr;         // indexed: per row, which registers it holds
    unsigned char* scratch = nullptr;    // one RGB row
    ConversionPlan plan;
    RowConverter converter;
};
