// Edit's copy (Ctrl+C) as plain bytes: the picture as shown at full size (each pixel repeated by
// the pixel aspect's factors) as a device-independent bitmap, the clipboard's CF_DIB: a
// BITMAPINFOHEADER, then 24-bit BI_RGB rows, bottom row first, blue, green, red, each padded to
// a multiple of 4. Written byte by byte, little-endian, so no Windows header is needed.
#pragma once

#include "pixel_aspect.h"
#include "rgb_picture.h"

#include <cstdint>

constexpr uint32_t DIB_HEADER_BYTES = 40;  // sizeof(BITMAPINFOHEADER)

// The bitmap's size in bytes, header included; 0 when the picture is empty or a side does not
// fit the header's signed 32-bit fields.
uint64_t clipboardBitmapBytes(const RgbPicture& picture, AspectFactors aspect);

// Writes the bitmap into out, which holds clipboardBitmapBytes(picture, aspect) bytes (not 0).
void writeClipboardBitmap(const RgbPicture& picture, AspectFactors aspect, unsigned char* out);
