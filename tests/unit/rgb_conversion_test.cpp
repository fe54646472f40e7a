// The plane-to-RGB conversion and the HAM and Extra-Half-Brite writers, checked byte for byte on
// small worked pictures, plus the decisions for rows, pads and colour-map entries that are missing.
#include "ilbm_builder.h"
#include "ilbm_image.h"
#include "ilbm_oracle.h"
#include "picture_decoding.h"
#include "file_reader.h"
#include "picture_fixtures.h"
#include "picture_sink.h"
#include "picture_streaming.h"
#include "row_converter.h"
#include "pixel_rules.h"
#include "test_environment.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// Loads the file into a record kept by the caller (made with a RecordingHost) and returns the RGB
// bytes.
Bytes decode(IlbmImage& image, const Bytes& file, LoadOutcome* outcomeOut = nullptr)
{
    LoadOutcome outcome = loadCaptured(image, file);
    EXPECT_TRUE(outcome.result) << outcome.trace;
    EXPECT_TRUE(outcome.boxes.empty());
    if (outcomeOut) *outcomeOut = outcome;
    return rgbBytes(image);
}

Bytes withEntries(Bytes map, uint32_t count)
{
    map.resize(3 * size_t(count), 0x11);
    return map;
}

struct WorkedCase {
    const char* name;
    Bytes file;
    Bytes rgb;
};

