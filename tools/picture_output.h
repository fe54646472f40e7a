// The converter's output: a picture written top row first as binary PPM or PNG. A named output is
// written to a temporary file beside it and renamed into place only once the picture is whole;
// standard output gets the finished file copied from an anonymous one. Until then a new picture
// may restart the output, and dropping the output leaves nothing behind.
#pragma once

#include "write_behind.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

enum class OutputFormat { Ppm, Png };

// The picture as its header gives it; an aspect of 0 on either side means none is known.
struct PictureShape {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t xAspect = 0;
    uint32_t yAspect = 0;
};

struct PngWriter;

class PictureOutput {
public:
    PictureOutput() = default;
    ~PictureOutput() { abandon(); }
    PictureOutput(const PictureOutput&) = delete;
    PictureOutput& operator=(const PictureOutput&) = delete;

    // The name "-" is standard output, always PPM. secondThread lets large writes overlap the caller's
    // work. On failure, reason says why.
    bool open(const std::string& path, OutputFormat format, bool secondThread, std::string& reason);
    // Starts the picture, or starts over with a new one.
    bool begin(const PictureShape& shape);
    // Where the next row may be made in place (bytes of room), or null; writeRow then takes it as is.
    unsigned char* rowSpace(size_t bytes);
    // One row of 3 x width bytes, top row first; begin must have succeeded.
    bool writeRow(const unsigned char* pixels);
    // Completes the picture and puts it in place.
    bool finish(std::string& reason);
    // Drops whatever was written.
    void abandon();

private:
    bool createFile();
    void closeFile();
    bool failWith(int error);
    std::string failureText() const;

    std::string path;
    std::string temporaryPath;  // empty for standard output
    OutputFormat format = OutputFormat::Ppm;
    std::FILE* file = nullptr;
    WriteBehind writer;
    bool writeOnSecondThread = false;
    unsigned char* reservedRow = nullptr;
    PngWriter* png = nullptr;
    uint32_t rowBytes = 0;
    bool begun = false;
    int failure = 0;             // errno of the first failed step, or -1 for a PNG library error
    char pngMessage[128] = "";
};

// The format an output name asks for by its extension, letter case ignored; false for neither.
bool formatFromName(const std::string& path, OutputFormat& format);
