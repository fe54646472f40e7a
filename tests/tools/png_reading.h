// Reading back a PNG the converter wrote: its header facts, its pixels as RGB bytes and their alpha,
// top row first, whatever colour type and bit depth it is stored at. libpng natively
// (png_reading_libpng.cpp), the Imaging Component on Windows (png_reading_wic.cpp).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ReadPng {
    uint32_t width = 0;
    uint32_t height = 0;
    bool indexed = false;
    bool grey = false;
    unsigned colourType = 0;      // IHDR's: 0 grey, 2 RGB, 3 indexed, 4 grey and alpha, 6 RGBA
    unsigned bitDepth = 0;
    unsigned paletteEntries = 0;
    bool hasTransparency = false;  // a tRNS chunk
    unsigned transparencyBytes = 0;  // its length: for an indexed picture, the entries it lists
    bool hasAspect = false;
    uint32_t xPerUnit = 0;
    uint32_t yPerUnit = 0;
    bool aspectInMetres = false;  // pHYs unit 1; 0 is an aspect alone
    std::vector<uint8_t> pixels;  // 3 bytes a pixel
    std::vector<uint8_t> alpha;   // 1 byte a pixel, 255 throughout for a PNG without transparency
    std::string error;            // why it could not be read, empty if it could
};

ReadPng readPng(const std::string& path);
