// The PNG reader of the native tests, through libpng (whose errors longjmp out of read()).
#include "png_reading.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>

namespace {

// Stores the message in the ReadPng that readPng() passed as the error pointer, then jumps back to
// the setjmp in read(). It must not return, because libpng relies on its error handler not coming
// back.
void onError(png_structp png, png_const_charp message)
{
    static_cast<ReadPng*>(png_get_error_ptr(png))->error = message;
    std::longjmp(png_jmpbuf(png), 1);
}

void onWarning(png_structp, png_const_charp) {}

bool read(png_structp png, png_infop info, std::FILE* file, ReadPng& result)
{
    if (setjmp(png_jmpbuf(png)) != 0) return false;
    png_init_io(png, file);
    png_read_info(png, info);
    int bitDepth = 0, colourType = 0;
    png_get_IHDR(png, info, &result.width, &result.height, &bitDepth, &colourType, nullptr, nullptr, nullptr);
    result.bitDepth = static_cast<unsigned>(bitDepth);
    result.colourType = static_cast<unsigned>(colourType);
    result.indexed = colourType == PNG_COLOR_TYPE_PALETTE;
    result.grey = colourType == PNG_COLOR_TYPE_GRAY;
    png_colorp palette = nullptr;
    int entries = 0;
    if (png_get_PLTE(png, info, &palette, &entries) != 0) result.paletteEntries = static_cast<unsigned>(entries);
    png_bytep transparency = nullptr;
    int transparent = 0;
    result.hasTransparency = png_get_tRNS(png, info, &transparency, &transparent, nullptr) != 0;
    if (result.hasTransparency) result.transparencyBytes = static_cast<unsigned>(transparent);
    int unit = 0;
    result.hasAspect = png_get_pHYs(png, info, &result.xPerUnit, &result.yPerUnit, &unit) != 0;
    result.aspectInMetres = unit == PNG_RESOLUTION_METER;
    // Every picture as RGBA: palette and tRNS expanded, an opaque alpha added where there is none.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_read_update_info(png, info);
    const size_t width = result.width;
    if (png_get_rowbytes(png, info) != 4 * width) {
        result.error = "rows are not RGBA after expansion";
        return false;
    }
    std::vector<uint8_t> rgba(4 * width * result.height);
    std::vector<png_bytep> rows(result.height);
    for (uint32_t y = 0; y < result.height; ++y) rows[y] = rgba.data() + 4 * width * y;
    png_read_image(png, rows.data());
    result.pixels.resize(3 * width * result.height);
    result.alpha.resize(width * result.height);
    for (size_t i = 0; i < result.alpha.size(); ++i) {
        std::copy(rgba.begin() + static_cast<std::ptrdiff_t>(4 * i), rgba.begin() + static_cast<std::ptrdiff_t>(4 * i + 3),
                  result.pixels.begin() + static_cast<std::ptrdiff_t>(3 * i));
        result.alpha[i] = rgba[4 * i + 3];
    }
    png_read_end(png, nullptr);
    return true;
}

} // namespace

ReadPng readPng(const std::string& path)
{
    ReadPng result;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        result.error = "cannot open " + path;
        return result;
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &result, onError, onWarning);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (png == nullptr || info == nullptr) {
        result.error = "out of memory";
    } else if (!read(png, info, file, result) && result.error.empty()) {
        // Reached only when the failure left no text; a message from onError() or from the row
        // check is kept.
        result.error = "unreadable";
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return result;
}
