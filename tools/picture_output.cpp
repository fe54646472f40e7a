// Writing the converter's output: the PPM and PNG encodings (PNG through libpng, which reports
// errors by longjmp, so the frames it may jump out of hold nothing with a destructor), the
// temporary file beside the output and the rename that puts it in place.
#include "picture_output.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstring>
#include <filesystem>
#include <new>
#include <system_error>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <process.h>
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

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

unsigned long processId()
{
#ifdef _WIN32
    return static_cast<unsigned long>(_getpid());
#else
    return static_cast<unsigned long>(getpid());
#endif
}

// Puts the finished file in place: the name always holds a whole file, the old or the new. A plain
// rename, so that ext4 writes the new file's blocks out before the old file goes (a swap and unlink
// would be faster but could leave an empty output after a power loss).
bool replaceFile(const std::string& from, const std::string& to)
{
#ifdef _WIN32
    return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
#else
    return std::rename(from.c_str(), to.c_str()) == 0;
#endif
}

// The output is replaced by a rename, which would swap a device or a pipe for a plain file: only a
// regular file (or no file yet) may stand under that name.
bool mayReplace(const std::string& outputPath)
{
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(outputPath, error);
    return !std::filesystem::exists(status) || std::filesystem::is_regular_file(status);
}

// A file whose size is known up front gets its blocks in one go: ext4 otherwise reserves and maps them
// one page at a time as the writes arrive, which costs a third of writing a large picture. A hint only.
void reserveSpace(std::FILE* file, uint64_t size)
{
#if defined(__linux__) && defined(FALLOC_FL_KEEP_SIZE)
    if (size <= static_cast<uint64_t>(INT64_MAX)) {
        fallocate(fileno(file), FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size));
    }
#else
    (void)file;
    (void)size;
#endif
}

void onPngError(png_structp png, png_const_charp message);
void onPngWarning(png_structp, png_const_charp) {}

} // namespace

struct PngWriter {
    std::jmp_buf jump;
    png_structp png = nullptr;
    png_infop info = nullptr;
    char message[128] = "";
};

