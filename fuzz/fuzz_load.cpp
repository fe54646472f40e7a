// The fuzz target over a whole load: loadBytes reads and converts the input where it lies, the
// palette export runs in a private directory, and the record is released, twice over. Each load is
// also streamed, as the converter decodes, and must give the same result, box and picture byte for
// byte. A broken contract (box count, buffer sizes, row padding) or a difference from the tests'
// bit-by-bit reference decoder aborts, so libFuzzer, or replay_main.cpp under CTest, reports it.
#include "address_sanitizer.h"
#include "decoder_host.h"
#include "decoder_messages.h"
#include "file_reader.h"
#include "ilbm_image.h"
#include "ilbm_oracle.h"
#include "oracle_comparison.h"
#include "picture_sink.h"
#include "picture_streaming.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#ifdef BRACKWEN_ADDRESS_SANITIZER
// From the sanitizer allocator's interface (GCC ships no header for it).
extern "C" int __sanitizer_get_ownership(const volatile void* pointer);
extern "C" size_t __sanitizer_get_allocated_size(const volatile void* pointer);
#endif

namespace {

// Buffers the decoder may legitimately ask for go up to 2 GiB, which it then fills; at that size
// one input costs seconds and gigabytes. Above this limit an allocation fails instead, which
// drives the same failure path as a real shortage and keeps every run fast and small.
constexpr uint64_t FUZZING_LIMIT = uint64_t{16} << 20;

// The reference decoder works bit by bit; beyond this many pixel-planes one input would cost
// more than a thousand ordinary ones, so such pictures are only checked for safety.
constexpr uint64_t ORACLE_WORK_LIMIT = uint64_t{1} << 20;

int boxesShown = 0;
bool boxContractBroken = false;
std::string lastBoxText;
std::string lastBoxCaption;

// The loads' host: the trace would only slow the fuzzer down, and nothing reads it; every box is
// held against the contract of decoding and export failures.
class FuzzingHost : public DecoderHost {
public:
    FuzzingHost() : DecoderHost(FUZZING_LIMIT) {}

