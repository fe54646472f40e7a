// The BMHD, CMAP and CAMG readers: the header fields, the colour map and the view mode.
#include "ilbm_image.h"

#include "allocation.h"
#include "error_box.h"
#include "file_reader.h"
#include "picture_decoding.h"
#include "trace.h"

// Fills the record from the fixed-size header block. The fields are stored before they are
// checked, so a header rejected for a zero width, height or bitplane count has still replaced the
// record's values; headerRead is set only once the checks have passed.
bool readBitmapHeader(IlbmImage& image, FileReader& file)
{
    unsigned char bytes[BITMAP_HEADER_BYTES];
    if (file.read(bytes, sizeof bytes) != sizeof bytes) {
        return failWithBox(MESSAGE_HEADER_UNREADABLE);
    }
    image.storeHeader(parseBitmapHeader(bytes));
    if (image.width == 0 || image.height == 0 || image.bitplanes == 0) {
        return failWithBox(MESSAGE_HEADER_CORRUPTED);
    }
    traceLine("IFF Width = ", image.width);
    traceLine("IFF Height = ", image.height);
    traceLine("IFF X Position = ", static_cast<uint32_t>(image.x));
    traceLine("IFF Y Position = ", static_cast<uint32_t>(image.y));
    traceLine("IFF Bitplanes = ", image.bitplanes);
    traceLine("IFF Masking = ", image.masking);
    traceLine("IFF Compression = ", image.compression);
    traceLine("IFF Pad Byte = ", image.pad);
    traceLine("IFF Transparent Colour = ", image.transColour);
    traceLine("IFF X Aspect Ratio = ", image.xAspect);
    traceLine("IFF Y Aspect Ratio = ", image.yAspect);
    traceLine("IFF Page Width = ", static_cast<uint32_t>(image.pageWidth));
    traceLine("IFF Page Height = ", static_cast<uint32_t>(image.pageHeight));
    image.headerRead = true;
    return true;
}

bool readColourMap(IlbmImage& image, uint32_t chunkLength, FileReader& file)
{
    // Whole 3-byte entries only: a length of 50 gives 16 entries, a mapSize of 48 and a rest of 2.
    // A length below 3 gives no entries, which is not a failure, since a zero-size allocation
    // still returns a valid buffer.
    image.numColours = chunkLength / 3;
    const size_t mapSize = static_cast<size_t>(image.numColours) * 3;
    // Cleared, so a short read leaves no stale bytes in the entries it did not reach.
    unsigned char* map = allocateClearedBuffer(mapSize);
    // Handed to the record before the null check and the read, so the failure returns below leave
    // the map with the record and free nothing here.
    image.storeColourMap(map, mapSize);
    if (map == nullptr) {
        return failWithBox(MESSAGE_COLOUR_MAP_ALLOCATION);
    }
    const size_t got = file.read(map, mapSize);
    const uint64_t rest = chunkLength - mapSize;
    // Dropping the 0 to 2 leftover bytes leaves the file at the end of the chunk's data; after a
    // short read the discard is not tried.
    if (got != mapSize || file.discard(rest) != rest) {
        return failWithBox(MESSAGE_COLOUR_MAP_UNREADABLE);
    }
    traceLine("IFF ", image.numColours, " Colour Map data has been successfully read!");
    return true;
}

bool readDisplayMode(IlbmImage& image, uint32_t, FileReader& file)
{
    unsigned char bytes[4];
    if (file.read(bytes, 4) != 4) {
        return failWithBox(MESSAGE_CAMG_UNREADABLE);
    }
    // The result also depends on the bitplanes and view mode the record holds at this moment, so
    // the order of the chunks matters.
    image.viewMode = viewModeAfterCamg(fromBigEndian32(bytes), image.bitplanes, image.viewMode);
    return true;
}