namespace {

void onPngError(png_structp png, png_const_charp message)
{
    PngWriter* writer = static_cast<PngWriter*>(png_get_error_ptr(png));
    std::snprintf(writer->message, sizeof writer->message, "%s", message);
    std::longjmp(writer->jump, 1);
}

void destroyPng(PngWriter*& writer)
{
    if (writer == nullptr) return;
    png_destroy_write_struct(&writer->png, writer->info != nullptr ? &writer->info : nullptr);
    delete writer;
    writer = nullptr;
}

void onPngWrite(png_structp png, png_bytep data, size_t length)
{
    static_cast<WriteBehind*>(png_get_io_ptr(png))->append(data, length);
}

void onPngFlush(png_structp) {}

bool startPng(PngWriter& writer, WriteBehind& output, const PictureShape& shape)
{
    if (setjmp(writer.jump) != 0) return false;
    png_set_write_fn(writer.png, &output, onPngWrite, onPngFlush);
    // Speed over the last few per cent of size: the converter's job is a faithful picture, quickly.
    png_set_compression_level(writer.png, 1);
    png_set_IHDR(writer.png, writer.info, shape.width, shape.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (shape.xAspect != 0 && shape.yAspect != 0) {
        // xAspect:yAspect is a pixel's width to its height, so the pixels per unit go the other way.
        png_set_pHYs(writer.png, writer.info, shape.yAspect, shape.xAspect, PNG_RESOLUTION_UNKNOWN);
    }
    png_write_info(writer.png, writer.info);
    return true;
}

bool writePngRow(PngWriter& writer, const unsigned char* pixels)
{
    if (setjmp(writer.jump) != 0) return false;
    png_write_row(writer.png, pixels);
    return true;
}

bool endPng(PngWriter& writer)
{
    if (setjmp(writer.jump) != 0) return false;
    png_write_end(writer.png, writer.info);
    return true;
}

} // namespace

bool formatFromName(const std::string& path, OutputFormat& format)
{
    if (endsWithIgnoringCase(path, ".ppm")) {
        format = OutputFormat::Ppm;
        return true;
    }
    if (endsWithIgnoringCase(path, ".png")) {
        format = OutputFormat::Png;
        return true;
    }
    return false;
}

bool PictureOutput::open(const std::string& outputPath, OutputFormat outputFormat, bool secondThread,
                         std::string& reason)
{
    abandon();
    writeOnSecondThread = secondThread;
    path = outputPath;
    format = outputFormat;
    failure = 0;
    pngMessage[0] = '\0';
    if (path != "-" && !mayReplace(path)) {
        reason = "cannot write " + path + ": not a regular file";
        return false;
    }
    if (!createFile()) {
        reason = failureText();
        return false;
    }
    return true;
}

// Creates a file of a fresh name beside the output; "x" keeps it from ever opening someone else's file.
bool PictureOutput::createFile()
{
    if (path == "-") {
        temporaryPath.clear();
        file = std::tmpfile();
    } else {
        for (unsigned attempt = 0; attempt < 100; ++attempt) {
            temporaryPath = path + ".tmp" + std::to_string(processId()) + "-" + std::to_string(attempt);
            file = std::fopen(temporaryPath.c_str(), "wbx");
            if (file != nullptr || errno != EEXIST) break;
        }
    }
    if (file == nullptr) {
        temporaryPath.clear();
        return failWith(errno);
    }
    // The writer does the buffering, in blocks far larger than stdio's.
    std::setvbuf(file, nullptr, _IONBF, 0);
    if (!writer.start(file, writeOnSecondThread)) return failWith(ENOMEM);
    return true;
}

void PictureOutput::closeFile()
{
    destroyPng(png);
    writer.stop();
    if (file != nullptr) {
        std::fclose(file);
        file = nullptr;
    }
    if (!temporaryPath.empty()) {
        std::remove(temporaryPath.c_str());
        temporaryPath.clear();
    }
    begun = false;
}

bool PictureOutput::failWith(int error)
{
    if (failure == 0) failure = error != 0 ? error : EIO;
    return false;
}

std::string PictureOutput::failureText() const
{
    const std::string where = path == "-" ? "standard output" : path;
    if (failure == -1) return "cannot write " + where + ": " + pngMessage;
    return "cannot write " + where + ": " + std::generic_category().message(failure);
}

bool PictureOutput::begin(const PictureShape& shape)
{
    if (failure != 0) return false;
    if (begun) {
        // A later picture replaces the one begun: start again from an empty file.
        closeFile();
        if (!createFile()) return false;
    }
    if (file == nullptr) return failWith(EBADF);
    begun = true;
    rowBytes = 3 * shape.width;
    if (format == OutputFormat::Ppm) {
        char header[48];
        const int length = std::snprintf(header, sizeof header, "P6\n%lu %lu\n255\n",
                                         static_cast<unsigned long>(shape.width), static_cast<unsigned long>(shape.height));
        writer.append(header, static_cast<size_t>(length));
        reserveSpace(file, static_cast<uint64_t>(length) + static_cast<uint64_t>(rowBytes) * shape.height);
        return true;
    }
    png = new (std::nothrow) PngWriter;
    if (png == nullptr) return failWith(ENOMEM);
    png->png = png_create_write_struct(PNG_LIBPNG_VER_STRING, png, onPngError, onPngWarning);
    if (png->png != nullptr) png->info = png_create_info_struct(png->png);
    if (png->png == nullptr || png->info == nullptr) return failWith(ENOMEM);
    if (!startPng(*png, writer, shape)) {
        std::snprintf(pngMessage, sizeof pngMessage, "%s", png->message);
        return failWith(-1);
    }
    return true;
}

bool PictureOutput::writeRow(const unsigned char* pixels)
{
    if (failure != 0 || !begun) return false;
    if (format == OutputFormat::Ppm) {
        if (pixels == reservedRow) {
            writer.commit(rowBytes);
        } else {
            writer.append(pixels, rowBytes);
        }
        reservedRow = nullptr;
        return true;
    }
    if (!writePngRow(*png, pixels)) {
        std::snprintf(pngMessage, sizeof pngMessage, "%s", png->message);
        return failWith(-1);
    }
    return true;
}

bool PictureOutput::finish(std::string& reason)
{
    bool done = failure == 0 && begun;
    if (done && format == OutputFormat::Png && !endPng(*png)) {
        std::snprintf(pngMessage, sizeof pngMessage, "%s", png->message);
        done = failWith(-1);
    }
    destroyPng(png);
    if (done && !writer.finish()) done = failWith(writer.error());
    if (done && std::fflush(file) != 0) done = failWith(errno);
    if (done && temporaryPath.empty()) {
        // Standard output gets the finished file in one go.
        std::rewind(file);
        char chunk[64 * 1024];
        size_t got;
        while (done && (got = std::fread(chunk, 1, sizeof chunk, file)) != 0) {
            if (std::fwrite(chunk, 1, got, stdout) != got) done = failWith(errno);
        }
        if (done && (std::ferror(file) != 0 || std::fflush(stdout) != 0)) done = failWith(errno);
    }
    if (file != nullptr && std::fclose(file) != 0 && done) done = failWith(errno);
    file = nullptr;
    if (done && !temporaryPath.empty()) {
        if (replaceFile(temporaryPath, path)) {
            temporaryPath.clear();
        } else {
            done = failWith(errno);
        }
    }
    if (!done) {
        reason = failureText();
        abandon();
        return false;
    }
    begun = false;
    return true;
}

void PictureOutput::abandon()
{
    closeFile();
}

unsigned char* PictureOutput::rowSpace(size_t bytes)
{
    reservedRow = format == OutputFormat::Ppm && begun && failure == 0 && bytes <= WriteBehind::ROW_ROOM
                      ? writer.reserve(bytes)
                      : nullptr;
    return reservedRow;
}
