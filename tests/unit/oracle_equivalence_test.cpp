// Randomised equivalence: seeded random small files (every plane count up to 26, masking, both
// compressions, the view modes, short colour maps, bodies too short or too long, stray chunks)
// decoded by the real decoder and by the bit-by-bit oracle must agree byte for byte: the record,
// the pictures, the message box and every line of the trace.
#include "ilbm_builder.h"
#include "ilbm_image.h"
#include "ilbm_oracle.h"
#include "oracle_comparison.h"
#include "picture_fixtures.h"
#include "test_environment.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <sstream>

namespace {

struct GeneratorLimits {
    int maxWidth;
    int maxHeight;
};

class CaseGenerator {
public:
    CaseGenerator(uint32_t seed, GeneratorLimits limits) : random_(seed), limits_(limits) {}

    Bytes next(std::string& description)
    {
        BmhdChunk h;
        h.width = uint16_t(pick(1, limits_.maxWidth));
        h.height = uint16_t(pick(1, limits_.maxHeight));
        static const uint8_t favoured[] = {24, 24, 6, 6, 8, 8, 5, 4, 1};
        h.bitplanes = chance(40) ? favoured[pick(0, 8)] : uint8_t(pick(1, 26));
        h.masking = uint8_t(pick(0, 2));
        h.compression = uint8_t(pick(0, 1));
        h.transColour = uint16_t(pick(0, 65535));
        static const uint32_t modes[] = {0, 0x800, 0x80, 0x880};
        const bool hasCamg = chance(75);
        const uint32_t mode = modes[pick(0, 3)];
        const bool hasCmap = chance(85);
        const uint32_t entries = chance(50) ? uint32_t(pick(0, 70)) : (1u << std::min<uint32_t>(h.bitplanes, 8));
        Bytes colourMap(3 * size_t(entries) + size_t(pick(0, 2) == 0 ? pick(1, 2) : 0));
        for (uint8_t& b : colourMap) b = uint8_t(random_());

        std::ostringstream what;
        what << h.width << "x" << h.height << "x" << int(h.bitplanes) << " masking " << int(h.masking)
             << " compression " << int(h.compression);
        Bytes body = makeBody(h, what);
        if (hasCamg) what << " CAMG " << std::hex << mode << std::dec;
        if (hasCmap) what << " CMAP " << colourMap.size();

        // Mostly the usual order; sometimes chunks where the rules still say what happens: a BODY
        // ahead of its BMHD (the record's earlier header applies), a CAMG ahead of the BMHD, a
        // header that fails its check, a second BMHD and BODY behind the first picture.
        IlbmBuilder builder;
        if (chance(10)) builder.chunk("ANNO", Bytes(size_t(pick(0, 9)), 'a'));
        const int shape = pick(0, 99);
        if (shape < 5) {
            BmhdChunk broken = h;
            const int field = pick(0, 2);
            if (field == 0) broken.width = 0;
            if (field == 1) broken.height = 0;
            if (field == 2) broken.bitplanes = 0;
            builder.bmhd(broken);
            what << " broken-header";
        } else if (shape < 13) {
            if (hasCmap) builder.cmap(colourMap);
            if (hasCamg) builder.camg(mode);
            builder.body(body).bmhd(h);
            what << " body-first";
        } else {
            if (shape < 18 && hasCamg) builder.camg(mode);
            builder.bmhd(h);
            const bool camgFirst = chance(50);
            if (hasCamg && camgFirst) builder.camg(mode);
            if (hasCmap) builder.cmap(colourMap);
            if (hasCamg && !camgFirst) builder.camg(mode);
            if (chance(10)) builder.chunk("DPPS", Bytes(size_t(pick(0, 5)), 0));
            builder.body(body);
            if (shape >= 93) {
                BmhdChunk second = h;
                second.width = uint16_t(pick(1, limits_.maxWidth));
                second.bitplanes = chance(50) ? uint8_t(4) : uint8_t(pick(1, 26));
                second.compression = uint8_t(pick(0, 1));
                builder.bmhd(second);
                if (chance(50)) builder.body(makeBody(second, what));
                what << " second-picture";
            }
        }
        if (chance(10)) builder.chunk("TAIL", Bytes(size_t(pick(1, 5)), 't'));
        Bytes file = builder.bytes();
        if (chance(8)) {
            // Cut anywhere: every reader's short-read path, inside or between chunks.
            file.resize(size_t(pick(0, int(file.size()))));
            what << " cut at " << file.size();
        }
        description = what.str();
        return file;
    }

private:
    std::mt19937 random_;
    GeneratorLimits limits_;

    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
    bool chance(int percent) { return pick(0, 99) < percent; }

