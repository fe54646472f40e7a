// The picture record: attribute keys, release and what it keeps, whether its picture came after a
// header of its own load, and the destructor's trace line.
#include "ilbm_builder.h"
#include "ilbm_image.h"
#include "picture_fixtures.h"
#include "test_environment.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <new>

namespace {

// Writes small IFF files with IlbmBuilder into a temporary directory, loads them through
// loadCaptured, and checks the IlbmImage through getAttribute and its public members. State that
// survives release() is the thread through several tests: header fields and numColours stay, while
// the buffers, the view mode, headerRead and rgbHeaderRead are reset. Tests that load several
// files into one record therefore call release() between loads, and the order of those loads
// matters because later checks rely on values left by earlier files.
const char* const allKeys[] = {"width", "height", "x", "y", "bitplanes", "numColours", "masking",
                               "compression", "pad", "transColour", "xAspect", "yAspect",
                               "pageWidth", "pageHeight", "viewMode"};

// A 16 x 16 picture with a colour map: every buffer present once loaded.
Bytes smallPicture()
{
    return IlbmBuilder().bmhd(BmhdChunk{}).cmap(rampColourMap(16)).body(Bytes(16 * 4 * 2, 0x0F)).bytes();
}

TEST(Record, StartsEmptyWithEveryKeyZero)
{
    IlbmImage image;
    EXPECT_FALSE(image.isLoaded());
    EXPECT_EQ(image.colourMap, nullptr);
    EXPECT_EQ(image.bodyData, nullptr);
    EXPECT_EQ(image.rgbData, nullptr);
    for (const char* key : allKeys) {
        SCOPED_TRACE(key);
        // An unknown key also answers 0, so it takes the non-zero values of the later tests to
        // show that a key is recognised.
        EXPECT_EQ(image.getAttribute(key), 0);
    }
}

TEST(Record, EveryKeyNamesItsOwnField)
{
    BmhdChunk header;
    header.width = 321;
    header.height = 3;
    header.x = 0xFFFF;  // read without sign
    header.y = 7;
    header.bitplanes = 2;
    header.masking = 2;
    header.compression = 0;
    header.pad = 9;
    header.transColour = 0xABCD;
    header.xAspect = 10;
    header.yAspect = 11;
    header.pageWidth = 0xFFFF;
    header.pageHeight = 0x8000;
    const Bytes file = IlbmBuilder().bmhd(header).cmap(rampColourMap(5)).camg(0x80).body(Bytes(3 * 2 * 42, 0)).bytes();
    RecordingHost host;
    IlbmImage image(host);
    LoadOutcome outcome = loadCaptured(image, file);
    ASSERT_TRUE(outcome.result) << outcome.trace;

    const std::pair<const char*, int32_t> expected[] = {
        {"width", 321}, {"height", 3}, {"x", 65535}, {"y", 7}, {"bitplanes", 2}, {"numColours", 5},
        {"masking", 2}, {"compression", 0}, {"pad", 9}, {"transColour", 0xABCD}, {"xAspect", 10},
        {"yAspect", 11}, {"pageWidth", 65535}, {"pageHeight", 32768}, {"viewMode", VIEWMODE_EHB}};
    for (const auto& [key, value] : expected) {
        SCOPED_TRACE(key);
        EXPECT_EQ(image.getAttribute(key), value);
    }
    const char* const unknownKeys[] = {"Width", "width ", " width", "", "WIDTH", "colourMap",
                                       "bodyData", "rgbData", "rowPad", "numcolours"};
    for (const char* key : unknownKeys) {
        SCOPED_TRACE(std::string("key '") + key + "'");
        EXPECT_EQ(image.getAttribute(key), 0);
    }
}

TEST(Record, ReleaseKeepsTheHeaderAndIsIdempotent)
{
    BmhdChunk header;
    header.width = 320;
    header.height = 256;
    header.bitplanes = 4;
    header.compression = 1;
    const Bytes file =
        IlbmBuilder().bmhd(header).cmap(rampColourMap(16)).camg(0x800).packedBody(Bytes(256 * 4 * 40, 0x55)).bytes();
    RecordingHost host;
    IlbmImage image(host);
    ASSERT_TRUE(loadCaptured(image, file).result);
    ASSERT_TRUE(image.isLoaded());
    ASSERT_EQ(image.getAttribute("viewMode"), VIEWMODE_HAM6);

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "first release" : "second release");
        EXPECT_TRUE(image.release());
        EXPECT_FALSE(image.isLoaded());
        EXPECT_EQ(image.colourMap, nullptr);
        EXPECT_EQ(image.bodyData, nullptr);
        EXPECT_EQ(image.rgbData, nullptr);
        EXPECT_EQ(image.getAttribute("width"), 320);
        EXPECT_EQ(image.getAttribute("height"), 256);
        EXPECT_EQ(image.getAttribute("numColours"), 16);
        EXPECT_EQ(image.getAttribute("compression"), 1);
        EXPECT_EQ(image.getAttribute("viewMode"), VIEWMODE_NORMAL);
    }
}

TEST(Record, DestructorWritesItsLineLoadedOrNot)
{
    const Bytes file = smallPicture();
    for (bool load : {false, true}) {
        SCOPED_TRACE(load ? "after a load" : "never loaded");
        RecordingHost host;
        auto image = std::make_unique<IlbmImage>(host);
        if (load) {
            ASSERT_TRUE(loadCaptured(*image, file).result);
        }
        host.clear();
        image.reset();
        EXPECT_EQ(host.trace, "Destructor Function: Allocated RAM has been restored!\n");
        EXPECT_TRUE(host.boxes.empty());
    }
}

