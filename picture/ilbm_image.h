// The picture record: the bitmap header of the picture read last, its colour map, its plane data
// and the finished RGB picture, with the operations that load, query, export and release it.
// The record owns its three buffers; storing a new buffer into a field frees the one it held. How
// a load fills it step by step is picture_decoding.h's.
#pragma once

#include "colour_ranges.h"
#include "decoder_host.h"
#include "extended_chunks.h"
#include "ilbm_format.h"

#include <cstddef>
#include <cstdint>

class PaletteOutput;

// The bitmap header's fields are the record's own (image.width, image.bitplanes), read by the BMHD
// reader in one assignment; the header value is a plain struct with no operations of its own.
class IlbmImage : public BitmapHeader {
public:
    uint32_t numColours;
    int32_t viewMode;
    // The last CAMG's mode word as stored (0 without one), for the display's pixel aspect; not an
    // attribute, and no part of the trace.
    uint32_t camgMode;
    unsigned char* colourMap;
    unsigned char* bodyData;
    unsigned char* rgbData;

    // Sizes kept with the buffers, so no reader trusts a header field for them: a later BMHD or
    // CMAP in the same file changes the header while the buffers still hold the earlier data.
    size_t colourMapSize;   // bytes held in colourMap
    size_t bodySize;        // bytes held in bodyData
    uint32_t rgbWidth;      // the converted picture's own size, which is what is drawn
    uint32_t rgbHeight;
    // A BMHD was read since construction or the last release, so the header fields are this
    // load's and not an earlier file's (they are never cleared).
    bool headerRead;
    // The last BODY became a whole picture of some size after a BMHD of this load (headerRead was
    // set then), held in rgbData or handed to a sink: a BODY ahead of its own file's header is
    // converted with whatever header fields the record held.
    bool pictureOfItsOwn;
    // Every Amiga picture form and chunk is read (the viewer's View > "Extended Amiga Pictures",
    // the converter's --extended): FORM PBM, ACBM, RGB8, RGBN and DEEP, deep ILBMs of any depth,
    // per-line palettes. Off, only what ILBM reading defines is read, exactly as ever. Set between
    // loads; release keeps it.
    bool extendedReading = false;
    // What the extended reading holds between a file's chunks; released with the record.
    ExtendedChunks extended;
    // The CRNG, CCRT and DRNG chunks of this load, in file order, for colour cycling; no part of
    // the trace, which shows them skipped as ever.
    ColourRangeList colourRanges;

    // Boxes, trace and memory go through host, which must outlive the record (its destructor
    // writes the last trace line).
    IlbmImage();
    explicit IlbmImage(DecoderHost& host);
    ~IlbmImage();
    IlbmImage(const IlbmImage&) = delete;
    IlbmImage& operator=(const IlbmImage&) = delete;

    bool loadFile(const char* path);
#if defined(_WIN32)
    // The same for a file named in UTF-16, as Windows holds every name; shownName, its ANSI form,
    // goes into the trace.
    bool loadFile(const wchar_t* path, const char* shownName);
#endif
    // The same from bytes in memory, which must stay in place during the load; name goes into the
    // trace where a path would.
    bool loadBytes(const unsigned char* bytes, size_t size, const char* name);
    bool release();
    bool isLoaded() const;
    // What this file gave to show: a picture of its own (pictureOfItsOwn), not one converted with
    // another file's header, nor an empty one.
    bool holdsItsOwnPicture() const { return pictureOfItsOwn; }
    int32_t getAttribute(const char* key) const;
    // The colour map as palette.dat in the current directory, or into output.
    bool exportPalette() const;
    bool exportPalette(PaletteOutput& output) const;

    DecoderHost& host() const { return *decoderHost; }
    // The colour-map entries held: numColours, but never more than the buffer holds and none
    // without one (numColours outlives its colour map).
    uint32_t coloursHeld() const;
    // Bytes per RGB row of the converted picture: 3 x rgbWidth + rgbWidth mod 4, a multiple of 4.
    size_t rgbRowStride() const;

    // The buffer stores: each frees the buffer its field held and keeps the new one's size.
    void storeColourMap(unsigned char* buffer, size_t size);
    void storeBodyData(unsigned char* buffer, size_t size);
    void storeRgbData(unsigned char* buffer, uint32_t pictureWidth, uint32_t pictureHeight);

private:
    DecoderHost* decoderHost;
};