    Bytes makeBody(const BmhdChunk& h, std::ostringstream& what)
    {
        const uint32_t planeRow = (h.width + 15u) / 16u * 2u;
        const uint32_t rowPlanes = h.bitplanes + (h.masking == 1 ? 1u : 0u);
        const size_t unpacked = size_t(h.height) * rowPlanes * planeRow;
        Bytes planes(unpacked);
        const int style = pick(0, 3);
        for (size_t i = 0; i < planes.size(); ++i) {
            if (style == 0) planes[i] = uint8_t(random_());
            else if (style == 1) planes[i] = (i / 7) % 2 ? 0xFF : 0x00;  // runs for the packer
            else if (style == 2) planes[i] = chance(10) ? uint8_t(random_()) : 0;
            else planes[i] = uint8_t(1u << (random_() % 8));
        }
        Bytes body;
        if (h.compression == 1) {
            const int variant = pick(0, 9);
            if (variant <= 6) {
                body = packByteRun1(planes);
                what << " packed";
            } else if (variant == 7) {
                // Short of S: the unpacker reads on into what follows.
                Bytes part(planes.begin(), planes.begin() + long(planes.size() * size_t(pick(0, 99)) / 100));
                body = packByteRun1(part);
                what << " packed-short";
            } else {
                body.resize(size_t(pick(0, 2 * int(unpacked) + 4)));
                for (uint8_t& b : body) b = uint8_t(random_());
                what << " packed-random";
            }
        } else {
            const int variant = pick(0, 5);
            body = planes;
            if (variant == 4) body.resize(size_t(pick(0, int(unpacked))));  // short plain body
            if (variant == 5) body.resize(unpacked + size_t(pick(1, 40)), 0x5A);  // longer
            what << " plain " << body.size() << "/" << unpacked;
        }
        return body;
    }
};

// Compares everything the oracle predicts; returns a description of the first difference.
std::string difference(const IlbmImage& image, const LoadOutcome& outcome, const OracleOutcome& expected)
{
    std::ostringstream out;
    if (outcome.result != expected.result) out << "result " << outcome.result << " wanted " << expected.result << "; ";
    if (expected.result) {
        if (!outcome.boxes.empty()) out << "box '" << outcome.boxes[0].text << "' on success; ";
    } else if (outcome.boxes.size() != 1) {
        out << outcome.boxes.size() << " boxes, wanted one: '" << expected.boxText << "'; ";
    } else if (outcome.boxes[0].text != expected.boxText || outcome.boxes[0].caption != expected.boxCaption) {
        out << "box '" << outcome.boxes[0].text << "' wanted '" << expected.boxText << "'; ";
    }
    if (outcome.trace != expected.trace) {
        std::vector<std::string> got = splitLines(outcome.trace);
        std::vector<std::string> wanted = splitLines(expected.trace);
        size_t i = 0;
        while (i < got.size() && i < wanted.size() && got[i] == wanted[i]) ++i;
        out << "trace line " << i + 1 << " '" << (i < got.size() ? got[i] : "(end)") << "' wanted '"
            << (i < wanted.size() ? wanted[i] : "(end)") << "'; ";
    }
    out << recordDifference(image, expected);
    return out.str();
}

// Runs count generated cases, each loaded by route; half of them load into the record the case
// before left, so what the record keeps from the file before (header fields, and without a release
// its buffers and view mode too) takes part.
void runCases(uint32_t seed, GeneratorLimits limits, int caseCount, PictureRoute route)
{
    TempDir dir;
    const std::string path = dir.file("random.iff");
    const std::string name = tracedName(route, path);
    CaseGenerator generator(seed, limits);
    std::mt19937 reuseChoice(seed + 1);
    int failures = 0;
    int loaded = 0;
    RecordingHost host;
    auto image = std::make_unique<IlbmImage>(host);
    OracleRecord previous;
    bool previousLoaded = false;
    for (int i = 0; i < caseCount && failures < 5; ++i) {
        std::string description;
        Bytes file = generator.next(description);
        // Fresh record, or the previous one after a release (as the open command does), or the
        // previous one as it stands: loadFile itself releases nothing.
        // Only a successful load leaves every byte of its buffers defined, so only then is the
        // record kept as it stands.
        const uint32_t choice = static_cast<uint32_t>(reuseChoice() % 6);
        const bool released = choice <= 1;
        const bool kept = choice == 2 && previousLoaded;
        if (released || kept) {
            std::ostringstream held;
            held << (released ? " after release of " : " on top of ") << previous.width << "x" << previous.height
                 << "x" << previous.bitplanes << " masking " << previous.masking << " compression "
                 << previous.compression << " numColours " << previous.numColours;
            description += held.str();
            if (released) image->release();
        } else {
            image = std::make_unique<IlbmImage>(host);
        }
        LoadOutcome outcome = loadCaptured(*image, file, route, path);
        OracleOutcome expected = released ? oracleLoadAfterRelease(file, previous, name)
                                 : kept   ? oracleLoadInto(file, previous, name)
                                          : oracleLoad(file, name);
        previous = expected.record;
        previousLoaded = expected.result;
        std::string diff = difference(*image, outcome, expected);
        if (outcome.result) ++loaded;
        if (!diff.empty()) {
            ++failures;
            ADD_FAILURE() << "case " << i << " (" << description << "): " << diff
                          << "\nfile: " << (file.size() < 4000 ? hexBytes(file) : std::string("(large)"));
        }
    }
    // The generator must mostly make files that load, or the comparison proves little.
    EXPECT_GT(loaded, caseCount / 2);
}

TEST(OracleEquivalence, RandomSmallFilesDecodeAsTheOracleSays)
{
    runCases(20261222, {70, 6}, 3000, PictureRoute::Memory);
}

// Pictures of tens to hundreds of kilobytes, so packed runs and plain bodies cross the file
// reader's buffer boundaries: read from files.
TEST(OracleEquivalence, RandomLargeFilesDecodeAsTheOracleSays)
{
    runCases(4242, {720, 260}, 40, PictureRoute::File);
}

}  // namespace