    void writeTraceLine(const char*) override {}
    // Errors with the caption "Error", except the form-type refusal.
    void showBox(const char* text, const char* caption, BoxIcon icon) override
    {
        ++boxesShown;
        lastBoxText = text != nullptr ? text : "";
        lastBoxCaption = caption != nullptr ? caption : "";
        const bool captionOk = caption != nullptr &&
                               (std::strcmp(caption, CAPTION_ERROR) == 0 ||
                                std::strncmp(caption, CAPTION_OTHER_FORM_TYPE, std::strlen(CAPTION_OTHER_FORM_TYPE)) == 0);
        if (!captionOk || text == nullptr || *text == '\0' || icon != BoxIcon::Error) {
            boxContractBroken = true;
        }
    }
};

FuzzingHost fuzzingHost;

struct Workspace {
    bool ready = false;
    int originalDir = -1;
    int privateDir = -1;
    std::string dirPath;
};

Workspace workspace;

[[noreturn]] void contractBroken(const char* what)
{
    std::fprintf(stderr, "fuzz_load: %s\n", what);
    std::fflush(stderr);
    std::abort();
}

void removeWorkspace()
{
    if (!workspace.ready) {
        return;
    }
    unlinkat(workspace.privateDir, "palette.dat", 0);
    rmdir(workspace.dirPath.c_str());
}

// One private directory per process: the export writes its palette.dat there, so parallel fuzzing
// jobs never share a file.
void prepareWorkspace()
{
    if (workspace.ready) {
        return;
    }
    const char* base = std::getenv("TMPDIR");
    if (base == nullptr || *base == '\0') {
        base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    }
    std::string pattern = std::string(base) + "/brackwen-fuzz-XXXXXX";
    if (mkdtemp(&pattern[0]) == nullptr) {
        contractBroken("cannot create the private directory");
    }
    workspace.dirPath = pattern;
    workspace.originalDir = open(".", O_RDONLY | O_DIRECTORY);
    workspace.privateDir = open(pattern.c_str(), O_RDONLY | O_DIRECTORY);
    if (workspace.originalDir < 0 || workspace.privateDir < 0) {
        contractBroken("cannot open the working directories");
    }
    workspace.ready = true;
    std::atexit(removeWorkspace);
}

// The buffer really holds at least the bytes the record says it holds.
void checkHeld(const unsigned char* buffer, size_t recorded, const char* what)
{
    if (buffer == nullptr) {
        if (recorded != 0) {
            contractBroken(what);
        }
        return;
    }
#ifdef BRACKWEN_ADDRESS_SANITIZER
    if (__sanitizer_get_ownership(buffer) && __sanitizer_get_allocated_size(buffer) < recorded) {
        contractBroken(what);
    }
#endif
    if (recorded != 0) {
        volatile unsigned char last = buffer[recorded - 1];
        (void)last;
    }
}

void checkRecord(const IlbmImage& image)
{
    checkHeld(image.colourMap, image.colourMapSize, "colourMapSize exceeds the colour map");
    checkHeld(image.bodyData, image.bodySize, "bodySize exceeds the body");
    if (!image.isLoaded()) {
        return;
    }
    // What drawPixels hands to glDrawPixels: rgbHeight rows of a stride that is a multiple of 4,
    // each ending in black pad bytes.
    const size_t stride = image.rgbRowStride();
    if (stride % 4 != 0) {
        contractBroken("RGB row stride is not a multiple of 4");
    }
    checkHeld(image.rgbData, stride * image.rgbHeight, "RGB picture smaller than rgbWidth x rgbHeight");
    const size_t pixelBytes = 3 * static_cast<size_t>(image.rgbWidth);
    for (size_t row = 0; row < image.rgbHeight; ++row) {
        for (size_t column = pixelBytes; column < stride; ++column) {
            if (image.rgbData[row * stride + column] != 0) {
                contractBroken("RGB row pad byte is not 0");
            }
        }
    }
}

// What the record holds, as the reference decoder describes it.
std::string firstDifference(const IlbmImage& image, bool loaded, const OracleOutcome& expected)
{
    if (loaded != expected.result) {
        return std::string("loadFile returned ") + (loaded ? "true" : "false") + ", the reference " +
               (expected.result ? "true" : "false: " + expected.boxText);
    }
    if (!loaded && (lastBoxText != expected.boxText || lastBoxCaption != expected.boxCaption)) {
        return "box '" + lastBoxText + "' (" + lastBoxCaption + "), the reference '" + expected.boxText + "' (" +
               expected.boxCaption + ")";
    }
    return recordDifference(image, expected);
}

// Rough cost of the reference decoder on what this load converted.
bool referenceAffordable(const IlbmImage& image)
{
    const uint64_t planes = image.bitplanes != 0 ? image.bitplanes : 1;
    return static_cast<uint64_t>(image.rgbWidth) * image.rgbHeight * planes <= ORACLE_WORK_LIMIT &&
           static_cast<uint64_t>(image.width) * image.height * planes <= ORACLE_WORK_LIMIT;
}

// Set once an allocation was refused by the fuzzing limit: from then on this run's record is
// not what the reference, which knows no limit, would hold.
bool referenceApplies = true;
OracleRecord referenceRecord;
std::vector<uint8_t> inputBytes;

void compareWithReference(const IlbmImage& image, bool loaded, bool afterRelease)
{
    if (fuzzingHost.refusals() != 0) {
        referenceApplies = false;
    }
    if (!referenceApplies || !referenceAffordable(image)) {
        referenceApplies = false;
        return;
    }
    const OracleOutcome expected =
        afterRelease ? oracleLoadAfterRelease(inputBytes, referenceRecord) : oracleLoad(inputBytes);
    const std::string difference = firstDifference(image, loaded, expected);
    if (!difference.empty()) {
        contractBroken(("differs from the reference decoder after the " +
                        std::string(afterRelease ? "second" : "first") + " load: " + difference)
                           .c_str());
    }
    referenceRecord = expected.record;
}

// A load held to the contract of boxes and of the record's buffers.
bool loadWithinContract(IlbmImage& image)
{
    boxesShown = 0;
    const bool loaded = image.loadBytes(inputBytes.data(), inputBytes.size(), "input.iff");
    if (boxContractBroken) {
        contractBroken("a box with an unexpected caption, icon or text");
    }
    if (loaded && boxesShown != 0) {
        contractBroken("loadFile returned true after showing a box");
    }
    if (!loaded && boxesShown != 1) {
        contractBroken(boxesShown == 0 ? "loadFile returned false without a box"
                                       : "loadFile showed more than one box");
    }
    checkRecord(image);
    return loaded;
}

bool loadChecked(IlbmImage& image, bool afterRelease)
{
    const bool loaded = loadWithinContract(image);
    compareWithReference(image, loaded, afterRelease);
    return loaded;
}

// The rows a streamed load hands over, kept as the converter would write them, top row first;
// every other row is converted in place, as the converter's PPM rows are, the rest in the walk's own.
struct CollectedPicture : PictureSink {
    bool wantsAlpha = false;  // asks for transparency, as the converter's --alpha does
    bool alphaStarted = false;
    uint64_t alphaRows = 0;
    bool started = false;
    uint32_t width = 0;
    uint32_t height = 0;
    uint64_t rowsTaken = 0;
    std::vector<unsigned char> rows;

