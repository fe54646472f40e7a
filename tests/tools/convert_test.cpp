// End-to-end tests of brackwen-convert: runs the built binary on small ILBM files made here and checks
// its exit code, standard output (the decoder's trace), standard error and the file it leaves behind.
#include "brackwen_version.h"
#include "ilbm_builder.h"
#include "picture_fixtures.h"
#include "png_reading.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <pty.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A FORM of the given type holding the given chunks (or any bytes) as they are.
Bytes form(const char* type, std::initializer_list<Bytes> chunks)
{
    // The chunks go in as raw bytes, unchecked, so a test can pass a truncated chunk header or a
    // chunk with a wrong size and have it reach the converter as it is.
    IlbmBuilder builder;
    builder.formType(type);
    for (const Bytes& c : chunks) builder.raw(c);
    return builder.bytes();
}

// 3 x 2 pixels, 2 planes, stored plain, no mask, aspect 1:1, page 3 x 2.
const Bytes HEADER_3X2 = {0, 3, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 1, 1, 0, 3, 0, 2};
// Entries 0 to 3: black, red, green, blue.
const Bytes PALETTE_4 = {0x00, 0x00, 0x00, 0xF0, 0x00, 0x00, 0x00, 0xF0, 0x00, 0x00, 0x00, 0xF0};
// Top row indices 1, 2, 3; bottom row 2, 0, 0 (plane 0 word, plane 1 word per row).
const Bytes BODY_3X2 = {0xA0, 0x00, 0x60, 0x00, 0x00, 0x00, 0x80, 0x00};

Bytes smallPicture()
{
    return form("ILBM", {chunkBytes("BMHD", HEADER_3X2), chunkBytes("CMAP", PALETTE_4), chunkBytes("BODY", BODY_3X2)});
}

// What --version names as the PNG writer.
#ifdef _WIN32
const char* const PNG_LIBRARY_NAME = "Windows Imaging Component";
#else
const char* const PNG_LIBRARY_NAME = "libdeflate 1.";
#endif
// The native writer's tRNS lists the palette's entries up to the last that is not opaque, those
// put first; the Imaging Component lists as many as it likes.
#ifdef _WIN32
const bool SHORTEST_TRANSPARENCY = false;
#else
const bool SHORTEST_TRANSPARENCY = true;
#endif

// The picture's pixels top row first, as a PPM or PNG must hold them.
const Bytes SMALL_PICTURE_PIXELS = {
    0xF0, 0x00, 0x00, 0x00, 0xF0, 0x00, 0x00, 0x00, 0xF0,  // top row: 1, 2, 3
    0x00, 0xF0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // bottom row: 2, 0, 0
};

// The positions follow from the chunk sizes: BMHD starts at 12, CMAP at 12 + 8 + 20 = 40 and BODY
// at 40 + 8 + 12 = 60. The FORM length is 76 - 8 = 68. The 24-bit size is two rows of 9 bytes,
// each padded to 12, which makes 24. The path is printed as the converter was given it, so
// standard input appears as "-".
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

// The small picture as a PPM holds it.
std::string smallPicturePpm()
{
    // An 11-byte header and 18 pixel bytes make 29 in total, as PPM rows carry no padding. The
    // pixels are appended by iterator because they contain zero bytes, which would end a C string.
    std::string ppm = "P6\n3 2\n255\n";
    ppm.append(SMALL_PICTURE_PIXELS.begin(), SMALL_PICTURE_PIXELS.end());
    return ppm;
}

// The small picture with a chunk to skip that is longer than any read buffer, and a pixel aspect.
Bytes smallPictureWithLongSkip()
{
    // Bytes 14 and 15 of the BMHD are the two aspect values. A PPM has no place for them, so the
    // expected output is the same as for the plain small picture. The skipped chunk has an odd
    // length, a case where the IFF format asks for a pad byte before the next chunk.
    Bytes header = HEADER_3X2;
    header[14] = 10;  // xAspect
    header[15] = 11;  // yAspect
    return form("ILBM", {chunkBytes("BMHD", header), chunkBytes("CMAP", PALETTE_4), chunkBytes("ANNO", Bytes(200001, 'a')),
                         chunkBytes("BODY", BODY_3X2)});
}

// A well-formed container with no chunks, so the form type is the reason for its refusal. Tests
// use it wherever they need an input that fails early with a known message.
Bytes otherForm()
{
    return form("8SVX", {});
}

// The file with its FORM length field set to length.
Bytes withFormLength(Bytes file, uint32_t length)
{
    // The length sits in bytes 4 to 7, right after "FORM", so file must have at least 8 bytes. It
    // arrives by value, which leaves the caller's copy alone. Nothing is added or cut: a length of
    // 0xFFFF on a short file only makes the header claim more than is there.
    Bytes field;
    appendBigEndian32(field, length);
    std::copy(field.begin(), field.end(), file.begin() + 4);
    return file;
}

// A file that cannot be opened gives an empty string, the same as an empty file. Tests that must
// tell the two apart also check the folder's contents. Binary mode keeps line endings as the
// converter wrote them, which matters on Windows.
std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// An existing file is truncated first, so a test can reuse one name from case to case without old
// bytes remaining after a shorter input.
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

// The system's null device: a stream that is neither a file nor a pipe, as a terminal is not.
#ifdef _WIN32
const char* const NULL_DEVICE = "NUL";
#else
const char* const NULL_DEVICE = "/dev/null";
#endif

// What a usage error prints after its reason.
const std::string TRY_HELP = "Try 'brackwen-convert --help' for more information.\n";

struct RunOptions {
    const Bytes* standardInput = nullptr;  // fed through a pipe, which cannot seek; else the null device
    fs::path standardInputFile;            // a file standard input is read from instead
    bool errorOnTerminal = false;          // standard error on a pseudo-terminal
    bool outputThroughPipe = false;        // standard output a pipe, read into RunResult::out (POSIX)
    fs::path standardOutput;               // a file standard output goes to instead of being captured
    std::vector<std::pair<std::string, std::string>> environment;  // set for the converter
    bool unprivileged = false;             // run as nobody when the tests run as root
    fs::path program;                      // another copy of the converter to run, if not empty
};

#ifdef _WIN32
// The converter beside the tests in the build tree: BRACKWEN_CONVERT_PATH is relative to this
// program's folder, since the build's own paths mean nothing to the Windows side of Wine.
std::wstring converterPath()
{
    // GetModuleFileNameW returns the number of characters written, and the path is built from
    // exactly that many. lexically_normal then folds any ".." in the relative part by text alone,
    // without looking at the disk.
    wchar_t self[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
    return (fs::path(std::wstring(self, length)).parent_path() / BRACKWEN_CONVERT_PATH).lexically_normal().wstring();
}

// The tests' strings are UTF-8, as the converter's names are on every platform.
std::wstring widened(const std::string& text)
{
    return fs::u8path(text).wstring();
}

// One argument as the C runtime's command-line parsing gives it back to main unchanged.
std::wstring quotedArgument(const std::wstring& arg)
{
    // Text without blanks or quotes is passed through, backslashes included. An empty argument has
    // to be quoted, or it would vanish from the command line.
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) return arg;
    std::wstring quoted = L"\"";
    size_t backslashes = 0;
    for (const wchar_t c : arg) {
        // Backslashes are held back and counted, because their meaning depends on what follows
        // them: they are literal unless a quote comes next.
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Before a quote, each backslash is doubled and one more escapes the quote itself, so one
        // backslash and a quote become three backslashes and a quote. Before other characters the
        // count is written out unchanged.
        quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    // The closing quote comes next, so trailing backslashes are doubled to keep them from escaping
    // it. A folder path with a space and one final backslash ends in two backslashes and the
    // quote.
    quoted.append(2 * backslashes, L'\\');
    return quoted + L"\"";
}
#else
// What a child needs just before exec, its streams already in place: its environment, and no root
// privileges where a case needs the system to refuse it something.
void prepareChild(const RunOptions& options)
{
    // This runs in the forked child, so the variables change there and not in the test program.
    // The final 1 makes setenv replace a value that was inherited.
    for (const auto& variable : options.environment) setenv(variable.first.c_str(), variable.second.c_str(), 1);
    if (options.unprivileged && geteuid() == 0) {
        // The order matters: once the user id is no longer 0, the process may not change its
        // groups, so setuid comes last. If a step fails the child leaves with 127, since going on
        // as root would let through the very access the case expects to be refused.
        if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(127);
    }
}

// The returned pointers refer to the strings in args, so args must stay alive and unchanged until
// exec. The list starts with the program name and ends with the null pointer execv needs. The
// casts satisfy execv's parameter type.
std::vector<char*> argumentsFor(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(BRACKWEN_CONVERT_PATH));
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    return argv;
}

#endif

class ConvertTest : public ::testing::Test {
protected:
    fs::path dir;

    void SetUp() override
    {
#ifdef _WIN32
        // The process id separates test programs running at once, and the attempt number steps
        // past folders left by earlier ones. create_directory returns false for a folder that
        // already exists, so dir is set only to one made here.
        for (unsigned attempt = 0; dir.empty() && attempt < 1000; ++attempt) {
            const fs::path candidate = fs::temp_directory_path() / ("brackwen-convert-test-" +
                                                                  std::to_string(GetCurrentProcessId()) + "-" +
                                                                  std::to_string(attempt));
            std::error_code error;
            if (fs::create_directory(candidate, error)) dir = candidate;
        }
        ASSERT_FALSE(dir.empty());
#else
        // The pattern is a local array because mkdtemp replaces the X characters in place. The
        // folder is made with access for its owner alone, which matters to the case that runs the
        // converter as another user.
        char pattern[] = "/tmp/brackwen-convert-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
#endif
    }

    void TearDown() override { fs::remove_all(dir); }

#ifdef _WIN32
    RunResult run(const std::vector<std::string>& args, const RunOptions& options = RunOptions())
    {
        const fs::path outPath = dir / "captured.stdout";
        const fs::path errPath = dir / "captured.stderr";
        RunResult result;
        SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
        const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
        const fs::path outputTo = options.standardOutput.empty() ? outPath : options.standardOutput;
        const bool toDevice = outputTo == NULL_DEVICE;
        const HANDLE out = CreateFileW(outputTo.c_str(), GENERIC_WRITE, share, &inherited,
                                       toDevice ? OPEN_EXISTING : CREATE_ALWAYS, 0, nullptr);
        const HANDLE err = CreateFileW(errPath.c_str(), GENERIC_WRITE, share, &inherited, CREATE_ALWAYS, 0, nullptr);
        HANDLE input = INVALID_HANDLE_VALUE, feed = INVALID_HANDLE_VALUE;
        if (options.standardInput != nullptr) {
            if (!CreatePipe(&input, &feed, &inherited, 0)) return result;
            SetHandleInformation(feed, HANDLE_FLAG_INHERIT, 0);
        } else {
            const std::wstring from = options.standardInputFile.empty() ? L"NUL" : options.standardInputFile.wstring();
            input = CreateFileW(from.c_str(), GENERIC_READ, share, &inherited, OPEN_EXISTING, 0, nullptr);
        }
        STARTUPINFOW startup = {};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = input;
        startup.hStdOutput = out;
        startup.hStdError = err;
        std::wstring commandLine = quotedArgument(converterPath());
        for (const std::string& arg : args) commandLine += L" " + quotedArgument(widened(arg));
        // The child inherits this process's environment: set for it, then put back.
        std::vector<std::pair<std::string, std::string>> previous;
        for (const auto& variable : options.environment) {
            const char* old = std::getenv(variable.first.c_str());
            previous.emplace_back(variable.first, old != nullptr ? old : "");
            SetEnvironmentVariableA(variable.first.c_str(), variable.second.c_str());
            _putenv_s(variable.first.c_str(), variable.second.c_str());
        }
        PROCESS_INFORMATION child = {};
        const BOOL started =
            CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &child);
        for (const auto& variable : previous) {
            SetEnvironmentVariableA(variable.first.c_str(), variable.second.empty() ? nullptr : variable.second.c_str());
            _putenv_s(variable.first.c_str(), variable.second.c_str());
        }
        CloseHandle(input);
        CloseHandle(out);
        CloseHandle(err);
        if (feed != INVALID_HANDLE_VALUE) {
            const Bytes& data = *options.standardInput;
            for (size_t done = 0; started && done < data.size();) {
                DWORD written = 0;
                const DWORD chunk = static_cast<DWORD>(std::min<size_t>(data.size() - done, 1u << 20));
                if (!WriteFile(feed, data.data() + done, chunk, &written, nullptr) || written == 0) break;
                done += written;
            }
            CloseHandle(feed);
        }
        if (started) {
            WaitForSingleObject(child.hProcess, INFINITE);
            DWORD code = 0;
            if (GetExitCodeProcess(child.hProcess, &code)) result.exitCode = static_cast<int>(code);
            CloseHandle(child.hThread);
            CloseHandle(child.hProcess);
        }
        result.out = readFile(outPath);
        result.err = readFile(errPath);
        fs::remove(outPath);
        fs::remove(errPath);
        return result;
    }
#else
    RunResult run(const std::vector<std::string>& args, const RunOptions& options = RunOptions())
    {
        const fs::path outPath = dir / "captured.stdout";
        const fs::path errPath = dir / "captured.stderr";
        RunResult result;
        int inputPipe[2] = {-1, -1};
        int terminal = -1, terminalChild = -1;
        int outputPipe[2] = {-1, -1};
        if (options.standardInput != nullptr && pipe(inputPipe) != 0) return result;
        if (options.outputThroughPipe && pipe(outputPipe) != 0) return result;
        if (options.errorOnTerminal && openpty(&terminal, &terminalChild, nullptr, nullptr, nullptr) != 0) return result;
        std::vector<char*> argv = argumentsFor(args);
        const pid_t child = fork();
        if (child == 0) {
            const char* outputTo = options.standardOutput.empty() ? outPath.c_str() : options.standardOutput.c_str();
            if (options.outputThroughPipe) {
                if (dup2(outputPipe[1], 1) < 0) _exit(127);
                close(outputPipe[0]);
                close(outputPipe[1]);
            } else if (std::freopen(outputTo, "w", stdout) == nullptr) {
                _exit(127);
            }
            if (options.errorOnTerminal) {
                if (dup2(terminalChild, 2) < 0) _exit(127);
            } else if (std::freopen(errPath.c_str(), "w", stderr) == nullptr) {
                _exit(127);
            }
            if (options.standardInput != nullptr) {
                if (dup2(inputPipe[0], 0) < 0) _exit(127);
                close(inputPipe[1]);
            } else {
                const char* from = options.standardInputFile.empty() ? NULL_DEVICE : options.standardInputFile.c_str();
                if (std::freopen(from, "r", stdin) == nullptr) _exit(127);
            }
            prepareChild(options);
            execv(options.program.empty() ? BRACKWEN_CONVERT_PATH : options.program.c_str(), argv.data());
            _exit(127);
        }
        if (options.standardInput != nullptr) {
            close(inputPipe[0]);
            const Bytes& data = *options.standardInput;
            for (size_t done = 0; done < data.size();) {
                const ssize_t written = write(inputPipe[1], data.data() + done, data.size() - done);
                if (written <= 0) break;
                done += static_cast<size_t>(written);
            }
            close(inputPipe[1]);
        }
        std::string piped;
        if (options.outputThroughPipe) {
            close(outputPipe[1]);
            char chunk[4096];
            ssize_t got;
            while ((got = read(outputPipe[0], chunk, sizeof chunk)) > 0) piped.append(chunk, static_cast<size_t>(got));
            close(outputPipe[0]);
        }
        std::string terminalText;
        if (options.errorOnTerminal) {
            close(terminalChild);
            char chunk[4096];
            ssize_t got;
            while ((got = read(terminal, chunk, sizeof chunk)) > 0) terminalText.append(chunk, static_cast<size_t>(got));
            close(terminal);
        }
        int status = 0;
        if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status)) {
            result.exitCode = WEXITSTATUS(status);
        }
        result.out = options.outputThroughPipe ? piped : readFile(outPath);
        result.err = options.errorOnTerminal ? terminalText : readFile(errPath);
        fs::remove(outPath);
        fs::remove(errPath);
        return result;
    }

