// brackwen-oracle-check: the Windows build's decoder against the bit-by-bit reference decoder, run
// under Wine by scripts/test. Every file given (folders: every file in them) and the benchmark's
// pictures are loaded by both; the result, the box, every trace line and the whole record must agree.
// Usage: brackwen-oracle-check [--bench-pictures] [FILE|FOLDER ...]; exit 1 on any difference.
#include "bench_pictures.h"
#include "ilbm_image.h"
#include "ilbm_oracle.h"
#include "oracle_comparison.h"
#include "recording_host.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <string>
#include <system_error>
#include <vector>

namespace {

std::vector<uint8_t> fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// One file through both decoders; prints what differs. A file whose reference decoding does not
// fit a 32-bit process (a header claiming gigabytes) is reported and passed over.
bool checkFile(const std::string& path)
{
    const std::vector<uint8_t> bytes = fileBytes(path);
    OracleOutcome expected;
    try {
        expected = oracleLoad(bytes, path);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "passed over %s: the reference decoder cannot hold it here\n", path.c_str());
        return true;
    }

    std::string difference;
    {
        RecordingHost host;
        IlbmImage image(host);
        const bool loaded = image.loadFile(path.c_str());
        const std::string& trace = host.trace;
        const std::vector<RecordedBox>& boxes = host.boxes;
        if (loaded != expected.result) difference += std::string("result ") + (loaded ? "true" : "false") + "; ";
        const bool boxWanted = !expected.result;
        if (boxes.size() != (boxWanted ? 1u : 0u)) {
            difference += std::to_string(boxes.size()) + " boxes; ";
        } else if (boxWanted && (boxes[0].text != expected.boxText || boxes[0].caption != expected.boxCaption)) {
            difference += "box '" + boxes[0].text + "', the reference '" + expected.boxText + "'; ";
        }
        if (trace != expected.trace) difference += "the trace differs; ";
        difference += recordDifference(image, expected);
    }
    if (!difference.empty()) {
        std::fprintf(stderr, "DIFFERS %s: %s\n", path.c_str(), difference.c_str());
        return false;
    }
    std::fprintf(stderr, "same    %s\n", path.c_str());
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    std::error_code error;
    const std::filesystem::path work = std::filesystem::temp_directory_path(error) / "brackwen-oracle-check";
    std::filesystem::create_directories(work, error);

    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--bench-pictures") == 0) {
            for (const BenchPicture& picture : benchPictures()) {
                if (!writeBenchPicture(picture, work.string())) return 1;
                files.push_back((work / (std::string(picture.name) + ".iff")).string());
            }
        } else if (std::filesystem::is_directory(argv[i], error)) {
            for (const auto& entry : std::filesystem::directory_iterator(argv[i], error)) {
                const std::string name = entry.path().filename().string();
                if (entry.is_regular_file() && name != "README.md" && name != "MANIFEST.tsv") {
                    files.push_back(entry.path().string());
                }
            }
        } else {
            files.push_back(argv[i]);
        }
    }

    int differing = 0;
    for (const std::string& file : files) {
        if (!checkFile(file)) ++differing;
    }
    std::filesystem::remove_all(work, error);
    std::fprintf(stderr, "%d of %d files differ from the reference decoder\n", differing, int(files.size()));
    return differing == 0 && !files.empty() ? 0 : 1;
}
