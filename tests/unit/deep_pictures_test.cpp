// FORM DEEP and deep ILBM in the extended reading: every DEEP layout and body coding against the
// format's rule written out here bit by bit, the refusals and their boxes, the header and its
// trace; ILBMs of 9 to 64 planes against the same rule, netpbm and ffmpeg where installed, and
// the real deep pictures of the corpus. With the extended reading off, all of them load exactly
// as the reference decoder of ILBM reading says.
#include "deep_builder.h"
#include "ilbm_image.h"
#include "ilbm_oracle.h"
#include "oracle_comparison.h"
#include "picture_fixtures.h"
#include "picture_sink.h"
#include "picture_streaming.h"
#include "file_reader.h"
#include "test_environment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

namespace {

// ---------------------------------------------------------------------------------------------
// The rule, bit by bit: a value of depth bits at 8 bits.

// Above 8 bits the top 8; below, output bit i (7 = top) is the value's bit depth-1-((7-i) mod depth),
// the pattern repeated from the top.
uint8_t eightBits(uint32_t value, uint32_t depth)
{
    if (depth >= 8) return uint8_t(value >> (depth - 8));
    uint32_t out = 0;
    for (int i = 7; i >= 0; --i) {
        const uint32_t from = depth - 1 - (uint32_t(7 - i) % depth);
        out |= ((value >> from) & 1) << i;
    }
    return uint8_t(out);
}

// A picture as rows of red, green, blue and alpha, top row first.
struct Rgba {
    uint32_t width = 0;
    uint32_t height = 0;
    Bytes pixels;  // 4 a pixel
};

// What a load gave: the held picture turned top row first, and the streamed one with its alpha.
struct Decoded {
    LoadOutcome held;
    Bytes heldRgb;        // rows of 3 x width, top first, no pad
    LoadOutcome streamed;
    Bytes streamedRgb;
    bool alphaGiven = false;
    Bytes alpha;          // width a row, top first
    uint32_t width = 0;
    uint32_t height = 0;
    BitmapHeader header = {};
};

struct CollectingSink : PictureSink {
    uint32_t width = 0;
    Bytes rows;
    Bytes alpha;
    bool alphaStarted = false;
    Bytes space;

