// The extended reading's picture forms PBM, ACBM, RGB8 and RGBN: pictures made here whose pixels
// are known, each loaded held and streamed (the two must agree, transparency included); the same
// pictures against ilbmtoppm and ffmpeg where those read them; the real files of these forms; the
// forms refused as ever with the extended reading off; and broken sizes that must stay inside
// every buffer (run under the sanitizer presets too).
#include "decoder_messages.h"
#include "extended_forms.h"
#include "file_reader.h"
#include "form_pictures.h"
#include "ilbm_image.h"
#include "ilbm_oracle.h"
#include "picture_fixtures.h"
#include "picture_sink.h"
#include "picture_streaming.h"
#include "test_environment.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

// A picture top row first, 3 bytes a pixel and no row pad; alpha a byte a pixel, empty when the
// load gave none.
struct Picture {
    uint32_t width = 0;
    uint32_t height = 0;
    Bytes rgb;
    Bytes alpha;
};

struct FormLoad {
    bool result = false;
    std::vector<RecordedBox> boxes;
    std::string trace;
    bool hasPicture = false;
    Picture picture;
};

std::string boxTexts(const FormLoad& load)
{
    std::string texts;
    for (const RecordedBox& box : load.boxes) texts += "[" + box.text + "]";
    return texts;
}

FormLoad heldLoad(const Bytes& file, bool extended = true, std::optional<uint64_t> limit = std::nullopt)
{
    RecordingHost host;
    if (limit) host.setLimit(*limit);
    IlbmImage image(host);
    image.extendedReading = extended;
    const LoadOutcome outcome = loadCaptured(image, file);
    FormLoad load{outcome.result, outcome.boxes, outcome.trace, image.isLoaded(), {}};
    if (load.hasPicture) {
        load.picture.width = image.rgbWidth;
        load.picture.height = image.rgbHeight;
        const size_t stride = image.rgbRowStride();
        for (uint32_t y = 0; y < image.rgbHeight; ++y) {
            const unsigned char* row = image.rgbData + (image.rgbHeight - 1 - y) * stride;
            load.picture.rgb.insert(load.picture.rgb.end(), row, row + 3 * size_t(image.rgbWidth));
        }
    }
    return load;
}

// A sink that asks for transparency, as the converter's --alpha does, or (alphaAsked false) one
// that does not, as its PPM output.
struct CollectingSink : PictureSink {
    bool alphaAsked = true;
    bool started = false;
    bool alphaStarted = false;
    Picture picture;

    void startPicture(const BitmapHeader& header) override
    {
        started = true;
        alphaStarted = false;
        picture = Picture();
        picture.width = header.width;
        picture.height = header.height;
    }
    unsigned char* rowSpace(size_t) override { return nullptr; }
    void takeRow(const unsigned char* row) override
    {
        picture.rgb.insert(picture.rgb.end(), row, row + 3 * size_t(picture.width));
    }
    bool takesAlpha() const override { return alphaAsked; }
    void startAlpha() override { alphaStarted = true; }
    void takeAlphaRow(const unsigned char* alpha) override
    {
        picture.alpha.insert(picture.alpha.end(), alpha, alpha + picture.width);
    }
};

FormLoad streamedLoad(const Bytes& file, std::optional<uint64_t> limit = std::nullopt, bool alphaAsked = true)
{
    RecordingHost host;
    if (limit) host.setLimit(*limit);
    IlbmImage image(host);
    image.extendedReading = true;
    CollectingSink sink;
    sink.alphaAsked = alphaAsked;
    FileReader reader(host);
    FormLoad load;
    load.result = streamBytes(image, reader, file.data(), file.size(), MEMORY_PICTURE_NAME, sink);
    load.boxes = host.boxes;
    load.trace = host.trace;
    load.hasPicture = sink.started;
    load.picture = sink.picture;
    EXPECT_EQ(image.bodyData, nullptr) << "a streamed load holds no body";
    return load;
}

// Held and streamed loads of file, streamed with transparency asked and without (the run forms
// decode no alpha then): the same result, boxes and pixels; the streamed one's picture with its
// transparency is returned.
FormLoad loadBothWays(const Bytes& file, std::optional<uint64_t> limit = std::nullopt)
{
    const FormLoad held = heldLoad(file, true, limit);
    const FormLoad streamed = streamedLoad(file, limit);
    const FormLoad opaque = streamedLoad(file, limit, false);
    for (const FormLoad* other : {&streamed, &opaque}) {
        EXPECT_EQ(held.result, other->result);
        EXPECT_EQ(boxTexts(held), boxTexts(*other));
        EXPECT_EQ(held.hasPicture, other->hasPicture);
        if (held.hasPicture && other->hasPicture) {
            EXPECT_EQ(held.picture.width, other->picture.width);
            EXPECT_EQ(held.picture.height, other->picture.height);
            EXPECT_TRUE(held.picture.rgb == other->picture.rgb)
                << "the streamed picture differs from the held one" << (other == &opaque ? " (no alpha asked)" : "");
        }
    }
    EXPECT_TRUE(opaque.picture.alpha.empty()) << "alpha went to a sink that did not ask for it";
    return streamed;
}

Bytes formFile(const std::string& type, const BmhdChunk& header, const Bytes& cmap, std::optional<uint32_t> camg,
               const std::string& dataId, const Bytes& data, std::optional<uint32_t> declaredLength = std::nullopt)
{
    IlbmBuilder builder;
    builder.formType(type).bmhd(header);
    if (!cmap.empty()) builder.cmap(cmap);
    if (camg) builder.camg(*camg);
    builder.chunk(dataId, data, declaredLength);
    return builder.bytes();
}