std::vector<WorkedCase> workedCases()
{
    std::vector<WorkedCase> cases;
    cases.push_back({"palette 3 x 2, 2 planes",
                     IlbmBuilder()
                         .bmhd(bitmapHeader(3, 2, 2))
                         .cmap({0x00, 0x00, 0x00, 0xF0, 0x00, 0x00, 0x00, 0xF0, 0x00, 0x00, 0x00, 0xF0})
                         .body({0xA0, 0x00, 0x60, 0x00, 0x00, 0x00, 0x80, 0x00})
                         .bytes(),
                     {0x00, 0xF0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0, 0, 0,
                      0xF0, 0x00, 0x00, 0x00, 0xF0, 0x00, 0x00, 0x00, 0xF0, 0, 0, 0}});
    {
        Bytes body(48, 0);
        for (int plane : {1, 4, 10, 12, 13, 17, 18, 20, 22}) body[size_t(2 * plane)] = 0x80;
        cases.push_back({"24 planes, one pixel", IlbmBuilder().bmhd(bitmapHeader(1, 1, 24)).body(body).bytes(),
                         {0x12, 0x34, 0x56, 0}});
        cases.push_back({"24 planes with a HAM CAMG decode as deep",
                         IlbmBuilder().bmhd(bitmapHeader(1, 1, 24)).camg(0x800).body(body).bytes(), {0x12, 0x34, 0x56, 0}});
        cases.push_back({"24 planes with an EHB CAMG decode as deep",
                         IlbmBuilder().bmhd(bitmapHeader(1, 1, 24)).camg(0x80).body(body).bytes(), {0x12, 0x34, 0x56, 0}});
        cases.push_back({"24 planes packed",
                         IlbmBuilder().bmhd(bitmapHeader(1, 1, 24, 1)).packedBody(body).bytes(), {0x12, 0x34, 0x56, 0}});
    }
    cases.push_back({"HAM6 row",
                     IlbmBuilder()
                         .bmhd(bitmapHeader(5, 1, 6))
                         .cmap(withEntries({0x01, 0x22, 0x33, 0x0F, 0x08, 0xFF}, 16))
                         .camg(0x800)
                         .body({0x68, 0x00, 0x30, 0x00, 0x08, 0x00, 0x90, 0x00, 0x18, 0x00, 0xA8, 0x00})
                         .bytes(),
                     {0x80, 0x22, 0x33, 0xF0, 0x80, 0xF0, 0x30, 0x80, 0xF0, 0x30, 0x80, 0xA0, 0x30, 0x50, 0xA0, 0}});
    cases.push_back({"HAM8 row",
                     IlbmBuilder()
                         .bmhd(bitmapHeader(2, 1, 8))
                         .cmap(withEntries({0x00, 0x00, 0x00, 0x0F, 0x08, 0xFF}, 64))
                         .camg(0x800)
                         .body({0xC0, 0x00, 0x40, 0x00, 0x40, 0x00, 0x40, 0x00, 0x40, 0x00, 0x40, 0x00, 0x40, 0x00, 0x40, 0x00})
                         .bytes(),
                     {0x0F, 0x08, 0xFF, 0x0F, 0xFC, 0xFF, 0, 0}});
    cases.push_back({"EHB row",
                     IlbmBuilder()
                         .bmhd(bitmapHeader(2, 1, 6))
                         .cmap(withEntries({0x00, 0x00, 0x00, 0xF0, 0x81, 0x3F}, 32))
                         .camg(0x80)
                         .body({0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x00})
                         .bytes(),
                     {0xF0, 0x81, 0x3F, 0x78, 0x40, 0x1F, 0, 0}});
    cases.push_back({"EHB half brightness of FF and 01",
                     IlbmBuilder()
                         .bmhd(bitmapHeader(1, 1, 6))
                         .cmap({0xFF, 0x01, 0x80})
                         .camg(0x80)
                         .body({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0})
                         .bytes(),
                     {0x7F, 0x00, 0x40, 0}});
    // HAM6, two rows: the second row's first pixel changes red and takes green and blue from
    // entry 0 as stored (01 22 33 keeps its low nibbles), not from the row above.
    cases.push_back({"HAM row start colour",
                     IlbmBuilder()
                         .bmhd(bitmapHeader(1, 2, 6))
                         .cmap(withEntries({0x01, 0x22, 0x33, 0x0F, 0x08, 0xFF}, 16))
                         .camg(0x800)
                         .body({0x80, 0, 0, 0, 0, 0, 0, 0, 0x00, 0, 0x00, 0,    // row 0: entry 1
                                0x80, 0, 0, 0, 0, 0, 0, 0, 0x00, 0, 0x80, 0})  // row 1: red 10
                         .bytes(),
                     {0x10, 0x22, 0x33, 0, 0xF0, 0x80, 0xF0, 0}});
    // HAM6 across a word boundary: pixel 15 takes entry 1 (adjusted F0 80 F0), pixel 16 changes
    // blue to 50 and keeps pixel 15's red and green.
    {
        Bytes map = withEntries({0x01, 0x22, 0x33, 0x0F, 0x08, 0xFF}, 16);
        Bytes body = planarBody(17, 1, 6, false, [](uint32_t x, uint32_t) -> uint64_t {
            if (x == 15) return 0x01;             // index 1, no control bit
            if (x == 16) return 0x05 | 0x10;      // index 5, plane 4: blue
            return 0;                             // index 0: entry 0 adjusted
        });
        Bytes rgb;
        for (int i = 0; i < 15; ++i) rgb.insert(rgb.end(), {0x10, 0x20, 0x30});
        rgb.insert(rgb.end(), {0xF0, 0x80, 0xF0, 0xF0, 0x80, 0x50, 0});
        cases.push_back({"HAM colour carries across words",
                         IlbmBuilder().bmhd(bitmapHeader(17, 1, 6)).cmap(map).camg(0x800).body(body).bytes(), rgb});
    }
    // HAM6 of 5 planes: plane 4 is the only control plane, so a set bit changes blue. Pixel 0
    // takes entry 2 (11 11 11, adjusted to 10 10 10); pixel 1 has index 3 and changes blue.
    cases.push_back({"HAM6 with 5 planes",
                     IlbmBuilder()
                         .bmhd(bitmapHeader(2, 1, 5))
                         .cmap(withEntries({0x01, 0x22, 0x33, 0x0F, 0x08, 0xFF}, 16))
                         .camg(0x800)
                         .body({0x40, 0, 0xC0, 0, 0x00, 0, 0x00, 0, 0x40, 0})
                         .bytes(),
                     {0x10, 0x10, 0x10, 0x10, 0x10, 0x30, 0, 0}});
    // HAM6 of 4 planes and EHB of 5 planes have no control plane at all.
    cases.push_back({"HAM6 with 4 planes takes adjusted entries",
                     IlbmBuilder()
                         .bmhd(bitmapHeader(2, 1, 4))
                         .cmap(withEntries({0x12, 0x0A, 0xF0, 0x0F, 0x08, 0xFF}, 16))
                         .camg(0x800)
                         .body({0x40, 0, 0x00, 0, 0x00, 0, 0x00, 0})
                         .bytes(),
                     {0x20, 0xA0, 0xF0, 0xF0, 0x80, 0xF0, 0, 0}});
    cases.push_back({"EHB with 5 planes shows full brightness",
                     IlbmBuilder()
                         .bmhd(bitmapHeader(1, 1, 5))
                         .cmap(withEntries({0x00, 0x00, 0x00}, 32))
                         .camg(0x80)
                         .body({0x00, 0, 0x00, 0, 0x00, 0, 0x00, 0, 0x80, 0})
                         .bytes(),
                     {0x11, 0x11, 0x11, 0}});
    return cases;
}

