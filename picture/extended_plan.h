// The conversion plan of the extended reading: what it changes in the plan ILBM reading works out,
// by the record's FORM type and depth. Only extended reading calls it; without it every plan is
// the ILBM one.
#pragma once

#include <cstdint>

class IlbmImage;
struct ConversionPlan;

// After plan.prepare for a BODY (or ABIT, DBOD) of bodyLength bytes: the route, sizes and alpha of
// the record's form and depth.
void extendPlan(ConversionPlan& plan, const IlbmImage& image, uint32_t bodyLength);

// How an ILBM of more than 8 planes other than 24 is read: its planes as a full colour map's index
// (9 to 16 planes with at least 2^planes entries), as n planes a channel (3n planes up to 48, 32
// and 64 with a fourth channel of alpha), or not at all (any other depth: as ILBM reading does).
enum class DeepIlbmReading { AsIlbm, WideIndex, Channels };
DeepIlbmReading deepIlbmReading(uint32_t bitplanes, uint32_t colourEntries, uint32_t& channelBits, bool& alpha);
