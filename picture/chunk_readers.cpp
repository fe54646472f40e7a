// The BMHD, CMAP and CAMG readers: the header fields, the colour map and the view mode.
#include "ilbm_image.h"

#include "error_box.h"
#include "file_reader.h"
#include "allocation.h"
#include "trace.h"


namespace {

bool fail(const char* text)
{
    showMessageBox(text, "Error", BoxIcon::Error);
    return false;
}

} // namespace

bool IlbmImage::readBitmapHeader(FileReader& file)
{
    unsigned char header[20];
    if (file.read(header, sizeof header) != sizeof header) {
        return fail("Unable to read the ILBM file's bitmap header!");
    }
    width = fromBigEndian16(header + 0);
    height = fromBigEndian16(header + 2);
    x = static_cast<int32_t>(fromBigEndian16(header + 4));
    y = static_cast<int32_t>(fromBigEndian16(header + 6));
    bitplanes = header[8];
    masking = header[9];
    compression = header[10];
    pad = header[11];
    transColour = fromBigEndian16(header + 12);
    xAspect = header[14];
    yAspect = header[15];
    pageWidth = static_cast<int32_t>(fromBigEndian16(header + 16));
    pageHeight = static_cast<int32_t>(fromBigEndian16(header + 18));

    if (width == 0 || height == 0 || bitplanes == 0) {
        return fail("Width, Height or Bitplane bytes are possibly corrupted!");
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
        return fail("Couldn't allocate memory for the Colour Map data!");
    }
    const size_t got = file.read(map, mapSize);
    const uint64_t rest = chunkLength - mapSize;
    if (got != mapSize || file.discard(rest) != rest) {
        return fail("Unable to read the ILBM file's Colour Map!");
    }
    traceLine("IFF ", numColours, " Colour Map data has been successfully read!");
    return true;
}

bool IlbmImage::readDisplayMode(uint32_t, FileReader& file)
{
    unsigned char bytes[4];
    if (file.read(bytes, 4) != 4) {
        return fail("Unable to read the IFF file's CAMG flag data!");
    }
    const uint32_t modeWord = fromBigEndian32(bytes);
    const uint32_t HOLD_AND_MODIFY = 0x800;
    const uint32_t EXTRA_HALF_BRITE = 0x80;
    if (modeWord & HOLD_AND_MODIFY) {
        viewMode = bitplanes == 8 ? VIEWMODE_HAM8 : VIEWMODE_HAM6;
    }
    if (modeWord & EXTRA_HALF_BRITE) {
        viewMode = VIEWMODE_EHB;
    }
    return true;
}
