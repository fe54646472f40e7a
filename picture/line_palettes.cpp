#include "line_palettes.h"

#include "conversion_plan.h"
#include "ilbm_image.h"

LinePalettes::~LinePalettes() {}

bool LinePalettes::prepare(const IlbmImage&, const ConversionPlan&)
{
    return false;
}

bool LinePalettes::paletteOfRow(uint32_t, unsigned char*)
{
    return false;
}
