// The IFF walk: every failure's box (text, caption, icon, exactly one), the trace of a typical
// file line by line, odd lengths and pad bytes, the FORM-length bound and huge chunk lengths.
#include "ilbm_builder.h"
#include "ilbm_image.h"
#include "ilbm_oracle.h"
#include "picture_fixtures.h"
#include "test_environment.h"

#include <gtest/gtest.h>

namespace {

// The tests feed whole files to the loader, sound ones from IlbmBuilder and broken ones with
// chunks put together by hand from an id, a big-endian length and data. loadCaptured returns the
// result, the boxes and the trace, which are held against written-out lines or against the
// oracle's walk over the same bytes. Many files declare a FORM length larger than they need,
// because the walk stops once its position reaches that length and would otherwise never get to
// the bytes under test.
Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Joins the parts in the order given, with nothing between them, so a chunk's declared length and
// its real data can disagree: text("BMHD"), be32(20) and ten bytes make a header that is cut
// short.
Bytes concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

// IFF lengths have their high byte first, so 48 becomes 00 00 00 30.
Bytes be32(uint32_t value)
{
    Bytes out;
    appendBigEndian32(out, value);
    return out;
}

// One broken file and the box it must lead to. The bytes are kept in memory because the test both
// writes them to disk and hands them to the oracle.
struct FailureCase {
    const char* name;
    Bytes file;
    std::string text;
    std::string caption;
};

// The cases follow the walk from the FORM bytes to the picture's conversion. Strings with zero
// bytes are built with an explicit length, since a plain literal would end at the first zero. The
// CAMG chunk of 0 bytes needs its FORM length of 20: its natural length is 12, and the walk would
// end at byte 12 without reading the chunk.
std::vector<FailureCase> failureCases()
{
    BmhdChunk h16 = bitmapHeader(16, 2, 1);
    // Needs 4 unpacked bytes, 2 for each row, so the short bodies below run out at different
    // points. 00 11 is a literal run of one byte, after which a control byte is missing. 03 11 22
    // promises four literal bytes and has two. FE asks for three copies of a byte that is not
    // there.
    BmhdChunk packed = bitmapHeader(16, 2, 1, 1);
    // The limit cases are exact. A plane row of 65535 pixels takes 8192 bytes, and times 8 planes
    // and 32768 rows that is 2^31. A width of 43690 gives 131070 + 2 = 131072 RGB bytes a row, and
    // times 16384 rows that is 2^31 again. The 40000 x 40000 picture needs 4800000000 bytes, which
    // would wrap to a harmless-looking size in 32 bits.
    return {
        {"empty file", {}, "Unable to read the IFF file's 'FORM' bytes!", "Error"},
        {"three bytes", text("FOR"), "Unable to read the IFF file's 'FORM' bytes!", "Error"},
        {"LIST container", IlbmBuilder().formId("LIST").bytes(), "This file is not a proper IFF format file!", "Error"},
        {"form in small letters", IlbmBuilder().formId("form").bytes(), "This file is not a proper IFF format file!", "Error"},
        {"FORM and two bytes", text(std::string("FORM\x01\x02", 6)), "Failed to read the IFF Form's Length!", "Error"},
        {"form type cut short", text(std::string("FORM\x00\x00\x00\x04IL", 10)), "Unable to read the IFF file's Form Type!", "Error"},
        {"8SVX", IlbmBuilder().formType("8SVX").bytes(), "This program cannot read 8SVX format IFF files!", "IFF TYPE: 8SVX"},
        {"PBM and a blank", IlbmBuilder().formType("PBM ").bytes(), "This program cannot read PBM  format IFF files!", "IFF TYPE: PBM "},
        {"ilbm in small letters", IlbmBuilder().formType("ilbm").bytes(), "This program cannot read ilbm format IFF files!", "IFF TYPE: ilbm"},
        {"ACBM", IlbmBuilder().formType("ACBM").bytes(), "This program cannot read ACBM format IFF files!", "IFF TYPE: ACBM"},
        {"zero byte ends the type", IlbmBuilder().formType(std::string("AB\0D", 4)).bytes(), "This program cannot read AB format IFF files!", "IFF TYPE: AB"},
        {"type starting with zero", IlbmBuilder().formType(std::string("\0BCD", 4)).bytes(), "This program cannot read  format IFF files!", "IFF TYPE: "},
        {"FORM length beyond the file", IlbmBuilder().formLength(1000).bmhd(h16).bytes(), "Unable to read the next IFF header chunk!", "Error"},
        {"chunk id cut short", IlbmBuilder().formLength(100).raw(text("BM")).bytes(), "Unable to read the next IFF header chunk!", "Error"},
        {"chunk length cut short", IlbmBuilder().formLength(100).raw(text(std::string("BMHD\x00\x00", 6))).bytes(), "Unable to read the IFF file's chunk length!", "Error"},
        {"BMHD cut short", IlbmBuilder().formLength(100).raw(concat({text("BMHD"), be32(20), Bytes(10, 1)})).bytes(), "Unable to read the ILBM file's bitmap header!", "Error"},
        {"BMHD declaring 4 bytes at the file end", IlbmBuilder().chunk("BMHD", Bytes(4, 1)).bytes(), "Unable to read the ILBM file's bitmap header!", "Error"},
        {"width 0", IlbmBuilder().bmhd(bitmapHeader(0, 2, 1)).bytes(), "Width, Height or Bitplane bytes are possibly corrupted!", "Error"},
        {"height 0", IlbmBuilder().bmhd(bitmapHeader(16, 0, 1)).bytes(), "Width, Height or Bitplane bytes are possibly corrupted!", "Error"},
        {"planes 0", IlbmBuilder().bmhd(bitmapHeader(16, 2, 0)).bytes(), "Width, Height or Bitplane bytes are possibly corrupted!", "Error"},
        {"CMAP cut short", IlbmBuilder().formLength(100).raw(concat({text("CMAP"), be32(48), Bytes(20, 1)})).bytes(), "Unable to read the ILBM file's Colour Map!", "Error"},
        {"CMAP too large to hold", IlbmBuilder().formLength(100).raw(concat({text("CMAP"), be32(0xFFFFFFFF), Bytes(20, 1)})).bytes(), "Couldn't allocate memory for the Colour Map data!", "Error"},
        {"CAMG cut short", IlbmBuilder().formLength(100).raw(concat({text("CAMG"), be32(4), Bytes(2, 1)})).bytes(), "Unable to read the IFF file's CAMG flag data!", "Error"},
        {"CAMG declaring 0 bytes at the file end", IlbmBuilder().formLength(20).chunk("CAMG", {}).bytes(), "Unable to read the IFF file's CAMG flag data!", "Error"},
        {"plain BODY cut short", IlbmBuilder().bmhd(h16).formLength(100).raw(concat({text("BODY"), be32(4), Bytes(3, 1)})).bytes(), "Unable to load the IFF image data into allocated RAM!", "Error"},
        {"plain BODY too large to hold", IlbmBuilder().bmhd(h16).formLength(100).raw(concat({text("BODY"), be32(0xFFFFFFFF), Bytes(3, 1)})).bytes(), "Couldn't allocate RAM for the IFF image data!", "Error"},
        {"packed BODY ends before a control byte", IlbmBuilder().bmhd(packed).formLength(100).raw(concat({text("BODY"), be32(2), Bytes{0x00, 0x11}})).bytes(), "Unable to read one of the compressed bytes!", "Error"},
        {"packed BODY ends inside a literal run", IlbmBuilder().bmhd(packed).formLength(100).raw(concat({text("BODY"), be32(3), Bytes{0x03, 0x11, 0x22}})).bytes(), "Unable to read a RAW byte into pack_buffer!", "Error"},
        {"packed BODY ends before a repeat byte", IlbmBuilder().bmhd(packed).formLength(100).raw(concat({text("BODY"), be32(1), Bytes{0xFE}})).bytes(), "Unable to read an RLE byte into pack_buffer!", "Error"},
        {"packed 65535 x 65535 x 24", IlbmBuilder().bmhd(bitmapHeader(65535, 65535, 24, 1)).body(Bytes{0x80, 0x80}).bytes(), "Couldn't allocate RAM for the packed IFF image data!", "Error"},
        {"RGB picture too large to hold", IlbmBuilder().bmhd(bitmapHeader(65535, 65535, 1)).body(Bytes(2, 0)).bytes(), "Couldn't allocate RAM for the 24-bit IFF image data!", "Error"},
        // One byte past the largest buffer the decoder will hold (2^31 - 1 bytes).
        {"packed size of exactly 2^31", IlbmBuilder().bmhd(bitmapHeader(65535, 32768, 8, 1)).body(Bytes{0x80, 0x80}).bytes(), "Couldn't allocate RAM for the packed IFF image data!", "Error"},
        {"RGB size of exactly 2^31", IlbmBuilder().bmhd(bitmapHeader(43690, 16384, 1)).body(Bytes(2, 0)).bytes(), "Couldn't allocate RAM for the 24-bit IFF image data!", "Error"},
        {"plain BODY of 2^31 bytes", IlbmBuilder().bmhd(h16).formLength(100).raw(concat({text("BODY"), be32(0x80000000u), Bytes(3, 1)})).bytes(), "Couldn't allocate RAM for the IFF image data!", "Error"},
        {"CMAP of 2^31 + 1 bytes", IlbmBuilder().formLength(100).raw(concat({text("CMAP"), be32(0x80000001u), Bytes(20, 1)})).bytes(), "Couldn't allocate memory for the Colour Map data!", "Error"},
        {"24-plane RGB too large to hold", IlbmBuilder().bmhd(bitmapHeader(40000, 40000, 24)).body(Bytes(2, 0)).bytes(), "Couldn't allocate RAM for the 24-bit IFF image data!", "Error"},
    };
}

TEST(Walk, EveryFailureShowsExactlyOneBox)
{
    for (const FailureCase& c : failureCases()) {
        SCOPED_TRACE(c.name);
        RecordingHost host;
        IlbmImage image(host);
        LoadOutcome outcome = loadCaptured(image, c.file);
        EXPECT_FALSE(outcome.result);
        ASSERT_EQ(outcome.boxes.size(), 1u) << outcome.trace;
        EXPECT_EQ(outcome.boxes[0].text, c.text);
        EXPECT_EQ(outcome.boxes[0].caption, c.caption);
        EXPECT_EQ(outcome.boxes[0].icon, BoxIcon::Error);
        EXPECT_EQ(outcome.trace.find("Woohoo"), std::string::npos);
        // The oracle walks the same bytes to the same box, and no trace line marks the failure.
        OracleOutcome expected = oracleLoad(c.file, MEMORY_PICTURE_NAME);
        EXPECT_EQ(expected.boxText, c.text);
        EXPECT_EQ(outcome.trace, expected.trace);
    }
}

TEST(Walk, MissingFileShowsItsBoxAndWritesNoTrace)
{
    TempDir dir;
    RecordingHost host;
    IlbmImage image(host);
    LoadOutcome outcome = loadCaptured(image, dir.file("no-such-file.iff"));
    EXPECT_FALSE(outcome.result);
    ASSERT_EQ(outcome.boxes.size(), 1u);
    EXPECT_EQ(outcome.boxes[0].text, "Failed to open the Amiga IFF file!");
    EXPECT_EQ(outcome.boxes[0].caption, "Error");
    EXPECT_EQ(outcome.trace, "");
}

TEST(Walk, EarlyFailuresKeepTheTraceWrittenBeforeThem)
{
    struct Case {
        const char* name;
        Bytes file;
        std::vector<std::string> lines;  // after the file name line and its empty line
    } cases[] = {
        {"empty file", {}, {}},
        {"FORM and two bytes", text(std::string("FORM\x01\x02", 6)), {}},
        {"8SVX", IlbmBuilder().formType("8SVX").bytes(), {"IFF File Size = 12 bytes", "IFF Form Length = 4 bytes"}},
        {"FORM length 4294967295", IlbmBuilder().formLength(0xFFFFFFFF).formType("ABCD").bytes(),
         {"IFF File Size = 7 bytes", "IFF Form Length = 4294967295 bytes"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingHost host;
        IlbmImage image(host);
        LoadOutcome outcome = loadCaptured(image, c.file);
        std::vector<std::string> expected = {std::string("IFF Filename = ") + MEMORY_PICTURE_NAME, ""};
        expected.insert(expected.end(), c.lines.begin(), c.lines.end());
        EXPECT_EQ(splitLines(outcome.trace), expected);
    }
}

// The typical file: BMHD 20, CMAP 96, CAMG 4, a packed BODY of 120 bytes for 16 x 16 x 5 planes.
// Read from a file and from memory alike, the trace differing only in the name it starts with.
TEST(Walk, TypicalFileWritesTheWholeTrace)
{
    TempDir dir;
    BmhdChunk h = bitmapHeader(16, 16, 5, 1);
    h.xAspect = 44;
    h.yAspect = 44;
    // 160 unpacked bytes from exactly 120 packed ones: a literal of 117 and a repeat of 43.
    Bytes packedBody{0x74};
    for (int i = 0; i < 117; ++i) packedBody.push_back(uint8_t(i * 7));
    packedBody.push_back(uint8_t(-42));
    packedBody.push_back(0xA5);
    ASSERT_EQ(packedBody.size(), 120u);
    const Bytes file = IlbmBuilder().bmhd(h).cmap(rampColourMap(32)).camg(0).body(packedBody).bytes();
    const std::string path = dir.file("typical.iff");
    for (PictureRoute route : {PictureRoute::File, PictureRoute::Memory}) {
        SCOPED_TRACE(routeName(route));
        RecordingHost host;
        IlbmImage image(host);
        LoadOutcome outcome = loadCaptured(image, file, route, path);
        ASSERT_TRUE(outcome.result);
        EXPECT_TRUE(outcome.boxes.empty());
        const std::vector<std::string> expected = {
            "IFF Filename = " + tracedName(route, path),
            "",
            "IFF File Size = 284 bytes",
            "IFF Form Length = 276 bytes",
            "IFF Form Type = ILBM",
            "",
            "",
            "IFF File Position = 12",
            "IFF Chunk = BMHD",
            "IFF Chunk Length = 20 bytes",
            "",
            "IFF Width = 16",
            "IFF Height = 16",
            "IFF X Position = 0",
            "IFF Y Position = 0",
            "IFF Bitplanes = 5",
            "IFF Masking = 0",
            "IFF Compression = 1",
            "IFF Pad Byte = 0",
            "IFF Transparent Colour = 0",
            "IFF X Aspect Ratio = 44",
            "IFF Y Aspect Ratio = 44",
            "IFF Page Width = 320",
            "IFF Page Height = 256",
            "",
            "IFF File Position = 40",
            "IFF Chunk = CMAP",
            "IFF Chunk Length = 96 bytes",
            "",
            "IFF 32 Colour Map data has been successfully read!",
            "",
            "IFF File Position = 144",
            "IFF Chunk = CAMG",
            "IFF Chunk Length = 4 bytes",
            "",
            "",
            "IFF File Position = 156",
            "IFF Chunk = BODY",
            "IFF Chunk Length = 120 bytes",
            "",
            "IFF Compressed image data has been successfully read!! ",
            "IFF image data has been successfully converted to 24-bit!! ",
            "IFF 24-bit Image Size = 768 bytes",
            "",
            "IFF file was successfully loaded....Woohoo!!!",
        };
        ASSERT_EQ(expected.size(), 45u);
        EXPECT_EQ(splitLines(outcome.trace), expected);
        EXPECT_EQ(outcome.trace.back(), '\n');
    }
}

TEST(Walk, OddChunkSkipsItsPadByte)
{
    const Bytes file = IlbmBuilder().chunk("ANNO", text("thirteen byte")).bmhd(bitmapHeader(4, 1, 1)).bytes();
    RecordingHost host;
    IlbmImage image(host);
    LoadOutcome outcome = loadCaptured(image, file);
    ASSERT_TRUE(outcome.result);
    std::vector<std::string> lines = splitLines(outcome.trace);
    const std::vector<std::string> expected = {
        "IFF File Position = 12",
        "IFF Chunk = ANNO",
        "IFF Chunk Length = 13 bytes",
        "",
        "WARNING: This chunk is an odd length. A pad byte will be added!",
        "",
        ">>>> Scan forward 13 bytes to the next chunk >>>>",
        "IFF Chunk Skipped!",
        "",
        ">>>>> Scanned forward an extra byte! >>>>>",
        "",
        "IFF File Position = 34",
        "IFF Chunk = BMHD",
    };
    ASSERT_GE(lines.size(), 7 + expected.size());
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 7, lines.begin() + 7 + long(expected.size())), expected);
    EXPECT_EQ(image.getAttribute("width"), 4);
}

TEST(Walk, ChunkLengthOfAllOnesSkipsBeyondTheFileAndEnds)
{
    // The FORM claims 100 bytes; the skip carries the position far past both it and 2^32.
    const Bytes file = IlbmBuilder().formLength(100).chunk("JUNK", Bytes(10, 0), 0xFFFFFFFFu, false).bytes();
    RecordingHost host;
    IlbmImage image(host);
    LoadOutcome outcome = loadCaptured(image, file);
    EXPECT_TRUE(outcome.result);
    EXPECT_TRUE(outcome.boxes.empty());
    EXPECT_FALSE(image.isLoaded());
    std::vector<std::string> lines = splitLines(outcome.trace);
    const std::vector<std::string> tail = {
        "IFF Chunk = JUNK",
        "IFF Chunk Length = 4294967295 bytes",
        "",
        "WARNING: This chunk is an odd length. A pad byte will be added!",
        "",
        ">>>> Scan forward 4294967295 bytes to the next chunk >>>>",
        "IFF Chunk Skipped!",
        "",
        ">>>>> Scanned forward an extra byte! >>>>>",
        "",
        "IFF file was successfully loaded....Woohoo!!!",
    };
    ASSERT_GE(lines.size(), tail.size());
    EXPECT_EQ(std::vector<std::string>(lines.end() - long(tail.size()), lines.end()), tail);
}

TEST(Walk, FormLengthBoundsTheWalk)
{
    Bytes bmhd = IlbmBuilder().bmhd(bitmapHeader(4, 1, 1)).bytes();
    Bytes bmhdChunk(bmhd.begin() + 12, bmhd.end());
    struct Case {
        const char* name;
        Bytes file;
        int chunksRead;
    } cases[] = {
        {"FORM of length 4 holds only its type", IlbmBuilder().bytes(), 0},
        {"zero-length chunk in the last 8 bytes is never read",
         IlbmBuilder().formLength(40).raw(bmhdChunk).chunk("ZERO", {}).bytes(), 1},
        {"seven stray bytes after the last chunk", IlbmBuilder().formLength(39).raw(bmhdChunk).raw(Bytes(7, 0xEE)).bytes(), 1},
        {"eight bytes more are read as a chunk", IlbmBuilder().formLength(48).raw(bmhdChunk).chunk("ZERO", {}).bytes(), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingHost host;
        IlbmImage image(host);
        LoadOutcome outcome = loadCaptured(image, c.file);
        EXPECT_TRUE(outcome.result);
        EXPECT_TRUE(outcome.boxes.empty());
        EXPECT_FALSE(image.isLoaded());
        int chunks = 0;
        for (const std::string& line : splitLines(outcome.trace))
            if (line.rfind("IFF Chunk = ", 0) == 0) ++chunks;
        EXPECT_EQ(chunks, c.chunksRead);
    }
    // The bare FORM's whole trace.
    RecordingHost host;
    IlbmImage image(host);
    LoadOutcome outcome = loadCaptured(image, IlbmBuilder().bytes());
    const std::vector<std::string> expected = {
        std::string("IFF Filename = ") + MEMORY_PICTURE_NAME, "", "IFF File Size = 12 bytes", "IFF Form Length = 4 bytes",
        "IFF Form Type = ILBM", "", "", "IFF file was successfully loaded....Woohoo!!!"};
    EXPECT_EQ(splitLines(outcome.trace), expected);
}

TEST(Walk, ChunksAreHandledInFileOrder)
{
    Bytes first = rampColourMap(4);
    Bytes second{9, 8, 7, 6, 5, 4};
    const Bytes file = IlbmBuilder()
                           .cmap(first)
                           .chunk("GRAB", Bytes{0, 1, 0, 1})
                           .bmhd(bitmapHeader(3, 1, 1))
                           .chunk("DEST", Bytes(8, 0))
                           .cmap(second)
                           .chunk("SPRT", Bytes{0, 1})
                           .bytes();
    RecordingHost host;
    IlbmImage image(host);
    LoadOutcome outcome = loadCaptured(image, file);
    ASSERT_TRUE(outcome.result);
    EXPECT_EQ(image.getAttribute("numColours"), 2);
    EXPECT_EQ(colourMapBytes(image), second);
    int skipped = 0;
    for (const std::string& line : splitLines(outcome.trace))
        if (line == "IFF Chunk Skipped!") ++skipped;
    EXPECT_EQ(skipped, 3);
}

TEST(Walk, FailureBehindTheBodyKeepsThePicture)
{
    const Bytes file = IlbmBuilder()
                           .bmhd(bitmapHeader(4, 1, 1))
                           .cmap(Bytes{1, 2, 3, 4, 5, 6})
                           .body(Bytes{0x50, 0x00})
                           .formLength(200)
                           .raw(concat({text("CMAP"), be32(30), Bytes(5, 0)}))
                           .bytes();
    RecordingHost host;
    IlbmImage image(host);
    LoadOutcome outcome = loadCaptured(image, file);
    EXPECT_FALSE(outcome.result);
    ASSERT_EQ(outcome.boxes.size(), 1u);
    EXPECT_EQ(outcome.boxes[0].text, "Unable to read the ILBM file's Colour Map!");
    EXPECT_TRUE(image.isLoaded());
    EXPECT_EQ(rgbBytes(image), (Bytes{1, 2, 3, 4, 5, 6, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(image.getAttribute("numColours"), 10);
}

}  // namespace

namespace {

// Chunks far larger than any read buffer: a skip that must seek, a colour map and a plain body
// read in big blocks, and a packed body whose runs straddle block edges; the oracle says what the
// record must hold, and the trace where each chunk starts. Only a file has buffer edges; the
// same chunks from memory must give the same.
TEST(Walk, LargeChunksReadAcrossBufferEdges)
{
    TempDir dir;
    Bytes annotation(70001, 'a');
    Bytes colourMap(3 * 30000 + 2);
    for (size_t i = 0; i < colourMap.size(); ++i) colourMap[i] = uint8_t(i * 7 + i / 251);
    const uint16_t width = 1000;
    const uint16_t height = 70;
    Bytes planes = planarBody(width, height, 8, false, [](uint32_t x, uint32_t y) -> uint64_t {
        return (x / 3 + y * 5) % 256;
    });
    const uint32_t cmapAt = 12 + 8 + 70002 + 28;
    const uint32_t secondAnnoAt = cmapAt + 8 + uint32_t(colourMap.size());
    for (bool packed : {false, true}) {
        SCOPED_TRACE(packed ? "packed body" : "plain body");
        BmhdChunk h = bitmapHeader(width, height, 8, packed ? 1 : 0);
        Bytes file = IlbmBuilder()
                         .chunk("ANNO", annotation)
                         .bmhd(h)
                         .cmap(colourMap)
                         .chunk("ANNO", annotation)
                         .chunk("BODY", packed ? packByteRun1(planes) : planes)
                         .chunk("TAIL", Bytes{1, 2, 3})
                         .bytes();
        OracleOutcome expected = oracleLoad(file);
        ASSERT_TRUE(expected.result);
        for (PictureRoute route : {PictureRoute::File, PictureRoute::Memory}) {
            SCOPED_TRACE(routeName(route));
            RecordingHost host;
            IlbmImage image(host);
            LoadOutcome outcome = loadCaptured(image, file, route, dir.file("large.iff"));
            ASSERT_TRUE(outcome.result) << (outcome.boxes.empty() ? "" : outcome.boxes[0].text);
            EXPECT_EQ(image.getAttribute("numColours"), 30000);
            EXPECT_TRUE(colourMapBytes(image) == expected.record.colourMap);
            EXPECT_TRUE(bodyBytes(image) == planes);
            EXPECT_TRUE(rgbBytes(image) == expected.record.rgbData);
            EXPECT_NE(outcome.trace.find("IFF File Position = " + std::to_string(cmapAt) + "\nIFF Chunk = CMAP\n"),
                      std::string::npos);
            EXPECT_NE(outcome.trace.find("IFF File Position = " + std::to_string(secondAnnoAt + 70010) +
                                         "\nIFF Chunk = BODY\n"),
                      std::string::npos);
            EXPECT_NE(outcome.trace.find("IFF Chunk = TAIL\n"), std::string::npos);
        }
    }
}

}  // namespace

namespace {

// Ids are matched on all four bytes and printed as text that a zero byte ends.
TEST(Walk, ChunkIdsMatchExactlyAndPrintAsText)
{
    const Bytes file = IlbmBuilder()
                           .chunk(std::string("AB\0D", 4), Bytes{1, 2})
                           .chunk("bmhd", bitmapHeader(4, 1, 1).bytes())
                           .chunk("BMH", Bytes{1, 2})
                           .chunk(std::string("\0\0\0\0", 4), Bytes{3, 4})
                           .bytes();
    RecordingHost host;
    IlbmImage image(host);
    LoadOutcome outcome = loadCaptured(image, file);
    ASSERT_TRUE(outcome.result);
    std::vector<std::string> ids;
    for (const std::string& line : splitLines(outcome.trace))
        if (line.rfind("IFF Chunk = ", 0) == 0) ids.push_back(line);
    EXPECT_EQ(ids, (std::vector<std::string>{"IFF Chunk = AB", "IFF Chunk = bmhd", "IFF Chunk = BMH", "IFF Chunk = "}));
    EXPECT_EQ(outcome.trace.find("IFF Width"), std::string::npos);  // "bmhd" is not read as a header
    EXPECT_EQ(image.getAttribute("width"), 0);
}

}  // namespace