// The teardown's boxes run message loops after the record is gone, and their paints ask it
// whether a picture is loaded: its storage must then hold no freed buffer.
TEST(Record, DestructorLeavesNoFreedBufferBehind)
{
    RecordingHost host;
    alignas(IlbmImage) unsigned char storage[sizeof(IlbmImage)];
    IlbmImage* image = new (storage) IlbmImage(host);
    ASSERT_TRUE(loadCaptured(*image, smallPicture()).result);
    ASSERT_NE(image->colourMap, nullptr);
    ASSERT_NE(image->bodyData, nullptr);
    ASSERT_NE(image->rgbData, nullptr);
    auto offsetOf = [&](unsigned char* const& field) {
        return size_t(reinterpret_cast<const unsigned char*>(&field) - storage);
    };
    const struct {
        const char* name;
        size_t offset;
    } fields[] = {{"colourMap", offsetOf(image->colourMap)},
                  {"bodyData", offsetOf(image->bodyData)},
                  {"rgbData", offsetOf(image->rgbData)}};
    image->~IlbmImage();
    for (const auto& field : fields) {
        SCOPED_TRACE(field.name);
        unsigned char* left = nullptr;
        std::memcpy(&left, storage + field.offset, sizeof left);
        EXPECT_EQ(left, nullptr);
    }
}

// numColours and the header fields outlive their file; what the record holds says what belongs
// to the load since the last release.
TEST(Record, HeldColoursAndHeaderBelongToTheLoadSinceRelease)
{
    BmhdChunk header;
    header.bitplanes = 5;
    const Bytes withMap = IlbmBuilder().bmhd(header).cmap(rampColourMap(32)).body(Bytes(16 * 5 * 2, 0)).bytes();
    const Bytes withoutMap = IlbmBuilder().bmhd(header).body(Bytes(16 * 5 * 2, 0)).bytes();
    const Bytes mapOnly = IlbmBuilder().cmap(rampColourMap(16)).bytes();
    const Bytes shortMap =
        IlbmBuilder().bmhd(header).cmap([] { Bytes m = rampColourMap(3); m.push_back(7); return m; }()).bytes();
    RecordingHost host;
    IlbmImage image(host);
    EXPECT_FALSE(image.headerRead);
    EXPECT_EQ(image.coloursHeld(), 0u);
    ASSERT_TRUE(loadCaptured(image, withMap).result);
    EXPECT_TRUE(image.headerRead);
    EXPECT_EQ(image.coloursHeld(), 32u);

    image.release();
    EXPECT_FALSE(image.headerRead);
    EXPECT_EQ(image.coloursHeld(), 0u);
    ASSERT_TRUE(loadCaptured(image, withoutMap).result);
    EXPECT_EQ(image.getAttribute("numColours"), 32);
    EXPECT_EQ(image.coloursHeld(), 0u);

    image.release();
    ASSERT_TRUE(loadCaptured(image, mapOnly).result);
    EXPECT_FALSE(image.headerRead);
    EXPECT_EQ(image.coloursHeld(), 16u);

    image.release();
    ASSERT_TRUE(loadCaptured(image, shortMap).result);
    EXPECT_TRUE(image.headerRead);
    EXPECT_EQ(image.coloursHeld(), 3u);
}

// A BODY ahead of its own file's BMHD is converted with whatever header the record held; the
// record says whether its picture came after a header of this load.
TEST(Record, PictureKnowsWhetherAHeaderOfItsLoadCameFirst)
{
    const Bytes body(16 * 4 * 2, 0x0F);
    struct Case {
        const char* name;
        IlbmBuilder file;
        bool headerFirst;
    };
    const Case cases[] = {
        {"header, then body", IlbmBuilder().bmhd(BmhdChunk{}).body(body), true},
        {"body, then header", IlbmBuilder().body(body).bmhd(BmhdChunk{}), false},
        {"header, body, another header", IlbmBuilder().bmhd(BmhdChunk{}).body(body).bmhd(BmhdChunk{}),
         true},
    };
    RecordingHost host;
    IlbmImage image(host);
    ASSERT_TRUE(loadCaptured(image, smallPicture()).result);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        image.release();
        EXPECT_FALSE(image.holdsItsOwnPicture());
        ASSERT_TRUE(loadCaptured(image, c.file.bytes()).result);
        EXPECT_TRUE(image.isLoaded());
        EXPECT_EQ(image.holdsItsOwnPicture(), c.headerFirst);
    }
}

TEST(Record, BigEndianReadersTakeNoSign)
{
    const unsigned char ffff[2] = {0xFF, 0xFF};
    const unsigned char word[2] = {0x12, 0x34};
    // The first byte reaches the sign bit of a 32-bit value, and the differing end bytes expose a
    // reversed order, which would give 0x01000080.
    const unsigned char high[4] = {0x80, 0x00, 0x00, 0x01};
    const unsigned char all[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(fromBigEndian16(ffff), 65535u);
    EXPECT_EQ(fromBigEndian16(word), 0x1234u);
    EXPECT_EQ(fromBigEndian32(high), 0x80000001u);
    EXPECT_EQ(fromBigEndian32(all), 4294967295u);
}

}  // namespace
