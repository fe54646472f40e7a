// Hostile sizes and damaged files through the whole load: headers asking for more memory than a
// buffer may hold, tiny files claiming huge lengths, and every single-byte damage and truncation
// of a few valid pictures. Each must end with a clean true or false and its one box.
#include "ilbm_builder.h"
#include "picture_fixtures.h"
#include "test_environment.h"
#include "viewer_memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

Bytes repeated(uint8_t value, size_t count) { return Bytes(count, value); }

// The test pictures' pixels: x of row y has the index (x + 3y), cut to the planes there are.
uint64_t diagonalRamp(uint32_t x, uint32_t y) { return x + 3 * y; }

// One file and how its load must end. result and box belong together: the cases expect no box with
// true and one exact text with false.
struct OutcomeCase {
    const char* name;
    Bytes file;
    bool result;
    const char* box;  // nullptr: no box
};

// Loads c's file into a fresh record of host, from memory unless dir is given: then from a file
// written in it.
void expectOutcome(const OutcomeCase& c, RecordingHost& host, const TempDir* dir = nullptr)
{
    SCOPED_TRACE(c.name);
    IlbmImage image(host);
    const LoadOutcome outcome = dir != nullptr
                                    ? loadCaptured(image, c.file, PictureRoute::File, dir->file("case.iff"))
                                    : loadCaptured(image, c.file);
    EXPECT_EQ(outcome.result, c.result);
    if (c.box == nullptr) {
        EXPECT_TRUE(outcome.boxes.empty()) << "first box: " << outcome.boxes.front().text;
        return;
    }
    ASSERT_EQ(outcome.boxes.size(), 1u);
    EXPECT_EQ(outcome.boxes[0].text, c.box);
    EXPECT_EQ(outcome.boxes[0].caption, "Error");
}

// The expected texts are compared whole, so a change of wording in the loader has to be repeated
// here. The 24-bit text covers two allocations, the picture and the conversion's working rows.
const char* const RGB_ALLOCATION = "Couldn't allocate RAM for the 24-bit IFF image data!";
const char* const PACKED_ALLOCATION = "Couldn't allocate RAM for the packed IFF image data!";
const char* const PLAIN_ALLOCATION = "Couldn't allocate RAM for the IFF image data!";
const char* const CMAP_ALLOCATION = "Couldn't allocate memory for the Colour Map data!";

TEST(ResourceLimits, BuffersBeyondTheLimitTakeTheAllocationFailure)
{
    const OutcomeCase cases[] = {
        {"65535 x 65535 x 24 planes, plain: the RGB picture is too big",
         IlbmBuilder().bmhd({65535, 65535, 0, 0, 24, 0, 0}).body(repeated(0xA5, 16)).bytes(), false,
         RGB_ALLOCATION},
        {"65535 x 65535 x 24 planes, ByteRun1: the unpacked body is too big",
         IlbmBuilder().bmhd({65535, 65535, 0, 0, 24, 0, 1}).chunk("BODY", {0x81, 0x00}).bytes(), false,
         PACKED_ALLOCATION},
        {"65535 x 65535 x 24 planes with a mask plane, plain",
         IlbmBuilder().bmhd({65535, 65535, 0, 0, 24, 1, 0}).body(repeated(0, 64)).bytes(), false,
         RGB_ALLOCATION},
        {"unpacked size 2^32 that wraps to 0 in 32 bits",
         IlbmBuilder().bmhd({65535, 32768, 0, 0, 16, 0, 1}).chunk("BODY", {0x80}).bytes(), false,
         PACKED_ALLOCATION},
        {"RGB size 4295098368 that wraps to 128 KiB in 32 bits",
         IlbmBuilder().bmhd({65535, 21846, 0, 0, 1, 0, 0}).body(repeated(0xFF, 8192)).bytes(), false,
         RGB_ALLOCATION},
        {"CMAP claiming 4294967295 bytes",
         IlbmBuilder().bmhd({}).chunk("CMAP", rampColourMap(2), 0xFFFFFFFFu).bytes(), false, CMAP_ALLOCATION},
        {"plain BODY claiming 4294967295 bytes",
         IlbmBuilder().bmhd({}).chunk("BODY", repeated(0, 4), 0xFFFFFFFFu).bytes(), false, PLAIN_ALLOCATION},
    };
    RecordingHost host;
    for (const OutcomeCase& c : cases) {
        expectOutcome(c, host);
    }
}

