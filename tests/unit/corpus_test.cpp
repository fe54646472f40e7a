// The real pictures of the shared corpus: each loads, or fails with its one box, as listed; each
// picture that loads matches the oracle's decoding in size and in every pixel byte (by hash).
#include "ilbm_image.h"
#include "ilbm_oracle.h"
#include "picture_fixtures.h"
#include "test_environment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// Each row of the table drives one run of the parameterised test, which decodes the same picture
// twice, first with the oracle and then with IlbmImage, and holds both against the row. The two
// pixel buffers are never compared directly: the oracle's is hashed and released before the second
// decoder starts, and equal hashes stand for equal bytes. A picture that is not on disk is
// skipped, while a separate test walks the directory the other way and reports files that have no
// row.
struct CorpusCase {
    const char* file;
    bool result;          // what loadFile answers
    const char* boxText;  // "" when no box is shown
    const char* boxCaption;
    // A width of 0 also makes the test expect isLoaded() to be false, even in a row where loadFile
    // answers true.
    uint32_t width;       // of the converted picture; 0 when none
    uint32_t height;
    uint64_t pixelHash;   // FNV-1a of rgbData, padding included
};

// Keeps test listings to the file name instead of a dump of the record's bytes.
void PrintTo(const CorpusCase& c, std::ostream* out) { *out << c.file; }