#endif

    // Everything in the folder but the inputs the test wrote: what the converter left behind.
    std::vector<std::string> leftovers(std::initializer_list<const char*> inputs)
    {
        // The search covers the top level of the folder and counts subfolders as names. An input
        // that is listed but absent is not reported. The order is whatever the directory gives, so
        // a test expecting several names has to sort them.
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

// Standard output is the picture's alone: the trace goes to standard error, and only with --trace.
TEST_F(ConvertTest, WritesPpmTopRowFirstAndTheTraceOnlyWhenAsked)
{
    const fs::path input = dir / "small.iff";
    writeFile(input, smallPicture());
    struct Case {
        const char* name;
        std::vector<std::string> options;
        bool traced;
    };
    const Case cases[] = {
        {"by default", {}, false},
        {"with --trace", {"--trace"}, true},
        {"with -q, still accepted", {"-q"}, false},
        {"--trace, then -q", {"--trace", "-q"}, false},
        {"-q, then --trace", {"-q", "--trace"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(dir / "small.ppm");
        std::vector<std::string> args = c.options;
        args.push_back(input.string());
        args.push_back((dir / "small.ppm").string());

        const RunResult result = run(args);

        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, c.traced ? smallPictureTrace(input.string()) : "");
        EXPECT_EQ(readFile(dir / "small.ppm"), smallPicturePpm());
        EXPECT_EQ(leftovers({"small.iff"}), std::vector<std::string>{"small.ppm"});
    }
}

// The PNG is checked by its decoded pixels and not by its bytes, as compression can differ between
// libraries while the picture is the same.
TEST_F(ConvertTest, WritesPngWhateverTheExtensionsLetterCase)
{
    const fs::path input = dir / "small.iff";
    writeFile(input, smallPicture());
    const fs::path output = dir / "small.PNG";

    const RunResult result = run({input.string(), output.string()});
    ASSERT_EQ(result.exitCode, 0) << result.err;

    const ReadPng png = readPng(output.string());
    ASSERT_EQ(png.error, "");
    EXPECT_EQ(png.width, 3u);
    EXPECT_EQ(png.height, 2u);
    EXPECT_EQ(png.pixels, SMALL_PICTURE_PIXELS);
}

// Every kind of picture as PNG: read back, its pixels are the PPM's bytes. A picture of up to 256
// colours (every palette picture, and any other of so few) is indexed at the smallest depth that
// holds its colours; the 257th colour, wherever it comes, makes the picture RGB.
TEST_F(ConvertTest, PngReadsBackAsThePpmsPixelsIndexedAtTheSmallestDepthUpTo256Colours)
{
    const auto pattern = [](uint32_t x, uint32_t y) -> uint64_t { return (x * 7 + y * 3 + (x * y) / 5) ^ (x >> 2); };
    // 24 planes: red, green and blue from planes 0-7, 8-15 and 16-23.
    const auto distinctUpTo = [](uint32_t width, uint32_t count) {
        return [width, count](uint32_t x, uint32_t y) -> uint64_t {
            const uint32_t n = y * width + x;
            return n < count ? (n & 0xFF) | (n >> 8) << 8 | 0x400000u : 0;
        };
    };
    Bytes noBlack = rampColourMap(4);
    noBlack[0] = 0x10;  // entry 0 is no longer black: indices beyond the map add black as a colour
    Bytes twice = rampColourMap(5);
    std::copy(twice.begin() + 6, twice.begin() + 9, twice.begin() + 12);  // entry 4 is entry 2's colour again
    struct Case {
        const char* name;
        BmhdChunk header;
        Bytes colourMap;  // empty: no CMAP
        uint32_t camg;    // 0: no CAMG
        std::function<uint64_t(uint32_t, uint32_t)> bits;
        bool indexed;
        unsigned bitDepth;
        bool grey = false;  // every colour grey, at levels the depth holds: a grey PNG, as netpbm writes one
    };
    Bytes greys(16 * 3);
    for (size_t i = 0; i < greys.size(); ++i) greys[i] = static_cast<uint8_t>(17 * (i / 3));
    Bytes fourGreys = {0, 0, 0, 85, 85, 85, 170, 170, 170, 255, 255, 255};
    Bytes oddGreys = {0, 0, 0, 10, 10, 10, 20, 20, 20, 30, 30, 30};
    const Case cases[] = {
        {"16 greys at 4-bit levels", bitmapHeader(33, 6, 4), greys, 0, pattern, false, 4, true},
        {"4 greys at 2-bit levels", bitmapHeader(19, 4, 2), fourGreys, 0, pattern, false, 2, true},
        {"4 greys that only 8 bits hold, indexed", bitmapHeader(19, 4, 2), oddGreys, 0, pattern, true, 2, false},
        {"2 colours, odd width", bitmapHeader(21, 5, 1), rampColourMap(2), 0, pattern, true, 1},
        {"4 colours", bitmapHeader(19, 4, 2), rampColourMap(4), 0, pattern, true, 2},
        {"16 colours, ByteRun1", bitmapHeader(33, 6, 4, 1), rampColourMap(16), 0, pattern, true, 4},
        {"32 colours", bitmapHeader(40, 7, 5), rampColourMap(32), 0, pattern, true, 8},
        {"256 colours, masked", bitmapHeader(50, 9, 8, 1, 1), rampColourMap(256), 0, pattern, true, 8},
        {"8 planes using 3 colours", bitmapHeader(23, 4, 8), rampColourMap(256), 0,
         [](uint32_t x, uint32_t y) -> uint64_t { return (x + y) % 3; }, true, 2},
        {"one colour of 8", bitmapHeader(9, 2, 3), rampColourMap(8), 0, [](uint32_t, uint32_t) -> uint64_t { return 5; },
         true, 1},
        {"a colour twice in the map", bitmapHeader(12, 3, 3), twice, 0,
         [](uint32_t x, uint32_t) -> uint64_t { return x % 5; }, true, 2},
        {"indices beyond the map", bitmapHeader(17, 5, 3), noBlack, 0, pattern, true, 4},
        {"no colour map", bitmapHeader(10, 3, 4), Bytes{}, 0, pattern, false, 1, true},
        {"more than 8 planes", bitmapHeader(16, 3, 12), rampColourMap(256), 0, pattern, true, 8},
        {"Extra-Half-Brite", bitmapHeader(31, 6, 6), rampColourMap(32), 0x80, pattern, true, 8},
        {"HAM6 of few colours", bitmapHeader(16, 2, 6, 1), rampColourMap(16), 0x800, pattern, true, 8},
        {"HAM6", bitmapHeader(64, 16, 6, 1), rampColourMap(16), 0x800, pattern, false, 8},
        {"HAM8", bitmapHeader(64, 16, 8), rampColourMap(64), 0x800, pattern, false, 8},
        {"24 planes, 256 colours", bitmapHeader(64, 4, 24, 1), Bytes{}, 0, distinctUpTo(64, 256), true, 8},
        {"24 planes, the 257th colour in the last pixel", bitmapHeader(64, 5, 24), Bytes{}, 0,
         [](uint32_t x, uint32_t y) -> uint64_t { return x == 63 && y == 4 ? 0xFFFFFF : y * 64 + x < 256 ? y * 64 + x : 0; },
         false, 8},
        {"24 planes", bitmapHeader(40, 10, 24, 1), Bytes{}, 0, distinctUpTo(40, 400), false, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IlbmBuilder builder;
        builder.bmhd(c.header);
        if (!c.colourMap.empty()) builder.cmap(c.colourMap);
        if (c.camg != 0) builder.camg(c.camg);
        const Bytes body = planarBody(c.header.width, c.header.height, c.header.bitplanes, c.header.masking == 1, c.bits);
        if (c.header.compression == 1) {
            builder.packedBody(body);
        } else {
            builder.body(body);
        }
        const fs::path input = dir / "in.iff";
        writeFile(input, builder.bytes());
        ASSERT_EQ(run({"-q", input.string(), (dir / "out.ppm").string()}).exitCode, 0);
        ASSERT_EQ(run({"-q", input.string(), (dir / "out.png").string()}).exitCode, 0);

        const std::string ppm = readFile(dir / "out.ppm");
        const std::string ppmHeader =
            "P6\n" + std::to_string(c.header.width) + " " + std::to_string(c.header.height) + "\n255\n";
        ASSERT_EQ(ppm.substr(0, ppmHeader.size()), ppmHeader);
        const Bytes ppmPixels(ppm.begin() + static_cast<std::ptrdiff_t>(ppmHeader.size()), ppm.end());
        const ReadPng png = readPng((dir / "out.png").string());
        ASSERT_EQ(png.error, "");
        EXPECT_EQ(png.width, c.header.width);
        EXPECT_EQ(png.height, c.header.height);
        EXPECT_EQ(png.indexed, c.indexed);
        EXPECT_EQ(png.grey, c.grey);
        EXPECT_EQ(png.bitDepth, c.bitDepth);
        if (c.indexed) {
            EXPECT_LE(png.paletteEntries, 1u << c.bitDepth);
            EXPECT_GT(png.paletteEntries, c.bitDepth == 1 ? 0u : 1u << c.bitDepth / 2);
        }
        EXPECT_EQ(hexBytes(png.pixels), hexBytes(ppmPixels));
    }
}

TEST_F(ConvertTest, ReplacesAnExistingOutput)
{
    const fs::path input = dir / "small.iff";
    writeFile(input, smallPicture());
    // The old file is far longer than the new 29 bytes. Had the converter written over its start
    // without cutting it, the size check at the end would find the remaining x bytes.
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
        const char* expectedError;  // after "brackwen-convert: FILE: "
    };
    // Each case stops the load at a different stage, from opening the file to unpacking the body.
    // In the last one, BMHD byte 10 selects ByteRun1, and the control byte 0x05 announces six
    // literal bytes where the chunk holds two.
    const Case cases[] = {
        {"missing input", {}, "Error: Failed to open the Amiga IFF file!: No such file or directory\n"},
        {"another IFF container", Bytes{'L', 'I', 'S', 'T', 0, 0, 0, 4, 'I', 'L', 'B', 'M'},
         "Error: This file is not a proper IFF format file!\n"},
        {"other form type", form("8SVX", {}), "IFF TYPE: 8SVX: This program cannot read 8SVX format IFF files!\n"},
        {"short header", form("ILBM", {chunkBytes("BMHD", Bytes(10, 1))}),
         "Error: Unable to read the ILBM file's bitmap header!\n"},
        {"zero height", form("ILBM", {chunkBytes("BMHD", Bytes{0, 3, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 1, 1, 0, 3, 0, 2})}),
         "Error: Width, Height or Bitplane bytes are possibly corrupted!\n"},
        {"packed body cut short",
         form("ILBM", {chunkBytes("BMHD", Bytes{0, 3, 0, 2, 0, 0, 0, 0, 2, 0, 1, 0, 0, 0, 1, 1, 0, 3, 0, 2}),
                       chunkBytes("BODY", Bytes{0x05, 1, 2})}),
         "Error: Unable to read a RAW byte into pack_buffer!\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path input = dir / "in.iff";
        // The input of the previous case has to go, since a case with an empty file means that no
        // input exists at all.
        fs::remove(input);
        if (!c.file.empty()) writeFile(input, c.file);
        writeFile(dir / "kept.ppm", Bytes{'o', 'l', 'd'});

        // The same failure is tried against a new name and against an existing file. The first
        // must leave nothing behind and the second must leave the old contents as they were, so a
        // failed load may not touch the output.
        const RunResult fresh = run({input.string(), (dir / "out.ppm").string()});
        const RunResult existing = run({input.string(), (dir / "kept.ppm").string()});

        EXPECT_EQ(fresh.exitCode, 1);
        EXPECT_EQ(fresh.err, "brackwen-convert: " + input.string() + ": " + c.expectedError);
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
        {"header and colour map only", form("ILBM", {chunkBytes("BMHD", HEADER_3X2), chunkBytes("CMAP", PALETTE_4)})},
        {"empty FORM", form("ILBM", {})},
        {"body ahead of any header", form("ILBM", {chunkBytes("BODY", Bytes{0, 0})})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path input = dir / "in.iff";
        writeFile(input, c.file);

        const std::string line = "brackwen-convert: " + input.string() +
                                 ": Error: This file holds no picture (no BODY chunk after a valid BMHD)!\n";
        const RunResult result = run({input.string(), (dir / "out.ppm").string()});
        const RunResult traced = run({"--trace", input.string(), (dir / "out.ppm").string()});

        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, line);
        EXPECT_EQ(traced.exitCode, 1);
        EXPECT_EQ(traced.out, "");
        // The whole trace first, the destructor's line last, then the failure.
        const std::string end = "IFF file was successfully loaded....Woohoo!!!\n"
                                "Destructor Function: Allocated RAM has been restored!\n" + line;
        ASSERT_GE(traced.err.size(), end.size());
        EXPECT_EQ(traced.err.substr(traced.err.size() - end.size()), end);
        EXPECT_EQ(traced.err.rfind("IFF Filename = " + input.string() + "\n", 0), 0u) << traced.err;
        EXPECT_EQ(leftovers({"in.iff"}), std::vector<std::string>{});
    }
}

// A usage error is its reason on one line and where to find the usage, never the whole usage.
TEST_F(ConvertTest, WrongArgumentsPrintTheReasonAndExitTwo)
{
    const fs::path input = dir / "small.iff";
    writeFile(input, smallPicture());
    const std::string in = input.string();
    const std::string out = (dir / "out.ppm").string();
    const std::string noInput =
        "no picture to convert: name one, or send it to standard input (brackwen-convert < in.iff > out.ppm)";
    const std::string jobs = "-j takes a number of files from 1 to 1024, not ";
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string reason;
    };
    const Case cases[] = {
        {"no argument", {}, noInput},
        {"options but no input", {"-q", "-j", "2"}, noInput},
        {"unknown option", {"-x", in, out}, "unknown option -x"},
        {"unknown long option", {"--quit", in, out}, "unknown option --quit"},
        {"a misspelt option", {"--qiuet", in, out}, "unknown option --qiuet"},
        {"a long option with a value", {"--format=png", in, out}, "unknown option --format=png"},
        {"unknown format", {"-f", "jpg", in}, "-f takes ppm and png, not jpg"},
        {"no format given", {in, "-f"}, "option -f needs a value"},
        {"no folder given", {in, "-o"}, "option -o needs a value"},
        {"no job count", {"-j", "0", in}, jobs + "0"},
        {"no job count, joined", {"-j0", in}, jobs + "0"},
        {"job count not a number", {"-j", "four", in}, jobs + "four"},
        {"job count not a number, abc", {"-j", "abc", in}, jobs + "abc"},
        {"standard output as the folder", {"-o", "-", in},
         "-o takes a folder, not - (standard output takes one picture: brackwen-convert INPUT -)"},
        {"standard input in a batch", {"-o", dir.string(), "-", in},
         "- (standard input or output) takes no part in a batch; convert it alone as brackwen-convert INPUT OUTPUT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RunResult result = run(c.args);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "brackwen-convert: " + c.reason + "\n" + TRY_HELP);
        EXPECT_EQ(leftovers({"small.iff"}), std::vector<std::string>{});
    }
}

// With no output named, a picture goes to standard output when that is a file or a pipe, as
// netpbm's converters write theirs: one operand, or none with the picture on standard input.
TEST_F(ConvertTest, APictureWithoutAnOutputGoesToStandardOutput)
{
    const fs::path input = dir / "small.iff";
    writeFile(input, smallPicture());
    const Bytes small = smallPicture();
    const fs::path captured = dir / "stdout.bin";
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const Bytes* piped;  // standard input through a pipe
        bool fromFile;       // standard input redirected from the picture
        bool png;
    };
    const Case cases[] = {
        {"one operand", {input.string()}, nullptr, false, false},
        {"one operand, -f png", {"-f", "png", input.string()}, nullptr, false, true},
        {"one operand, traced", {"--trace", input.string()}, nullptr, false, false},
        {"no operand, a pipe in", {}, &small, false, false},
        {"no operand, a file in", {}, nullptr, true, false},
        {"no operand, -f png", {"-f", "png"}, &small, false, true},
        {"- alone", {"-"}, &small, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunOptions options;
        options.standardOutput = captured;
        options.standardInput = c.piped;
        if (c.fromFile) options.standardInputFile = input;

        const RunResult result = run(c.args, options);

        EXPECT_EQ(result.exitCode, 0) << result.err;
        const std::string traceName = c.piped != nullptr || c.fromFile ? "-" : input.string();
        const bool traced = std::find(c.args.begin(), c.args.end(), "--trace") != c.args.end();
        EXPECT_EQ(result.err, traced ? smallPictureTrace(traceName) : "");
        if (c.png) {
            const ReadPng png = readPng(captured.string());
            ASSERT_EQ(png.error, "");
            EXPECT_EQ(png.pixels, SMALL_PICTURE_PIXELS);
        } else {
            EXPECT_EQ(readFile(captured), smallPicturePpm());
        }
        EXPECT_EQ(leftovers({"small.iff", "stdout.bin"}), std::vector<std::string>{});
    }
}

TEST_F(ConvertTest, OneFileCommandLines)
{
    const fs::path input = dir / "small.iff";
    writeFile(input, smallPicture());
    const std::string in = input.string();
    const std::string out = (dir / "out.ppm").string();
    const Bytes small = smallPicture();
    const Bytes longSkip = smallPictureWithLongSkip();
    const Bytes other = otherForm();
    const Bytes cutShort = form("ILBM", {chunkBytes("BMHD", Bytes{0, 3, 0, 2, 0, 0, 0, 0, 2, 0, 1, 0, 0, 0, 1, 1, 0, 3, 0, 2}),
                                         chunkBytes("BODY", Bytes{0x05, 1, 2})});
    // A chunk that claims 256 MiB in a FORM that claims 4 GiB: the skip runs off the end of the input.
    Bytes skipPastTheEnd = form("ILBM", {chunkBytes("BMHD", HEADER_3X2)});
    appendId(skipPastTheEnd, "ANNO");
    appendBigEndian32(skipPastTheEnd, 0x10000000);
    skipPastTheEnd = withFormLength(skipPastTheEnd, 0xFFFFFF00);
    const std::string otherFormLine = "brackwen-convert: -: IFF TYPE: 8SVX: This program cannot read 8SVX format IFF files!\n";
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const Bytes* standardInput;
        int exitCode;
        std::string out;
        std::string err;        // "TRACE": the small picture's trace for standard input
        std::string written;    // what out.ppm holds afterwards; empty: no file
    };
    const Case cases[] = {
        {"quiet", {"-q", in, out}, nullptr, 0, "", "", smallPicturePpm()},
        {"quiet, long form", {in, out, "--quiet"}, nullptr, 0, "", "", smallPicturePpm()},
        {"to standard output", {in, "-"}, nullptr, 0, smallPicturePpm(), "", ""},
        {"standard input to a file", {"-", out}, &small, 0, "", "", smallPicturePpm()},
        {"standard input to a file, traced", {"--trace", "-", out}, &small, 0, "", "TRACE", smallPicturePpm()},
        {"a pipe both ways, over a chunk longer than the read buffer", {"-", "-"}, &longSkip, 0, smallPicturePpm(), "", ""},
        {"standard input that is no ILBM", {"-", "-"}, &other, 1, "", otherFormLine, ""},
        {"standard input cut short", {"-q", "-", out}, &cutShort, 1, "", "brackwen-convert: -: Error: Unable to read a RAW byte into pack_buffer!\n", ""},
        {"a skip past the end of standard input", {"-q", "-", out}, &skipPastTheEnd, 1, "",
         "brackwen-convert: -: Error: Unable to read the next IFF header chunk!\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(dir / "out.ppm");
        RunOptions options;
        options.standardInput = c.standardInput;
        const RunResult result = run(c.args, options);
        EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, c.err == "TRACE" ? smallPictureTrace("-") : c.err);
        if (c.written.empty()) {
            EXPECT_EQ(leftovers({"small.iff"}), std::vector<std::string>{});
        } else {
            EXPECT_EQ(readFile(dir / "out.ppm"), c.written);
            EXPECT_EQ(leftovers({"small.iff"}), std::vector<std::string>{"out.ppm"});
        }
    }
}

// Every file under the test folder, relative to it, folders marked with a trailing slash.
std::vector<std::string> treeOf(const fs::path& root)
{
    // generic_string gives forward slashes on Windows too, so one expected list serves both
    // systems. Sorting removes the dependence on directory order, and a folder comes just before
    // its contents, as in "out/" and "out/a.ppm".
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        names.push_back(fs::relative(entry.path(), root).generic_string() + (entry.is_directory() ? "/" : ""));
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(ConvertTest, BatchCommandLines)
{
    const std::string a = (dir / "a.iff").string();
    const std::string b = (dir / "b.iff").string();
    const std::string c = (dir / "c.lbm").string();
    const std::string d = (dir / "sub" / "d").string();
    const std::string subA = (dir / "sub" / "a.iff").string();
    const std::string missing = (dir / "missing.iff").string();
    const std::string self = (dir / "self.ppm").string();
    const std::string out = (dir / "out").string();
    const std::string blocked = (dir / "blocked").string();
    const std::string otherFormBox = "IFF TYPE: 8SVX: This program cannot read 8SVX format IFF files!";
    const std::string missingBox = "Error: Failed to open the Amiga IFF file!: No such file or directory";
    const std::vector<std::string> inputs = {"a.iff", "b.iff", "blocked/", "blocked/a.ppm/", "c.lbm", "out/",
                                             "self.ppm", "sub/", "sub/a.iff", "sub/d"};
    auto withInputs = [&](std::vector<std::string> outputs) {
        outputs.insert(outputs.end(), inputs.begin(), inputs.end());
        std::sort(outputs.begin(), outputs.end());
        return outputs;
    };
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int exitCode;
        std::string err;
        std::vector<std::string> tree;  // the folder afterwards
    };
    const Case cases[] = {
        {"beside each input", {"-q", a, c, d}, 0, "", withInputs({"a.ppm", "c.ppm", "sub/d.ppm"})},
        {"good and failing files into a folder, one at a time",
         {"-q", "-j", "1", "-o", out, a, b, missing, c}, 1,
         "brackwen-convert: " + b + ": " + otherFormBox + "\nbrackwen-convert: " + missing + ": " + missingBox + "\n",
         withInputs({"out/a.ppm", "out/c.ppm"})},
        {"the same three at a time", {"-q", "-j3", "-o", out, a, b, missing, c}, 1,
         "brackwen-convert: " + b + ": " + otherFormBox + "\nbrackwen-convert: " + missing + ": " + missingBox + "\n",
         withInputs({"out/a.ppm", "out/c.ppm"})},
        {"png", {"-q", "-f", "png", "-o" + out, a, c}, 0, "", withInputs({"out/a.png", "out/c.png"})},
        {"an output name that is a folder", {"-q", "-o", blocked, a, c}, 1,
         "brackwen-convert: " + (dir / "blocked" / "a.ppm").string() +
             ": Error: Failed to create the output file!: Is a directory\n",
         withInputs({"blocked/c.ppm"})},
        {"two inputs, one output name", {"-q", "-o", out, a, subA}, 1,
         "brackwen-convert: " + subA + ": Error: Its output " + (dir / "out" / "a.ppm").string() +
             " is also the output of " + a + "!\n",
         withInputs({"out/a.ppm"})},
        {"an input that would be its own output", {"-q", self, a, c}, 1,
         "brackwen-convert: " + self + ": Error: The output is the input file!\n", withInputs({"a.ppm", "c.ppm"})},
        {"an output folder that is a file", {"-q", "-o", a, c}, 2,
         "brackwen-convert: the output folder " + a + " is not a folder\n" + TRY_HELP, withInputs({})},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        fs::remove_all(dir);
        fs::create_directories(dir / "sub");
        fs::create_directories(dir / "out");
        fs::create_directories(dir / "blocked" / "a.ppm");
        for (const std::string& picture : {a, c, d, subA, self}) writeFile(picture, smallPicture());
        writeFile(b, otherForm());

        const RunResult result = run(k.args);

        EXPECT_EQ(result.exitCode, k.exitCode);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, k.err);
        EXPECT_EQ(treeOf(dir), k.tree);
        for (const std::string& name : k.tree) {
            const bool isOutput = name.size() > 4 && name.compare(name.size() - 4, 4, ".ppm") == 0 && name != "self.ppm";
            if (isOutput && fs::is_regular_file(dir / name)) {
                EXPECT_EQ(readFile(dir / name), smallPicturePpm()) << name;
            }
        }
        EXPECT_EQ(readFile(self), [] { const Bytes p = smallPicture(); return std::string(p.begin(), p.end()); }());
    }
}

// Two threads through fourteen pictures of every kind and size, again and again: each thread's
// buffers are handed from file to file and given back when it ends, which once crashed the Windows
// build now and then (a thread-local object's destructor ran on memory already freed).
TEST_F(ConvertTest, ABatchOnTwoThreadsWritesEveryPictureAsAloneTimeAfterTime)
{
    const auto pattern = [](uint32_t x, uint32_t y) -> uint64_t { return x * 5 + y * 3 + (x ^ y) * 7 + (x * y) / 3; };
    std::vector<std::string> inputs;
    for (unsigned i = 0; i < 14; ++i) {
        // There are seven kinds, and compression changes with every picture. As seven is odd,
        // pictures i and i + 7 are of the same kind with opposite packing, so fourteen pictures
        // cover each kind both plain and packed.
        const uint8_t planes = static_cast<uint8_t>(std::vector<int>{1, 4, 5, 8, 24, 6, 8}[i % 7]);
        IlbmBuilder builder;
        // Sizes grow from 40 x 30 to 1301 x 563, so a thread's buffers have to suit a different
        // picture each time and a size kept from the last file would show.
        builder.bmhd(bitmapHeader(static_cast<uint16_t>(40 + 97 * i), static_cast<uint16_t>(30 + 41 * i), planes, i % 2));
        if (planes != 24) builder.cmap(rampColourMap(planes > 8 ? 256 : 1u << planes));
        if (i % 7 == 5) builder.camg(0x800);  // HAM6
        if (i % 7 == 6) builder.camg(0x800);  // HAM8
        const Bytes body = planarBody(40 + 97 * i, 30 + 41 * i, planes, false, pattern);
        if (i % 2 == 1) {
            builder.packedBody(body);
        } else {
            builder.body(body);
        }
        const fs::path input = dir / ("picture" + std::to_string(i) + ".iff");
        writeFile(input, builder.bytes());
        inputs.push_back(input.string());
        // A run of its own makes the reference for each picture and format. The batch is compared
        // with these files, so the test is about sharing between files and threads, not about
        // correct decoding.
        ASSERT_EQ(run({"-q", input.string(), (dir / ("alone" + std::to_string(i) + ".ppm")).string()}).exitCode, 0);
        ASSERT_EQ(run({"-q", input.string(), (dir / ("alone" + std::to_string(i) + ".png")).string()}).exitCode, 0);
    }
    for (const char* format : {"ppm", "png"}) {
        for (unsigned round = 0; round < 10; ++round) {
            SCOPED_TRACE(std::string(format) + ", round " + std::to_string(round));
            // Removing the folder makes sure that a round is judged by its own files and not by
            // good ones from the round before.
            fs::remove_all(dir / "out");
            std::vector<std::string> args = {"-q", "-j", "2", "-f", format, "-o", (dir / "out").string()};
            args.insert(args.end(), inputs.begin(), inputs.end());
            const RunResult result = run(args);
            ASSERT_EQ(result.exitCode, 0) << result.err;
            for (unsigned i = 0; i < 14; ++i) {
                const std::string name = std::to_string(i) + "." + format;
                // The comparison is reduced to true or false so that a failure prints the file's
                // name and not two large binary files.
                EXPECT_EQ(readFile(dir / "out" / ("picture" + name)) == readFile(dir / ("alone" + name)), true) << name;
            }
        }
    }
}

TEST_F(ConvertTest, BatchTraceIsEachFilesWholeInInputOrder)
{
    const fs::path first = dir / "first.iff";
    const fs::path second = dir / "second.iff";
    const fs::path failing = dir / "failing.iff";
    writeFile(first, smallPicture());
    writeFile(second, smallPicture());
    writeFile(failing, otherForm());

    const RunResult quiet = run({"-j", "2", "-o", (dir / "out").string(), second.string(), first.string()});
    const RunResult traced =
        run({"--trace", "-j", "3", "-o", (dir / "out").string(), second.string(), failing.string(), first.string()});

    EXPECT_EQ(quiet.exitCode, 0);
    EXPECT_EQ(quiet.out, "");
    EXPECT_EQ(quiet.err, "");
    EXPECT_EQ(traced.exitCode, 1);
    EXPECT_EQ(traced.out, "");
    // The failing file's trace stops at its box, after its size and form length; the record's end follows.
    const std::string failingTrace = "IFF Filename = " + failing.string() + "\n\nIFF File Size = 12 bytes\n"
                                     "IFF Form Length = 4 bytes\n"
                                     "Destructor Function: Allocated RAM has been restored!\n";
    EXPECT_EQ(traced.err, smallPictureTrace(second.string()) + failingTrace + "brackwen-convert: " + failing.string() +
                              ": IFF TYPE: 8SVX: This program cannot read 8SVX format IFF files!\n" +
                              smallPictureTrace(first.string()));
}

#ifndef _WIN32  // a pseudo-terminal
TEST_F(ConvertTest, ProgressLineOnlyForABatchOnATerminal)
{
    const fs::path good = dir / "good.iff";
    const fs::path bad = dir / "bad.iff";
    writeFile(good, smallPicture());
    writeFile(bad, otherForm());
    RunOptions onTerminal;
    onTerminal.errorOnTerminal = true;

    const RunResult batch = run({"-q", "-o", dir.string(), good.string(), bad.string()}, onTerminal);
    const RunResult single = run({"-q", good.string()}, onTerminal);
    const RunResult notTerminal = run({"-q", "-o", dir.string(), good.string(), bad.string()});

    EXPECT_EQ(batch.exitCode, 1);
    EXPECT_NE(batch.err.find("brackwen-convert: 2/2 files done, 1 failed"), std::string::npos) << batch.err;
    EXPECT_NE(batch.err.find("brackwen-convert: " + bad.string() + ": IFF TYPE: 8SVX"), std::string::npos) << batch.err;
    EXPECT_EQ(single.exitCode, 0);
    EXPECT_EQ(single.err, "");
    EXPECT_EQ(notTerminal.err.find("files done"), std::string::npos) << notTerminal.err;
}
#endif

TEST_F(ConvertTest, FileBytesInAnErrorLineAreEscapedAndTheTraceKeepsThemRaw)
{
    struct Case {
        const char* name;
        const char* formType;  // 4 bytes
        const char* shown;
    };
    const Case cases[] = {
        {"a newline", "IW\nM", "IW\\x0AM"},
        {"an escape sequence", "\x1b[2J", "\\x1B[2J"},
        {"a backslash and bytes beyond ASCII", "\\\xff\x80z", "\\x5C\\xFF\\x80z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path input = dir / "in.iff";
        writeFile(input, form(c.formType, {}));
        const std::string shown = c.shown;
        const std::string box = "IFF TYPE: " + shown + ": This program cannot read " + shown + " format IFF files!";

        const RunResult single = run({"-q", input.string(), (dir / "out.ppm").string()});
        const RunResult batch = run({"-q", "-o", (dir / "out").string(), input.string(), input.string()});

        EXPECT_EQ(single.exitCode, 1);
        EXPECT_EQ(single.err, "brackwen-convert: " + input.string() + ": " + box + "\n");
        EXPECT_EQ(batch.err.substr(0, batch.err.find('\n') + 1),
                  "brackwen-convert: " + input.string() + ": " + box + "\n");
    }

    // A chunk id goes to the trace exactly as the file holds it.
    const std::string id = "X\nY\x1b";
    writeFile(dir / "in.iff", form("ILBM", {chunkBytes("BMHD", HEADER_3X2), chunkBytes(id.c_str(), Bytes{1, 2}),
                                            chunkBytes("CMAP", PALETTE_4), chunkBytes("BODY", BODY_3X2)}));
    const RunResult traced = run({"--trace", (dir / "in.iff").string(), (dir / "out.ppm").string()});
    EXPECT_EQ(traced.exitCode, 0);
    EXPECT_NE(traced.err.find("IFF Chunk = " + id + "\n"), std::string::npos);
}

// As the Amiga's hardware shows it (and README says, against netpbm's reading): an EHB picture
// takes colours 32 to 63 as the halves of 0 to 31, even when its CMAP holds 64 colours of its own.
TEST_F(ConvertTest, ExtraHalfBriteHalvesTheFirst32ColoursWhateverTheMapHolds)
{
    Bytes map(64 * 3);
    for (size_t i = 0; i < 32 * 3; ++i) map[i] = static_cast<uint8_t>(0x10 + 4 * i);
    for (size_t i = 32 * 3; i < map.size(); ++i) map[i] = 0xEE;  // what a reader of the stored 64 would show
    IlbmBuilder builder;
    builder.bmhd(bitmapHeader(64, 1, 6));
    builder.cmap(map);
    builder.camg(0x80);
    builder.body(planarBody(64, 1, 6, false, [](uint32_t x, uint32_t) -> uint64_t { return x; }));
    writeFile(dir / "ehb.iff", builder.bytes());

    ASSERT_EQ(run({(dir / "ehb.iff").string(), (dir / "ehb.ppm").string()}).exitCode, 0);

    const std::string ppm = readFile(dir / "ehb.ppm");
    const std::string header = "P6\n64 1\n255\n";
    ASSERT_EQ(ppm.size(), header.size() + 64 * 3);
    for (size_t index = 32; index < 64; ++index) {
        for (size_t component = 0; component < 3; ++component) {
            EXPECT_EQ(static_cast<uint8_t>(ppm[header.size() + 3 * index + component]),
                      static_cast<uint8_t>(ppm[header.size() + 3 * (index - 32) + component]) >> 1)
                << "colour " << index;
        }
    }
}

TEST_F(ConvertTest, PngCarriesThePixelAspectWhenTheHeaderHasOne)
{
    struct Case {
        const char* name;
        unsigned char xAspect, yAspect;
        bool hasAspect;
        uint32_t xPerUnit, yPerUnit;
    };
    const Case cases[] = {
        {"narrow pixels", 10, 11, true, 11, 10},
        {"square pixels, PNG's own assumption", 1, 1, false, 0, 0},
        {"square pixels of another measure", 44, 44, false, 0, 0},
        {"no x aspect", 0, 11, false, 0, 0},
        {"no y aspect", 10, 0, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes header = HEADER_3X2;
        header[14] = c.xAspect;
        header[15] = c.yAspect;
        const fs::path input = dir / "in.iff";
        writeFile(input, form("ILBM", {chunkBytes("BMHD", header), chunkBytes("CMAP", PALETTE_4), chunkBytes("BODY", BODY_3X2)}));
        const fs::path output = dir / "out.png";
        ASSERT_EQ(run({"-q", input.string(), output.string()}).exitCode, 0);

        const ReadPng png = readPng(output.string());
        ASSERT_EQ(png.error, "");
        EXPECT_EQ(png.hasAspect, c.hasAspect);
        if (c.hasAspect) {
            EXPECT_EQ(png.xPerUnit, c.xPerUnit);
            EXPECT_EQ(png.yPerUnit, c.yPerUnit);
            EXPECT_FALSE(png.aspectInMetres);
        }
    }
}

// The small picture's pixels with each repeated factorX times across and factorY times down.
Bytes repeatedSmallPicture(uint32_t factorX, uint32_t factorY)
{
    Bytes pixels;
    for (uint32_t y = 0; y < 2 * factorY; ++y) {
        for (uint32_t x = 0; x < 3 * factorX; ++x) {
            const size_t from = 3 * ((y / factorY) * 3 + x / factorX);
            pixels.insert(pixels.end(), SMALL_PICTURE_PIXELS.begin() + from, SMALL_PICTURE_PIXELS.begin() + from + 3);
        }
    }
    return pixels;
}

TEST_F(ConvertTest, AspectRepeatsEachPixelByThePixelAspectAndDropsThePhys)
{
    struct Case {
        const char* name;
        std::vector<std::string> options;
        unsigned char xAspect, yAspect;
        uint32_t camg;  // 0: no CAMG chunk
        uint32_t factorX, factorY;
        bool hasAspect;
    };
    const Case cases[] = {
        {"twice as wide, 44:22", {"--aspect"}, 44, 22, 0, 2, 1, false},
        {"half as wide, 22:44", {"--aspect"}, 22, 44, 0, 1, 2, false},
        {"about square, 10:11, keeps its pHYs", {"--aspect"}, 10, 11, 0, 1, 1, true},
        {"no ratio, super-hires CAMG", {"--aspect"}, 0, 0, 0x8020, 1, 4, false},
        {"no ratio, lores interlace CAMG", {"--aspect"}, 0, 0, 0x0004, 2, 1, false},
        {"the option after the operands", {}, 44, 22, 0, 2, 1, false},
        {"without the option, as ever", {"-q"}, 44, 22, 0, 1, 1, true},
    };
    for (const Case& c : cases) {
        for (const char* extension : {".ppm", ".png"}) {
            SCOPED_TRACE(std::string(c.name) + extension);
            Bytes header = HEADER_3X2;
            header[14] = c.xAspect;
            header[15] = c.yAspect;
            Bytes file = c.camg == 0
                             ? form("ILBM", {chunkBytes("BMHD", header), chunkBytes("CMAP", PALETTE_4), chunkBytes("BODY", BODY_3X2)})
                             : form("ILBM", {chunkBytes("BMHD", header), chunkBytes("CMAP", PALETTE_4),
                                             chunkBytes("CAMG", {static_cast<uint8_t>(c.camg >> 24), static_cast<uint8_t>(c.camg >> 16),
                                                                 static_cast<uint8_t>(c.camg >> 8), static_cast<uint8_t>(c.camg)}),
                                             chunkBytes("BODY", BODY_3X2)});
            const fs::path input = dir / "in.iff";
            writeFile(input, file);
            const fs::path output = dir / (std::string("out") + extension);
            std::vector<std::string> args = c.options;
            args.push_back(input.string());
            args.push_back(output.string());
            if (c.options.empty()) args.push_back("--aspect");
            ASSERT_EQ(run(args).exitCode, 0);

            const Bytes wanted = repeatedSmallPicture(c.factorX, c.factorY);
            if (std::string(extension) == ".ppm") {
                const std::string ppm = readFile(output);
                const std::string top = "P6\n" + std::to_string(3 * c.factorX) + " " + std::to_string(2 * c.factorY) + "\n255\n";
                EXPECT_EQ(ppm, top + std::string(wanted.begin(), wanted.end()));
                continue;
            }
            const ReadPng png = readPng(output.string());
            ASSERT_EQ(png.error, "");
            EXPECT_EQ(png.width, 3 * c.factorX);
            EXPECT_EQ(png.height, 2 * c.factorY);
            EXPECT_EQ(png.pixels, std::vector<uint8_t>(wanted.begin(), wanted.end()));
            EXPECT_EQ(png.hasAspect, c.hasAspect);
        }
    }
}

TEST_F(ConvertTest, AspectHoldsForEveryFileOfABatch)
{
    Bytes wide = HEADER_3X2;
    wide[14] = 44;
    wide[15] = 22;
    Bytes tall = HEADER_3X2;
    tall[14] = 22;
    tall[15] = 44;
    writeFile(dir / "wide.iff", form("ILBM", {chunkBytes("BMHD", wide), chunkBytes("CMAP", PALETTE_4), chunkBytes("BODY", BODY_3X2)}));
    writeFile(dir / "tall.iff", form("ILBM", {chunkBytes("BMHD", tall), chunkBytes("CMAP", PALETTE_4), chunkBytes("BODY", BODY_3X2)}));
    ASSERT_EQ(run({"--aspect", "-o", (dir / "out").string(), (dir / "wide.iff").string(), (dir / "tall.iff").string()}).exitCode, 0);
    const Bytes widePixels = repeatedSmallPicture(2, 1);
    const Bytes tallPixels = repeatedSmallPicture(1, 2);
    EXPECT_EQ(readFile(dir / "out" / "wide.ppm"), "P6\n6 2\n255\n" + std::string(widePixels.begin(), widePixels.end()));
    EXPECT_EQ(readFile(dir / "out" / "tall.ppm"), "P6\n3 4\n255\n" + std::string(tallPixels.begin(), tallPixels.end()));
}

// --alpha: the picture's transparency as the PNG's alpha.

// A picture given by its pixels' plane bits and, with masking 1, the mask plane's bit (planarBody's
// planes and one more after them).
struct TransparentPicture {
    BmhdChunk header;
    Bytes colourMap;  // empty: no CMAP
    uint32_t camg;    // 0: no CAMG
    std::function<uint64_t(uint32_t, uint32_t)> bits;
    std::function<bool(uint32_t, uint32_t)> opaque;  // the mask plane's bit, for masking 1

    Bytes file() const
    {
        IlbmBuilder builder;
        builder.bmhd(header);
        if (!colourMap.empty()) builder.cmap(colourMap);
        if (camg != 0) builder.camg(camg);
        const uint32_t planes = header.bitplanes;
        const bool masked = header.masking == 1;
        const uint32_t rowPlanes = planes + (masked ? 1 : 0);
        const Bytes body = planarBody(header.width, header.height, rowPlanes, false,
                                      [this, planes, masked](uint32_t x, uint32_t y) -> uint64_t {
                                          const uint64_t mask = masked && opaque(x, y) ? uint64_t(1) << planes : 0;
                                          return (bits(x, y) & ((uint64_t(1) << planes) - 1)) | mask;
                                      });
        if (header.compression != 1) return builder.body(body).bytes();
        // Each plane row packed on its own, as the peers read ByteRun1.
        const size_t planeRow = (size_t(header.width) + 15) / 16 * 2;
        Bytes packed;
        for (size_t at = 0; at < body.size(); at += planeRow) appendByteRun1(packed, body.data() + at, planeRow);
        return builder.chunk("BODY", packed).bytes();
    }
};

BmhdChunk maskedHeader(uint16_t width, uint16_t height, uint8_t planes, uint8_t masking, uint16_t transColour = 0,
                       uint8_t compression = 0)
{
    BmhdChunk header = bitmapHeader(width, height, planes, compression, masking);
    header.transColour = transColour;
    return header;
}

// The distinct colours with their alpha among the pixels that are not opaque.
unsigned transparentColours(const ReadPng& png)
{
    std::vector<uint32_t> seen;
    for (size_t i = 0; i < png.alpha.size(); ++i) {
        if (png.alpha[i] == 255) continue;
        const uint8_t* pixel = png.pixels.data() + 3 * i;
        const uint32_t colour = uint32_t(pixel[0]) << 24 | uint32_t(pixel[1]) << 16 | uint32_t(pixel[2]) << 8 | png.alpha[i];
        if (std::find(seen.begin(), seen.end(), colour) == seen.end()) seen.push_back(colour);
    }
    return static_cast<unsigned>(seen.size());
}

// The colour types a transparent picture is written at.
constexpr unsigned PNG_INDEXED_TYPE = 3;
constexpr unsigned PNG_RGBA_TYPE = 6;

struct AlphaCase {
    const char* name;
    TransparentPicture picture;
    std::vector<std::string> options;                  // besides --alpha
    std::function<uint8_t(uint32_t, uint32_t)> alpha;  // null: no transparency
    unsigned colourType;                               // with transparency
    // ffmpeg reads the transparency too: palette pictures, not HAM or deep ones, and a mask plane
    // only below 8 planes (it takes the mask as one more index bit).
    bool ffmpegAgrees;
};

// Pictures with and without transparency of every kind, and the alpha --alpha gives them.
std::vector<AlphaCase> alphaCases()
{
    const auto pattern = [](uint32_t x, uint32_t y) -> uint64_t { return (x * 7 + y * 3 + (x * y) / 5) ^ (x >> 2); };
    const auto holes = [](uint32_t x, uint32_t y) { return (x + y) % 5 != 0; };
    const auto allSet = [](uint32_t, uint32_t) { return true; };
    Bytes greys(16 * 3);
    for (size_t i = 0; i < greys.size(); ++i) greys[i] = static_cast<uint8_t>(17 * (i / 3));
    // The alpha a transparent colour gives: 0 where the plane value, of planes planes, is it.
    const auto transparentWhere = [pattern](unsigned planes, uint64_t colour) {
        return [pattern, planes, colour](uint32_t x, uint32_t y) -> uint8_t {
            return (pattern(x, y) & ((uint64_t(1) << planes) - 1)) == colour ? 0 : 255;
        };
    };
    const auto maskOf = [](std::function<bool(uint32_t, uint32_t)> opaque) {
        return [opaque](uint32_t x, uint32_t y) -> uint8_t { return opaque(x, y) ? 255 : 0; };
    };
    const auto deep = [](uint32_t x, uint32_t y) -> uint64_t { return ((x * 6) & 0xFF) | ((y * 25) & 0xFF) << 8 | ((x * y) & 0xFF) << 16; };
    const auto withAlphaPlanes = [](uint32_t x, uint32_t y) -> uint64_t {
        return ((x * 12) & 0xFF) | ((y * 60) & 0xFF) << 8 | 0x40u << 16 | uint64_t((x * 13 + y) & 0xFF) << 24;
    };
    const auto everyThird = [](uint32_t x, uint32_t) { return x % 3 != 0; };
    const auto scattered = [](uint32_t x, uint32_t y) { return (x * y) % 7 != 3; };
    const auto ownAlpha = [withAlphaPlanes](uint32_t x, uint32_t y) -> uint8_t {
        return static_cast<uint8_t>(withAlphaPlanes(x, y) >> 24);
    };
    const auto everyIndex = [](uint32_t x, uint32_t y) -> uint64_t { return (x + 50 * y) & 0xFF; };
    const auto threeColours = [](uint32_t x, uint32_t) -> uint64_t { return x % 3; };
    const Bytes map16 = rampColourMap(16), map32 = rampColourMap(32), map256 = rampColourMap(256), none;
    const unsigned indexed = PNG_INDEXED_TYPE, rgba = PNG_RGBA_TYPE;
    const std::vector<std::string> plain, extended = {"--extended"};
    return {
        {"mask plane with holes", {maskedHeader(37, 9, 4, 1), map16, 0, pattern, holes}, plain, maskOf(holes), indexed, true},
        {"mask plane, ByteRun1", {maskedHeader(37, 9, 4, 1, 0, 1), map16, 0, pattern, holes}, plain, maskOf(holes), indexed,
         true},
        {"mask plane over 256 colours: RGBA", {maskedHeader(50, 9, 8, 1), map256, 0, everyIndex, everyThird}, plain,
         maskOf(everyThird), rgba, false},
        {"24 planes with a mask plane: RGBA", {maskedHeader(40, 10, 24, 1), none, 0, deep, scattered}, plain,
         maskOf(scattered), rgba, false},
        {"Extra-Half-Brite with a mask plane", {maskedHeader(31, 6, 6, 1), map32, 0x80, pattern, holes}, plain,
         maskOf(holes), indexed, true},
        {"mask plane all set: as without --alpha", {maskedHeader(37, 9, 4, 1), map16, 0, pattern, allSet}, plain, nullptr,
         0, false},
        {"24 planes, mask plane all set: as without --alpha", {maskedHeader(40, 10, 24, 1), none, 0, deep, allSet}, plain,
         nullptr, 0, false},
        {"transparent colour", {maskedHeader(37, 9, 4, 2, 3), map16, 0, pattern, nullptr}, plain, transparentWhere(4, 3),
         indexed, true},
        {"transparent colour of greys: indexed, not grey", {maskedHeader(33, 6, 4, 2, 5), greys, 0, pattern, nullptr}, plain,
         transparentWhere(4, 5), indexed, true},
        {"transparent colour 33 of Extra-Half-Brite, not 1 that it halves",
         {maskedHeader(31, 6, 6, 2, 33), map32, 0x80, pattern, nullptr}, plain, transparentWhere(6, 33), indexed, true},
        {"transparent colour of HAM6: the plane value, as netpbm",
         {maskedHeader(64, 16, 6, 2, 0x13, 1), map16, 0x800, pattern, nullptr}, plain, transparentWhere(6, 0x13), rgba, false},
        {"transparent colour beyond the planes: none", {maskedHeader(37, 9, 4, 2, 16), map16, 0, pattern, nullptr}, plain,
         nullptr, 0, false},
        {"transparent colour no pixel has", {maskedHeader(37, 9, 4, 2, 3), map16, 0, threeColours, nullptr}, plain, nullptr,
         0, false},
        {"lasso: none", {maskedHeader(37, 9, 4, 3, 3), map16, 0, pattern, nullptr}, plain, nullptr, 0, false},
        {"no masking", {maskedHeader(37, 9, 4, 0), map16, 0, pattern, nullptr}, plain, nullptr, 0, false},
        {"no masking, 24 planes", {maskedHeader(40, 10, 24, 0), none, 0, deep, nullptr}, plain, nullptr, 0, false},
        {"32 planes read --extended: the alpha planes, every level", {maskedHeader(20, 4, 32, 0), none, 0, withAlphaPlanes,
          nullptr}, extended, ownAlpha, indexed, false},
        {"32 planes read --extended, over 256 colours: RGBA", {maskedHeader(64, 5, 32, 0), none, 0, withAlphaPlanes, nullptr},
         extended, ownAlpha, rgba, false},
    };
}

// The alpha comes from the mask plane (masking 1) or from the pixels whose plane value is the
// transparent colour (masking 2), compared before any palette, EHB or HAM meaning, as netpbm
// compares it; the pixels stay the PPM's, transparent ones included. A picture of up to 256
// colours with their alpha is indexed with a tRNS chunk listing just the entries that are not
// opaque, put first; more make it RGBA. One without transparency, or whose every pixel is opaque,
// is written byte for byte as without --alpha, grey pictures included.
TEST_F(ConvertTest, AlphaIsTheMaskPlaneOrTheTransparentColour)
{
    for (const AlphaCase& c : alphaCases()) {
        SCOPED_TRACE(c.name);
        const fs::path input = dir / "in.iff";
        writeFile(input, c.picture.file());
        std::vector<std::string> plain = c.options;
        plain.push_back("-q");
        plain.push_back(input.string());
        std::vector<std::string> withAlpha = plain;
        withAlpha.insert(withAlpha.begin(), "--alpha");
        plain.push_back((dir / "out.ppm").string());
        ASSERT_EQ(run(plain).exitCode, 0);
        plain.back() = (dir / "out.png").string();
        ASSERT_EQ(run(plain).exitCode, 0);
        withAlpha.push_back((dir / "alpha.png").string());
        const RunResult result = run(withAlpha);
        ASSERT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.err, "");

        if (!c.alpha) {
            EXPECT_EQ(readFile(dir / "alpha.png"), readFile(dir / "out.png"));
            continue;
        }
        const uint32_t width = c.picture.header.width, height = c.picture.header.height;
        const std::string ppm = readFile(dir / "out.ppm");
        const size_t pixelBytes = 3 * size_t(width) * height;
        ASSERT_GE(ppm.size(), pixelBytes);
        const Bytes ppmPixels(ppm.end() - static_cast<std::ptrdiff_t>(pixelBytes), ppm.end());
        Bytes wanted;
        for (uint32_t y = 0; y < height; ++y) {
            for (uint32_t x = 0; x < width; ++x) wanted.push_back(c.alpha(x, y));
        }
        ASSERT_NE(std::count(wanted.begin(), wanted.end(), uint8_t(255)), static_cast<std::ptrdiff_t>(wanted.size()))
            << "the case shows no transparency";
        const ReadPng png = readPng((dir / "alpha.png").string());
        ASSERT_EQ(png.error, "");
        EXPECT_EQ(png.width, width);
        EXPECT_EQ(png.height, height);
        EXPECT_EQ(png.colourType, c.colourType);
        EXPECT_EQ(hexBytes(png.pixels), hexBytes(ppmPixels));
        EXPECT_EQ(hexBytes(png.alpha), hexBytes(wanted));
        if (c.colourType == PNG_INDEXED_TYPE) {
            EXPECT_TRUE(png.hasTransparency);
            if (SHORTEST_TRANSPARENCY) {
                EXPECT_EQ(png.transparencyBytes, transparentColours(png));
            }
        } else {
            EXPECT_FALSE(png.hasTransparency);
        }
    }
}

// With --aspect the alpha is repeated by the pixel aspect's factors, as its pixels are.
TEST_F(ConvertTest, AlphaWithAspectIsScaledAsThePixels)
{
    struct Case {
        const char* name;
        unsigned char xAspect, yAspect;
        uint32_t factorX, factorY;
    };
    const Case cases[] = {
        {"twice as wide, 44:22", 44, 22, 2, 1},
        {"twice as tall, 22:44", 22, 44, 1, 2},
        {"square", 1, 1, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The small picture with colour 0 (its bottom row's last two pixels) transparent.
        Bytes header = HEADER_3X2;
        header[9] = 2;  // masking: transparent colour 0
        header[14] = c.xAspect;
        header[15] = c.yAspect;
        const fs::path input = dir / "in.iff";
        writeFile(input, form("ILBM", {chunkBytes("BMHD", header), chunkBytes("CMAP", PALETTE_4), chunkBytes("BODY", BODY_3X2)}));
        const fs::path output = dir / "out.png";
        ASSERT_EQ(run({"--alpha", "--aspect", input.string(), output.string()}).exitCode, 0);

        const ReadPng png = readPng(output.string());
        ASSERT_EQ(png.error, "");
        ASSERT_EQ(png.width, 3 * c.factorX);
        ASSERT_EQ(png.height, 2 * c.factorY);
        const Bytes pixels = repeatedSmallPicture(c.factorX, c.factorY);
        EXPECT_EQ(png.pixels, std::vector<uint8_t>(pixels.begin(), pixels.end()));
        Bytes wanted;
        for (uint32_t y = 0; y < png.height; ++y) {
            for (uint32_t x = 0; x < png.width; ++x) wanted.push_back(y / c.factorY == 1 && x / c.factorX >= 1 ? 0 : 255);
        }
        EXPECT_EQ(hexBytes(png.alpha), hexBytes(wanted));
    }
}

// --alpha is PNG's alone: any PPM output, one picture or a batch, is a usage error; PNG in a batch
// and on standard output takes it.
TEST_F(ConvertTest, AlphaNeedsPngOutput)
{
    Bytes header = HEADER_3X2;
    header[9] = 2;  // masking: transparent colour 0
    const Bytes picture = form("ILBM", {chunkBytes("BMHD", header), chunkBytes("CMAP", PALETTE_4), chunkBytes("BODY", BODY_3X2)});
    writeFile(dir / "a.iff", picture);
    writeFile(dir / "b.iff", picture);
    const std::string a = (dir / "a.iff").string(), b = (dir / "b.iff").string();
    const std::string out = (dir / "out").string();
    const std::string reason = "--alpha needs PNG output (-f png, or an OUTPUT named .png)";
    struct Case {
        const char* name;
        std::vector<std::string> args;
    };
    const Case refused[] = {
        {"an OUTPUT named .ppm", {"--alpha", a, (dir / "a.ppm").string()}},
        {"-f ppm", {"-f", "ppm", a, (dir / "x").string(), "--alpha"}},
        {"a batch, PPM by default", {"--alpha", "-o", out, a, b}},
        {"standard output, PPM by default", {"--alpha", a, "-"}},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        const RunResult result = run(c.args);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "brackwen-convert: " + reason + "\n" + TRY_HELP);
        EXPECT_EQ(leftovers({"a.iff", "b.iff"}), std::vector<std::string>{});
    }
    ASSERT_EQ(run({"--alpha", "-f", "png", "-o", out, a, b}).exitCode, 0);
    const ReadPng png = readPng((dir / "out" / "b.png").string());
    ASSERT_EQ(png.error, "");
    EXPECT_EQ(png.alpha, (std::vector<uint8_t>{255, 255, 255, 255, 0, 0}));
    RunOptions toFile;
    toFile.standardOutput = dir / "piped.png";
    ASSERT_EQ(run({"--alpha", "-f", "png", a, "-"}, toFile).exitCode, 0);
    EXPECT_EQ(readFile(dir / "piped.png"), readFile(dir / "out" / "a.png"));
}

#ifndef _WIN32
bool peerInstalled(const std::string& name)
{
    return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// A PBM (P4) file's bits, one byte a pixel, top row first; empty when it is none.
Bytes pbmBits(const std::string& file, uint32_t width, uint32_t height)
{
    std::istringstream in(file);
    std::string magic;
    uint32_t fileWidth = 0, fileHeight = 0;
    in >> magic >> fileWidth >> fileHeight;
    in.get();
    const size_t rowBytes = (size_t(width) + 7) / 8;
    const size_t at = static_cast<size_t>(in.tellg());
    if (magic != "P4" || fileWidth != width || fileHeight != height || !in || file.size() - at != rowBytes * height) return {};
    Bytes bits;
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) bits.push_back(static_cast<uint8_t>(file[at + y * rowBytes + x / 8]) >> (7 - x % 8) & 1);
    }
    return bits;
}
#endif

#ifndef _WIN32
// The peers installed, and what they make of input against png, --alpha's output of it: ffmpeg's
// RGBA (when askFfmpeg) and netpbm's mask file (ilbmtoppm -maskfile, a 1 where the pixel is
// opaque); work is a folder for their files. Counts the comparisons made.
struct AlphaPeers {
    bool ffmpeg = peerInstalled("ffmpeg");
    bool netpbm = peerInstalled("ilbmtoppm");
    unsigned compared = 0;

    void compare(const fs::path& input, const ReadPng& png, bool askFfmpeg, const fs::path& work)
    {
        if (ffmpeg && askFfmpeg) {
            const fs::path raw = work / "ffmpeg.raw";
            ASSERT_EQ(std::system(("ffmpeg -v error -y -i '" + input.string() + "' -f rawvideo -pix_fmt rgba '" +
                                   raw.string() + "'").c_str()),
                      0);
            Bytes ours;
            for (size_t i = 0; i < png.alpha.size(); ++i) {
                ours.insert(ours.end(), png.pixels.begin() + static_cast<std::ptrdiff_t>(3 * i),
                            png.pixels.begin() + static_cast<std::ptrdiff_t>(3 * i + 3));
                ours.push_back(png.alpha[i]);
            }
            const std::string theirs = readFile(raw);
            EXPECT_EQ(hexBytes(ours), hexBytes(Bytes(theirs.begin(), theirs.end()))) << "ffmpeg";
            ++compared;
        }
        if (netpbm) {
            const fs::path mask = work / "mask.pbm";
            ASSERT_EQ(std::system(("ilbmtoppm -maskfile '" + mask.string() + "' '" + input.string() +
                                   "' >/dev/null 2>&1").c_str()),
                      0);
            Bytes ours;
            for (uint8_t alpha : png.alpha) ours.push_back(alpha == 255 ? 1 : 0);
            EXPECT_EQ(hexBytes(ours), hexBytes(pbmBits(readFile(mask), png.width, png.height))) << "netpbm";
            ++compared;
        }
    }
};
#endif

// The peers agree where they read transparency: ffmpeg's RGBA (the mask plane and the transparent
// colour of palette pictures of up to 7 planes; it leaves HAM's, reads 8 planes and a mask as 9-bit
// indices and no deep ones with a mask), and netpbm's mask for every one of them.
TEST_F(ConvertTest, AlphaAgreesWithFfmpegAndNetpbm)
{
#ifdef _WIN32
    GTEST_SKIP() << "the peers are run natively";
#else
    AlphaPeers peers;
    if (!peers.ffmpeg && !peers.netpbm) GTEST_SKIP() << "neither ffmpeg nor netpbm's ilbmtoppm is installed";
    for (const AlphaCase& c : alphaCases()) {
        if (!c.alpha || !c.options.empty()) continue;
        SCOPED_TRACE(c.name);
        const fs::path input = dir / "in.iff", output = dir / "out.png";
        writeFile(input, c.picture.file());
        ASSERT_EQ(run({"--alpha", input.string(), output.string()}).exitCode, 0);
        const ReadPng png = readPng(output.string());
        ASSERT_EQ(png.error, "");
        peers.compare(input, png, c.ffmpegAgrees, dir);
    }
    EXPECT_GT(peers.compared, 0u);
#endif
}

// The same on the real pictures of the shared corpus that have a mask plane or a transparent colour
// (their MANIFEST.tsv line names the masking), ffmpeg's below 8 planes and apart from HAM.
TEST_F(ConvertTest, AlphaOfTheRealMaskedPicturesAgreesWithThePeers)
{
#ifdef _WIN32
    GTEST_SKIP() << "the peers are run natively";
#else
    const fs::path corpus = BRACKWEN_CORPUS_DIR;
    std::ifstream manifest(corpus / "MANIFEST.tsv");
    if (!manifest) GTEST_SKIP() << "no corpus at " << corpus.string();
    AlphaPeers peers;
    if (!peers.ffmpeg && !peers.netpbm) GTEST_SKIP() << "neither ffmpeg nor netpbm's ilbmtoppm is installed";
    unsigned pictures = 0;
    for (std::string line; std::getline(manifest, line);) {
        if (line.find("FORM ILBM") == std::string::npos ||
            (line.find(" masking=1 ") == std::string::npos && line.find(" masking=2 ") == std::string::npos)) {
            continue;
        }
        const std::string name = line.substr(0, line.find('\t'));
        SCOPED_TRACE(name);
        const size_t planesAt = line.find(" planes=");
        ASSERT_NE(planesAt, std::string::npos);
        const unsigned planes = static_cast<unsigned>(std::stoul(line.substr(planesAt + 8)));
        const bool ham = line.find("HAM") != std::string::npos;
        const fs::path output = dir / "out.png";
        ASSERT_EQ(run({"--alpha", (corpus / name).string(), output.string()}).exitCode, 0);
        const ReadPng png = readPng(output.string());
        ASSERT_EQ(png.error, "");
        peers.compare(corpus / name, png, planes < 8 && !ham, dir);
        ++pictures;
    }
    if (pictures == 0) GTEST_SKIP() << "no masked picture in the corpus";
#endif
}

// The corpus's reference pictures that are transparent (another reader's output, expected/ and its
// EXPECTED.tsv naming the picture each is for) are --extended --alpha's pixels and alpha exactly.
TEST_F(ConvertTest, AlphaIsTheTransparentReferencePicturesOfTheCorpus)
{
#ifdef _WIN32
    GTEST_SKIP() << "the corpus is read natively";
#else
    const fs::path corpus = BRACKWEN_CORPUS_DIR;
    std::ifstream references(corpus / "expected" / "EXPECTED.tsv");
    if (!references) GTEST_SKIP() << "no reference pictures at " << corpus.string();
    unsigned compared = 0;
    for (std::string line; std::getline(references, line);) {
        std::vector<std::string> fields;
        std::istringstream columns(line);
        for (std::string field; std::getline(columns, field, '\t');) fields.push_back(field);
        if (fields.size() < 7 || fields[0] == "file") continue;
        const ReadPng reference = readPng((corpus / "expected" / fields[0]).string());
        if (!reference.error.empty() ||
            std::count(reference.alpha.begin(), reference.alpha.end(), uint8_t(255)) ==
                static_cast<std::ptrdiff_t>(reference.alpha.size())) {
            continue;
        }
        SCOPED_TRACE(fields[6]);
        const fs::path output = dir / "out.png";
        ASSERT_EQ(run({"--extended", "--alpha", (corpus / fields[6]).string(), output.string()}).exitCode, 0);
        const ReadPng png = readPng(output.string());
        ASSERT_EQ(png.error, "");
        EXPECT_EQ(png.width, reference.width);
        EXPECT_EQ(png.height, reference.height);
        EXPECT_TRUE(png.pixels == reference.pixels);
        EXPECT_TRUE(png.alpha == reference.alpha);
        ++compared;
    }
    if (compared == 0) GTEST_SKIP() << "no transparent reference picture in the corpus";
#endif
}

TEST_F(ConvertTest, TheOutputIsTheLastBodysPictureWholeOrNothing)
{
    // 1 x 1, 2 planes, plain: index 3 (blue).
    const Bytes header1x1 = {0, 1, 0, 1, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 1, 1, 0, 1, 0, 1};
    // Each plane's first bit is the pixel, followed by padding to 16 bits. Both planes have it
    // set, which gives index 3.
    const Bytes body1x1 = {0x80, 0x00, 0x80, 0x00};
    const Bytes packedHeader1x1 = {0, 1, 0, 1, 0, 0, 0, 0, 2, 0, 1, 0, 0, 0, 1, 1, 0, 1, 0, 1};
    const Bytes first = chunkBytes("BMHD", HEADER_3X2), palette = chunkBytes("CMAP", PALETTE_4), body = chunkBytes("BODY", BODY_3X2);
    // For the short body, the missing bottom row reads as zero bits, so its pixels take index 0,
    // which is black. That is 9 zero bytes after the 9 of the top row.
    std::string topRowOnly = "P6\n3 2\n255\n";
    topRowOnly.append(SMALL_PICTURE_PIXELS.begin(), SMALL_PICTURE_PIXELS.begin() + 9);
    topRowOnly.append(9, '\0');
    struct Case {
        const char* name;
        Bytes file;
        int exitCode;
        std::string err;
        std::string written;  // empty: the old output stays
    };
    // The 1 x 1 file is given as 14 bytes, 11 of header and 3 of pixel, with the length stated
    // because a C string would end at the first zero. In the third case two stray bytes follow the
    // BODY and the FORM claims more, so the walk tries to read a chunk header and fails, although
    // a whole picture was decoded before it. A plain body that is too short is accepted, unlike a
    // packed one.
    const Case cases[] = {
        {"a later BODY replaces the picture",
         form("ILBM", {first, palette, body, chunkBytes("BMHD", header1x1), chunkBytes("BODY", body1x1)}), 0, "",
         std::string("P6\n1 1\n255\n\x00\x00\xF0", 14)},
        {"a later BODY that fails",
         form("ILBM", {first, palette, body, chunkBytes("BMHD", packedHeader1x1), chunkBytes("BODY", Bytes{0x05, 1})}), 1,
         "Error: Unable to read a RAW byte into pack_buffer!\n", ""},
        {"a failure after the BODY", withFormLength(form("ILBM", {first, palette, body, Bytes{'A', 'N'}}), 0xFFFF), 1,
         "Error: Unable to read the next IFF header chunk!\n", ""},
        {"a plain body one row short", form("ILBM", {first, palette, chunkBytes("BODY", Bytes(BODY_3X2.begin(), BODY_3X2.begin() + 4))}),
         0, "", topRowOnly},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path input = dir / "in.iff";
        writeFile(input, c.file);
        // An older output is there in every case, so a failure can be seen to leave it alone and a
        // success to replace it.
        writeFile(dir / "out.ppm", Bytes{'o', 'l', 'd'});

        const RunResult result = run({"-q", input.string(), (dir / "out.ppm").string()});

        EXPECT_EQ(result.exitCode, c.exitCode);
        EXPECT_EQ(result.err, c.err.empty() ? "" : "brackwen-convert: " + input.string() + ": " + c.err);
        EXPECT_EQ(readFile(dir / "out.ppm"), c.written.empty() ? "old" : c.written);
        EXPECT_EQ(leftovers({"in.iff", "out.ppm"}), std::vector<std::string>{});
    }
}

// On a stream a later BODY can replace the picture only while none of it has been sent.
TEST_F(ConvertTest, ALaterPictureReplacesTheOneOnAStreamOnlyBeforeItIsSent)
{
    const Bytes header1x1 = {0, 1, 0, 1, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 1, 1, 0, 1, 0, 1};
    const Bytes body1x1 = {0x80, 0x00, 0x80, 0x00};  // index 3 (blue)
    IlbmBuilder large;
    large.bmhd(bitmapHeader(1024, 1024, 24));
    large.body(Bytes(size_t{1024} * 24 * 128, 0x5A));
    large.raw(chunkBytes("BMHD", header1x1));
    large.raw(chunkBytes("CMAP", PALETTE_4));
    large.raw(chunkBytes("BODY", body1x1));
    struct Case {
        const char* name;
        Bytes file;
        int exitCode;
        const char* err;  // after "brackwen-convert: FILE: "
        std::string written;
    };
    const Case cases[] = {
        {"a small picture, nothing sent yet",
         form("ILBM", {chunkBytes("BMHD", HEADER_3X2), chunkBytes("CMAP", PALETTE_4), chunkBytes("BODY", BODY_3X2),
                       chunkBytes("BMHD", header1x1), chunkBytes("BODY", body1x1)}),
         0, "", std::string("P6\n1 1\n255\n\x00\x00\xF0", 14)},
        {"a large picture, sent in part", large.bytes(), 1,
         "Error: A later picture in the file cannot replace the one already sent to the output!\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path input = dir / "in.iff";
        writeFile(input, c.file);
        RunOptions options;
        options.standardOutput = dir / "stdout.ppm";

        const RunResult result = run({input.string(), "-"}, options);

        EXPECT_EQ(result.exitCode, c.exitCode);
        EXPECT_EQ(result.err, c.exitCode == 0 ? "" : "brackwen-convert: -: " + std::string(c.err));
        const std::string written = readFile(dir / "stdout.ppm");
        if (c.exitCode == 0) {
            EXPECT_EQ(written, c.written);
        } else {
            EXPECT_EQ(written.substr(0, 17), "P6\n1024 1024\n255\n");
        }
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
        for (const char* option : {"-o DIR", "-f ppm|png", "-j N", "--aspect", "--trace", "-q, --quiet", "-h, --help", "--  "}) {
            EXPECT_NE(result.out.find(option), std::string::npos) << option;
        }
    }
}

TEST_F(ConvertTest, UnwritableOutputExitsOneAndLeavesNothingBehind)
{
    const fs::path input = dir / "small.iff";
    writeFile(input, smallPicture());
    fs::create_directory(dir / "taken.ppm");
    struct Case {
        const char* name;
        fs::path output;
    };
    const Case cases[] = {
        {"folder does not exist", dir / "no-such-folder" / "out.ppm"},
        {"output is a folder", dir / "taken.ppm"},
        {"png into a missing folder", dir / "no-such-folder" / "out.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RunResult result = run({input.string(), c.output.string()});
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.err.rfind("brackwen-convert: " + c.output.string() + ": Error: ", 0), 0u)
            << result.err;
        EXPECT_EQ(leftovers({"small.iff", "taken.ppm"}), std::vector<std::string>{});
        EXPECT_TRUE(fs::is_empty(dir / "taken.ppm"));
    }
}


TEST_F(ConvertTest, TwoOperandsAreAlwaysOneInputAndOneOutput)
{
    const fs::path input = dir / "small.iff";
    writeFile(input, smallPicture());
    writeFile(dir / "second.iff", smallPicture());
    fs::create_directory(dir / "folder");
    const std::string in = input.string();
    const std::string formats = "; the formats are ppm and png (name the output .ppm or .png, or give -f)\n";
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int exitCode;
        std::string err;
        const char* written;  // the file it writes, in the folder; null: none
        bool png;             // what that file holds
    };
    const Case cases[] = {
        {"an extension that names no format", {in, (dir / "out.jpg").string()}, 2,
         "brackwen-convert: cannot tell the format of the output " + (dir / "out.jpg").string() +
             " from its extension .jpg" + formats, nullptr, false},
        {"a netpbm extension not written", {in, (dir / "out.pnm").string()}, 2,
         "brackwen-convert: cannot tell the format of the output " + (dir / "out.pnm").string() +
             " from its extension .pnm" + formats, nullptr, false},
        {"a device", {in, "/dev/null"}, 2,
         "brackwen-convert: cannot tell the format of the output /dev/null from its name, which has no extension" +
             formats, nullptr, false},
        {"a folder", {in, (dir / "folder").string()}, 2,
         "brackwen-convert: cannot tell the format of the output " + (dir / "folder").string() +
             " from its name, which has no extension" + formats.substr(0, formats.size() - 1) +
             "; to write into a folder give -o DIR\n", nullptr, false},
        {"a second picture to convert", {"-f", "png", in, (dir / "second.iff").string()}, 2,
         "brackwen-convert: the output " + (dir / "second.iff").string() +
             " ends in .iff, as a picture to convert does; to convert several pictures give -o DIR or three or more\n",
         nullptr, false},
        {"-f against the extension", {"-f", "png", in, (dir / "out.ppm").string()}, 2,
         "brackwen-convert: -f asks for png, but the output " + (dir / "out.ppm").string() + " is named for ppm\n",
         nullptr, false},
        {"-f and the extension agree", {"-q", "-f", "png", in, (dir / "out.png").string()}, 0, "", "out.png", true},
        {"-f names the format of any other name", {"-q", "-f", "PNG", in, (dir / "out.data").string()}, 0, "",
         "out.data", true},
        {"-j does not make a batch", {"-q", "-j", "2", in, (dir / "out.ppm").string()}, 0, "", "out.ppm", false},
        {"the extension, letter case ignored", {"-q", in, (dir / "OUT.PPM").string()}, 0, "", "OUT.PPM", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RunResult result = run(c.args);
        EXPECT_EQ(result.exitCode, c.exitCode);
        EXPECT_EQ(result.err, c.exitCode == 2 ? c.err + TRY_HELP : c.err);
        std::vector<std::string> expected = {"folder"};
        if (c.written != nullptr) expected.push_back(c.written);
        std::vector<std::string> left = leftovers({"small.iff", "second.iff"});
        std::sort(left.begin(), left.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(left, expected);
        if (c.written != nullptr) {
            const std::string written = readFile(dir / c.written);
            EXPECT_EQ(written.substr(0, c.png ? 4 : 2), c.png ? "\x89PNG" : "P6");
            fs::remove(dir / c.written);
        }
        EXPECT_EQ(readFile(dir / "second.iff"), [] { const Bytes p = smallPicture(); return std::string(p.begin(), p.end()); }());
    }
}

TEST_F(ConvertTest, PngGoesToStandardOutputWhenAsked)
{
    const fs::path input = dir / "small.iff";
    writeFile(input, smallPicture());
    // Standard output goes straight to a file because the PNG reader takes a path, and because
    // this is how a shell redirection would deliver it.
    const fs::path captured = dir / "stdout.png";
    const Bytes piped = smallPicture();
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const Bytes* standardInput;
    };
    // With no output name to read an extension from, -f alone selects PNG. The cases try it apart
    // from its value and joined to it, before and after the operands, and with input from a pipe.
    const Case cases[] = {
        {"-f png", {"-f", "png", input.string(), "-"}, nullptr},
        {"-fPNG after the operands", {input.string(), "-", "-fPNG"}, nullptr},
        {"standard input to standard output", {"-f", "png", "-", "-"}, &piped},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunOptions options;
        options.standardOutput = captured;
        options.standardInput = c.standardInput;

        const RunResult result = run(c.args, options);

        ASSERT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.err, "");
        const ReadPng png = readPng(captured.string());
        ASSERT_EQ(png.error, "");
        EXPECT_TRUE(png.indexed);
        EXPECT_EQ(png.pixels, SMALL_PICTURE_PIXELS);
    }
    EXPECT_EQ(leftovers({"small.iff", "stdout.png"}), std::vector<std::string>{});
}

TEST_F(ConvertTest, BatchFormsAreOneOperandThreeOrMoreOrAFolder)
{
    const std::string a = (dir / "a.iff").string();
    const std::string b = (dir / "b.iff").string();
    const std::string c = (dir / "c.iff").string();
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::vector<std::string> tree;
    };
    const Case cases[] = {
        {"one operand", {"-q", a}, {"a.iff", "a.ppm", "b.iff", "c.iff"}},
        {"three operands", {"-q", "-f", "png", a, b, c}, {"a.iff", "a.png", "b.iff", "b.png", "c.iff", "c.png"}},
        {"two operands and a folder", {"-q", "-o", (dir / "out").string(), a, b},
         {"a.iff", "b.iff", "c.iff", "out/", "out/a.ppm", "out/b.ppm"}},
        {"a folder and its parents made", {"-q", "-o", (dir / "new" / "deeper").string(), a},
         {"a.iff", "b.iff", "c.iff", "new/", "new/deeper/", "new/deeper/a.ppm"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        fs::remove_all(dir);
        fs::create_directories(dir);
        for (const std::string& picture : {a, b, c}) writeFile(picture, smallPicture());

        // Standard output on the null device, neither a file nor a pipe: one operand is a batch of one.
        RunOptions options;
        options.standardOutput = NULL_DEVICE;
        const RunResult result = run(k.args, options);

        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(treeOf(dir), k.tree);
    }
}

TEST_F(ConvertTest, AnOutputFolderThatCannotBeMadeIsReported)
{
    const fs::path input = dir / "small.iff";
    writeFile(input, smallPicture());
    // A regular file stands where a parent folder is needed, so creating the path fails for any
    // user, root included. That makes the test independent of permissions.
    writeFile(dir / "plain", Bytes{1});
    const std::string underAFile = (dir / "plain" / "out").string();

    const RunResult result = run({"-q", "-o", underAFile, input.string()});

    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "brackwen-convert: " + underAFile + ": Error: Failed to create the output folder!: Not a directory\n");
}

TEST_F(ConvertTest, EveryFailureLineNamesTheFileAndTheSystemsReason)
{
    const fs::path input = dir / "small.iff";
    writeFile(input, smallPicture());
    fs::create_directory(dir / "folder.iff");
    fs::create_directory(dir / "locked");
#ifndef _WIN32
    writeFile(dir / "locked.iff", smallPicture());
    // These permission bits do not hold root back, which is why the cases that rely on them run
    // unprivileged. The folder locked stays readable and enterable but not writable, and since it
    // is empty it can still be removed at the end.
    fs::permissions(dir / "locked.iff", fs::perms::none);
    fs::permissions(dir / "locked", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                        fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    // Running as nobody when the tests run as root: the folder must let it in, and the converter
    // is run from a copy there, since the build folder may be one that only its owner can enter.
    fs::permissions(dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                             fs::perms::others_exec);
    const fs::path reachableConverter = dir / "brackwen-convert";
    // The copy keeps the permissions of the original, so it can be executed from here. It is
    // passed to run through RunOptions::program.
    fs::copy_file(BRACKWEN_CONVERT_PATH, reachableConverter);
#endif
    const std::string in = input.string();
    struct Case {
        const char* name;
        std::vector<std::string> args;
        bool unprivileged;
        const char* standardOutput;
        std::string err;
    };
    const std::string lockedOut = (dir / "locked" / "out.ppm").string();
    // On Linux a folder opens for reading and the first read fails, so the message there is about
    // the FORM bytes. /dev/full can be opened, but each write to it fails with "No space left on
    // device", which tests the path where the output is created and then cannot be filled.
    const Case cases[] = {
        {"a missing input", {(dir / "none.iff").string(), (dir / "out.ppm").string()}, false, nullptr,
         "brackwen-convert: " + (dir / "none.iff").string() + ": Error: Failed to open the Amiga IFF file!: No such file or directory\n"},
#ifdef _WIN32
        // Windows refuses to open a folder as a file, and has no permission bits to take away.
        {"a folder as input", {(dir / "folder.iff").string(), (dir / "out.ppm").string()}, false, nullptr,
         "brackwen-convert: " + (dir / "folder.iff").string() + ": Error: Failed to open the Amiga IFF file!: Permission denied\n"},
#else
        {"an input without read permission", {(dir / "locked.iff").string(), (dir / "out.ppm").string()}, true, nullptr,
         "brackwen-convert: " + (dir / "locked.iff").string() + ": Error: Failed to open the Amiga IFF file!: Permission denied\n"},
        {"a folder as input", {(dir / "folder.iff").string(), (dir / "out.ppm").string()}, false, nullptr,
         "brackwen-convert: " + (dir / "folder.iff").string() + ": Error: Unable to read the IFF file's 'FORM' bytes!: Is a directory\n"},
        {"a folder as input, in a batch", {"-q", "-o", (dir / "out").string(), (dir / "folder.iff").string()}, false, nullptr,
         "brackwen-convert: " + (dir / "folder.iff").string() + ": Error: Unable to read the IFF file's 'FORM' bytes!: Is a directory\n"},
        {"an output in a folder without write permission", {"-q", in, lockedOut}, true, nullptr,
         "brackwen-convert: " + lockedOut + ": Error: Failed to create the output file!: Permission denied\n"},
#endif
        {"an output in a missing folder", {"-q", in, (dir / "none" / "out.png").string()}, false, nullptr,
         "brackwen-convert: " + (dir / "none" / "out.png").string() + ": Error: Failed to create the output file!: No such file or directory\n"},
#ifndef _WIN32
        {"standard output on a full device", {in, "-"}, false, "/dev/full",
         "brackwen-convert: -: Error: Failed to write the output file!: No space left on device\n"},
        {"a PNG to a full device", {"-f", "png", in, "-"}, false, "/dev/full",
         "brackwen-convert: -: Error: Failed to write the output file!: No space left on device\n"},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunOptions options;
        options.unprivileged = c.unprivileged;
#ifndef _WIN32
        // The other cases run the usual binary with the test's own rights, as they do not depend
        // on being refused by permissions.
        if (c.unprivileged) options.program = reachableConverter;
#endif
        if (c.standardOutput != nullptr) options.standardOutput = c.standardOutput;
        const RunResult result = run(c.args, options);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.err, c.err);
        // A failed run must leave no output under the requested name, and the unwritable folder
        // must not have gained a temporary file.
        EXPECT_FALSE(fs::exists(dir / "out.ppm"));
        EXPECT_TRUE(fs::is_empty(dir / "locked"));
    }
}

// Standard output is written as the picture is decoded, through no temporary file, so a
// temporary folder that is missing (or full) changes nothing.
TEST_F(ConvertTest, StandardOutputNeedsNoTemporaryFolder)
{
    const fs::path input = dir / "small.iff";
    writeFile(input, smallPicture());
    const fs::path captured = dir / "stdout.bin";
    for (const char* format : {"ppm", "png"}) {
        SCOPED_TRACE(format);
        RunOptions nowhere;
        nowhere.standardOutput = captured;
        nowhere.environment = {{"TMPDIR", (dir / "none").string()}, {"TMP", (dir / "none").string()},
                               {"TEMP", (dir / "none").string()}};

        const RunResult result = run({"-f", format, input.string(), "-"}, nowhere);

        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.err, "");
        if (std::string(format) == "ppm") {
            EXPECT_EQ(readFile(captured), smallPicturePpm());
        } else {
            EXPECT_EQ(readPng(captured.string()).pixels, SMALL_PICTURE_PIXELS);
        }
    }
}

// A 1024 x 1024 24-plane picture, ByteRun1-packed, its BODY cut after about half its rows.
Bytes largePictureCutShort()
{
    IlbmBuilder builder;
    builder.bmhd(bitmapHeader(1024, 1024, 24, 1));
    const Bytes body = planarBody(1024, 1024, 24, false, [](uint32_t x, uint32_t y) -> uint64_t {
        return (x * 2654435761u) ^ (y * 40503u) ^ (x * y);
    });
    builder.packedBody(body);
    Bytes file = builder.bytes();
    file.resize(file.size() / 2);
    return file;
}

// A failure part of the way through leaves standard output with the rows before it, as a pipe
// of netpbm's converters does, and exit status 1.
TEST_F(ConvertTest, APictureToStandardOutputIsStreamedAndAFailureLeavesItShort)
{
    const fs::path input = dir / "cut.iff";
    writeFile(input, largePictureCutShort());
    RunOptions options;
    options.standardOutput = dir / "stdout.ppm";

    const RunResult result = run({input.string(), "-"}, options);

    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "brackwen-convert: " + input.string() + ": Error: Unable to read a RAW byte into pack_buffer!\n");
    const std::string written = readFile(dir / "stdout.ppm");
    const std::string header = "P6\n1024 1024\n255\n";
    EXPECT_EQ(written.substr(0, header.size()), header);
    EXPECT_GT(written.size(), header.size() + 3 * 1024 * 100);
    EXPECT_LT(written.size(), header.size() + 3 * 1024 * 1024);
}

