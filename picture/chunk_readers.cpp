// The BMHD, CMAP and CAMG readers: the header fields, the colour map and the view mode.
#include "ilbm_image.h"

#include "error_box.h"
#include "file_reader.h"
#include "allocation.h"
#include "trace.h"

bool IlbmImage::readBitmapHeader(FileReader& file)
{
    unsigned char bytes[BITMAP_HEADER_BYTES];
    if (file.read(bytes, sizeof bytes) != sizeof bytes) {
        return failWithBox(MESSAGE_HEADER_UNREADABLE);
    }
    storeHeader(parseBitmapHeader(bytes));
    if (width == 0 || height == 0 || bitplanes == 0) {
        return failWithBox(MESSAGE_HEADER_CORRUPTED);
    }
    traceLine("IFF Width = ", width);
    traceLine("IFF Height = ", height);
    traceLine("IFF X Position = ", static_cast<uint32_t>(x));
    traceLine("IFF Y Position = ", static_cast<uint32_t>(y));
    traceLine("IFF Bitplanes = ", bitplanes);
    traceLine("IFF Masking = ", masking);
    traceLine("IFF Compression = ", compression);
    traceLine("IFF Pad Byte = ", pad);
    traceLine("IFF Transparent Colour = ", transColour);
    traceLine("IFF X Aspect Ratio = ", xAspect);
    traceLine("IFF Y Aspect Ratio = ", yAspect);
    traceLine("IFF Page Width = ", static_cast<uint32_t>(pageWidth));
    traceLine("IFF Page Height = ", static_cast<uint32_t>(pageHeight));
    headerRead = true;
    return true;
}

bool IlbmImage::readColourMap(uint32_t chunkLength, FileReader& file)
{
    numColours = chunkLength / 3;
    const size_t mapSize = static_cast<size_t>(numColours) * 3;
    // Cleared, so a short read leaves no stale bytes in the entries it did not reach.
    unsigned char* map = allocateClearedBuffer(mapSize);
    storeColourMap(map, mapSize);
    if (map == nullptr) {
        return failWithBox(MESSAGE_COLOUR_MAP_ALLOCATION);
    }
    const size_t got = file.read(map, mapSize);
    const uint64_t rest = chunkLength - mapSize;
    if (got != mapSize || file.discard(rest) != rest) {
        return failWithBox(MESSAGE_COLOUR_MAP_UNREADABLE);
    }
    traceLine("IFF ", numColours, " Colour Map data has been successfully read!");
    return true;
}

bool IlbmImage::readDisplayMode(uint32_t, FileReader& file)
{
    unsigned char bytes[4];
    if (file.read(bytes, 4) != 4) {
        return failWithBox(MESSAGE_CAMG_UNREADABLE);
    }
    viewMode = viewModeAfterCamg(fromBigEndian32(bytes), bitplanes, viewMode);
    return true;
}