TEST(ResourceLimits, FailedAllocationLeavesNoPicture)
{
    const Bytes file = IlbmBuilder().bmhd({65535, 65535, 0, 0, 24, 0, 0}).body(repeated(0, 16)).bytes();
    RecordingHost host;
    IlbmImage image(host);
    const LoadOutcome outcome = loadCaptured(image, file);
    EXPECT_FALSE(outcome.result);
    EXPECT_FALSE(image.isLoaded());
    EXPECT_EQ(image.rgbData, nullptr);
    EXPECT_EQ(outcome.trace.find("converted to 24-bit"), std::string::npos);
}

// The host's limit reaches every allocation of a load, so failures that need gigabytes in earnest
// run on small files: the reader's buffer (only a file has one of its own), a body, and the
// conversion's working rows once the picture itself was had. Lifting the limit lets the same file
// load.
TEST(ResourceLimits, CeilingReachesEveryAllocation)
{
    TempDir dir;
    struct CeilingCase {
        OutcomeCase limited;  // the load under the limit
        uint64_t ceiling;
        const char* unlimitedBox;  // the same file without it; nullptr: it loads
        bool fromFile;
    };
    // 32768 x 1 x 1: an RGB picture of 98304 bytes, working rows of 3 x 32768 + 4096 bytes.
    const Bytes wideRow = IlbmBuilder().bmhd({32768, 1, 0, 0, 1, 0, 0}).cmap(rampColourMap(2)).body(repeated(0x5A, 4096)).bytes();
    const CeilingCase cases[] = {
        {{"the reader's buffer", wideRow, false, "Failed to open the Amiga IFF file!"}, 1000, nullptr, true},
        {{"a plain body", IlbmBuilder().bmhd({}).chunk("BODY", repeated(0, 4), 200000).bytes(), false, PLAIN_ALLOCATION},
         100000, "Unable to load the IFF image data into allocated RAM!", false},
        {{"the working rows after the picture", wideRow, false, RGB_ALLOCATION}, 100000, nullptr, false},
    };
    for (const CeilingCase& c : cases) {
        const TempDir* fileDir = c.fromFile ? &dir : nullptr;
        RecordingHost limited(c.ceiling);
        expectOutcome(c.limited, limited, fileDir);
        EXPECT_EQ(limited.refusals(), 1u) << c.limited.name;
        OutcomeCase unlimited = c.limited;
        unlimited.result = c.unlimitedBox == nullptr;
        unlimited.box = c.unlimitedBox;
        RecordingHost unlimitedHost;
        expectOutcome(unlimited, unlimitedHost, fileDir);
        EXPECT_EQ(unlimitedHost.refusals(), 0u) << c.limited.name;
    }
    {
        SCOPED_TRACE("no picture is left when the working rows fail");
        RecordingHost host(100000);
        IlbmImage image(host);
        const LoadOutcome outcome = loadCaptured(image, wideRow);
        EXPECT_FALSE(outcome.result);
        EXPECT_FALSE(image.isLoaded());
        EXPECT_EQ(image.rgbWidth, 0u);
        EXPECT_EQ(outcome.trace.find("converted to 24-bit"), std::string::npos);
    }
}

// A host may keep large freed buffers for the next allocation of about their size: the limit still
// comes first, a cleared buffer is still all zeros, and a picture decoded into the blocks of a
// larger, brighter one keeps none of its bytes.
// On the viewer's memory, which hands the large blocks freed last out again: a reused block holds
// what the load before wrote, and must read as cleared or black where the rules say so all the same.
TEST(ResourceLimits, ReusedLargeBuffersKeepTheRules)
{
    const size_t large = size_t{5} << 20;
    ViewerMemory viewerMemory;
    RecordingHost host(viewerMemory);
    unsigned char* written = host.allocateBuffer(large);
    ASSERT_NE(written, nullptr);
    std::memset(written, 0xAB, large);
    host.freeBuffer(written);
    unsigned char* cleared = host.allocateClearedBuffer(large);
    ASSERT_NE(cleared, nullptr);
    EXPECT_EQ(std::count(cleared, cleared + large, 0), static_cast<std::ptrdiff_t>(large));
    host.freeBuffer(cleared);

    host.freeBuffer(host.allocateBuffer(large));
    host.setLimit(large - 1);
    host.resetRefusals();
    EXPECT_EQ(host.allocateBuffer(large), nullptr);
    EXPECT_EQ(host.refusals(), 1u);
    host.setLimit(MAX_BUFFER_BYTES);

    // 1408 x 1024 x 24 planes: a body and a picture of 4.1 MiB each.
    const Bytes bright = IlbmBuilder()
                             .bmhd({1408, 1024, 0, 0, 24, 0, 0})
                             .body(repeated(0xFF, size_t{1408} / 8 * 24 * 1024))
                             .bytes();
    const Bytes oneRow =
        IlbmBuilder().bmhd({1408, 1000, 0, 0, 24, 0, 0}).body(repeated(0, size_t{1408} / 8 * 24)).bytes();
    {
        IlbmImage image(host);
        ASSERT_TRUE(loadCaptured(image, bright).result);
    }
    IlbmImage image(host);
    ASSERT_TRUE(loadCaptured(image, oneRow).result);
    const Bytes rgb = rgbBytes(image);
    ASSERT_EQ(rgb.size(), size_t{1408} * 3 * 1000);
    EXPECT_EQ(std::count(rgb.begin(), rgb.end(), 0), static_cast<std::ptrdiff_t>(rgb.size()));
}

