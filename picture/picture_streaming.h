// Loads that hold neither a BODY nor its picture (the converter's): the walk, trace, boxes and
// result of loadFile, with each BODY read, converted and handed to a sink a row at a time, so
// bodyData and rgbData stay empty.
#pragma once

#include <cstddef>

class FileReader;
class IlbmImage;
class PictureSink;

// file is the reader the load goes through, kept by the caller to learn why the system refused an
// open or a read.
bool streamFile(IlbmImage& image, FileReader& file, const char* path, PictureSink& sink);
#if defined(_WIN32)
// The same for a file named in UTF-16, as Windows holds every name; shownName goes into the trace.
bool streamFile(IlbmImage& image, FileReader& file, const wchar_t* path, const char* shownName, PictureSink& sink);
#endif
// The same from standard input, read as it comes; "-" stands for its name in the trace.
bool streamStandardInput(IlbmImage& image, FileReader& file, PictureSink& sink);
// The same from bytes in memory, which stay in place during the load; name goes into the trace.
bool streamBytes(IlbmImage& image, FileReader& file, const unsigned char* bytes, size_t size, const char* name,
                 PictureSink& sink);