TEST(Conversion, WorkedPictures)
{
    for (const WorkedCase& c : workedCases()) {
        SCOPED_TRACE(c.name);
        RecordingHost host;
        IlbmImage image(host);
        Bytes rgb = decode(image, c.file);
        EXPECT_EQ(hexBytes(rgb), hexBytes(c.rgb));
        EXPECT_EQ(hexBytes(oracleLoad(c.file).record.rgbData), hexBytes(c.rgb));
    }
}

// The row converter serves callers that put rows elsewhere, top row first: fed the body's rows in
// file order, each on its own, it gives the rows convertToRgb stores bottom row first, row pad
// included.
TEST(RowConverter, RowsTopFirstMatchTheConvertedPicture)
{
    for (const WorkedCase& c : workedCases()) {
        SCOPED_TRACE(c.name);
        RecordingHost host;
        IlbmImage image(host);
        const Bytes picture = decode(image, c.file);
        ConversionPlan plan;
        preparePlan(plan, image, static_cast<uint32_t>(image.bodySize));
        RowConverter rows(host);
        ASSERT_TRUE(rows.start(plan));
        const size_t stride = static_cast<size_t>(plan.rgbStride);
        ASSERT_EQ(plan.rowCount * stride, picture.size());
        for (uint64_t y = 0; y < plan.rowCount; ++y) {
            const uint64_t start = y * plan.sourceRowBytes;
            Bytes row(stride, 0xAA);
            rows.convertRow(image.bodyData + start, image.bodySize - start, row.data());
            const auto at = picture.end() - static_cast<long>((y + 1) * stride);
            EXPECT_EQ(hexBytes(row), hexBytes(Bytes(at, at + static_cast<long>(stride)))) << "row " << y;
        }
    }
}

// A streamed load goes through the same row loop as a held one: its sink gets the held picture's
// rows top row first, and the trace, the result and the record (the deep table or colour map
// included) are the held load's, with no body or picture held.
TEST(Streaming, RowsTraceAndRecordMatchTheHeldLoad)
{
    struct CollectedRows : PictureSink {
        int pictures = 0;
        size_t stride = 0;
        Bytes rows;
        void startPicture(const BitmapHeader& header) override
        {
            ++pictures;
            stride = static_cast<size_t>(rgbRowBytes(header.width));
            rows.clear();
        }
        unsigned char* rowSpace(size_t) override { return nullptr; }
        void takeRow(const unsigned char* row) override { rows.insert(rows.end(), row, row + stride); }
    };
    std::vector<WorkedCase> cases = workedCases();
    cases.push_back({"short plain body", IlbmBuilder().bmhd(bitmapHeader(4, 3, 1)).cmap({1, 1, 1, 9, 9, 9})
                                             .body({0xF0, 0xFF, 0xA0}).bytes(), {}});
    cases.push_back({"masked packed body, two BODYs",
                     IlbmBuilder().bmhd(bitmapHeader(19, 3, 4, 1, 1)).cmap(rampColourMap(16))
                         .packedBody(planarBody(19, 3, 4, true, [](uint32_t x, uint32_t y) -> uint64_t { return x ^ y; }))
                         .packedBody(planarBody(19, 3, 4, true, [](uint32_t x, uint32_t) -> uint64_t { return x; }))
                         .bytes(), {}});
    for (const WorkedCase& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingHost heldHost;
        IlbmImage held(heldHost);
        const LoadOutcome heldOutcome = loadCaptured(held, c.file);
        ASSERT_TRUE(heldOutcome.result);

        RecordingHost streamedHost;
        IlbmImage streamed(streamedHost);
        CollectedRows sink;
        FileReader reader(streamedHost);
        EXPECT_TRUE(streamBytes(streamed, reader, c.file.data(), c.file.size(), MEMORY_PICTURE_NAME, sink));
        EXPECT_EQ(streamedHost.trace, heldOutcome.trace);
        EXPECT_TRUE(streamedHost.boxes.empty());

        EXPECT_GE(sink.pictures, 1);
        Bytes heldTopFirst;
        const size_t stride = held.rgbRowStride();
        for (size_t row = held.rgbHeight; row-- > 0;) {
            heldTopFirst.insert(heldTopFirst.end(), held.rgbData + row * stride, held.rgbData + (row + 1) * stride);
        }
        EXPECT_EQ(hexBytes(sink.rows), hexBytes(heldTopFirst));
        EXPECT_EQ(hexBytes(colourMapBytes(streamed)), hexBytes(colourMapBytes(held)));
        EXPECT_EQ(streamed.numColours, held.numColours);
        EXPECT_EQ(streamed.bodyData, nullptr);
        EXPECT_EQ(streamed.rgbData, nullptr);
    }
}