TEST(ResourceLimits, TinyFilesClaimingHugeLengthsEnd)
{
    Bytes zeroLengthChunks;
    for (int i = 0; i < 1000; ++i) {
        appendId(zeroLengthChunks, "XTRA");
        appendBigEndian32(zeroLengthChunks, 0);
    }
    const Bytes picture = planarBody(16, 2, 2, false, diagonalRamp);
    const OutcomeCase cases[] = {
        {"FORM length 4294967295 over a short file",
         IlbmBuilder().formLength(0xFFFFFFFFu).bmhd({}).bytes(), false,
         "Unable to read the next IFF header chunk!"},
        {"FORM length 4294967295 over a thousand empty chunks",
         IlbmBuilder().formLength(0xFFFFFFFFu).raw(zeroLengthChunks).bytes(), false,
         "Unable to read the next IFF header chunk!"},
        {"skipped chunk of 4294967295 bytes behind a picture",
         IlbmBuilder().bmhd({16, 2, 0, 0, 2}).cmap(rampColourMap(4)).body(picture).chunk("XTRA", {1, 2, 3}, 0xFFFFFFFFu)
             .bytes(),
         true, nullptr},
        {"skip past 4 GiB inside a FORM of 4294967295 bytes",
         IlbmBuilder().formLength(0xFFFFFFFFu).bmhd({16, 2, 0, 0, 2}).body(picture)
             .chunk("XTRA", {}, 0xFFFFFFFEu).bytes(),
         true, nullptr},
        {"CMAP claiming 64 MiB",
         IlbmBuilder().bmhd({}).chunk("CMAP", rampColourMap(2), 0x04000002u).bytes(), false,
         "Unable to read the ILBM file's Colour Map!"},
        {"plain BODY claiming 1 GiB",
         IlbmBuilder().bmhd({}).chunk("BODY", repeated(0, 4), 0x40000000u).bytes(), false,
         "Unable to load the IFF image data into allocated RAM!"},
        {"ByteRun1 body of 1 GiB from a few no-op runs",
         IlbmBuilder().bmhd({65535, 16000, 0, 0, 8, 0, 1}).chunk("BODY", repeated(0x80, 10)).bytes(), false,
         "Unable to read one of the compressed bytes!"},
        {"ByteRun1 literal run cut off by the end of the file",
         IlbmBuilder().bmhd({65535, 16000, 0, 0, 8, 0, 1}).chunk("BODY", {0x7F, 1, 2}, 200, false).bytes(), false,
         "Unable to read a RAW byte into pack_buffer!"},
    };
    RecordingHost host;
    for (const OutcomeCase& c : cases) {
        expectOutcome(c, host);
    }
}

