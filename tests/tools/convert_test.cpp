// End-to-end tests of brackwen-convert: runs the built binary on small ILBM files made here and checks
// its exit code, standard output (the decoder's trace), standard error and the file it leaves behind.
#include <gtest/gtest.h>
#include <png.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<unsigned char>;

void appendBigEndian32(Bytes& out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<unsigned char>(value >> shift));
}

void appendText(Bytes& out, const char* text)
{
    for (; *text != '\0'; ++text) out.push_back(static_cast<unsigned char>(*text));
}

Bytes chunk(const char* id, const Bytes& data)
{
    Bytes out;
    appendText(out, id);
    appendBigEndian32(out, static_cast<uint32_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    if (data.size() % 2 != 0) out.push_back(0);
    return out;
}

Bytes form(const char* type, std::initializer_list<Bytes> chunks)
{
    Bytes body;
    appendText(body, type);
    for (const Bytes& c : chunks) body.insert(body.end(), c.begin(), c.end());
    Bytes out;
    appendText(out, "FORM");
    appendBigEndian32(out, static_cast<uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// 3 x 2 pixels, 2 planes, stored plain, no mask, aspect 1:1, page 3 x 2.
const Bytes HEADER_3X2 = {0, 3, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 1, 1, 0, 3, 0, 2};
// Entries 0 to 3: black, red, green, blue.
const Bytes PALETTE_4 = {0x00, 0x00, 0x00, 0xF0, 0x00, 0x00, 0x00, 0xF0, 0x00, 0x00, 0x00, 0xF0};
// Top row indices 1, 2, 3; bottom row 2, 0, 0 (plane 0 word, plane 1 word per row).
const Bytes BODY_3X2 = {0xA0, 0x00, 0x60, 0x00, 0x00, 0x00, 0x80, 0x00};

Bytes smallPicture()
{
    return form("ILBM", {chunk("BMHD", HEADER_3X2), chunk("CMAP", PALETTE_4), chunk("BODY", BODY_3X2)});
}

// The picture's pixels top row first, as a PPM or PNG must hold them.
const Bytes SMALL_PICTURE_PIXELS = {
    0xF0, 0x00, 0x00, 0x00, 0xF0, 0x00, 0x00, 0x00, 0xF0,  // top row: 1, 2, 3
    0x00, 0xF0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // bottom row: 2, 0, 0
};

std::string smallPictureTrace(const std::string& path)
{
    return "IFF Filename = " + path + "\n"
           "\n"
           "IFF File Size = 76 bytes\n"
           "IFF Form Length = 68 bytes\n"
           "IFF Form Type = ILBM\n"
           "\n"
           "\n"
           "IFF File Position = 12\n"
           "IFF Chunk = BMHD\n"
           "IFF Chunk Length = 20 bytes\n"
           "\n"
           "IFF Width = 3\n"
           "IFF Height = 2\n"
           "IFF X Position = 0\n"
           "IFF Y Position = 0\n"
           "IFF Bitplanes = 2\n"
           "IFF Masking = 0\n"
           "IFF Compression = 0\n"
           "IFF Pad Byte = 0\n"
           "IFF Transparent Colour = 0\n"
           "IFF X Aspect Ratio = 1\n"
           "IFF Y Aspect Ratio = 1\n"
           "IFF Page Width = 3\n"
           "IFF Page Height = 2\n"
           "\n"
           "IFF File Position = 40\n"
           "IFF Chunk = CMAP\n"
           "IFF Chunk Length = 12 bytes\n"
           "\n"
           "IFF 4 Colour Map data has been successfully read!\n"
           "\n"
           "IFF File Position = 60\n"
           "IFF Chunk = BODY\n"
           "IFF Chunk Length = 8 bytes\n"
           "\n"
           "IFF image data has been successfully read!! \n"
           "IFF image data has been successfully converted to 24-bit!! \n"
           "IFF 24-bit Image Size = 24 bytes\n"
           "\n"
           "IFF file was successfully loaded....Woohoo!!!\n"
           "Destructor Function: Allocated RAM has been restored!\n";
}

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeFile(const fs::path& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

struct RunResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

class ConvertTest : public ::testing::Test {
protected:
    fs::path dir;

    void SetUp() override
    {
        char pattern[] = "/tmp/brackwen-convert-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }

    void TearDown() override { fs::remove_all(dir); }

    RunResult run(const std::vector<std::string>& args)
    {
        const fs::path outPath = dir / "captured.stdout";
        const fs::path errPath = dir / "captured.stderr";
        RunResult result;
        const pid_t child = fork();
        if (child == 0) {
            if (std::freopen(outPath.c_str(), "w", stdout) == nullptr) _exit(127);
            if (std::freopen(errPath.c_str(), "w", stderr) == nullptr) _exit(127);
            std::vector<char*> argv;
            argv.push_back(const_cast<char*>(BRACKWEN_CONVERT_PATH));
            for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
            argv.push_back(nullptr);
            execv(BRACKWEN_CONVERT_PATH, argv.data());
            _exit(127);
        }
        int status = 0;
        if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status)) {
            result.exitCode = WEXITSTATUS(status);
        }
        result.out = readFile(outPath);
        result.err = readFile(errPath);
        fs::remove(outPath);
        fs::remove(errPath);
        return result;
    }

    // Everything in the folder but the inputs the test wrote: what the converter left behind.
    std::vector<std::string> leftovers(std::initializer_list<const char*> inputs)
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir)) {
            const std::string name = entry.path().filename().string();
            bool isInput = false;
            for (const char* input : inputs) isInput = isInput || name == input;
            if (!isInput) names.push_back(name);
        }
        return names;
    }
};

