// The PNG encoder. libpng reports errors by longjmp, so the frames it may jump out of hold
// nothing with a destructor; its message becomes the encoder's failure.
#include "png_sink.h"

#include "ilbm_format.h"

#include <png.h>
#include <zlib.h>

#include <cerrno>
#include <csetjmp>
#include <new>
#include <system_error>

struct PngState {
    std::jmp_buf jump;
    png_structp png = nullptr;
    png_infop info = nullptr;
    char message[128] = "";
};

namespace {

void onPngError(png_structp png, png_const_charp message)
{
    PngState* state = static_cast<PngState*>(png_get_error_ptr(png));
    std::snprintf(state->message, sizeof state->message, "%s", message);
    std::longjmp(state->jump, 1);
}

void onPngWarning(png_structp, png_const_charp) {}

void onPngWrite(png_structp png, png_bytep data, size_t length)
{
    static_cast<WriteBehind*>(png_get_io_ptr(png))->append(data, length);
}

void onPngFlush(png_structp) {}

bool startPng(PngState& state, WriteBehind& output, const BitmapHeader& header)
{
    if (setjmp(state.jump) != 0) return false;
    png_set_write_fn(state.png, &output, onPngWrite, onPngFlush);
    // Speed over the last few per cent of size: the converter's job is a faithful picture, quickly.
    png_set_compression_level(state.png, 1);
    png_set_IHDR(state.png, state.info, header.width, header.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (header.xAspect != 0 && header.yAspect != 0) {
        // xAspect:yAspect is a pixel's width to its height, so the pixels per unit go the other way.
        png_set_pHYs(state.png, state.info, header.yAspect, header.xAspect, PNG_RESOLUTION_UNKNOWN);
    }
    png_write_info(state.png, state.info);
    return true;
}

bool writePngRow(PngState& state, const unsigned char* pixels)
{
    if (setjmp(state.jump) != 0) return false;
    png_write_row(state.png, pixels);
    return true;
}

bool endPng(PngState& state)
{
    if (setjmp(state.jump) != 0) return false;
    png_write_end(state.png, state.info);
    return true;
}

} // namespace

PngSink::~PngSink()
{
    if (png == nullptr) return;
    png_destroy_write_struct(&png->png, png->info != nullptr ? &png->info : nullptr);
    delete png;
}

void PngSink::startPicture(const BitmapHeader& header)
{
    png = new (std::nothrow) PngState;
    if (png == nullptr) {
        failure = std::generic_category().message(ENOMEM);
        return;
    }
    png->png = png_create_write_struct(PNG_LIBPNG_VER_STRING, png, onPngError, onPngWarning);
    if (png->png != nullptr) png->info = png_create_info_struct(png->png);
    if (png->png == nullptr || png->info == nullptr) {
        failure = std::generic_category().message(ENOMEM);
        return;
    }
    if (!startPng(*png, stream, header)) failure = png->message;
}

void PngSink::takeRow(const unsigned char* row)
{
    if (failed()) return;
    if (!writePngRow(*png, row)) failure = png->message;
}

bool PngSink::finish()
{
    if (!failed() && !endPng(*png)) failure = png->message;
    return !failed();
}

std::string pngLibraryVersions()
{
    return std::string("libpng ") + png_get_libpng_ver(nullptr) + ", zlib " + zlibVersion();
}