// The pixel rules' word functions, driven word by word as the row converter drives them: each
// writes exactly 3 bytes a pixel where it is told, and HAM's held colour carries from word to word
// in the context, from the row start. The pictures give the bytes expected.
TEST(Conversion, PixelRuleWordsWriteThreeBytesAPixelAndCarryTheHamColour)
{
    const Bytes hamMap = withEntries({0x01, 0x22, 0x33, 0x0F, 0x08, 0xFF}, 16);
    RecordingHost host;
    IlbmImage image(host);
    const Bytes ham = decode(image, IlbmBuilder().bmhd(bitmapHeader(17, 1, 6)).cmap(hamMap).camg(0x800)
                                        .body(planarBody(17, 1, 6, false, [](uint32_t x, uint32_t) -> uint64_t {
                                            return x == 15 ? 0x01 : x == 16 ? 0x15 : 0;
                                        })).bytes());
    ConversionPlan plan;
    preparePlan(plan, image, static_cast<uint32_t>(image.bodySize));
    unsigned char index[17] = {}, control[17] = {};
    index[15] = 1;
    index[16] = 5;
    control[16] = 2;
    // Bytes no word may touch stay 55.
    auto untouchedFrom = [](const Bytes& out, size_t start) {
        return hexBytes(Bytes(out.begin() + long(start), out.end())) == hexBytes(Bytes(out.size() - start, 0x55));
    };
    Bytes out(ham.size(), 0x55);
    PixelContext context = {VIEWMODE_HAM6, plan.palette, plan.hamEntries, control, 0};
    startRow(context);
    writeHamWord(context, index, 16, out.data());
    EXPECT_TRUE(untouchedFrom(out, 48));
    context.pixelControl = control + 16;
    writeHamWord(context, index + 16, 1, out.data() + 48);
    EXPECT_TRUE(untouchedFrom(out, 51));
    EXPECT_EQ(hexBytes(Bytes(out.begin(), out.begin() + 51)), hexBytes(Bytes(ham.begin(), ham.begin() + 51)));

    const Bytes ehb = decode(image, IlbmBuilder().bmhd(bitmapHeader(2, 1, 6))
                                        .cmap(withEntries({0x00, 0x00, 0x00, 0xF0, 0x81, 0x3F}, 32)).camg(0x80)
                                        .body({0xC0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x40, 0}).bytes());
    preparePlan(plan, image, static_cast<uint32_t>(image.bodySize));
    const unsigned char ones[2] = {1, 1}, halves[2] = {0, 1};
    context = {VIEWMODE_EHB, plan.palette, plan.hamEntries, halves, 0};
    out.assign(ehb.size(), 0x55);
    writeEhbWord(context, ones, 2, out.data());
    EXPECT_TRUE(untouchedFrom(out, 6));
    EXPECT_EQ(hexBytes(Bytes(out.begin(), out.begin() + 6)), hexBytes(Bytes(ehb.begin(), ehb.begin() + 6)));
    out.assign(ehb.size(), 0x55);
    writePaletteWord(context, ones + 1, 1, out.data() + 3);
    EXPECT_TRUE(untouchedFrom(out, 6));
    EXPECT_EQ(hexBytes(Bytes(out.begin(), out.begin() + 6)), "55 55 55 F0 81 3F");
}