// The picture expected from a palette of entries and a pixel's index (PBM, ACBM of few planes).
Picture indexedPicture(uint32_t width, uint32_t height, const Bytes& cmap,
                       const std::function<uint32_t(uint32_t, uint32_t)>& index,
                       uint32_t rowsReached = UINT32_MAX)
{
    Picture p;
    p.width = width;
    p.height = height;
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            const uint32_t i = index(x, y);
            for (int c = 0; c < 3; ++c) {
                const size_t at = 3 * size_t(i) + c;
                p.rgb.push_back(y < rowsReached && at < cmap.size() ? cmap[at] : 0);
            }
        }
    }
    return p;
}

// The picture (and alpha) a run stream gives over width x height pixels, by the rule: runs go on
// across rows, a run of no pixels ends the stream, what no run reaches is black and clear.
Picture runPicture(uint32_t width, uint32_t height, const std::vector<PixelRun>& runs, bool nibbles)
{
    Picture p;
    p.width = width;
    p.height = height;
    const size_t pixels = size_t(width) * height;
    auto widen = [&](uint8_t v) { return nibbles ? uint8_t((v >> 4) * 17) : v; };
    for (const PixelRun& run : runs) {
        if (run.count == 0) break;
        for (uint32_t i = 0; i < run.count && p.alpha.size() < pixels; ++i) {
            p.rgb.push_back(widen(run.red));
            p.rgb.push_back(widen(run.green));
            p.rgb.push_back(widen(run.blue));
            p.alpha.push_back(run.genlock ? 0 : 255);
        }
    }
    p.rgb.resize(3 * pixels, 0);
    p.alpha.resize(pixels, 0);
    return p;
}

template <typename Case>
std::string caseName(const testing::TestParamInfo<Case>& param)
{
    return param.param.name;
}

uint8_t pbmIndex(uint32_t x, uint32_t y) { return uint8_t((x * 7 + y * 3) % 16); }
uint64_t acbmBits(uint32_t x, uint32_t y) { return (x * 5 + y * 3) % 16; }

// ---- Known pixels ---------------------------------------------------------------------------

struct KnownCase {
    const char* name;
    std::function<Bytes()> file;
    std::function<Picture()> expected;  // rgb always; alpha when the picture carries transparency
};

void PrintTo(const KnownCase& c, std::ostream* out) { *out << c.name; }

// Entry 0 is not black, so rows the data does not reach (black) differ from rows of zero bits.
const Bytes palette16 = [] {
    Bytes map = rampColourMap(16);
    map[0] = 0x12;
    map[1] = 0x34;
    map[2] = 0x56;
    return map;
}();

BmhdChunk header(uint16_t w, uint16_t h, uint8_t planes, uint8_t compression, uint8_t masking = 0,
                 uint16_t transColour = 0)
{
    BmhdChunk b = bitmapHeader(w, h, planes, compression, masking);
    b.transColour = transColour;
    return b;
}

Bytes pbmFile(uint16_t w, uint16_t h, bool packed, uint8_t padByte, uint8_t masking = 0)
{
    return formFile("PBM ", header(w, h, 8, packed ? 1 : 0, masking, 5), palette16, std::nullopt, "BODY",
                    chunkyRows(w, h, pbmIndex, packed, padByte));
}

Bytes acbmFile(uint16_t w, uint16_t h, uint8_t masking = 0, bool withMask = false,
               std::optional<uint32_t> abitLength = std::nullopt)
{
    Bytes abit = contiguousPlanes(w, h, 4, acbmBits,
                                  withMask ? std::function<bool(uint32_t, uint32_t)>([](uint32_t x, uint32_t y) {
                                      return (x + y) % 3 != 0;
                                  })
                                           : nullptr);
    if (abitLength) abit.resize(*abitLength);
    return formFile("ACBM", header(w, h, 4, 0, masking), palette16, std::nullopt, "ABIT", abit);
}

// Runs over a 5 x 3 picture: across rows, the genlock bit, counts in the record, in a UBYTE and a
// UWORD, and a last run far longer than the picture.
const std::vector<PixelRun> crossingRuns = {
    {0xF0, 0x80, 0x10, false, 3},
    {0x10, 0x20, 0x30, false, 4},
    {0x40, 0x50, 0x60, true, 2, RunCount::Byte},
    {0xA0, 0xB0, 0xC0, false, 1, RunCount::Word},
    {0xD0, 0xE0, 0xF0, false, 300},
};
// A stream that stops: a run of no pixels in the middle.
const std::vector<PixelRun> stoppingRuns = {
    {0xF0, 0x00, 0x00, false, 4},
    {0x00, 0xF0, 0x00, false, 0, RunCount::Word},
    {0x00, 0x00, 0xF0, false, 20},
};

Bytes rgbFile(const std::string& type, uint16_t w, uint16_t h, const Bytes& body, uint8_t planes = 0,
              std::optional<uint32_t> declaredLength = std::nullopt)
{
    const uint8_t depth = planes != 0 ? planes : type == "RGBN" ? 13 : 25;
    return formFile(type, header(w, h, depth, 4), {}, std::nullopt, "BODY", body, declaredLength);
}

// Runs of every length against rows of 37 or 40 pixels: single pixels, runs shorter and longer than
// the 16-pixel steps of the wide fills, runs that end a row exactly or go on over several rows,
// UBYTE and UWORD counts, clear and opaque.
std::vector<PixelRun> longRuns()
{
    std::vector<PixelRun> runs;
    const uint32_t counts[] = {1, 1, 16, 17, 2, 37 - 37 % 16, 5, 1, 74, 33, 48, 15, 31, 1, 300, 3, 100};
    uint32_t i = 0;
    for (uint32_t count : counts) {
        runs.push_back({uint8_t(i * 41 + 7), uint8_t(255 - i * 13), uint8_t(i * i * 5), i % 3 == 1, count});
        ++i;
    }
    return runs;
}