TEST_F(ConvertTest, WritesPpmTopRowFirstAndTheTraceOnStandardOutput)
{
    const fs::path input = dir / "small.iff";
    writeFile(input, smallPicture());

    const RunResult result = run({input.string(), (dir / "small.ppm").string()});

    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, smallPictureTrace(input.string()));
    std::string expected = "P6\n3 2\n255\n";
    expected.append(SMALL_PICTURE_PIXELS.begin(), SMALL_PICTURE_PIXELS.end());
    EXPECT_EQ(readFile(dir / "small.ppm"), expected);
    EXPECT_EQ(leftovers({"small.iff"}), std::vector<std::string>{"small.ppm"});
}

TEST_F(ConvertTest, WritesPngWhateverTheExtensionsLetterCase)
{
    const fs::path input = dir / "small.iff";
    writeFile(input, smallPicture());
    const fs::path output = dir / "small.PNG";

    const RunResult result = run({input.string(), output.string()});
    ASSERT_EQ(result.exitCode, 0) << result.err;

    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&png, output.c_str())) << png.message;
    EXPECT_EQ(png.width, 3u);
    EXPECT_EQ(png.height, 2u);
    png.format = PNG_FORMAT_RGB;
    Bytes pixels(PNG_IMAGE_SIZE(png));
    ASSERT_TRUE(png_image_finish_read(&png, nullptr, pixels.data(), 0, nullptr)) << png.message;
    EXPECT_EQ(pixels, SMALL_PICTURE_PIXELS);
}

TEST_F(ConvertTest, ReplacesAnExistingOutput)
{
    const fs::path input = dir / "small.iff";
    writeFile(input, smallPicture());
    writeFile(dir / "small.ppm", Bytes(100000, 'x'));

    ASSERT_EQ(run({input.string(), (dir / "small.ppm").string()}).exitCode, 0);

    EXPECT_EQ(readFile(dir / "small.ppm").substr(0, 11), "P6\n3 2\n255\n");
    EXPECT_EQ(fs::file_size(dir / "small.ppm"), 11u + SMALL_PICTURE_PIXELS.size());
}

