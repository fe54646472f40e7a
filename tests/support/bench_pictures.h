// The benchmark's pictures: five large ILBM files of the kinds the decoder handles, with content that
// mixes flat areas, gradients and noise so that ByteRun1 meets both runs and literals.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class BenchKind { Deep24, Palette8, Ham6, Ham8, Plain5, Rgb8Runs, AcbmPlain5, DeepForm, Deep48, Rgb8Spans, Deep24Spans };

struct BenchPicture {
    BenchKind kind;
    const char* name;       // also the file name, with ".iff"
    const char* label;      // for tables
    uint32_t width;
    uint32_t height;
    uint32_t planes;
    bool byteRun1;
};

const std::vector<BenchPicture>& benchPictures();
// The extended reading's pictures (read only with it on), each the same content and size as the
// ILBM picture named ilbmName that its time is held against: RGB8 runs and FORM DEEP runs beside
// the 24-plane picture, a 48-plane ILBM too, an ACBM beside the plain 5-plane one. The tiles' noise
// and gradients make a run of one pixel of most RGB8 records; the spans pictures, RGB8 and the
// 24-plane ILBM it is held against, give those tiles a colour per 8 pixels, as runs go in painted
// and rendered pictures.
struct ExtendedBenchPicture {
    BenchPicture picture;
    const char* ilbmName;  // null: the picture is itself the ILBM another one is held against
};
const std::vector<ExtendedBenchPicture>& extendedBenchPictures();

// The RGB picture as the decoder leaves it: rows of 3 x width + width mod 4 bytes.
uint64_t benchRgbBytes(const BenchPicture& picture);
// The plane data as the decoder holds it: height x planes x row bytes.
uint64_t benchBodyBytes(const BenchPicture& picture);

// Writes the picture to folder/name.iff; false with a message on standard error when it cannot.
bool writeBenchPicture(const BenchPicture& picture, const std::string& folder);