// Mostly runs of one pixel, of their own colours, clear and opaque alike, taken four records at a
// time where they follow each other: broken by a longer run, by a run of one given as a UBYTE
// count, and by rows ending amid them.
std::vector<PixelRun> singlePixelRuns()
{
    std::vector<PixelRun> runs;
    for (uint32_t i = 0; i < 240; ++i) {
        const bool longer = i % 37 == 36;
        const RunCount form = i % 53 == 52 ? RunCount::Byte : RunCount::Shortest;
        runs.push_back({uint8_t(i * 7 + 1), uint8_t(i * 3), uint8_t(255 - i), i % 5 == 2, longer ? 3u : 1u, form});
    }
    return runs;
}

const KnownCase knownCases[] = {
    {"Rgb8RunsOfOnePixel", [] { return rgbFile("RGB8", 23, 11, rgb8Runs(singlePixelRuns())); },
     [] { return runPicture(23, 11, singlePixelRuns(), false); }},
    {"Rgb8LongRunsAndSinglePixels", [] { return rgbFile("RGB8", 37, 19, rgb8Runs(longRuns())); },
     [] { return runPicture(37, 19, longRuns(), false); }},
    {"RgbnLongRunsAndSinglePixels", [] { return rgbFile("RGBN", 37, 19, rgbnRuns(longRuns())); },
     [] { return runPicture(37, 19, longRuns(), true); }},
    // 680 pixels: the stream ends at the last pixel, or goes on past the picture.
    {"Rgb8RunsEndingAtTheLastPixel", [] { return rgbFile("RGB8", 40, 17, rgb8Runs(longRuns())); },
     [] { return runPicture(40, 17, longRuns(), false); }},
    {"RgbnRunsBeyondThePicture", [] { return rgbFile("RGBN", 37, 7, rgbnRuns(longRuns())); },
     [] { return runPicture(37, 7, longRuns(), true); }},
    {"PbmOddWidthPlain", [] { return pbmFile(5, 3, false, 0xEE); },
     [] { return indexedPicture(5, 3, palette16, pbmIndex); }},
    {"PbmOddWidthByteRun1", [] { return pbmFile(5, 3, true, 0xEE); },
     [] { return indexedPicture(5, 3, palette16, pbmIndex); }},
    {"PbmEvenWidthByteRun1", [] { return pbmFile(6, 4, true, 0); },
     [] { return indexedPicture(6, 4, palette16, pbmIndex); }},
    {"PbmPadByteAsItsOwnRun",
     [] {
         // Each 5-pixel row as a literal of 5, then the pad byte as a literal of its own.
         Bytes body;
         for (uint32_t y = 0; y < 3; ++y) {
             body.push_back(4);
             for (uint32_t x = 0; x < 5; ++x) body.push_back(pbmIndex(x, y));
             body.push_back(0);
             body.push_back(0xEE);
         }
         return formFile("PBM ", header(5, 3, 8, 1), palette16, std::nullopt, "BODY", body);
     },
     [] { return indexedPicture(5, 3, palette16, pbmIndex); }},
    // A byte is an 8-bit index whatever depth the header claims; 24 planes would take no palette.
    {"PbmOf24Planes",
     [] { return formFile("PBM ", header(5, 3, 24, 0), palette16, std::nullopt, "BODY", chunkyRows(5, 3, pbmIndex, false)); },
     [] { return indexedPicture(5, 3, palette16, pbmIndex); }},
    {"PbmOf12Planes",
     [] { return formFile("PBM ", header(5, 3, 12, 1), palette16, std::nullopt, "BODY", chunkyRows(5, 3, pbmIndex, true)); },
     [] { return indexedPicture(5, 3, palette16, pbmIndex); }},
    {"PbmShortPlainBody",
     [] { return formFile("PBM ", header(5, 4, 8, 0), palette16, std::nullopt, "BODY", chunkyRows(5, 2, pbmIndex, false)); },
     [] { return indexedPicture(5, 4, palette16, pbmIndex, 2); }},
    {"PbmTransparentColour", [] { return pbmFile(5, 3, false, 0, 2); },
     [] {
         Picture p = indexedPicture(5, 3, palette16, pbmIndex);
         for (uint32_t y = 0; y < 3; ++y)
             for (uint32_t x = 0; x < 5; ++x) p.alpha.push_back(pbmIndex(x, y) == 5 ? 0 : 255);
         return p;
     }},
    {"AcbmFourPlanes", [] { return acbmFile(20, 5); },
     [] { return indexedPicture(20, 5, palette16, [](uint32_t x, uint32_t y) { return uint32_t(acbmBits(x, y)); }); }},
    {"AcbmMaskPlane", [] { return acbmFile(20, 5, 1, true); },
     [] {
         Picture p = indexedPicture(20, 5, palette16, [](uint32_t x, uint32_t y) { return uint32_t(acbmBits(x, y)); });
         for (uint32_t y = 0; y < 5; ++y)
             for (uint32_t x = 0; x < 20; ++x) p.alpha.push_back((x + y) % 3 != 0 ? 255 : 0);
         return p;
     }},
    {"AcbmMaskPlaneTheChunkLacks", [] { return acbmFile(20, 5, 1, false); },
     [] { return indexedPicture(20, 5, palette16, [](uint32_t x, uint32_t y) { return uint32_t(acbmBits(x, y)); }); }},
    {"AcbmShortAbit",
     // 20 x 5, 4 bytes a plane row: plane 0 whole, plane 1's first two rows, nothing of planes 2, 3.
     [] { return acbmFile(20, 5, 0, false, 5 * 4 + 2 * 4); },
     [] {
         return indexedPicture(20, 5, palette16, [](uint32_t x, uint32_t y) {
             return uint32_t(acbmBits(x, y) & (y < 2 ? 3 : 1));
         });
     }},
    {"AcbmAbitEndingInPlaneZero", [] { return acbmFile(20, 5, 0, false, 2 * 4 + 1); },
     [] {
         // Rows 0 and 1 whole in plane 0, row 2 by its first byte (pixels 0-7), rows 3 and 4 black.
         return indexedPicture(20, 5, palette16,
                               [](uint32_t x, uint32_t y) { return uint32_t(y < 2 || x < 8 ? acbmBits(x, y) & 1 : 0); },
                               3);
     }},
    {"Rgb8RunsAcrossRows", [] { return rgbFile("RGB8", 5, 3, rgb8Runs(crossingRuns)); },
     [] { return runPicture(5, 3, crossingRuns, false); }},
    {"RgbnRunsAcrossRows", [] { return rgbFile("RGBN", 5, 3, rgbnRuns(crossingRuns)); },
     [] { return runPicture(5, 3, crossingRuns, true); }},
    {"Rgb8RunOfNoPixelsStops", [] { return rgbFile("RGB8", 4, 3, rgb8Runs(stoppingRuns)); },
     [] { return runPicture(4, 3, stoppingRuns, false); }},
    {"RgbnRunOfNoPixelsStops", [] { return rgbFile("RGBN", 4, 3, rgbnRuns(stoppingRuns)); },
     [] { return runPicture(4, 3, stoppingRuns, true); }},
    {"Rgb8StreamEndsMidRow",
     [] { return rgbFile("RGB8", 4, 3, rgb8Runs({{255, 0, 0, false, 3}, {0, 255, 0, false, 2}})); },
     [] { return runPicture(4, 3, {{255, 0, 0, false, 3}, {0, 255, 0, false, 2}}, false); }},
    {"RgbnRecordCutByTheChunk",
     [] {
         // The last record's UWORD count lies beyond the chunk: the next chunk is not read as it.
         Bytes body = rgbnRuns({{0xF0, 0xF0, 0xF0, false, 6}, {0x10, 0x10, 0x10, false, 9, RunCount::Word}});
         body.resize(body.size() - 2);
         IlbmBuilder builder;
         builder.formType("RGBN").bmhd(header(4, 3, 13, 4)).body(body).chunk("ANNO", Bytes(6, 0x07));
         return builder.bytes();
     },
     [] { return runPicture(4, 3, {{0xF0, 0xF0, 0xF0, false, 6}}, true); }},
    {"Rgb8OfAnyDepth", [] { return rgbFile("RGB8", 5, 3, rgb8Runs(crossingRuns), 24); },
     [] { return runPicture(5, 3, crossingRuns, false); }},
    {"Rgb8BodyBeyondTheFile",
     [] { return rgbFile("RGB8", 4, 3, rgb8Runs({{1, 2, 3, false, 5}}), 0, 0x7FFFFFF0u); },
     [] { return runPicture(4, 3, {{1, 2, 3, false, 5}}, false); }},
};