// Every damage of one byte (inverted, 0, 255, each bit flipped) and every truncation.
std::vector<Bytes> damagedCopies(const Bytes& original)
{
    // For n bytes there are 11n damaged copies, then n truncations. A reported copy number leads
    // back to its damage: with n = 100, copy 237 is byte 237 / 11 = 21, variant 6, which is bit 3
    // flipped, and copy 1130 is the file cut to 30 bytes. Some copies repeat, and a byte that is
    // already 0 or 255 yields one undamaged copy.
    std::vector<Bytes> copies;
    for (size_t i = 0; i < original.size(); ++i) {
        const uint8_t replacements[] = {static_cast<uint8_t>(~original[i]), 0x00, 0xFF};
        for (uint8_t value : replacements) {
            Bytes copy = original;
            copy[i] = value;
            copies.push_back(copy);
        }
        for (int bit = 0; bit < 8; ++bit) {
            Bytes copy = original;
            copy[i] = static_cast<uint8_t>(copy[i] ^ (1u << bit));
            copies.push_back(copy);
        }
    }
    // Runs from the empty file up to one byte short of the whole.
    for (size_t length = 0; length < original.size(); ++length) {
        copies.emplace_back(original.begin(), original.begin() + static_cast<std::ptrdiff_t>(length));
    }
    return copies;
}

TEST(RobustnessSweep, EveryDamagedByteAndTruncationEndsCleanly)
{
    struct Fixture {
        const char* name;
        Bytes file;
    };
    const Fixture fixtures[] = {
        {"4 planes, plain, 16 colours (exportable)",
         IlbmBuilder().bmhd({19, 3, 0, 0, 4}).cmap(rampColourMap(16)).body(planarBody(19, 3, 4, false, diagonalRamp)).bytes()},
        {"HAM6, ByteRun1, odd ANNO chunk",
         IlbmBuilder().chunk("ANNO", {'h', 'a', 'm'}).bmhd({21, 2, 0, 0, 6, 0, 1}).cmap(rampColourMap(16)).camg(0x800)
             .packedBody(planarBody(21, 2, 6, false, diagonalRamp)).bytes()},
        {"4 planes, ByteRun1, long enough for whole runs from the reader's buffer",
         IlbmBuilder().bmhd({64, 8, 0, 0, 4, 0, 1}).cmap(rampColourMap(16))
             .packedBody(planarBody(64, 8, 4, false, diagonalRamp)).bytes()},
        {"24 planes, ByteRun1, mask plane",
         IlbmBuilder().bmhd({5, 2, 0, 0, 24, 1, 1}).packedBody(planarBody(5, 2, 24, true, diagonalRamp)).bytes()},
        {"EHB, plain, CAMG ahead of the BMHD",
         IlbmBuilder().camg(0x80).bmhd({17, 2, 0, 0, 6}).cmap(rampColourMap(32)).body(planarBody(17, 2, 6, false, diagonalRamp))
             .bytes()},
    };

    TempDir dir;
    CurrentDirGuard inPrivateDir(dir.path());  // palette.dat lands here
    // A damaged length byte can ask for a gigabyte, which would be zero-filled or exported entry
    // by entry; failing such allocations keeps the sweep quick and exercises the same paths.
    RecordingHost host(uint64_t{1} << 20);
    for (const Fixture& fixture : fixtures) {
        SCOPED_TRACE(fixture.name);
        std::vector<std::string> broken;
        size_t loaded = 0;
        const std::vector<Bytes> copies = damagedCopies(fixture.file);
        {
            IlbmImage image(host);
            for (size_t k = 0; k < copies.size(); ++k) {
                image.release();
                host.clear();
                const bool result = image.loadBytes(copies[k].data(), copies[k].size(), MEMORY_PICTURE_NAME);
                const size_t loadBoxes = host.boxes.size();
                loaded += result ? 1 : 0;
                if (result ? loadBoxes != 0 : loadBoxes != 1) {
                    broken.push_back("copy " + std::to_string(k) + ": loadFile " + (result ? "true" : "false") +
                                     " after " + std::to_string(loadBoxes) + " boxes");
                }
                host.clear();
                const bool exported = image.exportPalette();
                const size_t exportBoxes = host.boxes.size();
                if (exported ? exportBoxes != 0 : exportBoxes != 1) {
                    broken.push_back("copy " + std::to_string(k) + ": exportPalette " +
                                     (exported ? "true" : "false") + " after " + std::to_string(exportBoxes) +
                                     " boxes");
                }
            }
        }
        EXPECT_TRUE(broken.empty()) << broken.size() << " broken, first: " << broken.front();
        // The undamaged fixture loads, so the sweep really starts from a valid picture.
        IlbmImage image(host);
        const LoadOutcome original = loadCaptured(image, fixture.file);
        EXPECT_TRUE(original.result);
        EXPECT_TRUE(image.isLoaded());
        EXPECT_GT(loaded, 0u);
    }
}

} // namespace
