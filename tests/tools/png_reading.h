// Reading back a PNG the converter wrote: its header facts and its pixels as RGB bytes, top row
// first, whatever colour type and bit depth it is stored at. libpng natively (png_reading_libpng.cpp).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ReadPng {
    uint32_t width = 0;
    uint32_t height = 0;
    bool indexed = false;
    bool grey = false;
    unsigned bitDepth = 0;
    unsigned paletteEntries = 0;
    bool hasAspect = false;
    uint32_t xPerUnit = 0;
    uint32_t yPerUnit = 0;
    bool aspectInMetres = false;  // pHYs unit 1; 0 is an aspect alone
    std::vector<uint8_t> pixels;  // 3 bytes a pixel
    std::string error;            // why it could not be read, empty if it could
};

ReadPng readPng(const std::string& path);
