// The body readers: the unpacked size S, every kind of ByteRun1 control byte, runs that cross S,
// packed data shorter and longer than S, plain bodies of any compression other than 1, and the
// body a failure leaves behind.
#include "byte_run1.h"
#include "file_reader.h"
#include "ilbm_builder.h"
#include "ilbm_image.h"
#include "picture_fixtures.h"
#include "test_environment.h"

#include <gtest/gtest.h>

namespace {

Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

TEST(ByteRun1, UnpackedSizeFromTheHeader)
{
    struct Case {
        const char* name;
        BmhdChunk h;
        size_t size;
    } cases[] = {
        {"width 320", bitmapHeader(320, 1, 1, 1), 40},  {"width 321", bitmapHeader(321, 1, 1, 1), 42},
        {"width 1", bitmapHeader(1, 1, 1, 1), 2},       {"width 16", bitmapHeader(16, 1, 1, 1), 2},
        {"width 17", bitmapHeader(17, 1, 1, 1), 4},     {"32 x 8 x 5", bitmapHeader(32, 8, 5, 1, 0), 160},
        {"32 x 8 x 5 masked", bitmapHeader(32, 8, 5, 1, 1), 192}, {"32 x 8 x 5 masking 2", bitmapHeader(32, 8, 5, 1, 2), 160},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes plain(c.size);
        for (size_t i = 0; i < c.size; ++i) plain[i] = uint8_t(i * 31 + 1);
        const Bytes file = IlbmBuilder().bmhd(c.h).packedBody(plain).bytes();
        RecordingHost host;
        IlbmImage image(host);
        LoadOutcome outcome = loadCaptured(image, file);
        ASSERT_TRUE(outcome.result) << outcome.trace;
        EXPECT_EQ(image.bodySize, c.size);
        EXPECT_EQ(bodyBytes(image), plain);
        EXPECT_NE(outcome.trace.find("IFF Compressed image data has been successfully read!! \n"), std::string::npos);
    }
}

// 16 x 130 x 1 plane: S = 260. Each stream is followed by a literal filler up to S.
TEST(ByteRun1, ControlBytes)
{
    Bytes literal128;
    for (int i = 0; i < 128; ++i) literal128.push_back(uint8_t(i + 100));
    struct Case {
        const char* name;
        Bytes stream;
        Bytes produces;
    } cases[] = {
        {"00 copies one byte", {0x00, 0x42}, {0x42}},
        {"7F copies 128 bytes", [&] { Bytes s{0x7F}; s.insert(s.end(), literal128.begin(), literal128.end()); return s; }(), literal128},
        {"FF writes its byte twice", {0xFF, 0x37}, {0x37, 0x37}},
        {"81 writes its byte 128 times", {0x81, 0x5A}, Bytes(128, 0x5A)},
        {"80 is passed over", {0x80, 0x80, 0x01, 0x11, 0x22, 0x80}, {0x11, 0x22}},
        {"FE writes three", {0xFE, 0x00}, {0x00, 0x00, 0x00}},
    };
    const size_t unpacked = 260;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes stream = c.stream;
        Bytes expected = c.produces;
        size_t filler = unpacked - expected.size();
        while (filler > 0) {
            size_t n = std::min<size_t>(filler, 128);
            stream.push_back(uint8_t(n - 1));
            for (size_t i = 0; i < n; ++i) {
                stream.push_back(uint8_t(expected.size() + 7));
                expected.push_back(uint8_t(expected.size() + 7));
            }
            filler -= n;
        }
        const Bytes file = IlbmBuilder().bmhd(bitmapHeader(16, 130, 1, 1)).body(stream).bytes();
        RecordingHost host;
        IlbmImage image(host);
        LoadOutcome outcome = loadCaptured(image, file);
        ASSERT_TRUE(outcome.result) << outcome.trace;
        EXPECT_EQ(bodyBytes(image), expected);
    }
}

