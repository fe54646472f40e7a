// The BMHD, CMAP and CAMG readers: the header's trace and check, declared lengths that differ from
// what the reader takes, colour-map lengths, the view-mode bits, and what a failure leaves behind.
#include "ilbm_builder.h"
#include "ilbm_image.h"
#include "picture_fixtures.h"
#include "test_environment.h"

#include <gtest/gtest.h>

namespace {

// The tests write small IFF files with IlbmBuilder, load them through loadCaptured into an
// IlbmImage and judge the load by its result, message boxes, trace text and the attributes the
// record then holds. Trace checks cut a block of lines out of the text at a known first line.
// Table tests take a fresh image for each case so that no value carries over, while the last test
// keeps one image because it is about what outlives a release.
Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Looks for the first line equal to the one asked for, not merely starting with it, and returns it
// with the lines behind it, count in all. The result is short when the trace ends early and empty
// when the line is absent, so callers that index into it check its size first.
std::vector<std::string> linesFrom(const std::string& trace, const std::string& first, size_t count)
{
    std::vector<std::string> lines = splitLines(trace);
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i] == first) {
            size_t end = std::min(lines.size(), i + count);
            return std::vector<std::string>(lines.begin() + long(i), lines.begin() + long(end));
        }
    return {};
}

TEST(BmhdChunk, StandardHeaderTracesItsThirteenFields)
{
    BmhdChunk h = bitmapHeader(320, 256, 5, 1);
    h.xAspect = 44;
    h.yAspect = 44;
    const Bytes file = IlbmBuilder().bmhd(h).bytes();
    RecordingHost host;
    IlbmImage image(host);
    LoadOutcome outcome = loadCaptured(image, file);
    ASSERT_TRUE(outcome.result);
    const std::vector<std::string> expected = {
        "IFF Width = 320",          "IFF Height = 256",       "IFF X Position = 0",
        "IFF Y Position = 0",       "IFF Bitplanes = 5",      "IFF Masking = 0",
        "IFF Compression = 1",      "IFF Pad Byte = 0",       "IFF Transparent Colour = 0",
        "IFF X Aspect Ratio = 44",  "IFF Y Aspect Ratio = 44", "IFF Page Width = 320",
        "IFF Page Height = 256",    "",
    };
    EXPECT_EQ(linesFrom(outcome.trace, "IFF Width = 320", 14), expected);
}

TEST(BmhdChunk, SixteenBitFieldsReadWithoutSign)
{
    BmhdChunk h = bitmapHeader(0xFFFF, 1, 1);
    h.x = 0xFFFF;
    h.y = 0x8001;
    h.transColour = 0xFFFE;
    h.pageWidth = 0xFFFF;
    h.pageHeight = 0x8000;
    h.masking = 255;
    h.pad = 255;
    h.xAspect = 255;
    const Bytes file = IlbmBuilder().bmhd(h).bytes();
    RecordingHost host;
    IlbmImage image(host);
    LoadOutcome outcome = loadCaptured(image, file);
    ASSERT_TRUE(outcome.result);
    std::vector<std::string> lines = linesFrom(outcome.trace, "IFF Width = 65535", 13);
    ASSERT_EQ(lines.size(), 13u) << outcome.trace;
    EXPECT_EQ(lines[2], "IFF X Position = 65535");
    EXPECT_EQ(lines[3], "IFF Y Position = 32769");
    EXPECT_EQ(lines[5], "IFF Masking = 255");
    EXPECT_EQ(lines[7], "IFF Pad Byte = 255");
    EXPECT_EQ(lines[8], "IFF Transparent Colour = 65534");
    EXPECT_EQ(lines[11], "IFF Page Width = 65535");
    EXPECT_EQ(lines[12], "IFF Page Height = 32768");
    EXPECT_EQ(image.getAttribute("x"), 65535);
    EXPECT_EQ(image.getAttribute("pageWidth"), 65535);
    EXPECT_EQ(image.getAttribute("pageHeight"), 32768);
}

