// The conversion's word writers as record operations: each takes one 16-pixel word's indices (n of
// them used), writes them at the output position in the record's rgbData and moves it on by 3 x n;
// the context holds the conversion's palettes, the word's control values and the held HAM colour.
// The row converter writes whole rows by the same pixel rules; the tests drive these word by word.
#pragma once

#include <cstddef>
#include <cstdint>

class IlbmImage;
struct PixelContext;

bool writePalettePixels(IlbmImage& image, const PixelContext& context, const unsigned char* pixelIndex, uint32_t n,
                        size_t& outputPosition);
bool loadRowStartColour(PixelContext& context);
bool writeHamPixels(IlbmImage& image, PixelContext& context, const unsigned char* pixelIndex, uint32_t n,
                    size_t& outputPosition);
bool writeEhbPixels(IlbmImage& image, const PixelContext& context, const unsigned char* pixelIndex, uint32_t n,
                    size_t& outputPosition);
