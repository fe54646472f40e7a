// Plane data from pixels for the tests: interleaved ILBM body rows built from a function that
// gives each pixel's plane bits, and a few byte-level helpers for comparing decoded pictures.
#pragma once

#include "ilbm_builder.h"
#include "ilbm_image.h"

#include <cstdint>
#include <functional>
#include <sstream>
#include <iomanip>
#include <string>

// planeBits(x, y) returns the pixel's bits, bit p for plane p; the mask plane (when wanted) is
// filled with maskByte. Rows are whole 16-bit words per plane, top row first.
inline Bytes planarBody(uint32_t width, uint32_t height, uint32_t planes, bool maskPlane,
                        const std::function<uint64_t(uint32_t, uint32_t)>& planeBits,
                        uint8_t maskByte = 0xFF)
{
    const uint32_t planeRow = (width + 15) / 16 * 2;
    const uint32_t rowPlanes = planes + (maskPlane ? 1 : 0);
    Bytes body(size_t(height) * rowPlanes * planeRow, 0);
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* row = body.data() + size_t(y) * rowPlanes * planeRow;
        for (uint32_t x = 0; x < width; ++x) {
            uint64_t bits = planeBits(x, y);
            for (uint32_t p = 0; p < planes; ++p)
                if (p < 64 && ((bits >> p) & 1)) row[p * planeRow + x / 8] |= uint8_t(0x80 >> (x % 8));
        }
        if (maskPlane)
            for (uint32_t i = 0; i < planeRow; ++i) row[planes * planeRow + i] = maskByte;
    }
    return body;
}

inline Bytes rgbBytes(const IlbmImage& image)
{
    if (!image.rgbData) return {};
    return Bytes(image.rgbData, image.rgbData + image.rgbRowStride() * image.rgbHeight);
}

inline Bytes colourMapBytes(const IlbmImage& image)
{
    if (!image.colourMap) return {};
    return Bytes(image.colourMap, image.colourMap + image.colourMapSize);
}

inline Bytes bodyBytes(const IlbmImage& image)
{
    if (!image.bodyData) return {};
    return Bytes(image.bodyData, image.bodyData + image.bodySize);
}

inline std::string hexBytes(const Bytes& bytes)
{
    std::ostringstream out;
    for (size_t i = 0; i < bytes.size(); ++i)
        out << (i ? " " : "") << std::hex << std::uppercase << std::setw(2) << std::setfill('0') << int(bytes[i]);
    return out.str();
}

// A colour map of count entries, entry i being (i, 2i, 3i) mod 256 unless set otherwise.
inline Bytes rampColourMap(uint32_t count)
{
    Bytes map;
    for (uint32_t i = 0; i < count; ++i) {
        map.push_back(uint8_t(i));
        map.push_back(uint8_t(2 * i));
        map.push_back(uint8_t(3 * i));
    }
    return map;
}
