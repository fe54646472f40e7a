// brackwen-convert INPUT OUTPUT: decodes an IFF ILBM file with the viewer's own decoder and writes the
// finished picture, top row first, as binary PPM (.ppm) or PNG (.png). Standard output carries the
// decoder's trace unchanged; errors go to standard error. The output appears whole or not at all: it is
// written to a temporary file beside it and renamed into place.
#include "ilbm_image.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>
#include <system_error>

#ifdef _WIN32
#include <process.h>
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {

const char* const USAGE =
    "usage: brackwen-convert INPUT OUTPUT\n"
    "Decodes the IFF ILBM file INPUT and writes its picture to OUTPUT as binary PPM (.ppm) or PNG (.png).\n"
    "The decoder's trace goes to standard output. Exit status: 0 done, 1 failed, 2 wrong arguments.\n";

// Large enough that a PPM goes out in a handful of writes, small beside any picture worth timing.
constexpr size_t OUTPUT_BUFFER_BYTES = 1u << 20;

enum class OutputFormat { None, Ppm, Png };

enum ExitCode { EXIT_OK = 0, EXIT_FAILED = 1, EXIT_USAGE = 2 };

bool endsWithIgnoringCase(const std::string& text, const char* suffix)
{
    const size_t suffixLength = std::strlen(suffix);
    if (text.size() < suffixLength) return false;
    for (size_t i = 0; i < suffixLength; ++i) {
        char c = text[text.size() - suffixLength + i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != suffix[i]) return false;
    }
    return true;
}

OutputFormat formatFromName(const std::string& path)
{
    if (endsWithIgnoringCase(path, ".ppm")) return OutputFormat::Ppm;
    if (endsWithIgnoringCase(path, ".png")) return OutputFormat::Png;
    return OutputFormat::None;
}

// rgbData holds the picture bottom row first; this walks it top row first.
const unsigned char* pictureRow(const IlbmImage& image, uint32_t topRow)
{
    return image.rgbData + static_cast<size_t>(image.rgbHeight - 1 - topRow) * image.rgbRowStride();
}

bool writePpm(const IlbmImage& image, std::FILE* file)
{
    if (std::fprintf(file, "P6\n%lu %lu\n255\n", static_cast<unsigned long>(image.rgbWidth),
                     static_cast<unsigned long>(image.rgbHeight)) < 0) {
        return false;
    }
    const size_t rowBytes = static_cast<size_t>(image.rgbWidth) * 3;
    for (uint32_t row = 0; row < image.rgbHeight; ++row) {
        if (std::fwrite(pictureRow(image, row), 1, rowBytes, file) != rowBytes) return false;
    }
    return true;
}

struct PngFailure {
    std::jmp_buf jump;
    char message[256];
};

void onPngError(png_structp png, png_const_charp message)
{
    PngFailure* failure = static_cast<PngFailure*>(png_get_error_ptr(png));
    std::snprintf(failure->message, sizeof failure->message, "%s", message);
    std::longjmp(failure->jump, 1);
}

void onPngWarning(png_structp, png_const_charp) {}

// libpng reports errors by longjmp, so nothing with a destructor lives in this frame.
bool writePng(const IlbmImage& image, std::FILE* file, char* errorText, size_t errorTextSize)
{
    PngFailure failure;
    failure.message[0] = '\0';
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, onPngError, onPngWarning);
    if (png == nullptr) {
        std::snprintf(errorText, errorTextSize, "out of memory");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        std::snprintf(errorText, errorTextSize, "out of memory");
        return false;
    }
    if (setjmp(failure.jump) != 0) {
        png_destroy_write_struct(&png, &info);
        std::snprintf(errorText, errorTextSize, "%s", failure.message);
        return false;
    }
    png_init_io(png, file);
    // Speed over the last few per cent of size: the converter's job is a faithful picture, quickly.
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, image.rgbWidth, image.rgbHeight, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (uint32_t row = 0; row < image.rgbHeight; ++row) {
        png_write_row(png, pictureRow(image, row));
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

unsigned long processId()
{
#ifdef _WIN32
    return static_cast<unsigned long>(_getpid());
#else
    return static_cast<unsigned long>(getpid());
#endif
}

bool replaceFile(const std::string& from, const std::string& to)
{
#ifdef _WIN32
    return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
#else
    return std::rename(from.c_str(), to.c_str()) == 0;
#endif
}

// Creates a file of a fresh name beside the output; "x" keeps it from ever opening someone else's file.
std::FILE* createTemporaryBeside(const std::string& outputPath, std::string& temporaryPath)
{
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        temporaryPath = outputPath + ".tmp" + std::to_string(processId()) + "-" + std::to_string(attempt);
        std::FILE* file = std::fopen(temporaryPath.c_str(), "wbx");
        if (file != nullptr || errno != EEXIST) return file;
    }
    return nullptr;
}

// The output is replaced by a rename, which would swap a device or a pipe for a plain file: only a
// regular file (or no file yet) may stand under that name.
bool mayReplace(const std::string& outputPath)
{
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(outputPath, error);
    return !std::filesystem::exists(status) || std::filesystem::is_regular_file(status);
}

bool writePicture(const IlbmImage& image, OutputFormat format, const std::string& outputPath)
{
    if (!mayReplace(outputPath)) {
        std::fprintf(stderr, "brackwen-convert: cannot write %s: not a regular file\n", outputPath.c_str());
        return false;
    }
    std::string temporaryPath;
    std::FILE* file = createTemporaryBeside(outputPath, temporaryPath);
    if (file == nullptr) {
        std::fprintf(stderr, "brackwen-convert: cannot write %s: %s\n", outputPath.c_str(), std::strerror(errno));
        return false;
    }
    // glibc ignores the size unless it is handed the buffer; without one, every row is its own write.
    char* buffer = new (std::nothrow) char[OUTPUT_BUFFER_BYTES];
    if (buffer != nullptr) std::setvbuf(file, buffer, _IOFBF, OUTPUT_BUFFER_BYTES);

    char pngError[256] = "";
    bool written = format == OutputFormat::Ppm ? writePpm(image, file)
                                               : writePng(image, file, pngError, sizeof pngError);
    int writeErrno = errno;
    if (std::fclose(file) != 0 && written) {
        written = false;
        writeErrno = errno;
    }
    delete[] buffer;
    if (written && !replaceFile(temporaryPath, outputPath)) {
        written = false;
        writeErrno = errno;
    }
    if (!written) {
        std::remove(temporaryPath.c_str());
        const char* reason = pngError[0] != '\0' ? pngError : std::strerror(writeErrno);
        std::fprintf(stderr, "brackwen-convert: cannot write %s: %s\n", outputPath.c_str(), reason);
    }
    return written;
}

// The record lives only inside this call, so its destructor writes the trace's last line before exit.
int convert(const char* inputPath, const std::string& outputPath, OutputFormat format)
{
    IlbmImage image;
    if (!image.loadFile(inputPath)) return EXIT_FAILED;  // the error box has said why
    if (!image.isLoaded() || image.rgbWidth == 0 || image.rgbHeight == 0) {
        std::fprintf(stderr, "brackwen-convert: %s holds no picture (no BODY chunk after a valid BMHD)\n",
                     inputPath);
        return EXIT_FAILED;
    }
    return writePicture(image, format, outputPath) ? EXIT_OK : EXIT_FAILED;
}

}  // namespace

int main(int argc, char** argv)
{
    bool unknownOption = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(USAGE, stdout);
            return EXIT_OK;
        }
        // A file whose name begins with '-' can still be given as ./-name.
        unknownOption = unknownOption || argv[i][0] == '-';
    }
    if (argc != 3 || unknownOption) {
        std::fputs(USAGE, stderr);
        return EXIT_USAGE;
    }
    const std::string outputPath = argv[2];
    const OutputFormat format = formatFromName(outputPath);
    if (format == OutputFormat::None) {
        std::fprintf(stderr, "brackwen-convert: %s: OUTPUT must end in .ppm or .png\n", argv[2]);
        std::fputs(USAGE, stderr);
        return EXIT_USAGE;
    }
    return convert(argv[1], outputPath, format);
}
