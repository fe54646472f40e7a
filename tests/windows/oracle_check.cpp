// brackwen-oracle-check: the Windows build's decoder against the bit-by-bit reference decoder, run
// under Wine by scripts/test. Every file given (folders: every file in them) and the benchmark's
// pictures are loaded by both; the result, the box, every trace line and the whole record must agree.
// Usage: brackwen-oracle-check [--bench-pictures] [FILE|FOLDER ...]; exit 1 on any difference.
#include "bench_pictures.h"
#include "error_box_recorder.h"
#include "ilbm_image.h"
#include "ilbm_oracle.h"
#include "oracle_comparison.h"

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

// What the last load wrote to standard output, which points at the capture file throughout: the
// bytes behind those read before. The C runtime writes text mode on Windows, so each line arrives
// ended by "\r\n".
std::string capturedTrace(const std::string& capturePath, size_t& readBefore)
{
    std::fflush(stdout);
    const std::vector<uint8_t> bytes = fileBytes(capturePath);
    std::string trace;
    for (size_t i = readBefore; i < bytes.size(); ++i) {
        if (bytes[i] != '\r') trace.push_back(static_cast<char>(bytes[i]));
    }
    readBefore = bytes.size();
    return trace;
}

// One file through both decoders; prints what differs. A file whose reference decoding does not
// fit a 32-bit process (a header claiming gigabytes) is reported and passed over.
bool checkFile(const std::string& path, const std::string& capturePath, size_t& captured)
{
    const std::vector<uint8_t> bytes = fileBytes(path);
    OracleOutcome expected;
    try {
        expected = oracleLoad(bytes, path);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "passed over %s: the reference decoder cannot hold it here\n", path.c_str());
        return true;
    }

    errorBoxRecorder::clear();
    std::string difference;
    {
        IlbmImage image;
        const bool loaded = image.loadFile(path.c_str());
        const std::string trace = capturedTrace(capturePath, captured);
        const std::vector<RecordedBox>& boxes = errorBoxRecorder::boxes();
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
    capturedTrace(capturePath, captured);  // the record's destructor line, which no load writes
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
    const std::string capturePath = (work / "trace.txt").string();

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

    // Standard output is reopened once, before the first trace line, as a program's would be.
    if (std::freopen(capturePath.c_str(), "w", stdout) == nullptr) {
        std::fprintf(stderr, "cannot capture the trace in %s\n", capturePath.c_str());
        return 1;
    }
    int differing = 0;
    size_t captured = 0;
    for (const std::string& file : files) {
        if (!checkFile(file, capturePath, captured)) ++differing;
    }
    std::fclose(stdout);
    std::filesystem::remove_all(work, error);
    std::fprintf(stderr, "%d of %d files differ from the reference decoder\n", differing, int(files.size()));
    return differing == 0 && !files.empty() ? 0 : 1;
}
