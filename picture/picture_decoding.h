// The decoder's steps over the picture record, below its face: the IFF walk and its chunk steps, the
// BMHD, CMAP and CAMG readers, the BODY held (readBody, then convertToRgb) or streamed (streamBody).
// Each returns true to let the walk go on, or false after its own box. The tests drive them one
// by one.
#pragma once

#include "conversion_plan.h"

#include <cstdint>

class DecoderHost;
class FileReader;
class IlbmImage;
class PictureSink;

// The one opener of loadFile and the streamed loads: opens path (null: standard input, traced as
// "-") into file, then walks it; each BODY is held in the record, or with a sink streamed to it.
bool openAndWalk(IlbmImage& image, FileReader& file, const char* path, PictureSink* sink);
// After an open, by whichever name: its failure's box, or the walk with name in the trace.
bool walkOpened(IlbmImage& image, bool opened, FileReader& file, const char* name, PictureSink* sink);
// The walk over an open file, from its FORM header to the end of the FORM; name goes into the trace.
bool walkPicture(IlbmImage& image, FileReader& file, const char* name, PictureSink* sink);
bool skipChunk(DecoderHost& host, uint32_t chunkLength, FileReader& file);
// The same, for a chunk of which bytesRead bytes have been read already: the same trace lines.
bool skipRestOfChunk(DecoderHost& host, uint32_t chunkLength, uint32_t bytesRead, FileReader& file);
void checkOddLength(DecoderHost& host, uint32_t chunkLength, bool& padFlag);

bool readBitmapHeader(IlbmImage& image, FileReader& file);
// The trace lines of a bitmap header, as the BMHD reader writes them (FORM DEEP writes its own too).
void traceBitmapHeader(DecoderHost& host, const BitmapHeader& header);
bool readColourMap(IlbmImage& image, uint32_t chunkLength, FileReader& file);
bool readDisplayMode(IlbmImage& image, uint32_t chunkLength, FileReader& file);

// The whole BODY into bodyData: the chunk as stored, or unpacked from ByteRun1 to its full size.
bool readBody(IlbmImage& image, uint32_t chunkLength, FileReader& file);
// bodyData's rows into rgbData, bottom row first. The row pad always follows the picture's own
// width (rgbRowBytes), whatever rowPad says.
bool convertToRgb(IlbmImage& image, uint32_t bodyLength, uint32_t rowPad);
// The BODY read a row at a time and each row converted and handed to sink, holding neither the
// body nor the picture; what is read, shown and kept in the record is what readBody and
// convertToRgb would read, show and keep, bodyData and rgbData aside.
bool streamBody(IlbmImage& image, uint32_t chunkLength, FileReader& file, PictureSink& sink);

// The conversion plan for a BODY of bodyLength bytes, from what the record holds before it.
void preparePlan(ConversionPlan& plan, const IlbmImage& image, uint32_t bodyLength);
