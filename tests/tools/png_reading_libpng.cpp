// The PNG reader of the native tests, through libpng (whose errors longjmp out of read()).
#include "png_reading.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>

namespace {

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
    result.indexed = colourType == PNG_COLOR_TYPE_PALETTE;
    result.grey = colourType == PNG_COLOR_TYPE_GRAY;
    png_colorp palette = nullptr;
    int entries = 0;
    if (png_get_PLTE(png, info, &palette, &entries) != 0) result.paletteEntries = static_cast<unsigned>(entries);
    int unit = 0;
    result.hasAspect = png_get_pHYs(png, info, &result.xPerUnit, &result.yPerUnit, &unit) != 0;
    result.aspectInMetres = unit == PNG_RESOLUTION_METER;
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_strip_alpha(png);
    png_set_gray_to_rgb(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != 3 * static_cast<size_t>(result.width)) {
        result.error = "rows are not RGB after expansion";
        return false;
    }
    result.pixels.resize(3 * static_cast<size_t>(result.width) * result.height);
    std::vector<png_bytep> rows(result.height);
    for (uint32_t y = 0; y < result.height; ++y) rows[y] = result.pixels.data() + 3 * static_cast<size_t>(result.width) * y;
    png_read_image(png, rows.data());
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
        result.error = "unreadable";
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return result;
}