// An output that exists and is not a regular file (a pipe, a device, a descriptor's name) is
// written in place as the picture is decoded: no temporary file beside it, no rename over it.
TEST_F(ConvertTest, AnOutputThatIsNoRegularFileIsWrittenInPlace)
{
    const fs::path input = dir / "small.iff";
    writeFile(input, smallPicture());
    struct Case {
        const char* name;
        std::vector<std::string> args;
        bool outputThroughPipe;
        bool toCapturedFile;  // standard output to a file, which must then hold the picture
        const char* format;
    };
    const std::string in = input.string();
    const Case cases[] = {
        {"the null device", {"-f", "ppm", in, NULL_DEVICE}, false, false, "ppm"},
        {"the null device, png", {"-f", "png", in, NULL_DEVICE}, false, false, "png"},
#ifndef _WIN32
        {"/dev/stdout, a pipe", {"-f", "ppm", in, "/dev/stdout"}, true, false, "ppm"},
        {"/dev/stdout, a file", {"-f", "ppm", in, "/dev/stdout"}, false, true, "ppm"},
        {"/dev/fd/1, a pipe", {"-f", "png", in, "/dev/fd/1"}, true, false, "png"},
        {"/proc/self/fd/1, a file", {"-f", "ppm", in, "/proc/self/fd/1"}, false, true, "ppm"},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunOptions options;
        options.outputThroughPipe = c.outputThroughPipe;
        if (c.toCapturedFile) options.standardOutput = dir / "stdout.bin";

        const RunResult result = run(c.args, options);

        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.err, "");
        const std::string written = c.toCapturedFile ? readFile(dir / "stdout.bin") : result.out;
        if (c.outputThroughPipe || c.toCapturedFile) {
            if (std::string(c.format) == "ppm") {
                EXPECT_EQ(written, smallPicturePpm());
            } else {
                EXPECT_EQ(written.substr(0, 4), "\x89PNG");
            }
        }
        fs::remove(dir / "stdout.bin");
        EXPECT_EQ(leftovers({"small.iff"}), std::vector<std::string>{});
    }