// Failures: PBM and ACBM form types, a truncated BMHD, a palette-only file with a 0 x 0 header,
// a BODY missing from a file shorter than its FORM length, and a 65535 x 65535 header whose
// packed body runs out. serenity_incorrect-cmap-size loads without a picture: its broken chunk
// length carries the walk past the FORM's end, which is not an error.
const CorpusCase corpusCases[] = {
    {"amigaffh_ilbm8lores.iff", true, "", "", 320, 200, 0xe2d43f26884f99a5ull},
    {"dpaintjs_test_image_320x256_sham.iff", true, "", "", 320, 256, 0x541e01b82a9e7398ull},
    {"halfbyte_cyclone.iff", true, "", "", 336, 265, 0x4400e1d8feef3646ull},
    {"kimg_aga_pchg_amiga_64cl.iff", true, "", "", 131, 131, 0xdbf01c46b719d3e0ull},
    {"kimg_flag_ham6.iff", true, "", "", 124, 124, 0x5680ac5637f40315ull},
    {"kimg_ham5.iff", true, "", "", 131, 131, 0xc1a5e7f5cdd312f5ull},
    {"kimg_ham8.iff", true, "", "", 131, 131, 0xef43c1e35a3153e9ull},
    {"kimg_meta_rgba.iff", true, "", "", 256, 256, 0x1a0564b2e8de2325ull},
    {"kimg_ps_testcard_bitmap_amiga.iff", true, "", "", 131, 131, 0x268c5b8bc57a5d1cull},
    {"kimg_ps_testcard_cmyk.iff", true, "", "", 131, 131, 0xfb265b4c56400075ull},
    {"kimg_ps_testcard_gray_amiga.iff", true, "", "", 131, 131, 0x64ac595439d1ed7bull},
    {"kimg_ps_testcard_rgb_amiga.iff", true, "", "", 131, 131, 0xacc903aa7a3baffeull},
    {"kimg_sv5_testcard_rgb16.iff", true, "", "", 131, 131, 0xfb265b4c56400075ull},
    {"kimg_testcard_acbm.iff", false, "This program cannot read ACBM format IFF files!", "IFF TYPE: ACBM", 0, 0, 0x0000000000000000ull},
    {"kimg_testcard_indexed2_amiga.iff", true, "", "", 256, 256, 0xb5ad7a8a368fcf3cull},
    {"kimg_testcard_pbm.iff", false, "This program cannot read PBM  format IFF files!", "IFF TYPE: PBM ", 0, 0, 0x0000000000000000ull},
    {"kimg_testcard_rlepbm.iff", false, "This program cannot read PBM  format IFF files!", "IFF TYPE: PBM ", 0, 0, 0x0000000000000000ull},
    {"mediapoint_effectenapril17", true, "", "", 640, 256, 0xfc2ba3a7c9dcbab5ull},
    {"mediapoint_example.iff", true, "", "", 640, 256, 0x31a217ba0b339712ull},
    {"mediapoint_screenshot", true, "", "", 640, 256, 0x40cd416cf3589f69ull},
    {"rnd_rocksbusy.ilbm", true, "", "", 224, 128, 0xdc11613975126975ull},
    {"rnd_rocksce.ilbm", true, "", "", 1024, 576, 0x1c61ca1f9d1d8f29ull},
    {"rnd_rocksdoormm.ilbm", true, "", "", 200, 70, 0xdd6f2e6656dc5142ull},
    {"rnd_rockstoons.ilbm", true, "", "", 410, 256, 0x25f5c3cbc82ac962ull},
    {"rttr_pal.bbm", false, "This program cannot read PBM  format IFF files!", "IFF TYPE: PBM ", 0, 0, 0x0000000000000000ull},
    {"rttr_test.lbm", false, "This program cannot read PBM  format IFF files!", "IFF TYPE: PBM ", 0, 0, 0x0000000000000000ull},
    {"serenity_brush-transparent-color.iff", true, "", "", 266, 309, 0x72071657352574b5ull},
    {"serenity_gradient-uncompressed.iff", true, "", "", 320, 200, 0x0e6d098e7a970c3aull},
    {"serenity_gradient.iff", true, "", "", 320, 200, 0x0e6d098e7a970c3aull},
    {"serenity_ham6.iff", true, "", "", 256, 256, 0x5163c2bedcfaacf5ull},
    {"serenity_incorrect-cmap-size.iff", true, "", "", 0, 0, 0x0000000000000000ull},
    {"serenity_incorrect-uncompressed-size.iff", false, "Unable to read one of the compressed bytes!", "Error", 0, 0, 0x0000000000000000ull},
    {"serenity_missing-body-chunk.iff", false, "Unable to read the next IFF header chunk!", "Error", 0, 0, 0x0000000000000000ull},
    {"serenity_serenity-24bit.iff", true, "", "", 640, 640, 0xf59edc318f94344bull},
    {"serenity_serenity.lbm", false, "This program cannot read PBM  format IFF files!", "IFF TYPE: PBM ", 0, 0, 0x0000000000000000ull},
    {"serenity_small-24bit.iff", true, "", "", 10, 10, 0x9cfc6402b6cd1987ull},
    {"serenity_test-stencil.iff", true, "", "", 320, 200, 0xad8d76f7670af5ddull},
    {"serenity_truncated-bmhd-chunk.iff", false, "Unable to read the IFF file's chunk length!", "Error", 0, 0, 0x0000000000000000ull},
    {"soundfx_prefs_gui.ilbm", true, "", "", 590, 243, 0xdd23492b79d38631ull},
    {"soundfx_prefs_vmem.iff", true, "", "", 297, 114, 0xff531048d583b027ull},
    {"soundfx_sfx-colors.palette", false, "Width, Height or Bitplane bytes are possibly corrupted!", "Error", 0, 0, 0x0000000000000000ull},
    {"soundfx_sfx-titel4.iff", true, "", "", 321, 201, 0x810ef6ee5bbad6c5ull},
    {"soundfx_sfx_mwb.1.brush", true, "", "", 51, 33, 0x6bdb03e057527ca9ull},
    {"soundfx_tb_winmode.ilbm", true, "", "", 31, 31, 0xa7ac036df64eb809ull},
    {"soundfx_tiprequest.iff", true, "", "", 23, 42, 0x0b0ffef0764b3a1full},
    {"zigimg_sample-24bit.iff", true, "", "", 640, 480, 0xd237151aaadd6aa3ull},
    {"zigimg_sample-ehb.iff", true, "", "", 320, 256, 0xaa9c721a125f46e2ull},
    {"zigimg_sample-ham.iff", true, "", "", 640, 480, 0xa5a0e692aafe6af5ull},
    {"zigimg_sample-ham8.iff", true, "", "", 640, 480, 0x515301da6496e933ull},
    {"zigimg_sample-ilbm-4bit-compressed-atari.iff", true, "", "", 320, 200, 0xfa7ee3dc923becd9ull},
    {"zigimg_sample-ilbm-8bit-compressed.iff", true, "", "", 380, 200, 0x7daf80309b5ca787ull},
    {"zigimg_sample-ilbm-8bit-uncompressed.iff", true, "", "", 380, 200, 0x7daf80309b5ca787ull},
    {"zigimg_sample-pbm.iff", false, "This program cannot read PBM  format IFF files!", "IFF TYPE: PBM ", 0, 0, 0x0000000000000000ull},
};

