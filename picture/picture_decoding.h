// The decoder's steps over the picture record, below its face: what the walk, the chunk and body
// readers and the conversion do to a record. The tests drive them one by one.
#pragma once

#include "conversion_plan.h"

#include <cstdint>

class IlbmImage;

// The conversion plan for a BODY of bodyLength bytes, from what the record holds before it.
void preparePlan(ConversionPlan& plan, const IlbmImage& image, uint32_t bodyLength);