class KnownPixels : public testing::TestWithParam<KnownCase> {};

TEST_P(KnownPixels, LoadHeldAndStreamedAsExpected)
{
    const KnownCase& c = GetParam();
    const FormLoad load = loadBothWays(c.file());
    const Picture expected = c.expected();
    EXPECT_TRUE(load.result) << boxTexts(load);
    EXPECT_TRUE(load.boxes.empty()) << boxTexts(load);
    ASSERT_TRUE(load.hasPicture);
    EXPECT_EQ(load.picture.width, expected.width);
    EXPECT_EQ(load.picture.height, expected.height);
    EXPECT_EQ(hexBytes(load.picture.rgb), hexBytes(expected.rgb));
    EXPECT_EQ(hexBytes(load.picture.alpha), hexBytes(expected.alpha));
}

INSTANTIATE_TEST_SUITE_P(Forms, KnownPixels, testing::ValuesIn(knownCases),
                         caseName<KnownCase>);

// RGBN's nibbles stand for v x 17; the picture of crossingRuns spelt out, not derived.
TEST(KnownPixels, RgbnNibblesWidenTo8Bits)
{
    const FormLoad load = loadBothWays(rgbFile("RGBN", 5, 3, rgbnRuns(crossingRuns)));
    ASSERT_TRUE(load.hasPicture);
    EXPECT_EQ(hexBytes(load.picture.rgb),
              "FF 88 11 FF 88 11 FF 88 11 11 22 33 11 22 33 "
              "11 22 33 11 22 33 44 55 66 44 55 66 AA BB CC "
              "DD EE FF DD EE FF DD EE FF DD EE FF DD EE FF");
    EXPECT_EQ(hexBytes(load.picture.alpha), "FF FF FF FF FF FF FF 00 00 FF FF FF FF FF FF");
}

// An ACBM reads as the ILBM of the same planes, whatever the planes mean: HAM, EHB, 24 planes.
struct AcbmAsIlbmCase {
    const char* name;
    uint8_t planes;
    std::optional<uint32_t> camg;
};

class AcbmAsIlbm : public testing::TestWithParam<AcbmAsIlbmCase> {};