TEST(Conversion, DeepPictureKeepsItsViewModeAndTable)
{
    Bytes body(48, 0);
    for (int plane : {1, 4, 10, 12, 13, 17, 18, 20, 22}) body[size_t(2 * plane)] = 0x80;
    RecordingHost host;
    IlbmImage image(host);
    decode(image, IlbmBuilder().bmhd(bitmapHeader(1, 1, 24)).cmap(rampColourMap(7)).camg(0x800).body(body).bytes());
    EXPECT_EQ(image.getAttribute("viewMode"), VIEWMODE_HAM6);
    EXPECT_EQ(image.getAttribute("numColours"), 7);
    ASSERT_EQ(image.colourMapSize, 48u);
    Bytes table(48, 0);
    table[0] = 0x12;
    table[1] = 0x34;
    table[2] = 0x56;
    EXPECT_EQ(hexBytes(colourMapBytes(image)), hexBytes(table));
}

// The deep table holds the last word converted; triplets beyond its pixels keep those of the
// word before it in the row, or 0 when the row has one word.
TEST(Conversion, DeepTableAfterA24PlanePicture)
{
    for (uint16_t width : {uint16_t(3), uint16_t(16), uint16_t(20), uint16_t(33)}) {
        SCOPED_TRACE("width " + std::to_string(width));
        auto colour = [](uint32_t x, uint32_t y) -> uint64_t {
            return (uint64_t(x * 9 + y) & 0xFF) | (uint64_t(x + 40 * y) & 0xFF) << 8 | uint64_t(200 - x) << 16;
        };
        Bytes file = IlbmBuilder()
                         .bmhd(bitmapHeader(width, 3, 24))
                         .cmap(rampColourMap(32))
                         .body(planarBody(width, 3, 24, false, colour))
                         .bytes();
        RecordingHost host;
        IlbmImage image(host);
        decode(image, file);
        EXPECT_EQ(image.getAttribute("numColours"), 32);
        Bytes table(48, 0);
        uint32_t words = (width + 15u) / 16u;
        uint32_t lastStart = 16 * (words - 1);
        for (uint32_t j = 0; j < 16; ++j) {
            uint32_t x = lastStart + j < width ? lastStart + j : (words > 1 ? lastStart - 16 + j : UINT32_MAX);
            if (x == UINT32_MAX) continue;
            uint64_t c = colour(x, 2);
            table[3 * j] = uint8_t(c);
            table[3 * j + 1] = uint8_t(c >> 8);
            table[3 * j + 2] = uint8_t(c >> 16);
        }
        EXPECT_EQ(hexBytes(colourMapBytes(image)), hexBytes(table));
        EXPECT_EQ(hexBytes(colourMapBytes(image)), hexBytes(oracleLoad(file).record.colourMap));
    }
}

TEST(Conversion, StridesAndSizes)
{
    struct Case {
        uint16_t width;
        uint16_t height;
        size_t stride;
        size_t size;
    } cases[] = {{16, 1, 48, 48}, {17, 1, 52, 52}, {32, 8, 96, 768}, {5, 2, 16, 32}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        RecordingHost host;
        IlbmImage image(host);
        LoadOutcome outcome;
        decode(image,
               IlbmBuilder().bmhd(bitmapHeader(c.width, c.height, 1)).cmap(rampColourMap(2))
                   .body(Bytes(size_t(c.height) * ((c.width + 15) / 16 * 2), 0xFF)).bytes(),
               &outcome);
        EXPECT_EQ(image.rgbRowStride(), c.stride);
        EXPECT_EQ(image.rgbWidth, c.width);
        EXPECT_EQ(image.rgbHeight, c.height);
        EXPECT_NE(outcome.trace.find("IFF 24-bit Image Size = " + std::to_string(c.size) + " bytes\n"), std::string::npos);
    }
}

