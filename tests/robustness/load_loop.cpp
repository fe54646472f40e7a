// A loop of loads, failed loads, exports and releases over the files and folders named on the
// command line, for the leak checks: run it under valgrind or LeakSanitizer and every buffer a
// reader, a failure or a store-over leaves behind must have been freed by the end.
// Usage: brackwen_load_loop [--rounds N] [--verbose] FILE_OR_DIRECTORY...
#include "decoder_host.h"
#include "ilbm_image.h"
#include "viewer_memory.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The viewer's memory, as the product allocates, with its boxes counted instead of shown and the
// last one's text kept.
class CountingHost : public ViewerMemory {
public:
    void showBox(const char* text, const char*, BoxIcon) override
    {
        ++shown;
        last = text != nullptr ? text : "";
    }

    int shown = 0;
    std::string last;
};

std::vector<std::string> collectFiles(const std::vector<std::string>& arguments)
{
    std::vector<std::string> files;
    for (const std::string& argument : arguments) {
        std::error_code error;
        if (std::filesystem::is_directory(argument, error)) {
            std::vector<std::string> inFolder;
            for (const auto& entry : std::filesystem::directory_iterator(argument, error)) {
                if (entry.is_regular_file()) {
                    inFolder.push_back(std::filesystem::absolute(entry.path()).string());
                }
            }
            std::sort(inFolder.begin(), inFolder.end());
            files.insert(files.end(), inFolder.begin(), inFolder.end());
        } else {
            files.push_back(std::filesystem::absolute(argument).string());
        }
    }
    return files;
}

} // namespace

int main(int argc, char** argv)
{
    int rounds = 2;
    bool verbose = false;
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) {
            rounds = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--verbose") == 0) {
            verbose = true;
        } else {
            arguments.push_back(argv[i]);
        }
    }
    const std::vector<std::string> files = collectFiles(arguments);
    if (files.empty()) {
        std::fprintf(stderr, "usage: %s [--rounds N] [--verbose] FILE_OR_DIRECTORY...\n", argv[0]);
        return 2;
    }

    // The export writes palette.dat into the current directory: use a private one.
    std::string exportDir = (std::filesystem::temp_directory_path() / "brackwen-loop-XXXXXX").string();
    if (mkdtemp(&exportDir[0]) == nullptr || chdir(exportDir.c_str()) != 0) {
        std::fprintf(stderr, "cannot create a private directory\n");
        return 1;
    }
    std::FILE* trace = std::freopen("/dev/null", "w", stdout);
    (void)trace;

    size_t loads = 0;
    size_t succeeded = 0;
    size_t contractBroken = 0;
    CountingHost host;
    {
        IlbmImage image(host);
        const std::string missing = exportDir + "/missing.iff";
        for (int round = 0; round < rounds; ++round) {
            // Odd rounds: palette.dat is a directory, so every export that gets that far fails.
            if (round % 2 == 1) {
                unlink("palette.dat");
                mkdir("palette.dat", 0700);
            } else {
                rmdir("palette.dat");
            }
            host.shown = 0;
            if (image.loadFile(missing.c_str()) || host.shown != 1) {
                ++contractBroken;
                std::fprintf(stderr, "%s: a missing file did not fail with one box\n", missing.c_str());
            }
            for (size_t i = 0; i < files.size(); ++i) {
                // Every other load goes into the record as the previous one left it, so the
                // readers store over buffers that are still held.
                if ((i + static_cast<size_t>(round)) % 2 == 0) {
                    image.release();
                }
                // Pairs of files take turns at reading every Amiga form and chunk, so each file is
                // read both ways over two rounds.
                image.extendedReading = (i / 2 + static_cast<size_t>(round)) % 2 == 1;
                host.shown = 0;
                host.last.clear();
                const bool loaded = image.loadFile(files[i].c_str());
                ++loads;
                succeeded += loaded ? 1 : 0;
                if (loaded != (host.shown == 0) || host.shown > 1) {
                    ++contractBroken;
                    std::fprintf(stderr, "%s: loadFile %s after %d boxes\n", files[i].c_str(),
                                 loaded ? "true" : "false", host.shown);
                }
                if (verbose && round == 0) {
                    std::fprintf(stderr, "%-60s %s %s\n", files[i].c_str(), loaded ? "true " : "false",
                                 host.last.c_str());
                }
                (void)image.exportPalette();
            }
        }
        // A record destroyed while it still holds a picture.
        IlbmImage second(host);
        if (!files.empty()) {
            (void)second.loadFile(files.front().c_str());
        }
    }
    unlink("palette.dat");
    rmdir("palette.dat");
    if (chdir("/") == 0) {
        rmdir(exportDir.c_str());
    }
    std::fprintf(stderr, "%zu loads over %zu files, %zu true, %zu false, %zu broken box contracts\n", loads,
                 files.size(), succeeded, loads - succeeded, contractBroken);
    return contractBroken == 0 ? 0 : 1;
}