TEST_P(AcbmAsIlbm, EqualsTheIlbmOfTheSamePlanes)
{
    const AcbmAsIlbmCase& c = GetParam();
    const uint16_t w = 37, h = 9;
    auto bits = [&](uint32_t x, uint32_t y) {
        return (uint64_t(x) * 2654435761u + uint64_t(y) * 40503u) & ((uint64_t(1) << c.planes) - 1);
    };
    const Bytes cmap = rampColourMap(c.planes == 24 ? 0 : 1u << (c.planes > 6 ? 8 : c.planes));
    const Bytes acbm = formFile("ACBM", header(w, h, c.planes, 0), cmap, c.camg, "ABIT",
                                contiguousPlanes(w, h, c.planes, bits));
    const Bytes ilbm = formFile("ILBM", header(w, h, c.planes, 0), cmap, c.camg, "BODY",
                                planarBody(w, h, c.planes, false, bits));
    const FormLoad fromAcbm = loadBothWays(acbm);
    const FormLoad fromIlbm = heldLoad(ilbm, false);
    ASSERT_TRUE(fromAcbm.hasPicture && fromIlbm.hasPicture) << boxTexts(fromAcbm) << boxTexts(fromIlbm);
    EXPECT_EQ(hexBytes(fromAcbm.picture.rgb), hexBytes(fromIlbm.picture.rgb));
}

const AcbmAsIlbmCase acbmAsIlbmCases[] = {
    {"OnePlane", 1, std::nullopt}, {"Ham6", 6, 0x800},  {"Ehb", 6, 0x80},
    {"Ham8", 8, 0x800},            {"EightPlanes", 8, 0}, {"Deep24", 24, std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Forms, AcbmAsIlbm, testing::ValuesIn(acbmAsIlbmCases),
                         caseName<AcbmAsIlbmCase>);

// ---- Refusals and the trace -------------------------------------------------------------------

struct RefusalCase {
    const char* name;
    std::function<Bytes()> file;
    const char* box;
};

void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.name; }

const RefusalCase refusalCases[] = {
    {"PackedAcbm",
     [] { return formFile("ACBM", header(16, 2, 1, 1), rampColourMap(2), std::nullopt, "ABIT", Bytes(8, 0)); },
     MESSAGE_ACBM_PACKED},
    {"AbitBeforeTheHeader",
     [] { return IlbmBuilder().formType("ACBM").chunk("ABIT", Bytes(8, 0)).bmhd(header(16, 2, 1, 0)).bytes(); },
     MESSAGE_PIXELS_BEFORE_HEADER},
    {"Rgb8Plain", [] { return formFile("RGB8", header(4, 1, 25, 0), {}, std::nullopt, "BODY", Bytes(16, 1)); },
     MESSAGE_RGB_NOT_RUNS},
    {"RgbnByteRun1", [] { return formFile("RGBN", header(4, 1, 13, 1), {}, std::nullopt, "BODY", Bytes(8, 1)); },
     MESSAGE_RGB_NOT_RUNS},
    {"RgbnBodyBeforeTheHeader",
     [] { return IlbmBuilder().formType("RGBN").body(Bytes(8, 1)).bmhd(header(4, 1, 13, 4)).bytes(); },
     MESSAGE_PIXELS_BEFORE_HEADER},
};

class Refusals : public testing::TestWithParam<RefusalCase> {};

TEST_P(Refusals, ShowTheirOneBox)
{
    const RefusalCase& c = GetParam();
    const FormLoad load = loadBothWays(c.file());
    EXPECT_FALSE(load.result);
    ASSERT_EQ(load.boxes.size(), 1u);
    EXPECT_EQ(load.boxes[0].text, c.box);
    EXPECT_EQ(load.boxes[0].caption, CAPTION_ERROR);
    EXPECT_FALSE(load.hasPicture);
}

INSTANTIATE_TEST_SUITE_P(Forms, Refusals, testing::ValuesIn(refusalCases),
                         caseName<RefusalCase>);

// The trace's lines of a run picture, in order: the header's, the body read, the two of the row loop.
TEST(FormTrace, RunPictureTracesItsHeaderBodyAndPicture)
{
    const FormLoad whole = heldLoad(rgbFile("RGB8", 5, 3, rgb8Runs(crossingRuns)));
    const FormLoad cut = heldLoad(rgbFile("RGB8", 4, 3, rgb8Runs(stoppingRuns)));
    const std::vector<std::string> expected = {
        "IFF Form Type = RGB8",
        "IFF Width = 5",
        "IFF Bitplanes = 25",
        "IFF Compression = 4",
        "IFF Compressed image data has been successfully read!! ",
        "IFF image data has been successfully converted to 24-bit!! ",
        "IFF 24-bit Image Size = 48 bytes",
        "IFF file was successfully loaded....Woohoo!!!",
    };
    size_t at = 0;
    for (const std::string& line : expected) {
        const size_t found = whole.trace.find(line + "\n", at);
        ASSERT_NE(found, std::string::npos) << "missing in order: " << line << "\n" << whole.trace;
        at = found;
    }
    EXPECT_EQ(whole.trace.find(TRACE_PICTURE_DATA_ENDED), std::string::npos);
    const size_t flag = cut.trace.find(std::string(TRACE_PICTURE_DATA_ENDED) + "\n");
    ASSERT_NE(flag, std::string::npos);
    EXPECT_LT(flag, cut.trace.find("IFF Compressed image data has been successfully read!! "));
}

TEST(FormTrace, AcbmTracesItsPlanesRead)
{
    const FormLoad load = heldLoad(acbmFile(20, 5));
    EXPECT_NE(load.trace.find("IFF Chunk = ABIT\n"), std::string::npos);
    const size_t read = load.trace.find("IFF image data has been successfully read!! \n");
    ASSERT_NE(read, std::string::npos);
    EXPECT_LT(read, load.trace.find("IFF image data has been successfully converted to 24-bit!! \n"));
    EXPECT_EQ(load.trace.find(TRACE_PICTURE_DATA_ENDED), std::string::npos);
    EXPECT_NE(heldLoad(acbmFile(20, 5, 0, false, 28)).trace.find(TRACE_PICTURE_DATA_ENDED), std::string::npos);
}

