#include "extended_plan.h"

#include "conversion_plan.h"
#include "ilbm_image.h"

namespace {

// Sizes for source rows of rowBytes each, height of them: a packed body unpacks to all of them,
// a plain one gives the rows its length starts. planeRowBytes stays the width's, for the row
// converter's pixel rows.
void sizeRows(ConversionPlan& plan, uint64_t rowBytes, uint32_t bodyLength)
{
    plan.imageRowBytes = rowBytes;
    plan.sourceRowBytes = rowBytes;
    plan.bodyBytes = plan.packed ? plan.height * rowBytes : bodyLength;
    plan.rowCount = 0;
    if (plan.bodyBytes != 0 && rowBytes != 0) {
        const uint64_t rows = (plan.bodyBytes + rowBytes - 1) / rowBytes;
        plan.rowCount = rows < plan.height ? rows : plan.height;
    }
}

void extendIlbm(ConversionPlan& plan, const IlbmImage& image)
{
    if (plan.bitplanes <= 8 || plan.bitplanes == DEEP_PLANES) {
        return;
    }
    uint32_t bits = 0;
    bool alpha = false;
    switch (deepIlbmReading(plan.bitplanes, image.coloursHeld(), bits, alpha)) {
    case DeepIlbmReading::WideIndex:
        plan.route = RowRoute::WideIndex;
        plan.viewMode = VIEWMODE_NORMAL;
        plan.wideEntries = image.coloursHeld();
        plan.wideColourMap = plan.wideEntries != 0 ? image.colourMap : nullptr;
        // Low and high plane bits a byte each, then the indices two bytes each.
        plan.scratchBytes = 4 * (plan.planeRowBytes / 2 * PIXELS_PER_WORD);
        if (plan.header.masking == MASKING_TRANSPARENT_COLOUR && plan.header.transColour < (1u << plan.bitplanes)) {
            plan.alpha = AlphaSource::TransparentColour;
        }
        break;
    case DeepIlbmReading::Channels:
        plan.route = RowRoute::DeepChannels;
        plan.viewMode = VIEWMODE_NORMAL;
        plan.channelBits = bits;
        plan.channelAlpha = alpha;
        // Four channels of a byte a pixel.
        plan.scratchBytes = 4 * (plan.planeRowBytes / 2 * PIXELS_PER_WORD);
        if (alpha) {
            plan.alpha = AlphaSource::Channel;
        }
        break;
    case DeepIlbmReading::AsIlbm:
        break;
    }
}

} // namespace

DeepIlbmReading deepIlbmReading(uint32_t bitplanes, uint32_t colourEntries, uint32_t& channelBits, bool& alpha)
{
    alpha = false;
    channelBits = 0;
    if (bitplanes <= 8 || bitplanes == DEEP_PLANES) {
        return DeepIlbmReading::AsIlbm;
    }
    const bool indexable = bitplanes <= 16;
    if (indexable && colourEntries >= (1u << bitplanes)) {
        return DeepIlbmReading::WideIndex;
    }
    if (bitplanes == 32 || bitplanes == 64) {
        channelBits = bitplanes / 4;
        alpha = true;
        return DeepIlbmReading::Channels;
    }
    if (bitplanes % 3 == 0 && bitplanes <= 48) {
        channelBits = bitplanes / 3;
        return DeepIlbmReading::Channels;
    }
    // 10, 11, 13, 14 and 16 planes: indices into whatever colour map there is (black beyond it),
    // or without one grey levels, as netpbm reads them.
    return indexable ? DeepIlbmReading::WideIndex : DeepIlbmReading::AsIlbm;
}

void extendPlan(ConversionPlan& plan, const IlbmImage& image, uint32_t bodyLength)
{
    plan.form = image.extended.form;
    switch (plan.form) {
    case PictureForm::Ilbm:
    case PictureForm::Acbm:
        extendIlbm(plan, image);
        break;
    case PictureForm::Pbm: {
        // Rows of a byte a pixel, padded to an even length; a mask plane means nothing here.
        plan.route = RowRoute::Chunky;
        plan.alpha = plan.header.masking == MASKING_TRANSPARENT_COLOUR && plan.header.transColour < 256
                         ? AlphaSource::TransparentColour
                         : AlphaSource::None;
        sizeRows(plan, static_cast<uint64_t>(plan.width) + (plan.width & 1), bodyLength);
        // The tables of the Chunky route, whatever depth the header gives: a byte is an index of
        // 8 bits however many planes the header claims, and a header of other than 8 planes left
        // them unfilled (24 planes take no palette at all).
        if (plan.bitplanes > 8) {
            plan.viewMode = VIEWMODE_NORMAL;
        }
        plan.refillPalette(image.colourMap, image.coloursHeld());
        break;
    }
    case PictureForm::Rgb8:
    case PictureForm::Rgbn:
    case PictureForm::Deep:
        // The form's own reader makes each row's pixels: DEEP as red, green, blue, alpha; the run
        // forms as the row's alpha and then its red, green, blue bytes, which go out in one copy.
        plan.route = plan.form == PictureForm::Deep ? RowRoute::Pixels : RowRoute::AlphaThenRgb;
        plan.viewMode = VIEWMODE_NORMAL;
        plan.packed = false;
        sizeRows(plan, 4 * static_cast<uint64_t>(plan.width), 0);
        plan.bodyBytes = plan.height * plan.sourceRowBytes;
        plan.rowCount = plan.height;
        plan.alpha = AlphaSource::Channel;
        break;
    }
}
