// The picture record: the bitmap header of the picture read last, its colour map, its plane data
// and the finished RGB picture, with the operations that load, query, draw, export and release it.
// The record owns its three buffers; storing a new buffer into a field frees the one it held. How
// a load fills it step by step is picture_decoding.h's.
#pragma once

#include "ilbm_format.h"

#include <cstddef>
#include <cstdint>

class IlbmImage {
public:
    uint32_t width;
    uint32_t height;
    int32_t x;
    int32_t y;
    uint32_t bitplanes;
    uint32_t numColours;
    uint32_t masking;
    uint32_t compression;
    uint32_t pad;
    uint32_t transColour;
    uint32_t xAspect;
    uint32_t yAspect;
    int32_t pageWidth;
    int32_t pageHeight;
    int32_t viewMode;
    unsigned char* colourMap;
    unsigned char* bodyData;
    unsigned char* rgbData;

    // Sizes kept with the buffers, so no reader trusts a header field for them: a later BMHD or
    // CMAP in the same file changes the header while the buffers still hold the earlier data.
    size_t colourMapSize;   // bytes held in colourMap
    size_t bodySize;        // bytes held in bodyData
    uint32_t rgbWidth;      // the converted picture's own size; drawPixels uses these
    uint32_t rgbHeight;
    // A BMHD was read since construction or the last release, so the header fields are this
    // load's and not an earlier file's (they are never cleared).
    bool headerRead;
    // rgbData was converted after a BMHD of this load (headerRead was set then): a BODY ahead of
    // its own file's header is converted with whatever header fields the record held.
    bool rgbHeaderRead;

    IlbmImage();
    ~IlbmImage();
    IlbmImage(const IlbmImage&) = delete;
    IlbmImage& operator=(const IlbmImage&) = delete;

    bool loadFile(const char* path);
#if defined(_WIN32)
    // The same for a file named in UTF-16, as Windows holds every name; shownName, its ANSI form,
    // goes into the trace.
    bool loadFile(const wchar_t* path, const char* shownName);
#endif
    bool release();
    bool isLoaded() const;
    int32_t getAttribute(const char* key) const;
    // Draws `columns` x `rows` pixels of the RGB picture from (firstColumn, firstRow), counted
    // from its bottom-left corner, at the current raster position; clamped to the picture held.
    // Needs GL, so the viewer defines it; the decoder library does not.
    bool drawPixels(uint32_t firstColumn, uint32_t firstRow, uint32_t columns, uint32_t rows) const;
    bool exportPalette() const;

    // The colour-map entries held: numColours, but never more than the buffer holds and none
    // without one (numColours outlives its colour map).
    uint32_t coloursHeld() const;
    // Bytes per RGB row of the converted picture: 3 x rgbWidth + rgbWidth mod 4, a multiple of 4.
    size_t rgbRowStride() const;

    // The BMHD fields as one value, and the store of a header read.
    BitmapHeader header() const;
    void storeHeader(const BitmapHeader& header);
    // The buffer stores: each frees the buffer its field held and keeps the new one's size.
    void storeColourMap(unsigned char* buffer, size_t size);
    void storeBodyData(unsigned char* buffer, size_t size);
    void storeRgbData(unsigned char* buffer, uint32_t pictureWidth, uint32_t pictureHeight);
};