// ---- The extended reading off ----------------------------------------------------------------

struct OffCase {
    const char* name;
    const char* type;
    std::function<Bytes()> file;
};

void PrintTo(const OffCase& c, std::ostream* out) { *out << c.name; }

const OffCase offCases[] = {
    {"Pbm", "PBM ", [] { return pbmFile(5, 3, true, 0); }},
    {"Acbm", "ACBM", [] { return acbmFile(20, 5); }},
    {"Rgb8", "RGB8", [] { return rgbFile("RGB8", 5, 3, rgb8Runs(crossingRuns)); }},
    {"Rgbn", "RGBN", [] { return rgbFile("RGBN", 5, 3, rgbnRuns(crossingRuns)); }},
};

class ExtendedReadingOff : public testing::TestWithParam<OffCase> {};

TEST_P(ExtendedReadingOff, RefusesTheFormAsEver)
{
    const OffCase& c = GetParam();
    const Bytes file = c.file();
    const FormLoad load = heldLoad(file, false);
    const OracleOutcome reference = oracleLoad(file, MEMORY_PICTURE_NAME);
    EXPECT_FALSE(load.result);
    ASSERT_EQ(load.boxes.size(), 1u);
    EXPECT_EQ(load.boxes[0].text, std::string("This program cannot read ") + c.type + " format IFF files!");
    EXPECT_EQ(load.boxes[0].caption, std::string("IFF TYPE: ") + c.type);
    EXPECT_EQ(load.boxes[0].icon, BoxIcon::Error);
    EXPECT_FALSE(load.hasPicture);
    EXPECT_EQ(reference.boxText, load.boxes[0].text);
    EXPECT_EQ(reference.boxCaption, load.boxes[0].caption);
    EXPECT_EQ(reference.trace, load.trace);
}

INSTANTIATE_TEST_SUITE_P(Forms, ExtendedReadingOff, testing::ValuesIn(offCases),
                         caseName<OffCase>);

// ---- Broken sizes --------------------------------------------------------------------------

struct BrokenCase {
    const char* name;
    std::function<Bytes()> file;
    uint64_t limit;
    const char* box;  // "" when the load succeeds
};

void PrintTo(const BrokenCase& c, std::ostream* out) { *out << c.name; }

constexpr uint64_t SMALL_LIMIT = uint64_t{64} << 20;

const BrokenCase brokenCases[] = {
    {"HugeAcbmSmallAbit",
     [] { return formFile("ACBM", header(65535, 65535, 8, 0), rampColourMap(256), std::nullopt, "ABIT", Bytes(100, 0x5A)); },
     SMALL_LIMIT, MESSAGE_RGB_ALLOCATION},
    {"HugeAcbmClaimingAHugeAbit",
     [] {
         return formFile("ACBM", header(65535, 65535, 8, 0), {}, std::nullopt, "ABIT", Bytes(100, 0x5A), 0xFFFFFFF0u);
     },
     SMALL_LIMIT, MESSAGE_BODY_ALLOCATION},
    {"AcbmAbitBeyondTheFile",
     [] { return formFile("ACBM", header(64, 64, 5, 0, 1), rampColourMap(32), std::nullopt, "ABIT", Bytes(77, 0xA5), 0x7FFFFFFFu); },
     SMALL_LIMIT, ""},
    {"AcbmOfManyPlanes",
     [] { return formFile("ACBM", header(33, 7, 200, 0), {}, std::nullopt, "ABIT", Bytes(3000, 0x3C)); }, SMALL_LIMIT,
     ""},
    {"HugeRgb8FewRuns",
     [] { return rgbFile("RGB8", 65535, 65535, rgb8Runs({{1, 2, 3, false, 65535}, {4, 5, 6, false, 65535}})); },
     SMALL_LIMIT, MESSAGE_RGB_ALLOCATION},
    {"WideRgbnLongRuns",
     [] {
         std::vector<PixelRun> runs(40, PixelRun{0x30, 0x60, 0x90, true, 65535});
         return rgbFile("RGBN", 65535, 30, rgbnRuns(runs));
     },
     SMALL_LIMIT, ""},
    {"RgbnBodyBeyondTheFileMidRecord",
     [] {
         Bytes body = rgbnRuns({{0x30, 0x60, 0x90, false, 3}, {0x10, 0x10, 0x10, false, 999}});
         body.pop_back();
         return rgbFile("RGBN", 40, 40, body, 0, 0xFFFFFFFFu);
     },
     SMALL_LIMIT, ""},
    {"PbmHugeShortBody",
     [] { return formFile("PBM ", header(65535, 65535, 8, 1), rampColourMap(256), std::nullopt, "BODY", Bytes(50, 0x81)); },
     SMALL_LIMIT, MESSAGE_PACKED_BODY_ALLOCATION},
    {"PbmOddWidthPackedRunsPastTheRow",
     [] { return formFile("PBM ", header(3, 3, 8, 1), rampColourMap(256), std::nullopt, "BODY", Bytes{0x81, 7, 0x81, 8, 0x81, 9}); },
     SMALL_LIMIT, ""},
};