// 16 x 1 x 2 planes: S = 4. The last run starts 3 bytes before S; the walk must find the chunk
// behind the BODY, so the unpacker must have read the whole run from the file.
TEST(ByteRun1, LastRunCrossingSReadsAllAndStoresWhatFits)
{
    struct Case {
        const char* name;
        Bytes stream;
    } cases[] = {
        {"literal of 10", {0x00, 0xAA, 0x09, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"repeat of 8", {0x00, 0xAA, 0xF9, 0x01}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes file = IlbmBuilder()
                               .bmhd(bitmapHeader(16, 1, 2, 1))
                               .body(c.stream)
                               .chunk("NEXT", Bytes{0, 0})
                               .bytes();
        RecordingHost host;
        IlbmImage image(host);
        LoadOutcome outcome = loadCaptured(image, file);
        ASSERT_TRUE(outcome.result) << outcome.trace;
        ASSERT_EQ(image.bodySize, 4u);
        Bytes expected = c.stream[2] == 0x09 ? Bytes{0xAA, 1, 2, 3} : Bytes{0xAA, 1, 1, 1};
        EXPECT_EQ(bodyBytes(image), expected);
        EXPECT_NE(outcome.trace.find("IFF Chunk = NEXT"), std::string::npos);
        EXPECT_TRUE(outcome.boxes.empty());
    }
}

TEST(ByteRun1, PackedDataLongerThanSLeaveTheRestToTheWalk)
{
    // S = 4 unpacked from the first 5 bytes; the other 8 bytes of the BODY read as a chunk.
    Bytes body{0x03, 1, 2, 3, 4, 'E', 'X', 'T', 'R', 0, 0, 0, 0};
    body.push_back(0);  // makes the BODY even, so no pad byte is skipped behind the unpacker
    const Bytes file = IlbmBuilder().bmhd(bitmapHeader(16, 1, 2, 1)).body(body).bytes();
    RecordingHost host;
    IlbmImage image(host);
    LoadOutcome outcome = loadCaptured(image, file);
    // The walk reads EXTR (length 0) from inside the BODY; the stray byte behind it lies past
    // the FORM length's bound and is ignored.
    EXPECT_TRUE(outcome.result) << outcome.trace;
    EXPECT_TRUE(outcome.boxes.empty());
    EXPECT_NE(outcome.trace.find("IFF Chunk = EXTR"), std::string::npos);
    EXPECT_EQ(bodyBytes(image), (Bytes{1, 2, 3, 4}));
}

TEST(ByteRun1, PackedDataShorterThanSReadOnIntoTheFile)
{
    {
        SCOPED_TRACE("the bytes behind fill S");
        // The BODY holds 2 of S = 4 bytes; the next "chunk" header supplies the rest as runs.
        Bytes file = IlbmBuilder().bmhd(bitmapHeader(16, 1, 2, 1)).chunk("BODY", Bytes{0x01, 7, 8}).bytes();
        // The pad byte 00 is a literal of one (stores 'x'); then FE 'y' stores y, y (one past S).
        file.insert(file.end(), {'x', 0xFE, 'y'});
        // A zero-length chunk; the FORM claims one byte more than the file so that the walk, which
        // goes on only while more than 8 bytes of the FORM remain, reads its header.
        file.insert(file.end(), {'T', 'A', 'I', 'L', 0, 0, 0, 0, 0});
        uint32_t formLength = uint32_t(file.size() - 7);
        file[4] = uint8_t(formLength >> 24);
        file[5] = uint8_t(formLength >> 16);
        file[6] = uint8_t(formLength >> 8);
        file[7] = uint8_t(formLength);
        RecordingHost host;
        IlbmImage image(host);
        LoadOutcome outcome = loadCaptured(image, file);
        // After the unpacker the walk skips one more byte (the BODY's length 3 is odd), so the
        // next id is read from "AIL" plus a zero (the text "AIL"), with the length 0 behind it.
        EXPECT_EQ(bodyBytes(image), (Bytes{7, 8, 'x', 'y'}));
        EXPECT_NE(outcome.trace.find("IFF Compressed image data has been successfully read!! "), std::string::npos);
        EXPECT_NE(outcome.trace.find("IFF Chunk = AIL\n"), std::string::npos) << outcome.trace;
        EXPECT_TRUE(outcome.result);
    }
    {
        SCOPED_TRACE("the file ends first");
        const Bytes file = IlbmBuilder().bmhd(bitmapHeader(16, 4, 2, 1)).body(Bytes{0x02, 7, 8, 9}).bytes();
        RecordingHost host;
        IlbmImage image(host);
        LoadOutcome outcome = loadCaptured(image, file);
        EXPECT_FALSE(outcome.result);
        ASSERT_EQ(outcome.boxes.size(), 1u);
        EXPECT_EQ(outcome.boxes[0].text, "Unable to read one of the compressed bytes!");
        // The partly filled body stays in the record.
        ASSERT_NE(image.bodyData, nullptr);
        EXPECT_EQ(image.bodySize, 16u);
        EXPECT_EQ(Bytes(image.bodyData, image.bodyData + 3), (Bytes{7, 8, 9}));
        EXPECT_FALSE(image.isLoaded());
    }
}

TEST(ByteRun1, NothingIsReadOnceTheCountIsReached)
{
    // Long enough behind the runs that the unpacker takes its buffered path up to the end.
    Bytes file{0x01, 7, 8, 0x80, 0x80, 0x00, 9};
    file.resize(file.size() + 300, 0x80);
    RecordingHost host;
    struct Case {
        const char* name;
        size_t count;
        size_t capacity;
        uint64_t position;  // where the next reader starts
    };
    const Case cases[] = {
        {"held: capacity is the count", 2, 2, 3},
        {"streamed: capacity with slack", 2, 2 + BYTE_RUN1_SLACK, 3},
        {"no-op runs inside the count are read", 3, 3 + BYTE_RUN1_SLACK, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FileReader reader(host);
        ASSERT_TRUE(reader.openBytes(file.data(), file.size()));
        std::vector<unsigned char> out(c.capacity, 0xEE);
        ByteRun1Unpacker unpacker;
        ASSERT_TRUE(unpacker.unpack(reader, out.data(), c.count, c.capacity));
        ASSERT_TRUE(unpacker.finish(reader));
        EXPECT_EQ(reader.position(), c.position);
        EXPECT_EQ(out[0], 7);
        EXPECT_EQ(out[1], 8);
    }
    {
        SCOPED_TRACE("a row at a time stops where one call does");
        FileReader reader(host);
        ASSERT_TRUE(reader.openBytes(file.data(), file.size()));
        unsigned char row[1 + BYTE_RUN1_SLACK];
        ByteRun1Unpacker unpacker;
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(unpacker.unpack(reader, row, 1, sizeof row));
        }
        ASSERT_TRUE(unpacker.finish(reader));
        EXPECT_EQ(row[0], 9);
        EXPECT_EQ(reader.position(), 7u);
    }
}

TEST(PlainBody, EveryCompressionButOneIsReadPlain)
{
    for (uint8_t compression : {uint8_t(0), uint8_t(2), uint8_t(3), uint8_t(255)}) {
        SCOPED_TRACE("compression " + std::to_string(compression));
        Bytes body{0x80, 0x01, 0xFF, 0x7F, 0x00};
        const Bytes file = IlbmBuilder().bmhd(bitmapHeader(16, 1, 2, compression)).body(body).bytes();
        RecordingHost host;
        IlbmImage image(host);
        LoadOutcome outcome = loadCaptured(image, file);
        ASSERT_TRUE(outcome.result);
        EXPECT_EQ(bodyBytes(image), body);
        EXPECT_NE(outcome.trace.find("IFF image data has been successfully read!! \n"), std::string::npos);
        EXPECT_EQ(outcome.trace.find("Compressed"), std::string::npos);
    }
}

TEST(PlainBody, EmptyBodyConvertsNoRowAndSucceeds)
{
    const Bytes file = IlbmBuilder()
                           .bmhd(bitmapHeader(5, 3, 2, 0))
                           .cmap(Bytes{9, 9, 9, 8, 8, 8, 7, 7, 7, 6, 6, 6})
                           .body({})
                           .chunk("TAIL", Bytes{0, 0})  // a last chunk of length 0 would never be read
                           .bytes();
    RecordingHost host;
    IlbmImage image(host);
    LoadOutcome outcome = loadCaptured(image, file);
    ASSERT_TRUE(outcome.result);
    EXPECT_EQ(image.bodySize, 0u);
    ASSERT_TRUE(image.isLoaded());
    EXPECT_EQ(rgbBytes(image), Bytes(3 * 16, 0));  // no row reached: all black
    EXPECT_NE(outcome.trace.find("IFF image data has been successfully read!! \n"
                                 "IFF image data has been successfully converted to 24-bit!! \n"
                                 "IFF 24-bit Image Size = 48 bytes\n"),
              std::string::npos);
}

TEST(Body, AllocationFailureLeavesNoBody)
{
    Bytes file = IlbmBuilder().bmhd(bitmapHeader(16, 1, 1, 0)).body(Bytes{1, 2}).formLength(200).raw(text("BODY")).bytes();
    appendBigEndian32(file, 0xFFFFFFF0);
    RecordingHost host;
    IlbmImage image(host);
    LoadOutcome outcome = loadCaptured(image, file);
    EXPECT_FALSE(outcome.result);
    ASSERT_EQ(outcome.boxes.size(), 1u);
    EXPECT_EQ(outcome.boxes[0].text, "Couldn't allocate RAM for the IFF image data!");
    EXPECT_EQ(image.bodyData, nullptr);
    EXPECT_EQ(image.bodySize, 0u);
    EXPECT_TRUE(image.isLoaded());  // the first BODY's picture stays
}

}  // namespace

namespace {

// S is 0 only when the record holds a header that failed its check (width 0 here) and a BODY
// comes before any BMHD: the unpacker reads nothing, so the walk takes its next header from the
// BODY's own bytes, one further for the odd length.
TEST(ByteRun1, ZeroUnpackedSizeReadsNothing)
{
    RecordingHost host;
    IlbmImage image(host);
    ASSERT_FALSE(loadCaptured(image, IlbmBuilder().bmhd(bitmapHeader(0, 3, 2, 1)).bytes()).result);
    image.release();
    const Bytes file = IlbmBuilder().body({0x00, 'X', 'Y', 'Z', 'W', 0, 0, 0, 0}).bytes();
    LoadOutcome outcome = loadCaptured(image, file);
    EXPECT_TRUE(outcome.result);
    EXPECT_TRUE(outcome.boxes.empty());
    EXPECT_EQ(image.bodySize, 0u);
    EXPECT_NE(outcome.trace.find("IFF Compressed image data has been successfully read!! \n"
                                 "IFF image data has been successfully converted to 24-bit!! \n"
                                 "IFF 24-bit Image Size = 0 bytes\n"),
              std::string::npos);
    EXPECT_NE(outcome.trace.find("IFF File Position = 21\nIFF Chunk = XYZW\n"), std::string::npos) << outcome.trace;
}

}  // namespace
