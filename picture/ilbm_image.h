// The picture record: the bitmap header of the picture read last, its colour map, its plane data
// and the finished RGB picture, with the operations that fill, query and release it.
// The record owns its three buffers; storing a new buffer into a field frees the one it held.
#pragma once

#include "ilbm_format.h"

#include <cstddef>
#include <cstdint>

class FileReader;
class PictureSink;
struct PixelContext;
struct ConversionPlan;
class RowConverter;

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

    IlbmImage();
    ~IlbmImage();
    IlbmImage(const IlbmImage&) = delete;
    IlbmImage& operator=(const IlbmImage&) = delete;

    bool loadFile(const char* path);
    // The same walk, but each BODY is read, converted and handed to sink a row at a time, holding
    // neither the body nor the picture (bodyData and rgbData stay empty); trace, boxes and result
    // are loadFile's.
    bool streamFile(const char* path, PictureSink& sink);
    // Either walk over a reader opened elsewhere (standard input, say); name goes into the trace.
    bool loadFrom(FileReader& file, const char* name, PictureSink* sink = nullptr);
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

    // The walk's steps and readers; public so tests can drive them on a FileReader of their own.
    bool skipChunk(uint32_t chunkLength, FileReader& file);
    static void checkOddLength(uint32_t chunkLength, bool& padFlag);
    bool readBitmapHeader(FileReader& file);
    bool readColourMap(uint32_t chunkLength, FileReader& file);
    bool readDisplayMode(uint32_t chunkLength, FileReader& file);
    bool readBody(uint32_t chunkLength, FileReader& file);
    bool unpackByteRun1(uint32_t chunkLength, FileReader& file);
    // The row pad always follows the picture's own width (rgbRowStride), whatever rowPad says.
    bool convertToRgb(uint32_t bodyLength, uint32_t rowPad);
    // The readers' and the conversion's rules applied a source row at a time, for streamFile.
    bool streamBody(uint32_t chunkLength, FileReader& file, PictureSink& sink);
    // After the last row, held or streamed: the deep table's last words and the trace lines.
    bool finishConversion(const ConversionPlan& plan, const RowConverter& rows);

    // The conversion's steps. Each writer takes one 16-pixel word's indices (n of them used),
    // writes them at the output position in rgbData and moves it on by 3 x n; the context holds
    // the conversion's palettes, the word's control values and the held HAM colour.
    bool allocateDeepTable();
    bool storeDeepChannel(uint32_t n, const unsigned char* pixelIndex, uint32_t plane);
    bool writePalettePixels(const PixelContext& context, const unsigned char* pixelIndex, uint32_t n,
                            size_t& outputPosition);
    bool loadRowStartColour(PixelContext& context);
    bool writeHamPixels(PixelContext& context, const unsigned char* pixelIndex, uint32_t n, size_t& outputPosition);
    bool writeEhbPixels(const PixelContext& context, const unsigned char* pixelIndex, uint32_t n,
                        size_t& outputPosition);

private:
    void storeColourMap(unsigned char* buffer, size_t size);
    void storeBodyData(unsigned char* buffer, size_t size);
    void storeRgbData(unsigned char* buffer, uint32_t pictureWidth, uint32_t pictureHeight);
};