// Pairs of pictures that must decode to the same bytes.
TEST(Conversion, IgnoredBitsChangeNothing)
{
    std::mt19937 random(7);
    struct Pair {
        const char* name;
        Bytes a;
        Bytes b;
    };
    std::vector<Pair> pairs;
    {
        // 12 planes: planes 8 to 11 add nothing to the index.
        Bytes low = planarBody(20, 3, 12, false, [](uint32_t x, uint32_t y) -> uint64_t { return (x * 11 + y) & 0xFF; });
        Bytes high = planarBody(20, 3, 12, false, [](uint32_t x, uint32_t y) -> uint64_t { return ((x * 11 + y) & 0xFF) | 0xF00; });
        pairs.push_back({"12 planes ignore planes 8 to 11",
                         IlbmBuilder().bmhd(bitmapHeader(20, 3, 12)).cmap(rampColourMap(256)).body(low).bytes(),
                         IlbmBuilder().bmhd(bitmapHeader(20, 3, 12)).cmap(rampColourMap(256)).body(high).bytes()});
    }
    {
        // Width 17: the second word's low 15 bits lie beyond the picture.
        Bytes clean = planarBody(17, 2, 3, false, [](uint32_t x, uint32_t) -> uint64_t { return x % 8; });
        Bytes dirty = clean;
        for (size_t row = 0; row < 2 * 3; ++row) {
            dirty[row * 4 + 2] |= 0x7F;
            dirty[row * 4 + 3] = 0xFF;
        }
        pairs.push_back({"width 17 ignores the second word's other bits",
                         IlbmBuilder().bmhd(bitmapHeader(17, 2, 3)).cmap(rampColourMap(8)).body(clean).bytes(),
                         IlbmBuilder().bmhd(bitmapHeader(17, 2, 3)).cmap(rampColourMap(8)).body(dirty).bytes()});
    }
    {
        auto bits = [](uint32_t x, uint32_t y) -> uint64_t { return (x ^ (y * 3)) & 0x1F; };
        Bytes unmasked = planarBody(21, 4, 5, false, bits);
        Bytes masked = planarBody(21, 4, 5, true, bits, 0xA5);
        pairs.push_back({"masking 1 skips the mask plane",
                         IlbmBuilder().bmhd(bitmapHeader(21, 4, 5)).cmap(rampColourMap(32)).body(unmasked).bytes(),
                         IlbmBuilder().bmhd(bitmapHeader(21, 4, 5, 0, 1)).cmap(rampColourMap(32)).body(masked).bytes()});
        pairs.push_back({"masking 2 adds no plane",
                         IlbmBuilder().bmhd(bitmapHeader(21, 4, 5)).cmap(rampColourMap(32)).body(unmasked).bytes(),
                         IlbmBuilder().bmhd(bitmapHeader(21, 4, 5, 0, 2)).cmap(rampColourMap(32)).body(unmasked).bytes()});
        pairs.push_back({"masking 1 packed",
                         IlbmBuilder().bmhd(bitmapHeader(21, 4, 5)).cmap(rampColourMap(32)).body(unmasked).bytes(),
                         IlbmBuilder().bmhd(bitmapHeader(21, 4, 5, 1, 1)).cmap(rampColourMap(32)).packedBody(masked).bytes()});
        // A plain body longer than height x S: the surplus is ignored.
        Bytes longer = unmasked;
        for (int i = 0; i < 50; ++i) longer.push_back(uint8_t(random()));
        pairs.push_back({"longer plain body",
                         IlbmBuilder().bmhd(bitmapHeader(21, 4, 5)).cmap(rampColourMap(32)).body(unmasked).bytes(),
                         IlbmBuilder().bmhd(bitmapHeader(21, 4, 5)).cmap(rampColourMap(32)).body(longer).bytes()});
    }
    for (const Pair& p : pairs) {
        SCOPED_TRACE(p.name);
        RecordingHost host;
        IlbmImage first(host);
        IlbmImage second(host);
        Bytes a = decode(first, p.a);
        Bytes b = decode(second, p.b);
        EXPECT_FALSE(a.empty());
        EXPECT_EQ(hexBytes(a), hexBytes(b));
    }
}

TEST(Conversion, PackedResultDoesNotDependOnTheBodyLength)
{
    Bytes body = planarBody(19, 3, 4, false, [](uint32_t x, uint32_t y) -> uint64_t { return (x + y) & 0xF; });
    RecordingHost host;
    IlbmImage image(host);
    Bytes reference = decode(image, IlbmBuilder().bmhd(bitmapHeader(19, 3, 4, 1)).cmap(rampColourMap(16)).packedBody(body).bytes());
    for (uint32_t bodyLength : {0u, 1u, 5u, 4294967295u}) {
        SCOPED_TRACE("body length " + std::to_string(bodyLength));
        EXPECT_TRUE(convertToRgb(image, bodyLength, 19 % 4));
        EXPECT_EQ(hexBytes(rgbBytes(image)), hexBytes(reference));
    }
}