    void startPicture(const BitmapHeader& header) override
    {
        width = header.width;
        rows.clear();
        alpha.clear();
        alphaStarted = false;
    }
    unsigned char* rowSpace(size_t) override { return nullptr; }
    void takeRow(const unsigned char* row) override { rows.insert(rows.end(), row, row + 3 * size_t(width)); }
    bool takesAlpha() const override { return true; }
    void startAlpha() override { alphaStarted = true; }
    void takeAlphaRow(const unsigned char* row) override { alpha.insert(alpha.end(), row, row + width); }
};

Decoded decode(const Bytes& file, bool extended = true)
{
    Decoded out;
    RecordingHost host;
    {
        IlbmImage image(host);
        image.extendedReading = extended;
        out.held = loadCaptured(image, file);
        if (image.isLoaded()) {
            out.width = image.rgbWidth;
            out.height = image.rgbHeight;
            const size_t stride = image.rgbRowStride();
            for (uint32_t y = 0; y < image.rgbHeight; ++y) {
                const unsigned char* row = image.rgbData + size_t(image.rgbHeight - 1 - y) * stride;
                out.heldRgb.insert(out.heldRgb.end(), row, row + 3 * size_t(image.rgbWidth));
            }
        }
        out.header = image;
    }
    {
        IlbmImage image(host);
        image.extendedReading = extended;
        CollectingSink sink;
        FileReader reader(host);
        out.streamed = recordLoad(image, [&] {
            return streamBytes(image, reader, file.data(), file.size(), MEMORY_PICTURE_NAME, sink);
        });
        out.streamedRgb = sink.rows;
        out.alphaGiven = sink.alphaStarted;
        out.alpha = sink.alpha;
    }
    return out;
}

Bytes rgbOf(const Rgba& picture)
{
    Bytes rgb;
    for (size_t i = 0; i < picture.pixels.size(); i += 4) rgb.insert(rgb.end(), &picture.pixels[i], &picture.pixels[i] + 3);
    return rgb;
}

Bytes alphaOf(const Rgba& picture)
{
    Bytes alpha;
    for (size_t i = 3; i < picture.pixels.size(); i += 4) alpha.push_back(picture.pixels[i]);
    return alpha;
}

// The held and streamed loads both succeeded with expected's pixels; alpha, when withAlpha, too.
void expectPicture(const Decoded& got, const Rgba& expected, bool withAlpha)
{
    EXPECT_TRUE(got.held.result);
    ASSERT_TRUE(got.held.boxes.empty()) << got.held.boxes[0].text;
    EXPECT_TRUE(got.streamed.result);
    EXPECT_EQ(got.width, expected.width);
    EXPECT_EQ(got.height, expected.height);
    const Bytes rgb = rgbOf(expected);
    EXPECT_TRUE(got.heldRgb == rgb) << "held: " << hexBytes(got.heldRgb) << "\nwanted: " << hexBytes(rgb);
    EXPECT_TRUE(got.streamedRgb == rgb) << "streamed: " << hexBytes(got.streamedRgb);
    EXPECT_EQ(got.alphaGiven, withAlpha);
    if (withAlpha) {
        const Bytes alpha = alphaOf(expected);
        EXPECT_TRUE(got.alpha == alpha) << "alpha: " << hexBytes(got.alpha) << "\nwanted: " << hexBytes(alpha);
    }
    EXPECT_EQ(got.held.trace, got.streamed.trace);
}

// ---------------------------------------------------------------------------------------------
// FORM DEEP layouts and codings.

const DeepElementField R8{1, 8}, G8{2, 8}, B8{3, 8}, A8{4, 8};

struct LayoutCase {
    const char* name;
    DeepLayoutFields elements;
    DeepBody coding;
};

// The channel each element feeds: 0 red, 1 green, 2 blue, 3 alpha, -1 none; a lone element is grey.
int channelOf(const DeepLayoutFields& elements, size_t e)
{
    if (elements.size() == 1) return 0;
    int kind = -1;
    switch (elements[e].type) {
    case 1: kind = 0; break;
    case 2: kind = 1; break;
    case 3: kind = 2; break;
    case 4:
    case 17: kind = 3; break;
    default: return -1;
    }
    for (size_t before = 0; before < e; ++before)
        if (channelOf(elements, before) == kind) return -1;  // the first of a kind counts
    return kind;
}

bool hasAlpha(const DeepLayoutFields& elements)
{
    for (size_t e = 0; e < elements.size(); ++e)
        if (channelOf(elements, e) == 3) return true;
    return false;
}

// Pixels of random element values, every other one a repeat of the one before (runs), or for a
// delta body each element a walk of the table's steps.
struct DeepPixels {
    Bytes packed;
    Rgba expected;
};

DeepPixels makePixels(const DeepLayoutFields& elements, DeepBody coding, uint32_t width, uint32_t height,
                      uint32_t seed)
{
    std::mt19937 rng(seed);
    DeepPixels out;
    out.expected.width = width;
    out.expected.height = height;
    std::vector<uint32_t> values(elements.size(), 0);
    for (uint32_t y = 0; y < height; ++y) {
        if (coding == DeepBody::Deltas) std::fill(values.begin(), values.end(), 0);
        for (uint32_t x = 0; x < width; ++x) {
            if (uint32_t(rng()) % 2 == 0 || (x == 0 && y == 0 && coding != DeepBody::Deltas)) {
                for (size_t e = 0; e < elements.size(); ++e) {
                    if (coding == DeepBody::Deltas)
                        values[e] = (values[e] + uint32_t(DEEP_STEP_DELTAS[1 + uint32_t(rng()) % 15])) & 0xFF;
                    else
                        values[e] = uint32_t(rng()) & ((1u << elements[e].depth) - 1);
                }
            }
            const Bytes pixel = packDeepPixel(elements, values);
            out.packed.insert(out.packed.end(), pixel.begin(), pixel.end());
            uint8_t rgba[4] = {0, 0, 0, 255};
            for (size_t e = 0; e < elements.size(); ++e) {
                const int channel = channelOf(elements, e);
                const uint8_t v = eightBits(values[e], elements[e].depth);
                if (elements.size() == 1) {
                    rgba[0] = rgba[1] = rgba[2] = v;
                } else if (channel >= 0) {
                    rgba[channel] = v;
                }
            }
            out.expected.pixels.insert(out.expected.pixels.end(), rgba, rgba + 4);
        }
    }
    return out;
}

const LayoutCase layoutCases[] = {
    {"Rgb8Plain", {R8, G8, B8}, DeepBody::Plain},
    {"Rgb8Runs", {R8, G8, B8}, DeepBody::Runs},
    {"Rgb8RowRuns", {R8, G8, B8}, DeepBody::RowRuns},
    {"Rgb8Deltas", {R8, G8, B8}, DeepBody::Deltas},
    {"Rgba8Plain", {R8, G8, B8, A8}, DeepBody::Plain},
    {"Rgba8Runs", {R8, G8, B8, A8}, DeepBody::Runs},
    {"Rgba8Deltas", {R8, G8, B8, A8}, DeepBody::Deltas},
    {"Bgra8Runs", {B8, G8, R8, A8}, DeepBody::Runs},
    {"Argb17Runs", {{17, 8}, R8, G8, B8}, DeepBody::Runs},
    {"Rgb16Plain", {{1, 16}, {2, 16}, {3, 16}}, DeepBody::Plain},
    {"Rgba16Runs", {{1, 16}, {2, 16}, {3, 16}, {4, 16}}, DeepBody::Runs},
    {"Rgb565Runs", {{1, 5}, {2, 6}, {3, 5}}, DeepBody::Runs},
    {"Rgb444Plain", {{1, 4}, {2, 4}, {3, 4}}, DeepBody::Plain},
    {"Rgb332WithMaskBitRuns", {{1, 3}, {2, 3}, {3, 2}, {9, 1}}, DeepBody::Runs},
    {"Rgb1Plain", {{1, 1}, {2, 1}, {3, 1}}, DeepBody::Plain},
    {"Rgb10Alpha2Plain", {{1, 10}, {2, 10}, {3, 10}, {4, 2}}, DeepBody::Plain},
    {"RgbAndZBufferRuns", {R8, G8, B8, {10, 16}}, DeepBody::Runs},
    {"RgbAndOddElementsPlain", {{12, 3}, R8, {13, 1}, G8, {1, 7}, B8}, DeepBody::Plain},
    {"RedAloneAndAlpha", {R8, A8}, DeepBody::Runs},
    {"Grey1Plain", {{1, 1}}, DeepBody::Plain},
    {"Grey8Runs", {{5, 8}}, DeepBody::Runs},
    {"Grey16Runs", {{1, 16}}, DeepBody::Runs},
    {"Grey8Deltas", {{1, 8}}, DeepBody::Deltas},
    {"SixteenElements",
     {R8, G8, B8, A8, {9, 1}, {10, 16}, {11, 8}, {12, 2}, {13, 3}, {5, 16}, {6, 16}, {7, 16}, {8, 16}, {9, 16},
      {10, 16}, {11, 16}},
     DeepBody::Runs},
};

class DeepLayouts : public testing::TestWithParam<LayoutCase> {};

TEST_P(DeepLayouts, GiveTheRulesPixelsHeldAndStreamed)
{
    const LayoutCase& c = GetParam();
    const uint32_t width = 37, height = 5;
    const DeepPixels pixels = makePixels(c.elements, c.coding, width, height, 7);
    const Decoded got = decode(deepPicture(width, height, c.elements, c.coding, pixels.packed));
    expectPicture(got, pixels.expected, hasAlpha(c.elements));
    uint32_t bits = 0;
    for (const DeepElementField& e : c.elements) bits += e.depth;
    EXPECT_EQ(got.header.bitplanes, bits);
    EXPECT_EQ(got.header.compression, deepCompressionOf(c.coding));
}

INSTANTIATE_TEST_SUITE_P(Deep, DeepLayouts, testing::ValuesIn(layoutCases),
                         [](const testing::TestParamInfo<LayoutCase>& param) { return std::string(param.param.name); });

// ---------------------------------------------------------------------------------------------
// Bodies at their edges, in an 8-bit grey layout (one byte a pixel) or RGBA for transparency.

struct BodyCase {
    const char* name;
    DeepLayoutFields elements;
    uint16_t compression;
    uint32_t width, height;
    Bytes body;
    Bytes expectedRgba;  // 4 a pixel, top row first
};

Bytes greyPixels(std::initializer_list<std::pair<size_t, uint8_t>> runs, size_t blackClear = 0)
{
    Bytes out;
    for (const auto& run : runs)
        for (size_t i = 0; i < run.first; ++i) out.insert(out.end(), {run.second, run.second, run.second, 255});
    for (size_t i = 0; i < blackClear; ++i) out.insert(out.end(), {0, 0, 0, 0});
    return out;
}

const BodyCase bodyCases[] = {
    // -128 repeats its pixel 129 times, as both peers read it.
    {"MinusOneTwentyEightRepeats129", {{5, 8}}, 1, 130, 1, {0x80, 0x55, 0x00, 0xAA}, greyPixels({{129, 0x55}, {1, 0xAA}})},
    // A run goes on into the next row.
    {"RunCrossesRows", {{5, 8}}, 1, 3, 2, {0xFB, 0x11}, greyPixels({{6, 0x11}})},
    {"LiteralCrossesRows", {{5, 8}}, 1, 2, 2, {0x02, 1, 2, 3, 0x00, 4}, greyPixels({{1, 1}, {1, 2}, {1, 3}, {1, 4}})},
    // The last run stops at the picture's last pixel; what follows in the chunk is dropped.
    {"LastRepeatClamped", {{5, 8}}, 1, 2, 2, {0x81, 0x22, 0x00, 0x99}, greyPixels({{4, 0x22}})},
    {"LastLiteralClamped", {{5, 8}}, 1, 2, 1, {0x03, 7, 8, 9, 10}, greyPixels({{1, 7}, {1, 8}})},
    // A body that ends early: the pixels it does not reach are black and clear.
    {"RunsEndEarly", {R8, G8, B8, A8}, 1, 3, 2, {0xFE, 1, 2, 3, 4}, Bytes{1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"RepeatWithoutItsPixel", {R8, G8, B8, A8}, 1, 2, 1, {0x00, 9, 8, 7, 6, 0xFF, 1, 2}, Bytes{9, 8, 7, 6, 0, 0, 0, 0}},
    {"PlainEndsInAPixel", {R8, G8, B8, A8}, 0, 2, 2, {1, 2, 3, 4, 5, 6, 7}, Bytes{1, 2, 3, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    // TVDC with DEEP_STEP_DELTAS: code 1 adds 1, code 3 adds 2, code 0 repeats; a repeat past the
    // end of the line stops there, and the next line starts on the next byte at 0.
    {"DeltaRepeatClampedAtTheLine", {{5, 8}}, 5, 3, 2, {0x13, 0x0F, 0x11, 0x00}, greyPixels({{1, 1}, {2, 3}, {1, 1}, {1, 2}, {1, 2}})},
    {"DeltasEndEarly", {{5, 8}}, 5, 4, 1, {0x33}, Bytes{2, 2, 2, 255, 4, 4, 4, 255, 0, 0, 0, 0, 0, 0, 0, 0}},
};

class DeepBodies : public testing::TestWithParam<BodyCase> {};

TEST_P(DeepBodies, DecodeOneStreamWithinTheChunk)
{
    const BodyCase& c = GetParam();
    const Bytes file = IlbmBuilder()
                           .formType("DEEP")
                           .chunk("DGBL", deepGlobalsChunk(uint16_t(c.width), uint16_t(c.height), c.compression))
                           .chunk("DPEL", deepElementsChunk(c.elements))
                           .chunk("TVDC", deepDeltasChunk(DEEP_STEP_DELTAS))
                           .chunk("DBOD", c.body)
                           // Read after the body: the walk goes on from the DBOD's end.
                           .chunk("ANNO", Bytes{'o', 'k'})
                           .bytes();
    const Decoded got = decode(file);
    Rgba expected{c.width, c.height, c.expectedRgba};
    expectPicture(got, expected, hasAlpha(c.elements));
    EXPECT_NE(got.held.trace.find("IFF Chunk = ANNO"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Deep, DeepBodies, testing::ValuesIn(bodyCases),
                         [](const testing::TestParamInfo<BodyCase>& param) { return std::string(param.param.name); });

// ---------------------------------------------------------------------------------------------
// Refusals: one box each, no picture.

struct RefusalCase {
    const char* name;
    Bytes file;
    const char* box;
};

Bytes deepFile(uint16_t compression, const DeepLayoutFields& elements, const Bytes& body = Bytes(8, 0),
               bool deltas = false)
{
    IlbmBuilder file;
    file.formType("DEEP").chunk("DGBL", deepGlobalsChunk(2, 2, compression)).chunk("DPEL", deepElementsChunk(elements));
    if (deltas) file.chunk("TVDC", deepDeltasChunk(DEEP_STEP_DELTAS));
    return file.chunk("DBOD", body).bytes();
}

const RefusalCase refusalCases[] = {
    {"Huffman", deepFile(2, {R8, G8, B8}), "This program cannot read DEEP pictures compressed with Huffman or JPEG!"},
    {"DynamicHuffman", deepFile(3, {R8, G8, B8}), "This program cannot read DEEP pictures compressed with Huffman or JPEG!"},
    {"Jpeg", deepFile(4, {R8, G8, B8}), "This program cannot read DEEP pictures compressed with Huffman or JPEG!"},
    {"UnknownCompression", deepFile(6, {R8, G8, B8}), "This program cannot read DEEP pictures of an unknown compression!"},
    {"SeventeenElements", deepFile(0, DeepLayoutFields(17, R8)), "This program cannot read DEEP pictures of more than 16 elements!"},
    {"ElementOfNoBits", deepFile(0, {R8, {2, 0}, B8}), "This program can only read DEEP pictures whose elements have 1 to 16 bits!"},
    {"ElementOf17Bits", deepFile(0, {R8, G8, {3, 17}}), "This program can only read DEEP pictures whose elements have 1 to 16 bits!"},
    {"Cmyk", deepFile(0, {{6, 8}, {7, 8}, {5, 8}, {8, 8}}), "This program cannot read DEEP pictures without red, green or blue elements!"},
    {"AlphaAndZOnly", deepFile(0, {A8, {10, 16}}), "This program cannot read DEEP pictures without red, green or blue elements!"},
    {"DeltasOf4BitElements", deepFile(5, {{1, 4}, {2, 4}, {3, 4}}, Bytes(8, 0), true), "This program can only read TVDC-compressed DEEP pictures of 8-bit elements!"},
    {"DeltasWithoutTvdc", deepFile(5, {R8, G8, B8}), "This DEEP picture has no TVDC chunk before its pixels!"},
    {"ShortTvdcIsNoTvdc", IlbmBuilder().formType("DEEP").chunk("DGBL", deepGlobalsChunk(2, 2, 5)).chunk("DPEL", deepElementsChunk({R8, G8, B8})).chunk("TVDC", Bytes(30, 0)).chunk("DBOD", Bytes(8, 0)).bytes(), "This DEEP picture has no TVDC chunk before its pixels!"},
    {"BodyBeforeGlobals", IlbmBuilder().formType("DEEP").chunk("DPEL", deepElementsChunk({R8, G8, B8})).chunk("DBOD", Bytes(12, 0)).chunk("DGBL", deepGlobalsChunk(2, 2, 0)).bytes(), "This DEEP picture has no DGBL or DPEL chunk before its pixels!"},
    {"BodyWithoutElements", IlbmBuilder().formType("DEEP").chunk("DGBL", deepGlobalsChunk(2, 2, 0)).chunk("DBOD", Bytes(12, 0)).bytes(), "This DEEP picture has no DGBL or DPEL chunk before its pixels!"},
    {"ShortGlobalsIsNoGlobals", IlbmBuilder().formType("DEEP").chunk("DGBL", Bytes(6, 1)).chunk("DPEL", deepElementsChunk({R8, G8, B8})).chunk("DBOD", Bytes(12, 0)).bytes(), "This DEEP picture has no DGBL or DPEL chunk before its pixels!"},
    {"NoWidth", IlbmBuilder().formType("DEEP").chunk("DGBL", deepGlobalsChunk(0, 2, 0)).chunk("DPEL", deepElementsChunk({R8, G8, B8})).chunk("DBOD", Bytes(12, 0)).bytes(), "Width, Height or Bitplane bytes are possibly corrupted!"},
    {"LocationOfNoHeight", IlbmBuilder().formType("DEEP").chunk("DGBL", deepGlobalsChunk(2, 2, 0)).chunk("DPEL", deepElementsChunk({R8, G8, B8})).chunk("DLOC", deepLocationChunk(2, 0)).chunk("DBOD", Bytes(12, 0)).bytes(), "Width, Height or Bitplane bytes are possibly corrupted!"},
    // The file ends inside a chunk.
    {"CutInTheBody", IlbmBuilder().formType("DEEP").chunk("DGBL", deepGlobalsChunk(2, 2, 0)).chunk("DPEL", deepElementsChunk({R8, G8, B8})).chunk("DBOD", Bytes(5, 0), 12u, false).bytes(), "Unable to load the IFF image data into allocated RAM!"},
    {"CutInTheRuns", IlbmBuilder().formType("DEEP").chunk("DGBL", deepGlobalsChunk(2, 2, 1)).chunk("DPEL", deepElementsChunk({R8, G8, B8})).chunk("DBOD", Bytes{0x01, 1, 2}, 40u, false).bytes(), "Unable to load the IFF image data into allocated RAM!"},
    {"CutAfterThePixels", IlbmBuilder().formType("DEEP").chunk("DGBL", deepGlobalsChunk(1, 1, 0)).chunk("DPEL", deepElementsChunk({R8, G8, B8})).chunk("DBOD", Bytes{1, 2, 3}, 40u, false).bytes(), "Unable to load the IFF image data into allocated RAM!"},
    {"CutInTheGlobals", IlbmBuilder().formType("DEEP").chunk("DGBL", Bytes{0, 2, 0}, 8u, false).bytes(), "Unable to read one of the DEEP file's header chunks!"},
    {"CutInTheElements", IlbmBuilder().formType("DEEP").chunk("DGBL", deepGlobalsChunk(2, 2, 0)).chunk("DPEL", Bytes{0, 0, 0, 3, 0, 1, 0}, 16u, false).bytes(), "Unable to read one of the DEEP file's header chunks!"},
};

class DeepRefusals : public testing::TestWithParam<RefusalCase> {};

TEST_P(DeepRefusals, ShowOneBoxAndNoPicture)
{
    const RefusalCase& c = GetParam();
    const Decoded got = decode(c.file);
    for (const LoadOutcome* outcome : {&got.held, &got.streamed}) {
        EXPECT_FALSE(outcome->result);
        ASSERT_EQ(outcome->boxes.size(), 1u);
        EXPECT_EQ(outcome->boxes[0].text, c.box);
        EXPECT_EQ(outcome->boxes[0].caption, "Error");
        EXPECT_EQ(outcome->boxes[0].icon, BoxIcon::Error);
    }
    // No picture is held; a streamed one may have had its rows before the failure.
    EXPECT_EQ(got.width, 0u);
}

INSTANTIATE_TEST_SUITE_P(Deep, DeepRefusals, testing::ValuesIn(refusalCases),
                         [](const testing::TestParamInfo<RefusalCase>& param) { return std::string(param.param.name); });

// More elements than the record keeps are counted, not read: the chunk's bytes still all go.
TEST(DeepElements, AsManyAsTheChunkHoldsOfThoseItCounts)
{
    // DPEL counts 3 elements but holds 2: a red-green picture of no blue.
    const Bytes file = IlbmBuilder()
                           .formType("DEEP")
                           .chunk("DGBL", deepGlobalsChunk(1, 1, 0))
                           .chunk("DPEL", deepElementsChunk({R8, G8}, 3u))
                           .chunk("DBOD", Bytes{0x40, 0x80})
                           .bytes();
    const Decoded got = decode(file);
    expectPicture(got, Rgba{1, 1, {0x40, 0x80, 0, 255}}, false);
    EXPECT_EQ(got.header.bitplanes, 16u);
}

// ---------------------------------------------------------------------------------------------
// The header: the record's fields and the trace lines a BMHD would give.

TEST(DeepHeader, FillsTheRecordAndTracesItAsABitmapHeader)
{
    const DeepPixels pixels = makePixels({R8, G8, B8, A8}, DeepBody::Runs, 23, 5, 3);
    const Bytes file = IlbmBuilder()
                           .formType("DEEP")
                           .chunk("DGBL", deepGlobalsChunk(320, 200, 1, 10, 11))
                           .chunk("DPEL", deepElementsChunk({R8, G8, B8, A8}))
                           .chunk("DLOC", deepLocationChunk(23, 5, 3, 4))
                           .chunk("DBOD", deepBody(DeepBody::Runs, pixels.packed, 4, 23, 5, DEEP_STEP_DELTAS))
                           .bytes();
    const Decoded got = decode(file);
    expectPicture(got, pixels.expected, true);
    const BitmapHeader& h = got.header;
    EXPECT_EQ(h.width, 23u);
    EXPECT_EQ(h.height, 5u);
    EXPECT_EQ(h.x, 3);
    EXPECT_EQ(h.y, 4);
    EXPECT_EQ(h.bitplanes, 32u);
    EXPECT_EQ(h.masking, 0u);
    EXPECT_EQ(h.compression, 1u);
    EXPECT_EQ(h.xAspect, 10u);
    EXPECT_EQ(h.yAspect, 11u);
    EXPECT_EQ(h.pageWidth, 320);
    EXPECT_EQ(h.pageHeight, 200);

    const std::vector<std::string> lines = splitLines(got.held.trace);
    const std::vector<std::string> headerLines = {
        "IFF Width = 23", "IFF Height = 5", "IFF X Position = 3", "IFF Y Position = 4", "IFF Bitplanes = 32",
        "IFF Masking = 0", "IFF Compression = 1", "IFF Pad Byte = 0", "IFF Transparent Colour = 0",
        "IFF X Aspect Ratio = 10", "IFF Y Aspect Ratio = 11", "IFF Page Width = 320", "IFF Page Height = 200",
        "IFF Compressed image data has been successfully read!! ",
        "IFF image data has been successfully converted to 24-bit!! ", "IFF 24-bit Image Size = 360 bytes"};
    auto at = std::find(lines.begin(), lines.end(), "IFF Chunk = DBOD");
    ASSERT_NE(at, lines.end());
    at = std::find(at, lines.end(), headerLines[0]);
    ASSERT_GE(lines.end() - at, std::ptrdiff_t(headerLines.size()));
    EXPECT_EQ(std::vector<std::string>(at, at + std::ptrdiff_t(headerLines.size())), headerLines);
    EXPECT_EQ(lines.back(), "IFF file was successfully loaded....Woohoo!!!");
}

TEST(DeepHeader, WithoutLocationTheDisplayIsThePicture)
{
    const Bytes file = deepPicture(3, 2, {R8, G8, B8}, DeepBody::Plain, Bytes(18, 0x7F));
    const Decoded got = decode(file);
    EXPECT_TRUE(got.held.result);
    EXPECT_EQ(got.header.width, 3u);
    EXPECT_EQ(got.header.height, 2u);
    EXPECT_EQ(got.header.pageWidth, 3);
    EXPECT_EQ(got.header.bitplanes, 24u);
    EXPECT_NE(got.held.trace.find("IFF image data has been successfully read!! "), std::string::npos);
}

// ---------------------------------------------------------------------------------------------
// Extended reading off: DEEP and deep ILBMs load exactly as ILBM reading and its reference say.

TEST(ExtendedOff, DeepAndDeepIlbmLoadAsTheReferenceSays)
{
    const DeepPixels pixels = makePixels({R8, G8, B8, A8}, DeepBody::Runs, 9, 3, 1);
    std::vector<std::pair<std::string, Bytes>> files = {
        {"deep", deepPicture(9, 3, {R8, G8, B8, A8}, DeepBody::Runs, pixels.packed)},
        {"tvpp", IlbmBuilder().formType("TVPP").chunk("DGBL", deepGlobalsChunk(1, 1, 0)).bytes()},
    };
    for (uint8_t planes : {uint8_t(12), uint8_t(32), uint8_t(48), uint8_t(10)}) {
        for (uint8_t compression : {uint8_t(0), uint8_t(1)}) {
            const Bytes body = planarBody(19, 3, planes, false, [](uint32_t x, uint32_t y) {
                return 0x9E3779B97F4A7C15ull * (x + 31 * y + 1);
            });
            IlbmBuilder b;
            b.bmhd(bitmapHeader(19, 3, planes, compression));
            if (planes == 10) b.cmap(rampColourMap(1024));
            files.push_back({"ilbm" + std::to_string(planes) + "c" + std::to_string(compression),
                             (compression ? b.packedBody(body) : b.body(body)).bytes()});
        }
    }
    for (const auto& file : files) {
        SCOPED_TRACE(file.first);
        RecordingHost host;
        IlbmImage image(host);
        const LoadOutcome outcome = loadCaptured(image, file.second);
        const OracleOutcome expected = oracleLoad(file.second, MEMORY_PICTURE_NAME);
        EXPECT_EQ(outcome.result, expected.result);
        EXPECT_EQ(outcome.boxes.empty() ? "" : outcome.boxes[0].text, expected.boxText);
        EXPECT_EQ(outcome.boxes.empty() ? "" : outcome.boxes[0].caption, expected.boxCaption);
        EXPECT_EQ(outcome.trace, expected.trace);
        EXPECT_EQ(recordDifference(image, expected), "");
    }
    RecordingHost host;
    IlbmImage image(host);
    const LoadOutcome deep = loadCaptured(image, files[0].second);
    ASSERT_EQ(deep.boxes.size(), 1u);
    EXPECT_EQ(deep.boxes[0].text, "This program cannot read DEEP format IFF files!");
    EXPECT_EQ(deep.boxes[0].caption, "IFF TYPE: DEEP");
}

// ---------------------------------------------------------------------------------------------
// Deep ILBM: n planes a channel.

// The pixel's channel c from its plane bits, by the rule: n planes from c x n, plane base+i bit i.
uint8_t channelByRule(uint64_t bits, uint32_t n, uint32_t c)
{
    const uint64_t value = (bits >> (c * n)) & ((uint64_t(1) << n) - 1);
    return eightBits(uint32_t(value), n);
}

uint64_t deepIlbmBits(uint32_t x, uint32_t y, uint32_t planes)
{
    uint64_t v = 0x9E3779B97F4A7C15ull * (uint64_t(x) * 131 + y * 7 + 1);
    v ^= v >> 29;
    return planes >= 64 ? v : v & ((uint64_t(1) << planes) - 1);
}

// An ILBM of planes from deepIlbmBits, packed row by row as ILBM writers (and netpbm) have it.
Bytes deepIlbm(uint32_t width, uint32_t height, uint8_t planes, uint8_t compression, uint8_t masking,
               const Bytes& colourMap = {}, uint8_t maskByte = 0xA5)
{
    const Bytes body = planarBody(width, height, planes, masking == 1,
                                  [&](uint32_t x, uint32_t y) { return deepIlbmBits(x, y, planes); }, maskByte);
    IlbmBuilder b;
    b.bmhd(bitmapHeader(uint16_t(width), uint16_t(height), planes, compression, masking));
    if (!colourMap.empty()) b.cmap(colourMap);
    if (compression == 0) return b.body(body).bytes();
    const size_t planeRow = (width + 15) / 16 * 2;
    Bytes packed;
    for (size_t at = 0; at < body.size(); at += planeRow) appendByteRun1(packed, body.data() + at, planeRow);
    return b.chunk("BODY", packed).bytes();
}

struct DeepIlbmCase {
    uint8_t planes;
    uint8_t compression;
    uint8_t masking;
};

std::vector<DeepIlbmCase> deepIlbmCases()
{
    std::vector<DeepIlbmCase> cases;
    for (uint8_t planes : {uint8_t(12), uint8_t(15), uint8_t(18), uint8_t(21), uint8_t(24), uint8_t(27), uint8_t(30), uint8_t(32), uint8_t(36), uint8_t(48), uint8_t(64)})
        for (uint8_t compression : {uint8_t(0), uint8_t(1)})
            for (uint8_t masking : {uint8_t(0), uint8_t(1)}) cases.push_back({planes, compression, masking});
    return cases;
}

Rgba deepIlbmByRule(uint32_t width, uint32_t height, uint32_t planes, uint8_t masking, uint8_t maskByte)
{
    const bool alphaPlanes = planes == 32 || planes == 64;
    const uint32_t n = alphaPlanes ? planes / 4 : planes / 3;
    Rgba out{width, height, {}};
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            const uint64_t bits = deepIlbmBits(x, y, planes);
            uint8_t alpha = 255;
            if (alphaPlanes) alpha = channelByRule(bits, n, 3);
            else if (masking == 1) alpha = (maskByte >> (7 - x % 8)) & 1 ? 255 : 0;
            out.pixels.insert(out.pixels.end(),
                              {channelByRule(bits, n, 0), channelByRule(bits, n, 1), channelByRule(bits, n, 2), alpha});
        }
    }
    return out;
}

class DeepIlbm : public testing::TestWithParam<DeepIlbmCase> {};

TEST_P(DeepIlbm, GivesNPlanesAChannelByTheRule)
{
    const DeepIlbmCase& c = GetParam();
    const uint32_t width = 37, height = 4;
    const Decoded got = decode(deepIlbm(width, height, c.planes, c.compression, c.masking));
    // A mask plane gives transparency; 32 and 64 planes carry their own, which wins.
    const bool alpha = c.masking == 1 || c.planes == 32 || c.planes == 64;
    expectPicture(got, deepIlbmByRule(width, height, c.planes, c.masking, 0xA5), alpha);
}

INSTANTIATE_TEST_SUITE_P(Deep, DeepIlbm, testing::ValuesIn(deepIlbmCases()),
                         [](const testing::TestParamInfo<DeepIlbmCase>& param) {
                             return "Planes" + std::to_string(param.param.planes) +
                                    (param.param.compression ? "ByteRun1" : "Plain") +
                                    (param.param.masking ? "Masked" : "");
                         });

// 9 to 16 planes: a full colour map makes them indices; else 3n planes are channels; else indices
// into the map there is (black beyond it), or grey levels without one.
enum class WideReading { Index, Channels, Grey };

struct WideCase {
    uint8_t planes;
    uint32_t entries;
    WideReading reading;
};

const WideCase wideCases[] = {
    {9, 512, WideReading::Index},    {9, 16, WideReading::Channels},  {9, 0, WideReading::Channels},
    {10, 1024, WideReading::Index},  {10, 300, WideReading::Index},   {10, 0, WideReading::Grey},
    {11, 0, WideReading::Grey},      {12, 4096, WideReading::Index},  {12, 256, WideReading::Channels},
    {12, 0, WideReading::Channels},  {13, 5000, WideReading::Index},  {14, 16384, WideReading::Index},
    {15, 32768, WideReading::Index}, {15, 0, WideReading::Channels},  {16, 65536, WideReading::Index},
    {16, 256, WideReading::Index},   {16, 0, WideReading::Grey},
};

Rgba wideByRule(uint32_t width, uint32_t height, const WideCase& c, const Bytes& map)
{
    Rgba out{width, height, {}};
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            const uint64_t bits = deepIlbmBits(x, y, c.planes);
            uint8_t rgb[3] = {0, 0, 0};
            switch (c.reading) {
            case WideReading::Index:
                if (bits < c.entries) std::copy(&map[static_cast<size_t>(3 * bits)], &map[static_cast<size_t>(3 * bits)] + 3, rgb);
                break;
            case WideReading::Channels:
                for (uint32_t ch = 0; ch < 3; ++ch) rgb[ch] = channelByRule(bits, c.planes / 3, ch);
                break;
            case WideReading::Grey:
                rgb[0] = rgb[1] = rgb[2] = uint8_t(bits >> (c.planes - 8));
                break;
            }
            out.pixels.insert(out.pixels.end(), {rgb[0], rgb[1], rgb[2], 255});
        }
    }
    return out;
}

Bytes randomColourMap(uint32_t entries)
{
    std::mt19937 rng(entries);
    Bytes map(3 * size_t(entries));
    for (uint8_t& b : map) b = uint8_t(rng());
    return map;
}

class WideIlbm : public testing::TestWithParam<WideCase> {};

TEST_P(WideIlbm, ReadsAsItsColourMapDecides)
{
    const WideCase& c = GetParam();
    const Bytes map = randomColourMap(c.entries);
    const Decoded got = decode(deepIlbm(21, 3, c.planes, 1, 0, map));
    expectPicture(got, wideByRule(21, 3, c, map), false);
}

INSTANTIATE_TEST_SUITE_P(Deep, WideIlbm, testing::ValuesIn(wideCases),
                         [](const testing::TestParamInfo<WideCase>& param) {
                             return "Planes" + std::to_string(param.param.planes) + "Entries" +
                                    std::to_string(param.param.entries);
                         });

// The transparent colour of an indexed wide picture compares the whole index.
TEST(WideIlbmMasking, TransparentColourIsTheIndex)
{
    const uint32_t width = 21, height = 3;
    const Bytes map = randomColourMap(1024);
    const Bytes body = planarBody(width, height, 10, false, [](uint32_t x, uint32_t) { return x % 3 ? 0x2AAu : 0x155u; });
    BmhdChunk header = bitmapHeader(uint16_t(width), uint16_t(height), 10);
    header.masking = 2;
    header.transColour = 0x2AA;
    const Decoded got = decode(IlbmBuilder().bmhd(header).cmap(map).body(body).bytes());
    ASSERT_TRUE(got.alphaGiven);
    for (uint32_t x = 0; x < width; ++x) EXPECT_EQ(got.alpha[x], x % 3 ? 0 : 255) << x;
}

// ---------------------------------------------------------------------------------------------
// The peers, where installed: netpbm's ilbmtoppm and ffmpeg on the same files.

bool installed(const char* program)
{
    return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

Bytes readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A binary PPM's samples (one or two bytes each, by its maxval); false when it is none.
bool readPpm(const Bytes& file, uint32_t& width, uint32_t& height, uint32_t& maxval, std::vector<uint32_t>& samples)
{
    size_t at = 0;
    auto number = [&](uint32_t& value) {
        while (at < file.size() && (std::isspace(file[at]) || file[at] == '#')) {
            if (file[at] == '#')
                while (at < file.size() && file[at] != '\n') ++at;
            else
                ++at;
        }
        if (at >= file.size() || !std::isdigit(file[at])) return false;
        value = 0;
        while (at < file.size() && std::isdigit(file[at])) value = value * 10 + uint32_t(file[at++] - '0');
        return true;
    };
    if (file.size() < 2 || file[0] != 'P' || file[1] != '6') return false;
    at = 2;
    if (!number(width) || !number(height) || !number(maxval)) return false;
    ++at;
    const size_t sampleBytes = maxval > 255 ? 2 : 1;
    const size_t count = size_t(width) * height * 3;
    if (file.size() < at + count * sampleBytes) return false;
    samples.resize(count);
    for (size_t i = 0; i < count; ++i)
        samples[i] = sampleBytes == 2 ? uint32_t(file[at + 2 * i]) << 8 | file[at + 2 * i + 1] : file[at + i];
    return true;
}

// ilbmtoppm writes 3n-plane pictures at maxval 2^n - 1: its samples by our rule are our bytes.
TEST(DeepIlbmPeers, NetpbmGivesTheSameChannels)
{
    if (!installed("ilbmtoppm")) GTEST_SKIP() << "netpbm's ilbmtoppm is not installed";
    TempDir dir;
    for (const DeepIlbmCase& c : deepIlbmCases()) {
        if (c.planes == 32 || c.planes == 64) continue;  // netpbm refuses them
        SCOPED_TRACE(std::to_string(c.planes) + " planes, compression " + std::to_string(c.compression) +
                     ", masking " + std::to_string(c.masking));
        const Bytes file = deepIlbm(37, 4, c.planes, c.compression, c.masking);
        const std::string in = IlbmBuilder::writeFile(dir.file("in.iff"), file), out = dir.file("out.ppm");
        ASSERT_EQ(std::system(("ilbmtoppm " + in + " > " + out + " 2>/dev/null").c_str()), 0);
        uint32_t width, height, maxval;
        std::vector<uint32_t> samples;
        ASSERT_TRUE(readPpm(readFile(out), width, height, maxval, samples));
        const uint32_t n = c.planes / 3;
        EXPECT_EQ(maxval, (1u << n) - 1);
        Bytes theirs;
        for (uint32_t s : samples) theirs.push_back(eightBits(s, n));
        EXPECT_EQ(decode(file).heldRgb, theirs);
    }
}

TEST(WideIlbmPeers, NetpbmGivesTheSamePictureWhereItReadsOne)
{
    if (!installed("ilbmtoppm")) GTEST_SKIP() << "netpbm's ilbmtoppm is not installed";
    TempDir dir;
    for (const WideCase& c : wideCases) {
        SCOPED_TRACE(std::to_string(c.planes) + " planes, " + std::to_string(c.entries) + " entries");
        const Bytes file = deepIlbm(21, 3, c.planes, 1, 0, randomColourMap(c.entries));
        const std::string in = IlbmBuilder::writeFile(dir.file("in.iff"), file), out = dir.file("out.ppm");
        // netpbm stops at the first index beyond a smaller colour map: no picture to compare.
        if (std::system(("ilbmtoppm " + in + " > " + out + " 2>/dev/null").c_str()) != 0) {
            EXPECT_TRUE(c.entries != 0 && c.entries < (1u << c.planes));
            continue;
        }
        uint32_t width, height, maxval;
        std::vector<uint32_t> samples;
        ASSERT_TRUE(readPpm(readFile(out), width, height, maxval, samples));
        uint32_t bits = 1;
        while ((1u << bits) - 1 < maxval) ++bits;
        Bytes theirs;
        for (uint32_t s : samples) theirs.push_back(eightBits(s, bits));
        EXPECT_EQ(decode(file).heldRgb, theirs);
    }
}

// ffmpeg reads 24 and 32 planes (32 with alpha) and DEEP of 8-bit RGBA-like layouts, packed runs
// only for four-byte pixels and row by row (so the runs here do not cross rows).
bool ffmpegPixels(const std::string& in, const std::string& out, const char* format, Bytes& pixels)
{
    const std::string command =
        std::string("ffmpeg -v error -y -i ") + in + " -f rawvideo -pix_fmt " + format + " " + out + " 2>/dev/null";
    if (std::system(command.c_str()) != 0) return false;
    pixels = readFile(out);
    return true;
}

TEST(DeepPeers, FfmpegGivesTheSamePixelsAndAlpha)
{
    if (!installed("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
    TempDir dir;
    const std::string in = dir.file("in.iff"), out = dir.file("out.raw");
    std::vector<std::pair<std::string, Bytes>> files;
    for (uint8_t planes : {uint8_t(24), uint8_t(32)})
        for (uint8_t compression : {uint8_t(0), uint8_t(1)})
            files.push_back({"ilbm" + std::to_string(planes), deepIlbm(37, 4, planes, compression, 0)});
    const std::vector<DeepLayoutFields> layouts = {{R8, G8, B8, A8}, {B8, G8, R8, A8}, {{17, 8}, R8, G8, B8}, {{17, 8}, B8, G8, R8}};
    for (const DeepLayoutFields& layout : layouts) {
        for (DeepBody coding : {DeepBody::Plain, DeepBody::RowRuns, DeepBody::Deltas}) {
            const DeepPixels pixels = makePixels(layout, coding, 37, 4, 11);
            files.push_back({coding == DeepBody::Plain ? "deep plain" : "deep packed",
                             deepPicture(37, 4, layout, coding, pixels.packed)});
        }
    }
    files.push_back({"deep rgb", deepPicture(37, 4, {R8, G8, B8}, DeepBody::Plain, makePixels({R8, G8, B8}, DeepBody::Plain, 37, 4, 5).packed)});
    // ffmpeg gives a plain DEEP body of four elements at 4 bits (0x1F comes out as 0x11, in some
    // channel or other): those compare by their top 4 bits, the rest byte for byte.
    auto asFfmpeg = [](Bytes bytes, bool topNibble) {
        if (topNibble)
            for (uint8_t& b : bytes) b = uint8_t(b >> 4);
        return bytes;
    };
    for (size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(files[i].first + " #" + std::to_string(i));
        IlbmBuilder::writeFile(in, files[i].second);
        const Decoded ours = decode(files[i].second);
        const bool nibbles = files[i].first == "deep plain";
        Bytes theirs;
        ASSERT_TRUE(ffmpegPixels(in, out, "rgb24", theirs));
        EXPECT_EQ(asFfmpeg(ours.heldRgb, nibbles), asFfmpeg(theirs, nibbles));
        if (ours.alphaGiven) {
            ASSERT_TRUE(ffmpegPixels(in, out, "rgba", theirs));
            Bytes alpha;
            for (size_t k = 3; k < theirs.size(); k += 4) alpha.push_back(theirs[k]);
            EXPECT_EQ(asFfmpeg(ours.alpha, nibbles), asFfmpeg(alpha, nibbles));
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The real deep pictures: 32 planes with alpha (its reference rendering in expected/) and 48.

std::string corpusDir() { return BRACKWEN_CORPUS_DIR; }

struct RealCase {
    const char* file;
    uint32_t width, height;
    uint64_t rgbHash;    // FNV-1a of the rows top first without pad
    uint64_t alphaHash;  // of the alpha rows; 0 without alpha
};

// The hashes as checked against the references below when this table was made.
const RealCase realCases[] = {
    {"kimg_meta_rgba.iff", 256, 256, 0x3a72976de19c116dull, 0x509b65d6d8c1e5f5ull},
    {"kimg_sv5_testcard_rgb16.iff", 131, 131, 0x1cc2110e052bc633ull, 0},
};

TEST(DeepCorpus, RealDeepPicturesLoadAsListed)
{
    for (const RealCase& c : realCases) {
        SCOPED_TRACE(c.file);
        const std::string path = corpusDir() + "/" + c.file;
        if (!std::filesystem::exists(path)) GTEST_SKIP() << "corpus picture missing: " << path;
        const Decoded got = decode(readFile(path));
        ASSERT_TRUE(got.held.result);
        EXPECT_EQ(got.width, c.width);
        EXPECT_EQ(got.height, c.height);
        EXPECT_EQ(fnv1a(got.heldRgb.data(), got.heldRgb.size()), c.rgbHash);
        EXPECT_EQ(got.alphaGiven, c.alphaHash != 0);
        if (got.alphaGiven) {
            EXPECT_EQ(fnv1a(got.alpha.data(), got.alpha.size()), c.alphaHash);
        }
    }
}

// The 32-plane picture against its reference rendering (expected/, read by ffmpeg), the 48-plane
// one against ilbmtoppm's 16-bit samples, whose high bytes are ours.
TEST(DeepCorpus, RealDeepPicturesMatchTheirReferences)
{
    TempDir dir;
    const std::string rgba = corpusDir() + "/kimg_meta_rgba.iff", rgbaPng = corpusDir() + "/expected/kimg_meta_rgba.png";
    if (installed("ffmpeg") && std::filesystem::exists(rgba) && std::filesystem::exists(rgbaPng)) {
        const Decoded got = decode(readFile(rgba));
        Bytes reference;
        ASSERT_TRUE(ffmpegPixels(rgbaPng, dir.file("png.raw"), "rgba", reference));
        Bytes ours;
        for (size_t i = 0; i < got.alpha.size(); ++i) {
            ours.insert(ours.end(), &got.heldRgb[3 * i], &got.heldRgb[3 * i] + 3);
            ours.push_back(got.alpha[i]);
        }
        EXPECT_TRUE(ours == reference) << "kimg_meta_rgba.iff differs from its reference rendering";
    }
    const std::string rgb16 = corpusDir() + "/kimg_sv5_testcard_rgb16.iff";
    if (installed("ilbmtoppm") && std::filesystem::exists(rgb16)) {
        const std::string out = dir.file("out.ppm");
        ASSERT_EQ(std::system(("ilbmtoppm " + rgb16 + " > " + out + " 2>/dev/null").c_str()), 0);
        uint32_t width, height, maxval;
        std::vector<uint32_t> samples;
        ASSERT_TRUE(readPpm(readFile(out), width, height, maxval, samples));
        EXPECT_EQ(maxval, 65535u);
        Bytes theirs;
        for (uint32_t sample : samples) theirs.push_back(uint8_t(sample >> 8));
        EXPECT_TRUE(decode(readFile(rgb16)).heldRgb == theirs) << "kimg_sv5_testcard_rgb16.iff differs from ilbmtoppm";
    }
}

}  // namespace
