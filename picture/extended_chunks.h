// What the extended reading keeps of a file between its chunks: the FORM type being read, FORM
// DEEP's pixel layout (DGBL, DPEL, DLOC, TVDC) and the per-line palette chunks (PCHG, CTBL, SHAM,
// BEAM), held as read until the picture's BODY uses them. None of it is read, and all of it stays
// empty, unless the record's extendedReading is on.
#pragma once

#include <cstddef>
#include <cstdint>

class DecoderHost;

enum class PictureForm {
    Ilbm,  // FORM ILBM: interleaved plane rows
    Pbm,   // FORM PBM : one byte per pixel, rows of even length
    Acbm,  // FORM ACBM: whole planes one after the other, in an ABIT chunk
    Rgb8,  // FORM RGB8: 24-bit pixels in runs
    Rgbn,  // FORM RGBN: 12-bit pixels in runs
    Deep,  // FORM DEEP (and TVPP): chunky pixels of the elements DPEL lists
};

// The FORM types the extended reading takes besides ILBM; false, and form unchanged, for others.
bool extendedFormOf(const char formType[4], PictureForm& form);

// One element of a DEEP pixel: its kind (1 red, 2 green, 3 blue, 4 alpha, ...) and its bits.
struct DeepElement {
    uint32_t type;
    uint32_t depth;
};
constexpr uint32_t DEEP_ELEMENTS_MAX = 16;

// The per-line palette chunks, in the order of precedence when a file holds several.
enum LinePaletteKind : unsigned {
    LINE_PALETTE_PCHG,
    LINE_PALETTE_CTBL,
    LINE_PALETTE_SHAM,
    LINE_PALETTE_BEAM,
    LINE_PALETTE_KINDS,
};
// The largest per-line palette chunk kept; longer ones are ignored (no real file comes near it).
constexpr uint32_t LINE_PALETTE_CHUNK_MAX = 16u << 20;

struct ExtendedChunks {
    PictureForm form = PictureForm::Ilbm;

    // FORM DEEP: DGBL's display size, compression and pixel aspect; DPEL's elements (at most
    // DEEP_ELEMENTS_MAX are kept, deepElementCount counts all that the chunk holds; a layout with
    // more is refused at its DBOD); DLOC's size and place of the next DBOD; TVDC's 16 deltas.
    bool deepGlobalRead = false;
    uint32_t deepDisplayWidth = 0;
    uint32_t deepDisplayHeight = 0;
    uint32_t deepCompression = 0;
    uint32_t deepXAspect = 0;
    uint32_t deepYAspect = 0;
    bool deepElementsRead = false;
    uint32_t deepElementCount = 0;
    DeepElement deepElements[DEEP_ELEMENTS_MAX] = {};
    bool deepLocationRead = false;
    uint32_t deepLocationWidth = 0;
    uint32_t deepLocationHeight = 0;
    int32_t deepLocationX = 0;
    int32_t deepLocationY = 0;
    bool deltasRead = false;
    int32_t deltas[16] = {};

    // Each kind's last chunk as stored, in the host's memory.
    unsigned char* linePalette[LINE_PALETTE_KINDS] = {};
    size_t linePaletteSize[LINE_PALETTE_KINDS] = {};

    // Back to nothing read, the held chunks freed to host.
    void release(DecoderHost& host);
    // Holds buffer (size bytes, from host) as kind's chunk, freeing the one held before.
    void holdLinePalette(DecoderHost& host, LinePaletteKind kind, unsigned char* buffer, size_t size);
};
