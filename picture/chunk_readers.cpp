// The BMHD, CMAP and CAMG readers: the header fields, the colour map and the view mode.
#include "ilbm_image.h"

#include "decoder_messages.h"
#include "file_reader.h"
#include "picture_decoding.h"

bool readBitmapHeader(IlbmImage& image, FileReader& file)
{
    DecoderHost& host = image.host();
    unsigned char bytes[BITMAP_HEADER_BYTES];
    if (file.read(bytes, sizeof bytes) != sizeof bytes) {
        return host.fail(MESSAGE_HEADER_UNREADABLE);
    }
    static_cast<BitmapHeader&>(image) = parseBitmapHeader(bytes);
    if (image.width == 0 || image.height == 0 || image.bitplanes == 0) {
        return host.fail(MESSAGE_HEADER_CORRUPTED);
    }
    host.trace("IFF Width = ", image.width);
    host.trace("IFF Height = ", image.height);
    host.trace("IFF X Position = ", static_cast<uint32_t>(image.x));
    host.trace("IFF Y Position = ", static_cast<uint32_t>(image.y));
    host.trace("IFF Bitplanes = ", image.bitplanes);
    host.trace("IFF Masking = ", image.masking);
    host.trace("IFF Compression = ", image.compression);
    host.trace("IFF Pad Byte = ", image.pad);
    host.trace("IFF Transparent Colour = ", image.transColour);
    host.trace("IFF X Aspect Ratio = ", image.xAspect);
    host.trace("IFF Y Aspect Ratio = ", image.yAspect);
    host.trace("IFF Page Width = ", static_cast<uint32_t>(image.pageWidth));
    host.trace("IFF Page Height = ", static_cast<uint32_t>(image.pageHeight));
    image.headerRead = true;
    return true;
}

bool readColourMap(IlbmImage& image, uint32_t chunkLength, FileReader& file)
{
    DecoderHost& host = image.host();
    image.numColours = chunkLength / 3;
    const size_t mapSize = static_cast<size_t>(image.numColours) * 3;
    // Cleared, so a short read leaves no stale bytes in the entries it did not reach.
    unsigned char* map = host.allocateClearedBuffer(mapSize);
    image.storeColourMap(map, mapSize);
    if (map == nullptr) {
        return host.fail(MESSAGE_COLOUR_MAP_ALLOCATION);
    }
    const size_t got = file.read(map, mapSize);
    const uint64_t rest = chunkLength - mapSize;
    if (got != mapSize || file.discard(rest) != rest) {
        return host.fail(MESSAGE_COLOUR_MAP_UNREADABLE);
    }
    host.trace("IFF ", image.numColours, " Colour Map data has been successfully read!");
    return true;
}

bool readDisplayMode(IlbmImage& image, uint32_t, FileReader& file)
{
    unsigned char bytes[4];
    if (file.read(bytes, 4) != 4) {
        return image.host().fail(MESSAGE_CAMG_UNREADABLE);
    }
    image.camgMode = fromBigEndian32(bytes);
    image.viewMode = viewModeAfterCamg(image.camgMode, image.bitplanes, image.viewMode);
    return true;
}