TEST(Conversion, ShortPlainBodyFillsFromTheLastBufferRow)
{
    // 4 x 3, 1 plane: S = 2. Three bytes convert two rows, the second one from its first byte
    // and a missing byte read as zero bits; the top buffer row (picture row 2) stays black.
    RecordingHost host;
    IlbmImage image(host);
    Bytes rgb = decode(image,
                       IlbmBuilder().bmhd(bitmapHeader(4, 3, 1)).cmap({1, 1, 1, 9, 9, 9}).body({0xF0, 0xFF, 0xA0}).bytes());
    // Buffer row 0 is picture row 2 (unreached), row 1 is picture row 1 (A0), row 2 picture row 0 (F0).
    const Bytes expected = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                9, 9, 9, 1, 1, 1, 9, 9, 9, 1, 1, 1,
                9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9};
    EXPECT_EQ(hexBytes(rgb), hexBytes(expected));
}

TEST(Conversion, MissingColourMapEntriesAreBlack)
{
    struct Case {
        const char* name;
        Bytes file;
        Bytes rgb;
    } cases[] = {
        {"index beyond a 2-entry map",
         IlbmBuilder().bmhd(bitmapHeader(4, 1, 2)).cmap({1, 2, 3, 4, 5, 6}).body({0x50, 0, 0x30, 0}).bytes(),
         {1, 2, 3, 4, 5, 6, 0, 0, 0, 0, 0, 0}},
        {"no colour map at all",
         IlbmBuilder().bmhd(bitmapHeader(2, 1, 2)).body({0x40, 0, 0xC0, 0}).bytes(), {0, 0, 0, 0, 0, 0, 0, 0}},
        {"partial last entry does not count",
         IlbmBuilder().bmhd(bitmapHeader(2, 1, 1)).cmap({1, 2, 3, 7, 7}).body({0x40, 0}).bytes(), {1, 2, 3, 0, 0, 0, 0, 0}},
        {"EHB index beyond the map",
         IlbmBuilder().bmhd(bitmapHeader(1, 1, 6)).cmap({1, 2, 3}).camg(0x80).body({0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0}).bytes(),
         {0, 0, 0, 0}},
        {"HAM row start without entry 0",
         IlbmBuilder().bmhd(bitmapHeader(1, 1, 6)).cmap({}).camg(0x800).body({0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0}).bytes(),
         {0x10, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingHost host;
        IlbmImage image(host);
        EXPECT_EQ(hexBytes(decode(image, c.file)), hexBytes(c.rgb));
    }
}

// A BODY ahead of its BMHD uses the header the record still holds, with the RGB stride always
// a multiple of 4.
TEST(Conversion, BodyBeforeTheHeaderUsesTheRecordsHeader)
{
    RecordingHost host;
    IlbmImage image(host);
    decode(image, IlbmBuilder().bmhd(bitmapHeader(5, 2, 1)).cmap({1, 1, 1, 2, 2, 2}).body({0, 0, 0, 0}).bytes());
    image.release();
    Bytes file = IlbmBuilder()
                     .body({0xF8, 0x00, 0x00, 0x00})
                     .bmhd(bitmapHeader(8, 1, 1))
                     .bytes();
    LoadOutcome outcome = loadCaptured(image, file);
    ASSERT_TRUE(outcome.result);
    EXPECT_EQ(image.rgbWidth, 5u);
    EXPECT_EQ(image.rgbHeight, 2u);
    EXPECT_EQ(image.rgbRowStride(), 16u);
    EXPECT_EQ(image.getAttribute("width"), 8);  // the later header
    EXPECT_NE(outcome.trace.find("IFF 24-bit Image Size = 32 bytes\n"), std::string::npos);
    // No colour map: every pixel black; the record's rows fill the whole 32-byte buffer.
    EXPECT_EQ(rgbBytes(image), Bytes(32, 0));
}

}  // namespace

// A header that fails its check stays in the record, planes 0 included. A later file whose BODY
// comes ahead of its BMHD converts with those fields: no plane gives any bit, so every pixel takes
// entry 0, and nothing may be read from beyond the body held.
TEST(Conversion, BodyAheadOfHeaderAfterAHeaderWithZeroPlanes)
{
    struct Case {
        const char* name;
        uint8_t masking;
        uint8_t compression;
        Bytes body;
        bool withCamg;
    } cases[] = {
        {"masked, packed", 1, 1, {0xC0, 0x94}, false},
        {"masked, packed, EHB", 1, 1, {0xC0, 0x94}, true},
        {"plain", 0, 0, {0xAB, 0xCD, 0xEF}, false},
        {"plain, EHB", 0, 0, {0xAB, 0xCD, 0xEF}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BmhdChunk broken = bitmapHeader(4, 1, 0, c.compression, c.masking);
        RecordingHost host;
        IlbmImage image(host);
        LoadOutcome first = loadCaptured(image, IlbmBuilder().bmhd(broken).bytes());
        ASSERT_FALSE(first.result);
        image.release();
        IlbmBuilder second;
        second.cmap({0x8F, 0x3A, 0xF1, 0x72, 0xE0, 0x1D, 0xDC, 0xB8, 0x8E});
        if (c.withCamg) second.camg(0x80);
        Bytes file = second.body(c.body).bmhd(bitmapHeader(37, 6, 24)).bytes();
        LoadOutcome outcome = loadCaptured(image, file);
        EXPECT_TRUE(outcome.result) << outcome.trace;
        Bytes expected;
        for (int i = 0; i < 4; ++i) expected.insert(expected.end(), {0x8F, 0x3A, 0xF1});
        EXPECT_EQ(hexBytes(rgbBytes(image)), hexBytes(expected));
    }
}

// What a failed allocation leaves: no RGB picture (not even the one an earlier BODY of the file
// made), a 24-plane picture's deep table in place of its colour map, no body when the unpacked
// size cannot be held.
TEST(Conversion, AllocationFailuresLeaveTheRecordAsStated)
{
    {
        SCOPED_TRACE("RGB picture beyond the limit after a good picture");
        Bytes file = IlbmBuilder()
                         .bmhd(bitmapHeader(4, 1, 1))
                         .cmap({1, 2, 3, 4, 5, 6})
                         .body({0xF0, 0})
                         .bmhd(bitmapHeader(65535, 65535, 1))
                         .body({0, 0})
                         .bytes();
        RecordingHost host;
        IlbmImage image(host);
        LoadOutcome outcome = loadCaptured(image, file);
        EXPECT_FALSE(outcome.result);
        ASSERT_EQ(outcome.boxes.size(), 1u);
        EXPECT_EQ(outcome.boxes[0].text, "Couldn't allocate RAM for the 24-bit IFF image data!");
        EXPECT_FALSE(image.isLoaded());
        EXPECT_EQ(image.rgbWidth, 0u);
        EXPECT_EQ(image.rgbHeight, 0u);
        EXPECT_EQ(outcome.trace.find("IFF 24-bit Image Size = 0"), std::string::npos);
        EXPECT_EQ(colourMapBytes(image), (Bytes{1, 2, 3, 4, 5, 6}));
    }
    {
        SCOPED_TRACE("24 planes: the deep table stays");
        Bytes file = IlbmBuilder().bmhd(bitmapHeader(40000, 40000, 24)).cmap(rampColourMap(8)).body({0, 0}).bytes();
        RecordingHost host;
        IlbmImage image(host);
        LoadOutcome outcome = loadCaptured(image, file);
        EXPECT_FALSE(outcome.result);
        ASSERT_EQ(outcome.boxes.size(), 1u);
        EXPECT_EQ(outcome.boxes[0].text, "Couldn't allocate RAM for the 24-bit IFF image data!");
        EXPECT_FALSE(image.isLoaded());
        EXPECT_EQ(colourMapBytes(image), Bytes(48, 0));
        EXPECT_EQ(image.getAttribute("numColours"), 8);
    }
    {
        SCOPED_TRACE("packed 65535 x 65535 x 24: no body");
        Bytes file = IlbmBuilder().bmhd(bitmapHeader(4, 1, 1)).body({0, 0}).bmhd(bitmapHeader(65535, 65535, 24, 1)).body({0x80, 0x80}).bytes();
        RecordingHost host;
        IlbmImage image(host);
        LoadOutcome outcome = loadCaptured(image, file);
        EXPECT_FALSE(outcome.result);
        ASSERT_EQ(outcome.boxes.size(), 1u);
        EXPECT_EQ(outcome.boxes[0].text, "Couldn't allocate RAM for the packed IFF image data!");
        EXPECT_EQ(image.bodyData, nullptr);
        EXPECT_EQ(image.bodySize, 0u);
        EXPECT_TRUE(image.isLoaded());  // the first picture stays: the failure came after it
    }
}