TEST_F(ConvertTest, FailedLoadsExitOneWithTheBoxTextAndNoOutput)
{
    struct Case {
        const char* name;
        Bytes file;  // empty: no input file at all
        const char* expectedError;
    };
    const Case cases[] = {
        {"missing input", {}, "Error: Failed to open the Amiga IFF file!\n"},
        {"another IFF container", Bytes{'L', 'I', 'S', 'T', 0, 0, 0, 4, 'I', 'L', 'B', 'M'},
         "Error: This file is not a proper IFF format file!\n"},
        {"other form type", form("8SVX", {}), "IFF TYPE: 8SVX: This program cannot read 8SVX format IFF files!\n"},
        {"short header", form("ILBM", {chunk("BMHD", Bytes(10, 1))}),
         "Error: Unable to read the ILBM file's bitmap header!\n"},
        {"zero height", form("ILBM", {chunk("BMHD", Bytes{0, 3, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 1, 1, 0, 3, 0, 2})}),
         "Error: Width, Height or Bitplane bytes are possibly corrupted!\n"},
        {"packed body cut short",
         form("ILBM", {chunk("BMHD", Bytes{0, 3, 0, 2, 0, 0, 0, 0, 2, 0, 1, 0, 0, 0, 1, 1, 0, 3, 0, 2}),
                       chunk("BODY", Bytes{0x05, 1, 2})}),
         "Error: Unable to read a RAW byte into pack_buffer!\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path input = dir / "in.iff";
        fs::remove(input);
        if (!c.file.empty()) writeFile(input, c.file);
        writeFile(dir / "kept.ppm", Bytes{'o', 'l', 'd'});

        const RunResult fresh = run({input.string(), (dir / "out.ppm").string()});
        const RunResult existing = run({input.string(), (dir / "kept.ppm").string()});

        EXPECT_EQ(fresh.exitCode, 1);
        EXPECT_EQ(fresh.err, c.expectedError);
        EXPECT_EQ(existing.exitCode, 1);
        EXPECT_EQ(readFile(dir / "kept.ppm"), "old");
        EXPECT_EQ(leftovers({"in.iff", "kept.ppm"}), std::vector<std::string>{});
    }
}

TEST_F(ConvertTest, FileWithoutAPictureExitsOneWithOneLine)
{
    struct Case {
        const char* name;
        Bytes file;
    };
    const Case cases[] = {
        {"header and colour map only", form("ILBM", {chunk("BMHD", HEADER_3X2), chunk("CMAP", PALETTE_4)})},
        {"empty FORM", form("ILBM", {})},
        {"body ahead of any header", form("ILBM", {chunk("BODY", Bytes{0, 0})})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path input = dir / "in.iff";
        writeFile(input, c.file);

        const RunResult result = run({input.string(), (dir / "out.ppm").string()});

        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.err, "brackwen-convert: " + input.string() +
                                  " holds no picture (no BODY chunk after a valid BMHD)\n");
        EXPECT_NE(result.out.find("IFF file was successfully loaded....Woohoo!!!\n"), std::string::npos);
        EXPECT_EQ(leftovers({"in.iff"}), std::vector<std::string>{});
    }
}

TEST_F(ConvertTest, WrongArgumentsPrintTheUsageAndExitTwo)
{
    const fs::path input = dir / "small.iff";
    writeFile(input, smallPicture());
    const std::string in = input.string();
    const std::string out = (dir / "out.ppm").string();
    struct Case {
        const char* name;
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {"no argument", {}},
        {"input only", {in}},
        {"one argument too many", {in, out, out}},
        {"unknown output type", {in, (dir / "out.jpg").string()}},
        {"output without extension", {in, (dir / "out").string()}},
        {"unknown option", {"-x", in, out}},
        {"unknown option in place of the input", {"--quiet", out}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RunResult result = run(c.args);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_NE(result.err.find("usage: brackwen-convert INPUT OUTPUT"), std::string::npos) << result.err;
        EXPECT_EQ(leftovers({"small.iff"}), std::vector<std::string>{});
    }
}

TEST_F(ConvertTest, HelpPrintsTheUsageOnStandardOutput)
{
    const std::vector<std::string> asks[] = {{"--help"}, {"-h"}, {"in.iff", "--help"}, {"--help", "in.iff", "out.ppm"}};
    for (const std::vector<std::string>& args : asks) {
        SCOPED_TRACE(args.back());
        const RunResult result = run(args);
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.out.rfind("usage: brackwen-convert INPUT OUTPUT", 0), 0u) << result.out;
    }
}

TEST_F(ConvertTest, UnwritableOutputExitsOneAndLeavesNothingBehind)
{
    const fs::path input = dir / "small.iff";
    writeFile(input, smallPicture());
    fs::create_directory(dir / "taken.ppm");
    ASSERT_EQ(mkfifo((dir / "pipe.ppm").c_str(), 0600), 0);
    struct Case {
        const char* name;
        fs::path output;
    };
    const Case cases[] = {
        {"folder does not exist", dir / "no-such-folder" / "out.ppm"},
        {"output is a folder", dir / "taken.ppm"},
        {"png into a missing folder", dir / "no-such-folder" / "out.png"},
        {"output is a named pipe", dir / "pipe.ppm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RunResult result = run({input.string(), c.output.string()});
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.err.rfind("brackwen-convert: cannot write " + c.output.string() + ": ", 0), 0u)
            << result.err;
        EXPECT_EQ(leftovers({"small.iff", "taken.ppm", "pipe.ppm"}), std::vector<std::string>{});
        EXPECT_TRUE(fs::is_empty(dir / "taken.ppm"));
        EXPECT_TRUE(fs::is_fifo(dir / "pipe.ppm"));
    }
}

}  // namespace