#ifndef _WIN32
    // A named pipe, read as the converter writes it.
    ASSERT_EQ(mkfifo((dir / "pipe.ppm").c_str(), 0600), 0);
    std::string fromPipe;
    std::atomic<bool> read{false};
    std::thread reader([&] {
        std::ifstream pipeIn(dir / "pipe.ppm", std::ios::binary);
        std::ostringstream text;
        text << pipeIn.rdbuf();
        fromPipe = text.str();
        read = true;
    });
    const RunResult piped = run({in, (dir / "pipe.ppm").string()});
    // Should the converter never have opened the pipe, a writer of its own lets the reader go.
    for (int tries = 0; tries < 1000 && !read; ++tries) {
        const int release = open((dir / "pipe.ppm").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (release >= 0) close(release);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    reader.join();
    EXPECT_EQ(piped.exitCode, 0) << piped.err;
    EXPECT_EQ(fromPipe, smallPicturePpm());
    EXPECT_TRUE(fs::is_fifo(dir / "pipe.ppm"));
    EXPECT_EQ(leftovers({"small.iff"}), std::vector<std::string>{"pipe.ppm"});
#endif
}

// Names in any script: read, written and named in the failure line as UTF-8, whatever the
// system's code page (on Windows the converter reads its wide command line).
TEST_F(ConvertTest, NamesOutsideAnyCodePageConvert)
{
    const std::string photo = "\xE5\x86\x99\xE7\x9C\x9F boing";  // "写真 boing"
    const fs::path input = dir / fs::u8path(photo + ".iff");
    writeFile(input, smallPicture());
    const std::string in = input.u8string();
    const std::string out = (dir / fs::u8path(photo + ".ppm")).u8string();
    const std::string folder = (dir / fs::u8path("\xE5\x87\xBA\xE5\x8A\x9B")).u8string();  // "出力"
    const std::string missing = (dir / fs::u8path("\xC3\x9C" "bel.iff")).u8string();  // "Übel.iff"

    const RunResult one = run({in, out});
    const RunResult batch = run({"-o", folder, in});
    const RunResult failed = run({missing, out});

    EXPECT_EQ(one.exitCode, 0) << one.err;
    EXPECT_EQ(readFile(fs::u8path(out)), smallPicturePpm());
    EXPECT_EQ(batch.exitCode, 0) << batch.err;
    EXPECT_EQ(readFile(fs::u8path(folder) / fs::u8path(photo + ".ppm")), smallPicturePpm());
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_EQ(failed.err, "brackwen-convert: " + missing + ": Error: Failed to open the Amiga IFF file!: No such file or directory\n");
    const RunResult traced = run({"--trace", in, out});
    EXPECT_EQ(traced.err, smallPictureTrace(in));
}

#ifdef _WIN32
// cmd and PowerShell hand * and ? over as typed: the converter expands them, as a shell would.
TEST_F(ConvertTest, PatternsInOperandsAreExpandedOnWindows)
{
    for (const char* name : {"a.iff", "B.IFF", "c.lbm", "ab.iff", "sub.iff\\x.iff"}) {
        fs::create_directories((dir / name).parent_path());
        writeFile(dir / name, smallPicture());
    }
    const std::string out = (dir / "out").string();
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int exitCode;
        std::string err;
        std::vector<std::string> written;  // in out/
    };
    const std::string none = (dir / "*.xyz").string();
    const Case cases[] = {
        {"a star", {"-o", out, (dir / "*.iff").string()}, 0, "", {"B.ppm", "a.ppm", "ab.ppm"}},
        {"a question mark", {"-o", out, (dir / "?.iff").string()}, 0, "", {"B.ppm", "a.ppm"}},
        {"two patterns", {"-o", out, (dir / "a*").string(), (dir / "*.lbm").string()}, 0, "",
         {"a.ppm", "ab.ppm", "c.ppm"}},
        {"a pattern matching nothing", {"-o", out, none, (dir / "a.iff").string()}, 1,
         "brackwen-convert: " + none + ": Error: Failed to open the Amiga IFF file!: No such file or directory\n",
         {"a.ppm"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir / "out");
        const RunResult result = run(c.args);
        EXPECT_EQ(result.exitCode, c.exitCode);
        EXPECT_EQ(result.err, c.err);
        std::vector<std::string> written;
        for (const auto& entry : fs::directory_iterator(dir / "out")) written.push_back(entry.path().filename().string());
        std::sort(written.begin(), written.end());
        EXPECT_EQ(written, c.written);
    }
}
#endif

#ifndef _WIN32  // POSIX modes and symbolic links
TEST_F(ConvertTest, AReplacedOutputKeepsItsModeAndALinkIsWrittenThrough)
{
    const fs::path input = dir / "small.iff";
    writeFile(input, smallPicture());
    fs::create_directory(dir / "real");
    struct Case {
        const char* name;
        fs::perms mode;  // of the output before
        const char* link;    // the output is this symbolic link, to real/out.ppm; null: a plain file
        bool targetExists;
    };
    const fs::perms rw_r = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
    const Case cases[] = {
        {"mode 640", rw_r, nullptr, true},
        {"mode 600", fs::perms::owner_read | fs::perms::owner_write, nullptr, true},
        {"mode 755", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                         fs::perms::others_exec, nullptr, true},
        {"a link to a file", rw_r, "real/out.ppm", true},
        {"a relative link through a link", rw_r, "hop.ppm", true},
        {"a link to a file not there yet", rw_r, "real/out.ppm", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(dir / "out.ppm");
        fs::remove(dir / "hop.ppm");
        fs::remove(dir / "real" / "out.ppm");
        const fs::path target = c.link != nullptr ? dir / "real" / "out.ppm" : dir / "out.ppm";
        if (c.targetExists) {
            writeFile(target, Bytes{'o', 'l', 'd'});
            fs::permissions(target, c.mode);
        }
        if (c.link != nullptr) {
            fs::create_symlink(c.link, dir / "out.ppm");
            if (std::string(c.link) == "hop.ppm") fs::create_symlink("real/out.ppm", dir / "hop.ppm");
        }

        const RunResult result = run({"-q", input.string(), (dir / "out.ppm").string()});

        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(readFile(target), smallPicturePpm());
        EXPECT_EQ(fs::is_symlink(dir / "out.ppm"), c.link != nullptr);
        if (c.targetExists) {
            EXPECT_EQ(fs::status(target).permissions(), c.mode);
        }
        EXPECT_EQ(std::distance(fs::directory_iterator(dir / "real"), fs::directory_iterator()), c.link != nullptr ? 1 : 0);
    }
}
#endif

TEST_F(ConvertTest, VersionNamesTheProgramAndItsLibraries)
{
    const RunResult result = run({"--version"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.err, "");
    // The space after the version is part of the prefix, so a longer version that merely begins
    // with the same digits does not match.
    EXPECT_EQ(result.out.rfind(std::string("brackwen-convert ") + BRACKWEN_VERSION_STRING + " ", 0), 0u) << result.out;
    EXPECT_NE(result.out.find(PNG_LIBRARY_NAME), std::string::npos) << result.out;
}

#ifndef _WIN32  // signals: Windows has its console events instead
// A 24-plane picture of 1024 x 1024, stored plain: 3 MiB of BODY, far more than is fed before a signal.
Bytes largePicture()
{
    IlbmBuilder builder;
    builder.bmhd(bitmapHeader(1024, 1024, 24));
    // Each plane row has 1024 / 8 = 128 bytes, and 24 planes by 1024 rows make 3,145,728 bytes.
    // The fill only needs to vary; the picture's content is not checked.
    Bytes body(size_t{1024} * 24 * 128);
    for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<uint8_t>(i * 37 + (i >> 9));
    builder.body(body);
    return builder.bytes();
}

// The converter running in a child process, with standard input a pipe the test feeds as it likes.
struct RunningConverter {
    pid_t pid = -1;
    int input = -1;
    int terminal = -1;  // the test's side of standard error, when that is a pseudo-terminal

    void start(const std::vector<std::string>& args, const fs::path& folder, bool errorOnTerminal = false)
    {
        int inputPipe[2];
        if (pipe(inputPipe) != 0) return;
        int terminalChild = -1;
        if (errorOnTerminal && openpty(&terminal, &terminalChild, nullptr, nullptr, nullptr) != 0) return;
        std::vector<char*> argv = argumentsFor(args);
        const std::string outPath = (folder / "..captured").string();
        pid = fork();
        if (pid == 0) {
            if (dup2(inputPipe[0], 0) < 0) _exit(127);
            close(inputPipe[1]);
            if (errorOnTerminal && dup2(terminalChild, 2) < 0) _exit(127);
            if (std::freopen(outPath.c_str(), "w", stdout) == nullptr) _exit(127);
            execv(BRACKWEN_CONVERT_PATH, argv.data());
            _exit(127);
        }
        close(inputPipe[0]);
        if (terminalChild >= 0) close(terminalChild);
        input = inputPipe[1];
        fcntl(input, F_SETFD, FD_CLOEXEC);
    }

    // Everything the converter wrote to the terminal, once it has ended.
    std::string terminalText()
    {
        std::string text;
        char chunk[4096];
        ssize_t got;
        while ((got = read(terminal, chunk, sizeof chunk)) > 0) text.append(chunk, static_cast<size_t>(got));
        close(terminal);
        terminal = -1;
        return text;
    }

    // count must not exceed the size of bytes. write blocks while the pipe is full, so when this
    // returns normally the converter has read everything except what the pipe can still hold. Half
    // of the large picture is far more than that.
    void feed(const Bytes& bytes, size_t count)
    {
        for (size_t done = 0; done < count;) {
            const ssize_t written = write(input, bytes.data() + done, count - done);
            if (written <= 0) return;
            done += static_cast<size_t>(written);
        }
    }

    // True once the converter holds a file open in the folder: its output, begun.
    bool waitForOutputOpen(const fs::path& folder)
    {
        // The links under /proc show resolved paths, so the folder is resolved as well before
        // comparing. The final slash keeps a folder whose name merely begins the same from
        // matching.
        const std::string prefix = fs::canonical(folder).string() + "/";
        // 2000 tries with 5 ms between them allow about ten seconds before the wait gives up and
        // returns false.
        for (int tries = 0; tries < 2000; ++tries) {
            std::error_code error;
            for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
                std::error_code linkError;
                // A descriptor can be closed between the listing and this read, so an error here
                // skips the entry instead of failing the test. On Linux an unnamed file also shows
                // its folder at the start of this link, so it is found the same way.
                const std::string target = fs::read_symlink(entry.path(), linkError).string();
                if (!linkError && target.rfind(prefix, 0) == 0 && target.find("..captured") == std::string::npos) {
                    return true;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    // The exit status, or 1000 + the signal that killed it.
    int stop(int signal)
    {
        // The signal goes out before the input is closed. In the other order the converter could
        // see the end of its input first and stop for that reason instead.
        kill(pid, signal);
        close(input);
        int status = 0;
        if (waitpid(pid, &status, 0) != pid) return -1;
        // Exit statuses end at 255, so adding 1000 keeps the two kinds of ending apart: exit code
        // 9 gives 9, death by SIGKILL gives 1009.
        return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
    }
};

// Opens the named pipe a converter reads and writes half of bytes into it; the descriptor, or -1.
int feedHalfThroughPipe(const fs::path& pipePath, const Bytes& bytes)
{
    const int pipeFd = open(pipePath.c_str(), O_WRONLY | O_CLOEXEC);
    for (size_t done = 0; pipeFd >= 0 && done < bytes.size() / 2;) {
        const ssize_t written = write(pipeFd, bytes.data() + done, bytes.size() / 2 - done);
        if (written <= 0) break;
        done += static_cast<size_t>(written);
    }
    return pipeFd;
}

// Waits, up to a deadline generous for a loaded machine, for a file to appear.
void waitForFile(const fs::path& path)
{
    for (int tries = 0; tries < 2000 && !fs::exists(path); ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

TEST_F(ConvertTest, ASignalLeavesOnlyTheFinishedOutputs)
{
    const Bytes large = largePicture();
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        {
            SCOPED_TRACE("one picture over an older output");
            fs::remove_all(dir);
            fs::create_directories(dir / "out");
            writeFile(dir / "out" / "big.ppm", Bytes{'o', 'l', 'd'});
            RunningConverter converter;
            converter.start({"-q", "-", (dir / "out" / "big.ppm").string()}, dir);
            converter.feed(large, large.size() / 2);
            EXPECT_TRUE(converter.waitForOutputOpen(dir / "out"));

            EXPECT_EQ(converter.stop(signal), 128 + signal);
            EXPECT_EQ(treeOf(dir / "out"), std::vector<std::string>{"big.ppm"});
            EXPECT_EQ(readFile(dir / "out" / "big.ppm"), "old");
        }
        {
            SCOPED_TRACE("a batch with one picture done");
            fs::remove_all(dir);
            fs::create_directories(dir / "out");
            writeFile(dir / "done.iff", smallPicture());
            ASSERT_EQ(mkfifo((dir / "slow.iff").c_str(), 0600), 0);
            RunningConverter converter;
            converter.start({"-q", "-j", "2", "-o", (dir / "out").string(), (dir / "done.iff").string(),
                             (dir / "slow.iff").string()}, dir);
            const int slow = feedHalfThroughPipe(dir / "slow.iff", large);
            ASSERT_GE(slow, 0);
            EXPECT_TRUE(converter.waitForOutputOpen(dir / "out"));
            waitForFile(dir / "out" / "done.ppm");

            EXPECT_EQ(converter.stop(signal), 128 + signal);
            close(slow);
            EXPECT_EQ(treeOf(dir / "out"), std::vector<std::string>{"done.ppm"});
            EXPECT_EQ(readFile(dir / "out" / "done.ppm"), smallPicturePpm());
        }
    }
}

// A batch stopped on a terminal ends its progress line, so the shell's prompt starts a line of its own.
TEST_F(ConvertTest, ASignalEndsTheProgressLine)
{
    const Bytes large = largePicture();
    writeFile(dir / "done.iff", smallPicture());
    ASSERT_EQ(mkfifo((dir / "slow.iff").c_str(), 0600), 0);
    RunningConverter converter;
    converter.start({"-j", "2", "-o", (dir / "out").string(), (dir / "done.iff").string(), (dir / "slow.iff").string()},
                    dir, true);
    const int slow = feedHalfThroughPipe(dir / "slow.iff", large);
    ASSERT_GE(slow, 0);
    waitForFile(dir / "out" / "done.ppm");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));

    EXPECT_EQ(converter.stop(SIGINT), 128 + SIGINT);
    close(slow);
    const std::string shown = converter.terminalText();
    EXPECT_NE(shown.find("brackwen-convert: 1/2 files done, 0 failed"), std::string::npos) << shown;
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), '\n') << shown;
}

TEST_F(ConvertTest, NotEvenSigkillLeavesAPartialOutputWhereFilesCanBeUnnamed)
{
#ifdef O_TMPFILE
    // O_TMPFILE depends on the file system as well as on the headers, so one such file is tried in
    // the test folder itself. Where that fails the test is skipped, because its promise does not
    // apply.
    const int probe = open(dir.c_str(), O_TMPFILE | O_WRONLY, 0600);
    if (probe < 0) GTEST_SKIP() << "the test folder's file system makes no unnamed files";
    close(probe);
    const Bytes large = largePicture();
    RunningConverter converter;
    converter.start({"-q", "-", (dir / "big.ppm").string()}, dir);
    converter.feed(large, large.size() / 2);
    EXPECT_TRUE(converter.waitForOutputOpen(dir));

    // SIGKILL cannot be caught, so no clean-up code runs in the converter. The folder can be empty
    // afterwards because the unfinished file had no name, and the system frees such a file when
    // its last descriptor closes.
    EXPECT_EQ(converter.stop(SIGKILL), 1000 + SIGKILL);
    EXPECT_EQ(leftovers({"..captured"}), std::vector<std::string>{});
#else
    GTEST_SKIP() << "no unnamed files on this system";
#endif
}

#endif

}  // namespace
