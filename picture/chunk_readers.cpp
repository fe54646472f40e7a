// The BMHD, CMAP and CAMG readers: the header fields, the colour map and the view mode.
#include "ilbm_image.h"

#include "decoder_messages.h"
#include "file_reader.h"
#include "picture_decoding.h"

void traceBitmapHeader(DecoderHost& host, const BitmapHeader& header)
{
    host.trace("IFF Width = ", header.width);
    host.trace("IFF Height = ", header.height);
    host.trace("IFF X Position = ", static_cast<uint32_t>(header.x));
    host.trace("IFF Y Position = ", static_cast<uint32_t>(header.y));
    host.trace("IFF Bitplanes = ", header.bitplanes);
    host.trace("IFF Masking = ", header.masking);
    host.trace("IFF Compression = ", header.compression);
    host.trace("IFF Pad Byte = ", header.pad);
    host.trace("IFF Transparent Colour = ", header.transColour);
    host.trace("IFF X Aspect Ratio = ", header.xAspect);
    host.trace("IFF Y Aspect Ratio = ", header.yAspect);
    host.trace("IFF Page Width = ", static_cast<uint32_t>(header.pageWidth));
    host.trace("IFF Page Height = ", static_cast<uint32_t>(header.pageHeight));
}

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
    traceBitmapHeader(host, image);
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
