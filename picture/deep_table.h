// The deep table of a 24-plane picture: 16 triplets of red, green and blue, one per pixel of a word,
// held in the record's colourMap in place of a colour map and left with the last words converted.
#pragma once

#include <cstdint>

class IlbmImage;
struct ConversionPlan;
class RowConverter;

// Allocates the table, cleared, as the record's colourMap; false after its box.
bool allocateDeepTable(IlbmImage& image);
// The n pixelIndex bytes into triplet j's red for plane 7, green for 15, blue for 23; any other
// plane stores nothing. Always true.
bool storeDeepChannel(IlbmImage& image, uint32_t n, const unsigned char* pixelIndex, uint32_t plane);
// After the last row: the words the word-by-word rule would have stored last, from the row
// converter's channel rows.
void storeLastDeepWords(IlbmImage& image, const ConversionPlan& plan, const RowConverter& rows);
