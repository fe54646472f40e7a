// The palette export: the 0RGB words of "palette.dat" in the current directory, the pictures it
// refuses (leaving any file alone), a failed open, and never reading past the colour map held.
#include "ilbm_builder.h"
#include "ilbm_image.h"
#include "picture_fixtures.h"
#include "test_environment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

Bytes readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Loads a one-row picture of the given planes, colour map and CAMG word into image, a record made
// with a RecordingHost.
void loadPicture(IlbmImage& image, uint8_t planes, const Bytes* colourMap, uint32_t camg = 0, bool withCamg = false)
{
    IlbmBuilder builder;
    builder.bmhd(bitmapHeader(4, 1, planes));
    if (colourMap) builder.cmap(*colourMap);
    if (withCamg) builder.camg(camg);
    builder.body(Bytes(size_t(planes) * 2, 0));
    LoadOutcome outcome = loadCaptured(image, builder.bytes());
    ASSERT_TRUE(outcome.result) << outcome.trace;
}

struct ExportResult {
    bool result;
    std::vector<RecordedBox> boxes;
};

ExportResult exportIn(const IlbmImage& image, const std::string& directory)
{
    CurrentDirGuard inside(directory);
    RecordingHost& host = recordingHostOf(image);
    host.clear();
    bool result = image.exportPalette();
    return {result, host.boxes};
}

// A picture that load() leaves in the record is refused with the one box, and palette.dat is
// left as it was: absent, or an existing file unchanged.
template <typename Load>
void expectRefused(Load load)
{
    for (bool existing : {false, true}) {
        SCOPED_TRACE(existing ? "over an existing file" : "no file yet");
        TempDir out;
        const Bytes before{'k', 'e', 'e', 'p'};
        if (existing) IlbmBuilder::writeFile(out.file("palette.dat"), before);
        RecordingHost host;
        IlbmImage image(host);
        load(image);
        ExportResult result = exportIn(image, out.path());
        EXPECT_FALSE(result.result);
        ASSERT_EQ(result.boxes.size(), 1u);
        EXPECT_EQ(result.boxes[0].text, "Only ILBM palettes with 16 colours can be exported!");
        EXPECT_EQ(result.boxes[0].caption, "Error");
        EXPECT_EQ(result.boxes[0].icon, BoxIcon::Error);
        EXPECT_EQ(std::filesystem::exists(out.file("palette.dat")), existing);
        if (existing) {
            EXPECT_EQ(readFile(out.file("palette.dat")), before);
        }
    }
}

TEST(PaletteExport, WritesTwelveBitWords)
{
    TempDir out;
    Bytes map = rampColourMap(16);
    const uint8_t known[4][3] = {{0xF0, 0x80, 0x10}, {0x12, 0x34, 0x56}, {0x00, 0x00, 0x00}, {0xFF, 0xFF, 0xFF}};
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 3; ++k) map[size_t(3 * i + k)] = known[i][k];
    RecordingHost host;
    IlbmImage image(host);
    loadPicture(image, 4, &map);
    ExportResult result = exportIn(image, out.path());
    EXPECT_TRUE(result.result);
    EXPECT_TRUE(result.boxes.empty());
    Bytes written = readFile(out.file("palette.dat"));
    ASSERT_EQ(written.size(), 32u);
    EXPECT_EQ(hexBytes(Bytes(written.begin(), written.begin() + 8)), "0F 81 01 35 00 00 0F FF");
    for (size_t i = 4; i < 16; ++i) {
        SCOPED_TRACE("entry " + std::to_string(i));
        EXPECT_EQ(written[2 * i], map[3 * i] >> 4);
        EXPECT_EQ(written[2 * i + 1], (map[3 * i + 1] & 0xF0) | (map[3 * i + 2] >> 4));
    }
}

