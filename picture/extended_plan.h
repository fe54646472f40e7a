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

// How an ILBM of more than 8 planes other than 24 is read: 9 to 16 planes as indices into a full
// colour map (at least 2^planes entries); else 3n planes up to 48 as n planes a channel, 32 and 64
// as four channels, the fourth alpha; else 9 to 16 planes as indices into the colour map there is,
// or grey levels without one; any other depth as ILBM reading does.
enum class DeepIlbmReading { AsIlbm, WideIndex, Channels };
DeepIlbmReading deepIlbmReading(uint32_t bitplanes, uint32_t colourEntries, uint32_t& channelBits, bool& alpha);
