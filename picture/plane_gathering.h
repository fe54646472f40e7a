// Plane rows to one byte per pixel: up to 8 consecutive plane rows gathered at once through bit
// transposes (16 plane bytes per step where SSE2 is there), and single plane rows added in at a
// shift for pictures of more than 8 planes. What the pixel bytes mean is the pixel rules' business.
#pragma once

#include <cstddef>
#include <cstdint>

// Pixels per plane byte: pixel j of a byte is its bit 7 - j.
constexpr size_t PIXELS_PER_PLANE_BYTE = 8;

// Gathers count consecutive plane rows (0 to 8; more counts as 8), each planeBytes after the one
// before, into one byte per pixel: bit r of a pixel byte comes from the r-th of those planes, and
// missing planes give 0 bits. Reads byteCount bytes of each plane row and writes 8 x byteCount
// pixel bytes to out.
void gatherPlanes(const unsigned char* planes, uint32_t count, size_t planeBytes, size_t byteCount,
                  unsigned char* out);

// Adds one plane row's bits, each shifted left by shift (0 to 7), to pixel bytes held 8 to a word:
// word k holds the pixels of plane byte k, pixel j in its memory byte j. The caller keeps every
// pixel byte's sum below 256, so nothing carries into the next pixel.
void addPlaneBits(const unsigned char* planeRow, size_t byteCount, unsigned shift, uint64_t* pixels);