class BrokenSizes : public testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenSizes, StayInsideEveryBuffer)
{
    const BrokenCase& c = GetParam();
    const FormLoad load = loadBothWays(c.file(), c.limit);
    if (*c.box) {
        EXPECT_FALSE(load.result);
        ASSERT_EQ(load.boxes.size(), 1u) << boxTexts(load);
        EXPECT_EQ(load.boxes[0].text, c.box);
        EXPECT_FALSE(load.hasPicture);
    } else {
        EXPECT_TRUE(load.result) << boxTexts(load);
        EXPECT_TRUE(load.hasPicture);
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, BrokenSizes, testing::ValuesIn(brokenCases),
                         caseName<BrokenCase>);

// ---- The peers ---------------------------------------------------------------------------

bool installed(const char* tool)
{
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

Bytes readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// ilbmtoppm's picture, its samples brought to 0..255 from the maxval it wrote (15 for RGBN).
std::optional<Picture> netpbmPicture(const std::string& path, const TempDir& dir)
{
    const std::string out = dir.file("netpbm.ppm");
    if (std::system(("ilbmtoppm '" + path + "' > '" + out + "' 2>/dev/null").c_str()) != 0) return std::nullopt;
    const Bytes ppm = readAll(out);
    std::string text(ppm.begin(), ppm.end());
    unsigned width = 0, height = 0, maxval = 0;
    int consumed = 0;
    if (std::sscanf(text.c_str(), "P6 %u %u %u%n", &width, &height, &maxval, &consumed) != 3 || maxval == 0 ||
        maxval > 255)
        return std::nullopt;
    Picture p;
    p.width = width;
    p.height = height;
    const size_t start = size_t(consumed) + 1;
    if (ppm.size() < start + 3 * size_t(width) * height) return std::nullopt;
    for (size_t i = 0; i < 3 * size_t(width) * height; ++i) p.rgb.push_back(uint8_t(ppm[start + i] * 255 / maxval));
    return p;
}

// ffmpeg's picture as 24-bit RGB, of the size the decoder found.
std::optional<Picture> ffmpegPicture(const std::string& path, const TempDir& dir, uint32_t width, uint32_t height)
{
    const std::string out = dir.file("ffmpeg.raw");
    const std::string command =
        "ffmpeg -nostdin -v error -y -i '" + path + "' -f rawvideo -pix_fmt rgb24 '" + out + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) return std::nullopt;
    Picture p;
    p.width = width;
    p.height = height;
    p.rgb = readAll(out);
    if (p.rgb.size() != 3 * size_t(width) * height) return std::nullopt;
    return p;
}

// How a peer reads a picture: as we do; not at all or otherwise, for the reason FORMATS.md gives
// (netpbm: no ACBM, PBM rows without their pad byte; ffmpeg: a PBM pad byte packed as its own run
// shifts the rows after it); or by its own widening of 4-bit values (ffmpeg: v << 4 for RGBN's
// nibbles and HAM6's modified channels), so only the high nibbles compare.
enum class Peer { Equal, Differs, Nibbles };

struct PeerCase {
    const char* name;
    std::function<Bytes()> file;
    Peer netpbm;
    Peer ffmpeg;
};

void PrintTo(const PeerCase& c, std::ostream* out) { *out << c.name; }

// A HAM6 base palette of 4-bit values in the high nibbles, as an OCS paint program stores it:
// ffmpeg widens a HAM6 CMAP's low nibbles, which meets the stored colours only there.
Bytes acbmHam6()
{
    auto bits = [](uint32_t x, uint32_t y) { return uint64_t((x * 13 + y * 7) % 64); };
    Bytes cmap;
    for (uint32_t i = 0; i < 16; ++i) {
        cmap.push_back(uint8_t(i << 4));
        cmap.push_back(uint8_t((15 - i) << 4));
        cmap.push_back(uint8_t((i * 5 % 16) << 4));
    }
    return formFile("ACBM", header(45, 11, 6, 0), cmap, 0x800, "ABIT", contiguousPlanes(45, 11, 6, bits));
}

Bytes acbmEightPlanesOddWidth()
{
    auto bits = [](uint32_t x, uint32_t y) { return uint64_t((x * 31 + y * 17) % 256); };
    return formFile("ACBM", header(131, 13, 8, 0), rampColourMap(256), std::nullopt, "ABIT",
                    contiguousPlanes(131, 13, 8, bits));
}

const PeerCase peerCases[] = {
    {"PbmEvenWidthPlain", [] { return pbmFile(6, 4, false, 0); }, Peer::Equal, Peer::Equal},
    {"PbmEvenWidthByteRun1", [] { return pbmFile(6, 4, true, 0); }, Peer::Equal, Peer::Equal},
    {"PbmOddWidthPlain", [] { return pbmFile(5, 4, false, 0xEE); }, Peer::Differs, Peer::Equal},
    {"PbmOddWidthByteRun1", [] { return pbmFile(5, 4, true, 0xEE); }, Peer::Differs, Peer::Equal},
    {"AcbmFourPlanes", [] { return acbmFile(20, 5); }, Peer::Differs, Peer::Equal},
    // ffmpeg's HAM widens a modified 4-bit value as v << 4, ILBM reading as v x 17.
    {"AcbmHam6", acbmHam6, Peer::Differs, Peer::Nibbles},
    {"AcbmEightPlanesOddWidth", acbmEightPlanesOddWidth, Peer::Differs, Peer::Equal},
    {"Rgb8RunsAcrossRows", [] { return rgbFile("RGB8", 5, 3, rgb8Runs(crossingRuns)); }, Peer::Equal, Peer::Equal},
    {"RgbnRunsAcrossRows", [] { return rgbFile("RGBN", 5, 3, rgbnRuns(crossingRuns)); }, Peer::Equal, Peer::Nibbles},
    // netpbm warns of the run of no pixels and reads on; ffmpeg stops as we do.
    {"Rgb8RunOfNoPixels", [] { return rgbFile("RGB8", 4, 3, rgb8Runs(stoppingRuns)); }, Peer::Differs, Peer::Equal},
    // netpbm refuses a stream that ends early.
    {"Rgb8StreamEnds",
     [] { return rgbFile("RGB8", 4, 3, rgb8Runs({{255, 0, 0, false, 3}, {0, 255, 0, false, 2}})); }, Peer::Differs,
     Peer::Equal},
    {"Rgb8LongRuns",
     [] {
         std::vector<PixelRun> runs;
         for (uint32_t i = 0; i < 40; ++i)
             runs.push_back({uint8_t(i * 6), uint8_t(255 - i), uint8_t(i * i), false, 1 + (i * 37) % 300});
         runs.push_back({9, 9, 9, false, 65535});
         return rgbFile("RGB8", 97, 61, rgb8Runs(runs));
     },
     Peer::Equal, Peer::Equal},
};

Bytes topNibbles(Bytes bytes)
{
    for (uint8_t& b : bytes) b &= 0xF0;
    return bytes;
}

class Peers : public testing::TestWithParam<PeerCase> {};

TEST_P(Peers, AgreeWhereTheyReadThePicture)
{
    const PeerCase& c = GetParam();
    const Bytes file = c.file();
    const FormLoad ours = loadBothWays(file);
    ASSERT_TRUE(ours.hasPicture) << boxTexts(ours);
    TempDir dir;
    const std::string path = IlbmBuilder::writeFile(dir.file("picture.iff"), file);
    bool compared = false;
    if (c.netpbm != Peer::Differs && installed("ilbmtoppm")) {
        const std::optional<Picture> netpbm = netpbmPicture(path, dir);
        ASSERT_TRUE(netpbm.has_value()) << "ilbmtoppm did not read it";
        EXPECT_EQ(netpbm->width, ours.picture.width);
        EXPECT_EQ(netpbm->height, ours.picture.height);
        EXPECT_EQ(hexBytes(netpbm->rgb), hexBytes(ours.picture.rgb)) << "ilbmtoppm";
        compared = true;
    }
    if (c.ffmpeg != Peer::Differs && installed("ffmpeg")) {
        const std::optional<Picture> ffmpeg = ffmpegPicture(path, dir, ours.picture.width, ours.picture.height);
        ASSERT_TRUE(ffmpeg.has_value()) << "ffmpeg did not read it";
        if (c.ffmpeg == Peer::Nibbles) {
            EXPECT_EQ(hexBytes(topNibbles(ffmpeg->rgb)), hexBytes(topNibbles(ours.picture.rgb))) << "ffmpeg";
        } else {
            EXPECT_EQ(hexBytes(ffmpeg->rgb), hexBytes(ours.picture.rgb)) << "ffmpeg";
        }
        compared = true;
    }
    if (!compared) GTEST_SKIP() << "no peer that reads this picture is installed";
}

INSTANTIATE_TEST_SUITE_P(Forms, Peers, testing::ValuesIn(peerCases),
                         caseName<PeerCase>);

// ---- The real files ------------------------------------------------------------------------

struct RealCase {
    const char* file;
    uint32_t width;
    uint32_t height;
    uint64_t pixelHash;  // FNV-1a of the picture's rows, top row first, without pad bytes (the
                         // ACBM and the two PBM test cards are one picture)
    bool netpbmReads;
};

void PrintTo(const RealCase& c, std::ostream* out) { *out << c.file; }

const RealCase realCases[] = {
    {"kimg_testcard_acbm.iff", 112, 112, 0x00215819aa7f3858ull, false},
    {"kimg_testcard_pbm.iff", 112, 112, 0x00215819aa7f3858ull, true},
    {"kimg_testcard_rlepbm.iff", 112, 112, 0x00215819aa7f3858ull, true},
    {"zigimg_sample-pbm.iff", 380, 133, 0x822e44133eb76623ull, true},
    {"serenity_serenity.lbm", 640, 480, 0xa09c159b03a7d229ull, true},
    {"rttr_test.lbm", 94, 63, 0x99fa31d2f551ca57ull, true},
};

std::string fileCaseName(const testing::TestParamInfo<RealCase>& param)
{
    std::string name = param.param.file;
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
}

class RealFiles : public testing::TestWithParam<RealCase> {};

TEST_P(RealFiles, LoadAndEqualThePeers)
{
    const RealCase& c = GetParam();
    const std::string path = std::string(BRACKWEN_CORPUS_DIR) + "/" + c.file;
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "corpus picture missing: " << path;
    const FormLoad load = loadBothWays(readAll(path));
    EXPECT_TRUE(load.result) << boxTexts(load);
    ASSERT_TRUE(load.hasPicture);
    EXPECT_EQ(load.picture.width, c.width);
    EXPECT_EQ(load.picture.height, c.height);
    EXPECT_EQ(fnv1a(load.picture.rgb.data(), load.picture.rgb.size()), c.pixelHash)
        << std::hex << fnv1a(load.picture.rgb.data(), load.picture.rgb.size());
    TempDir dir;
    if (c.netpbmReads && installed("ilbmtoppm")) {
        const std::optional<Picture> netpbm = netpbmPicture(path, dir);
        ASSERT_TRUE(netpbm.has_value());
        EXPECT_TRUE(netpbm->rgb == load.picture.rgb) << "differs from ilbmtoppm";
    }
    if (installed("ffmpeg")) {
        const std::optional<Picture> ffmpeg = ffmpegPicture(path, dir, c.width, c.height);
        ASSERT_TRUE(ffmpeg.has_value());
        EXPECT_TRUE(ffmpeg->rgb == load.picture.rgb) << "differs from ffmpeg";
    }
}

INSTANTIATE_TEST_SUITE_P(Real, RealFiles, testing::ValuesIn(realCases), fileCaseName);

} // namespace
