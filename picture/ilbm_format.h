// The ILBM format's facts, at the bottom of the decoder: the view modes a CAMG chunk selects and its
// mode bits, big-endian numbers, the bitmap header as a value, and the size rules of every BODY
// (plane row bytes, source row bytes, the unpacked size) and of the RGB picture (its row stride).
#pragma once

#include <cstdint>

enum : int32_t {
    VIEWMODE_NORMAL = 0,
    VIEWMODE_HAM6 = 1,
    VIEWMODE_HAM8 = 2,
    VIEWMODE_EHB = 3,
};

// The two bits of the CAMG mode word that matter here.
constexpr uint32_t CAMG_HOLD_AND_MODIFY = 0x800;
constexpr uint32_t CAMG_EXTRA_HALF_BRITE = 0x80;

// The header's values that change how a BODY is read.
constexpr uint32_t COMPRESSION_BYTE_RUN1 = 1;  // every other value: stored plain
constexpr uint32_t MASKING_HAS_MASK = 1;       // a mask plane row behind each row's bitplanes
constexpr uint32_t MASKING_TRANSPARENT_COLOUR = 2;  // pixels of the header's transparentColor are clear
// A picture of this many planes carries its colours itself, eight planes each for red, green, blue.
constexpr uint32_t DEEP_PLANES = 24;
// A plane row is made of big-endian 16-bit words, pixel j of a word in its bit 15 - j.
constexpr uint32_t PIXELS_PER_WORD = 16;
constexpr uint32_t BITMAP_HEADER_BYTES = 20;

// Every multi-byte number of an IFF file is big-endian; 16-bit values are taken without sign.
inline uint32_t fromBigEndian32(const unsigned char bytes[4])
{
    return (static_cast<uint32_t>(bytes[0]) << 24) | (static_cast<uint32_t>(bytes[1]) << 16) |
           (static_cast<uint32_t>(bytes[2]) << 8) | static_cast<uint32_t>(bytes[3]);
}

inline uint32_t fromBigEndian16(const unsigned char bytes[2])
{
    return (static_cast<uint32_t>(bytes[0]) << 8) | static_cast<uint32_t>(bytes[1]);
}

// The view mode after a CAMG mode word: HAM8 for a HAM picture of 8 planes, HAM6 for any other
// HAM picture, EHB whenever its bit is set (over HAM); a word with neither bit keeps the mode.
inline int32_t viewModeAfterCamg(uint32_t modeWord, uint32_t bitplanes, int32_t viewMode)
{
    if (modeWord & CAMG_HOLD_AND_MODIFY) {
        viewMode = bitplanes == 8 ? VIEWMODE_HAM8 : VIEWMODE_HAM6;
    }
    if (modeWord & CAMG_EXTRA_HALF_BRITE) {
        viewMode = VIEWMODE_EHB;
    }
    return viewMode;
}

// The BMHD chunk's fields, in the order they stand in the chunk. x, y, pageWidth and pageHeight
// hold the file's 16-bit values without sign, as the record does.
struct BitmapHeader {
    uint32_t width;
    uint32_t height;
    int32_t x;
    int32_t y;
    uint32_t bitplanes;
    uint32_t masking;
    uint32_t compression;
    uint32_t pad;
    uint32_t transColour;
    uint32_t xAspect;
    uint32_t yAspect;
    int32_t pageWidth;
    int32_t pageHeight;
};

inline BitmapHeader parseBitmapHeader(const unsigned char bytes[BITMAP_HEADER_BYTES])
{
    BitmapHeader header;
    header.width = fromBigEndian16(bytes + 0);
    header.height = fromBigEndian16(bytes + 2);
    header.x = static_cast<int32_t>(fromBigEndian16(bytes + 4));
    header.y = static_cast<int32_t>(fromBigEndian16(bytes + 6));
    header.bitplanes = bytes[8];
    header.masking = bytes[9];
    header.compression = bytes[10];
    header.pad = bytes[11];
    header.transColour = fromBigEndian16(bytes + 12);
    header.xAspect = bytes[14];
    header.yAspect = bytes[15];
    header.pageWidth = static_cast<int32_t>(fromBigEndian16(bytes + 16));
    header.pageHeight = static_cast<int32_t>(fromBigEndian16(bytes + 18));
    return header;
}

// The size rules, in 64 bits: a header may ask for more than 32 bits can count.
// P: a plane row is a whole number of 16-bit words.
inline uint64_t planeRowBytes(uint32_t width)
{
    return (static_cast<uint64_t>(width) + PIXELS_PER_WORD - 1) / PIXELS_PER_WORD * 2;
}
// S: a source row holds a plane row per bitplane, and the mask plane row when masking is 1.
inline uint64_t sourceRowBytes(const BitmapHeader& header)
{
    const uint64_t planes = static_cast<uint64_t>(header.bitplanes) + (header.masking == MASKING_HAS_MASK ? 1 : 0);
    return planes * planeRowBytes(header.width);
}
// What a ByteRun1 body unpacks to: height source rows.
inline uint64_t unpackedBodyBytes(const BitmapHeader& header)
{
    return header.height * sourceRowBytes(header);
}
// R: an RGB row is 3 x width bytes of red, green, blue, then width mod 4 pad bytes, which make it
// a multiple of 4 bytes as glDrawPixels takes it at its default unpack alignment.
inline uint64_t rgbRowBytes(uint32_t width)
{
    return 3 * static_cast<uint64_t>(width) + width % 4;
}