    size_t stride() const { return static_cast<size_t>(rgbRowBytes(width)); }
    void startPicture(const BitmapHeader& header) override
    {
        started = true;
        width = header.width;
        height = header.height;
        rowsTaken = 0;
        rows.clear();
        alphaStarted = false;
        alphaRows = 0;
    }
    bool takesAlpha() const override { return wantsAlpha; }
    void startAlpha() override { alphaStarted = true; }
    void takeAlphaRow(const unsigned char* alpha) override
    {
        if (!alphaStarted || alphaRows != rowsTaken) {
            contractBroken("an alpha row out of turn");
        }
        ++alphaRows;
        // Every byte of the row is there to read.
        volatile unsigned char last = width != 0 ? alpha[width - 1] : 0;
        (void)last;
    }
    unsigned char* rowSpace(size_t bytes) override
    {
        if (bytes != stride() || rowsTaken % 2 != 0) {
            return nullptr;
        }
        rows.resize(rows.size() + bytes);
        return rows.data() + rows.size() - bytes;
    }
    void takeRow(const unsigned char* row) override
    {
        const bool inPlace = rows.size() >= stride() * (rowsTaken + 1) && row == rows.data() + stride() * rowsTaken;
        ++rowsTaken;
        if (!inPlace) {
            rows.insert(rows.end(), row, row + stride());
        }
    }
};

// Streams the input into a record that has been through the same loads and releases as the held
// one, and holds the outcome against the held load's.
void compareStreamed(IlbmImage& streamed, const IlbmImage& held, bool heldLoaded, bool withAlpha = false)
{
    const std::string heldBox = lastBoxText;
    boxesShown = 0;
    CollectedPicture picture;
    picture.wantsAlpha = withAlpha;
    FileReader reader(fuzzingHost);
    const bool loaded = streamBytes(streamed, reader, inputBytes.data(), inputBytes.size(), "input.iff", picture);
    if (loaded != heldLoaded || boxesShown != (loaded ? 0 : 1) || (!loaded && lastBoxText != heldBox)) {
        contractBroken(("the streamed load ends otherwise than the held one: " + lastBoxText + " / " + heldBox).c_str());
    }
    if (streamed.bodyData != nullptr || streamed.rgbData != nullptr) {
        contractBroken("the streamed load holds a body or a picture");
    }
    if (!loaded) {
        return;
    }
    if (picture.started != held.isLoaded()) {
        contractBroken("the streamed load gives a picture where the held one has none, or none where it has one");
    }
    if (!held.isLoaded()) {
        return;
    }
    const size_t stride = held.rgbRowStride();
    if (picture.width != held.rgbWidth || picture.height != held.rgbHeight || picture.rowsTaken != held.rgbHeight ||
        picture.stride() != stride) {
        contractBroken("the streamed picture's size differs from the held one's");
    }
    if (picture.alphaStarted && picture.alphaRows != picture.rowsTaken) {
        contractBroken("the streamed picture's alpha rows do not match its rows");
    }
    // A picture of no width has rows of no bytes (and no row buffer to point at).
    for (size_t row = 0; row < held.rgbHeight && stride != 0; ++row) {
        const unsigned char* heldRow = held.rgbData + (held.rgbHeight - 1 - row) * stride;
        if (std::memcmp(picture.rows.data() + row * stride, heldRow, stride) != 0) {
            contractBroken(("streamed row " + std::to_string(row) + " differs from the held picture").c_str());
        }
    }
}

void exportChecked(const IlbmImage& image)
{
    unlinkat(workspace.privateDir, "palette.dat", 0);
    boxesShown = 0;
    if (fchdir(workspace.privateDir) != 0) {
        contractBroken("cannot enter the private directory");
    }
    const bool exported = image.exportPalette();
    if (fchdir(workspace.originalDir) != 0) {
        contractBroken("cannot return to the original directory");
    }
    if (boxContractBroken) {
        contractBroken("a box with an unexpected caption, icon or text");
    }
    if (exported != (boxesShown == 0) || boxesShown > 1) {
        contractBroken("exportPalette's result does not match its boxes");
    }
    if (!exported) {
        return;
    }
    size_t entries = image.colourMap != nullptr ? image.colourMapSize / 3 : 0;
    if (entries > image.numColours) {
        entries = image.numColours;
    }
    struct stat written;
    if (fstatat(workspace.privateDir, "palette.dat", &written, 0) != 0 ||
        static_cast<size_t>(written.st_size) != 2 * entries) {
        contractBroken("palette.dat does not hold one record per colour-map entry");
    }
}

void checkReleased(const IlbmImage& image)
{
    if (image.isLoaded() || image.colourMap != nullptr || image.bodyData != nullptr ||
        image.viewMode != VIEWMODE_NORMAL) {
        contractBroken("release left a buffer or the view mode behind");
    }
}

// The same input read with every Amiga form and chunk, streamed with transparency asked for: no
// reference decoder knows those forms, so the contracts and the streamed load's equality with the
// held one are what is held to.
void checkExtendedReading()
{
    IlbmImage image(fuzzingHost);
    IlbmImage streamed(fuzzingHost);
    image.extendedReading = true;
    streamed.extendedReading = true;
    compareStreamed(streamed, image, loadWithinContract(image), true);
    exportChecked(image);
    image.release();
    checkReleased(image);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    prepareWorkspace();
    inputBytes.assign(data, data + size);
    fuzzingHost.resetRefusals();
    referenceApplies = true;

    IlbmImage image(fuzzingHost);
    IlbmImage streamed(fuzzingHost);
    compareStreamed(streamed, image, loadChecked(image, false));
    exportChecked(image);
    image.release();
    streamed.release();
    checkReleased(image);

    // A second Open into the same record: the header of the first load is still there, which is
    // what a BODY ahead of its file's BMHD gets converted with.
    compareStreamed(streamed, image, loadChecked(image, true));
    exportChecked(image);
    static const char* const keys[] = {"width", "height", "bitplanes", "numColours", "viewMode", "nothing"};
    for (const char* key : keys) {
        (void)image.getAttribute(key);
    }
    image.release();
    checkReleased(image);

    checkExtendedReading();
    return 0;
}