// The macro is defined outside this code and must expand to something that converts to a string,
// without a trailing slash needed.
std::string corpusDir() { return BRACKWEN_CORPUS_DIR; }

class Corpus : public testing::TestWithParam<CorpusCase> {};

TEST_P(Corpus, LoadsAsListedAndMatchesTheOracle)
{
    const CorpusCase& c = GetParam();
    const std::string path = corpusDir() + "/" + c.file;
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "corpus picture missing: " << path;

    // The reference decoder first, keeping only what is compared: a 32-bit process cannot hold two
    // of the buffers a header claiming a picture of over a gigabyte asks for.
    OracleOutcome expected;
    uint64_t expectedHash = 0;
    {
        std::ifstream in(path, std::ios::binary);
        Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        expected = oracleLoad(file, path);
        expectedHash = fnv1a(expected.record.rgbData.data(), expected.record.rgbData.size());
        Bytes().swap(expected.record.bodyData);
        Bytes().swap(expected.record.rgbData);
    }

    RecordingHost host;
    IlbmImage image(host);
    LoadOutcome outcome = loadCaptured(image, path);
    EXPECT_EQ(outcome.result, c.result);
    if (*c.boxText) {
        ASSERT_EQ(outcome.boxes.size(), 1u);
        EXPECT_EQ(outcome.boxes[0].text, c.boxText);
        EXPECT_EQ(outcome.boxes[0].caption, c.boxCaption);
        EXPECT_EQ(outcome.boxes[0].icon, BoxIcon::Error);
    } else {
        EXPECT_TRUE(outcome.boxes.empty()) << outcome.boxes[0].text;
    }
    EXPECT_EQ(image.isLoaded(), c.width != 0);
    EXPECT_EQ(expected.result, c.result);
    EXPECT_EQ(expected.boxText, c.boxText);
    EXPECT_TRUE(outcome.trace == expected.trace) << "the trace differs from the oracle's";
    if (image.isLoaded()) {
        EXPECT_EQ(image.rgbWidth, c.width);
        EXPECT_EQ(image.rgbHeight, c.height);
        Bytes rgb = rgbBytes(image);
        EXPECT_EQ(rgb.size(), size_t(c.height) * (3 * c.width + c.width % 4));
        EXPECT_EQ(fnv1a(rgb.data(), rgb.size()), c.pixelHash);
        EXPECT_EQ(expected.record.rgbWidth, c.width);
        EXPECT_EQ(expected.record.rgbHeight, c.height);
        EXPECT_EQ(expectedHash, c.pixelHash);
    }
}

INSTANTIATE_TEST_SUITE_P(Real, Corpus, testing::ValuesIn(corpusCases),
                         [](const testing::TestParamInfo<CorpusCase>& param) {
                             std::string name = param.param.file;
                             // GoogleTest accepts only letters, digits and underscores here, so
                             // "soundfx_sfx_mwb.1.brush" becomes "soundfx_sfx_mwb_1_brush". Names
                             // must also stay unique: two files that differ only in punctuation
                             // would collide. The cast matters because isalnum is undefined for
                             // negative char values.
                             std::replace_if(name.begin(), name.end(), [](char ch) { return !std::isalnum(static_cast<unsigned char>(ch)); }, '_');
                             return name;
                         });

// A picture added to the corpus must get its line in the table above.
TEST(CorpusTable, ListsEveryPicture)
{
    if (!std::filesystem::is_directory(corpusDir())) GTEST_SKIP() << "no corpus at " << corpusDir();
    for (const auto& entry : std::filesystem::directory_iterator(corpusDir())) {
        // Subfolders are passed over, and the iterator does not descend into them.
        if (!entry.is_regular_file()) continue;
        std::string name = entry.path().filename().string();
        if (name == "README.md" || name == "MANIFEST.tsv") continue;
        bool listed = std::any_of(std::begin(corpusCases), std::end(corpusCases),
                                  [&](const CorpusCase& c) { return name == c.file; });
        // A failed expectation does not stop the loop, so one run names all unlisted files.
        EXPECT_TRUE(listed) << name;
    }
}

}  // namespace