TEST(PaletteExport, WritesEveryWholeEntryHeld)
{
    struct Case {
        const char* name;
        bool hasMap;
        Bytes map;
        size_t fileSize;
    } cases[] = {
        {"16 entries", true, rampColourMap(16), 32},
        {"32 entries", true, rampColourMap(32), 64},
        {"partial last entry", true, [] { Bytes m = rampColourMap(16); m.push_back(0xFF); return m; }(), 32},
        {"two stray bytes", true, [] { Bytes m = rampColourMap(3); m.push_back(1); m.push_back(2); return m; }(), 6},
        {"empty colour map", true, {}, 0},
        {"two stray bytes only", true, {0x12, 0x34}, 0},
        {"no colour map at all", false, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir out;
        RecordingHost host;
        IlbmImage image(host);
        loadPicture(image, 4, c.hasMap ? &c.map : nullptr);
        ExportResult result = exportIn(image, out.path());
        EXPECT_TRUE(result.result);
        EXPECT_TRUE(result.boxes.empty());
        ASSERT_TRUE(std::filesystem::exists(out.file("palette.dat")));
        Bytes written = readFile(out.file("palette.dat"));
        ASSERT_EQ(written.size(), c.fileSize);
        for (size_t i = 0; i < c.fileSize / 2; ++i) {
            EXPECT_EQ(written[2 * i], c.map[3 * i] >> 4);
            EXPECT_EQ(written[2 * i + 1], (c.map[3 * i + 1] & 0xF0) | (c.map[3 * i + 2] >> 4));
        }
    }
}

TEST(PaletteExport, RefusesAllButPlainFourPlanePictures)
{
    Bytes map = rampColourMap(64);
    struct Case {
        const char* name;
        uint8_t planes;
        bool withCamg;
        uint32_t camg;
    } cases[] = {
        {"1 plane", 1, false, 0},   {"3 planes", 3, false, 0}, {"5 planes", 5, false, 0},
        {"8 planes", 8, false, 0},  {"24 planes", 24, false, 0}, {"HAM6", 6, true, 0x800},
        {"HAM8", 8, true, 0x800},   {"EHB", 6, true, 0x80},     {"4 planes flagged HAM", 4, true, 0x800},
        {"4 planes flagged EHB", 4, true, 0x80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectRefused(
            [&](IlbmImage& image) { loadPicture(image, c.planes, &map, c.camg, c.withCamg); });
    }
}

// After a picture with a colour map is released, the next one without a CMAP still counts the
// old entries in numColours; the export must not write them: an existing file is replaced by an
// empty one.
TEST(PaletteExport, NeverWritesAnEarlierFilesColourMap)
{
    TempDir out;
    Bytes map = rampColourMap(16);
    RecordingHost host;
    IlbmImage image(host);
    loadPicture(image, 4, &map);
    image.release();
    loadPicture(image, 4, nullptr);
    ASSERT_EQ(image.getAttribute("numColours"), 16);
    IlbmBuilder::writeFile(out.file("palette.dat"), Bytes{'k', 'e', 'e', 'p'});
    ExportResult result = exportIn(image, out.path());
    EXPECT_TRUE(result.result);
    EXPECT_TRUE(readFile(out.file("palette.dat")).empty());
}

TEST(PaletteExport, SecondExportReplacesTheFile)
{
    TempDir out;
    Bytes large = rampColourMap(32);
    Bytes small{0xAB, 0xCD, 0xEF};
    RecordingHost host;
    IlbmImage first(host);
    loadPicture(first, 4, &large);
    ASSERT_TRUE(exportIn(first, out.path()).result);
    ASSERT_EQ(readFile(out.file("palette.dat")).size(), 64u);
    IlbmImage second(host);
    loadPicture(second, 4, &small);
    ASSERT_TRUE(exportIn(second, out.path()).result);
    EXPECT_EQ(readFile(out.file("palette.dat")), (Bytes{0x0A, 0xCE}));
}

TEST(PaletteExport, UnwritableLocationFailsToOpen)
{
    TempDir out;
    std::filesystem::create_directory(out.file("palette.dat"));
    Bytes map = rampColourMap(16);
    RecordingHost host;
    IlbmImage image(host);
    loadPicture(image, 4, &map);
    ExportResult result = exportIn(image, out.path());
    EXPECT_FALSE(result.result);
    ASSERT_EQ(result.boxes.size(), 1u);
    EXPECT_EQ(result.boxes[0].text, "Failed to open or create the output file!");
    EXPECT_EQ(result.boxes[0].caption, "Error");
    EXPECT_EQ(result.boxes[0].icon, BoxIcon::Error);
    EXPECT_TRUE(std::filesystem::is_directory(out.file("palette.dat")));
}

// A 24-plane picture leaves its 48-byte deep table in the colour map while numColours keeps the
// CMAP's count; a later 4-plane BMHD makes the export eligible. It writes min(numColours, 16)
// entries: never past the colour map held, never more than the count.
TEST(PaletteExport, NeverReadsPastTheColourMapHeld)
{
    auto colour = [](uint32_t x, uint32_t) -> uint64_t { return 0x0A0B0Cu * (x + 1); };
    for (uint32_t cmapEntries : {32u, 4u}) {
        SCOPED_TRACE("CMAP of " + std::to_string(cmapEntries) + " entries");
        TempDir out;
        const Bytes file = IlbmBuilder()
                               .bmhd(bitmapHeader(20, 1, 24))
                               .cmap(rampColourMap(cmapEntries))
                               .body(planarBody(20, 1, 24, false, colour))
                               .bmhd(bitmapHeader(4, 1, 4))
                               .bytes();
        RecordingHost host;
        IlbmImage image(host);
        ASSERT_TRUE(loadCaptured(image, file).result);
        ASSERT_EQ(image.getAttribute("numColours"), int32_t(cmapEntries));
        ASSERT_EQ(image.getAttribute("bitplanes"), 4);
        ASSERT_EQ(image.colourMapSize, 48u);
        ExportResult result = exportIn(image, out.path());
        EXPECT_TRUE(result.result);
        Bytes table = colourMapBytes(image);
        Bytes written = readFile(out.file("palette.dat"));
        const size_t entries = std::min<size_t>(cmapEntries, 16);
        ASSERT_EQ(written.size(), 2 * entries);
        for (size_t i = 0; i < entries; ++i) {
            SCOPED_TRACE("entry " + std::to_string(i));
            EXPECT_EQ(written[2 * i], table[3 * i] >> 4);
            EXPECT_EQ(written[2 * i + 1], (table[3 * i + 1] & 0xF0) | (table[3 * i + 2] >> 4));
        }
    }
}

}  // namespace

namespace {

// A device that takes no byte (a full disk): the export must not report success over a file it
// could not write. A short palette sits in the stream's buffer until the close, so the failure
// only shows there.
TEST(PaletteExport, WriteFailureIsReportedNotHidden)
{
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    for (uint32_t entries : {16u, 30000u}) {
        SCOPED_TRACE(std::to_string(entries) + " entries");
        TempDir out;
        std::filesystem::create_symlink("/dev/full", out.file("palette.dat"));
        Bytes map = rampColourMap(entries);
        RecordingHost host;
        IlbmImage image(host);
        loadPicture(image, 4, &map);
        ExportResult result = exportIn(image, out.path());
        EXPECT_FALSE(result.result);
        ASSERT_EQ(result.boxes.size(), 1u);
        EXPECT_EQ(result.boxes[0].text, "A problem occured during the file-write process!");
        EXPECT_EQ(result.boxes[0].caption, "Error");
        EXPECT_EQ(result.boxes[0].icon, BoxIcon::Error);
    }
}

}  // namespace