TEST(BmhdChunk, FailedCheckKeepsTheValuesAndWritesNoFieldLine)
{
    struct Case {
        const char* name;
        BmhdChunk h;
    } cases[] = {
        {"width 0", bitmapHeader(0, 7, 3)},
        {"height 0", bitmapHeader(9, 0, 3)},
        {"planes 0", bitmapHeader(9, 7, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BmhdChunk h = c.h;
        h.pageWidth = 1234;
        const Bytes file = IlbmBuilder().bmhd(h).bytes();
        RecordingHost host;
        IlbmImage image(host);
        LoadOutcome outcome = loadCaptured(image, file);
        EXPECT_FALSE(outcome.result);
        ASSERT_EQ(outcome.boxes.size(), 1u);
        EXPECT_EQ(outcome.boxes[0].text, "Width, Height or Bitplane bytes are possibly corrupted!");
        EXPECT_EQ(outcome.trace.find("IFF Width"), std::string::npos);
        EXPECT_EQ(image.getAttribute("width"), h.width);
        EXPECT_EQ(image.getAttribute("height"), h.height);
        EXPECT_EQ(image.getAttribute("bitplanes"), h.bitplanes);
        EXPECT_EQ(image.getAttribute("pageWidth"), 1234);
    }
}

// Each row is 3 x width + width mod 4 bytes; the RGB size in the trace shows it.
TEST(BmhdChunk, RowPadFollowsTheWidth)
{
    const std::pair<uint16_t, uint32_t> cases[] = {{320, 960}, {321, 964}, {322, 968}, {323, 972}, {1, 4}, {2, 8}, {3, 12}};
    for (const auto& [width, stride] : cases) {
        SCOPED_TRACE("width " + std::to_string(width));
        uint32_t planeRow = (width + 15u) / 16u * 2u;
        const Bytes file = IlbmBuilder()
                               .bmhd(bitmapHeader(width, 2, 1))
                               .body(Bytes(2 * planeRow, 0))
                               .bytes();
        RecordingHost host;
        IlbmImage image(host);
        LoadOutcome outcome = loadCaptured(image, file);
        ASSERT_TRUE(outcome.result);
        EXPECT_EQ(image.rgbRowStride(), stride);
        EXPECT_NE(outcome.trace.find("IFF 24-bit Image Size = " + std::to_string(2 * stride) + " bytes\n"),
                  std::string::npos);
    }
}

// The reader takes 20 bytes whatever the chunk declares; the walk goes on behind them.
TEST(BmhdChunk, DeclaredLengthOtherThan20)
{
    Bytes h = bitmapHeader(4, 1, 1).bytes();
    {
        SCOPED_TRACE("declares 22: the next id starts at the header's byte 20");
        Bytes data = h;
        data.push_back('A');
        data.push_back('B');
        const Bytes file = IlbmBuilder()
                               .formLength(48)
                               .chunk("BMHD", data)
                               .raw(Bytes{'C', 'D', 0, 0, 0, 0})
                               .bytes();
        RecordingHost host;
        IlbmImage image(host);
        LoadOutcome outcome = loadCaptured(image, file);
        EXPECT_TRUE(outcome.result);
        EXPECT_FALSE(linesFrom(outcome.trace, "IFF File Position = 40", 2).empty()) << outcome.trace;
        EXPECT_EQ(linesFrom(outcome.trace, "IFF File Position = 40", 2).back(), "IFF Chunk = ABCD");
    }
    {
        SCOPED_TRACE("declares 21: the pad skip lands one byte before the real next header");
        Bytes data = h;
        data.push_back('Q');
        const Bytes file = IlbmBuilder()
                               .formLength(42)
                               .chunk("BMHD", data, std::nullopt, false)
                               .raw(Bytes{'Z', 'O', 'N', 'E', 0, 0, 0, 0, 0xEE})
                               .bytes();
        RecordingHost host;
        IlbmImage image(host);
        LoadOutcome outcome = loadCaptured(image, file);
        EXPECT_TRUE(outcome.result);
        EXPECT_NE(outcome.trace.find("WARNING: This chunk is an odd length. A pad byte will be added!"), std::string::npos);
        std::vector<std::string> lines = linesFrom(outcome.trace, "IFF File Position = 41", 2);
        ASSERT_EQ(lines.size(), 2u) << outcome.trace;
        EXPECT_EQ(lines[1], "IFF Chunk = ZONE");
    }
}

TEST(ColourMap, LengthsGiveWholeEntries)
{
    struct Case {
        uint32_t length;
        uint32_t colours;
    } cases[] = {{0, 0}, {1, 0}, {2, 0}, {3, 1}, {48, 16}, {96, 32}, {97, 32}, {98, 32}, {768, 256}, {771, 257}};
    for (const Case& c : cases) {
        SCOPED_TRACE("CMAP of " + std::to_string(c.length) + " bytes");
        Bytes data(c.length);
        for (uint32_t i = 0; i < c.length; ++i) data[i] = uint8_t(i * 13 + 5);
        const Bytes file = IlbmBuilder()
                               .cmap(data)
                               .chunk("NEXT", Bytes{1, 2})
                               .bytes();
        RecordingHost host;
        IlbmImage image(host);
        LoadOutcome outcome = loadCaptured(image, file);
        ASSERT_TRUE(outcome.result);
        EXPECT_EQ(image.getAttribute("numColours"), int32_t(c.colours));
        EXPECT_EQ(colourMapBytes(image), Bytes(data.begin(), data.begin() + 3 * c.colours));
        EXPECT_NE(outcome.trace.find("IFF " + std::to_string(c.colours) + " Colour Map data has been successfully read!\n"),
                  std::string::npos);
        // The chunk behind is found whatever the length: the reader took it all, the pad was skipped.
        uint32_t next = 12 + 8 + c.length + (c.length % 2);
        EXPECT_FALSE(linesFrom(outcome.trace, "IFF File Position = " + std::to_string(next), 2).empty());
        EXPECT_NE(outcome.trace.find("IFF Chunk = NEXT"), std::string::npos);
        EXPECT_EQ(outcome.trace.find(">>>>> Scanned forward an extra byte! >>>>>") != std::string::npos, c.length % 2 == 1);
    }
}

TEST(ColourMap, FailuresLeaveTheCountAndWhatWasRead)
{
    {
        SCOPED_TRACE("short read keeps the new count and the bytes that arrived");
        Bytes file = IlbmBuilder().cmap(rampColourMap(2)).formLength(100).raw(text("CMAP")).bytes();
        appendBigEndian32(file, 30);
        file.insert(file.end(), {0xA1, 0xA2, 0xA3, 0xA4});
        RecordingHost host;
        IlbmImage image(host);
        LoadOutcome outcome = loadCaptured(image, file);
        EXPECT_FALSE(outcome.result);
        ASSERT_EQ(outcome.boxes.size(), 1u);
        EXPECT_EQ(outcome.boxes[0].text, "Unable to read the ILBM file's Colour Map!");
        EXPECT_EQ(image.getAttribute("numColours"), 10);
        ASSERT_NE(image.colourMap, nullptr);
        EXPECT_EQ(image.colourMapSize, 30u);
        EXPECT_EQ(Bytes(image.colourMap, image.colourMap + 4), (Bytes{0xA1, 0xA2, 0xA3, 0xA4}));
    }
    {
        SCOPED_TRACE("a map too large to hold leaves the count and no map");
        Bytes file = IlbmBuilder().cmap(rampColourMap(2)).formLength(100).raw(text("CMAP")).bytes();
        appendBigEndian32(file, 0xFFFFFFFF);
        RecordingHost host;
        IlbmImage image(host);
        LoadOutcome outcome = loadCaptured(image, file);
        EXPECT_FALSE(outcome.result);
        ASSERT_EQ(outcome.boxes.size(), 1u);
        EXPECT_EQ(outcome.boxes[0].text, "Couldn't allocate memory for the Colour Map data!");
        EXPECT_EQ(image.getAttribute("numColours"), 1431655765);
        EXPECT_EQ(image.colourMap, nullptr);
        EXPECT_EQ(image.colourMapSize, 0u);
    }
}

TEST(DisplayMode, CamgBitsAndThePlaneCount)
{
    struct Case {
        uint8_t planes;
        uint32_t word;
        int32_t viewMode;
    } cases[] = {
        {6, 0x800, VIEWMODE_HAM6}, {8, 0x800, VIEWMODE_HAM8}, {5, 0x800, VIEWMODE_HAM6},
        {24, 0x800, VIEWMODE_HAM6}, {7, 0x800, VIEWMODE_HAM6}, {6, 0x880, VIEWMODE_EHB},
        {8, 0x880, VIEWMODE_EHB}, {6, 0x80, VIEWMODE_EHB}, {1, 0x80, VIEWMODE_EHB},
        {24, 0x80, VIEWMODE_EHB}, {6, 0, VIEWMODE_NORMAL}, {8, 0xFFFFF77F, VIEWMODE_NORMAL},
        {8, 0xFFFFFFFF, VIEWMODE_EHB}, {8, 0x00011804, VIEWMODE_HAM8}, {6, 0x00021080, VIEWMODE_EHB},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.planes) + " planes, CAMG " + std::to_string(c.word));
        const Bytes file = IlbmBuilder().bmhd(bitmapHeader(4, 1, c.planes)).camg(c.word).bytes();
        RecordingHost host;
        IlbmImage image(host);
        LoadOutcome outcome = loadCaptured(image, file);
        ASSERT_TRUE(outcome.result);
        EXPECT_EQ(image.getAttribute("viewMode"), c.viewMode);
        // The CAMG reader writes nothing: two empty lines follow its length line.
        EXPECT_FALSE(linesFrom(outcome.trace, "IFF Chunk Length = 4 bytes", 4).empty());
        EXPECT_EQ(linesFrom(outcome.trace, "IFF Chunk Length = 4 bytes", 4),
                  (std::vector<std::string>{"IFF Chunk Length = 4 bytes", "", "", "IFF file was successfully loaded....Woohoo!!!"}));
    }
}

TEST(DisplayMode, CamgBeforeTheHeaderSeesTheRecordsPlanes)
{
    const Bytes file = IlbmBuilder().camg(0x800).bmhd(bitmapHeader(4, 1, 8)).bytes();
    RecordingHost host;
    IlbmImage image(host);
    ASSERT_TRUE(loadCaptured(image, file).result);
    EXPECT_EQ(image.getAttribute("viewMode"), VIEWMODE_HAM6);

    // A release clears the view mode; a CAMG without either bit leaves it so.
    const Bytes plain = IlbmBuilder().bmhd(bitmapHeader(4, 1, 8)).camg(0x4).bytes();
    image.release();
    ASSERT_TRUE(loadCaptured(image, plain).result);
    EXPECT_EQ(image.getAttribute("viewMode"), VIEWMODE_NORMAL);

    // Now the record holds 8 planes, so the same early CAMG picks HAM8.
    image.release();
    ASSERT_TRUE(loadCaptured(image, file).result);
    EXPECT_EQ(image.getAttribute("viewMode"), VIEWMODE_HAM8);
}

}  // namespace
