// brackwen-first-load: the time of one loadFile as the viewer meets it, the first in a fresh process,
// in the native and the Windows build alike (scripts/bench runs the .exe under Wine). Then, on request,
// further loads into the same process and one memcpy of the finished picture into reused pages.
// Usage: brackwen-first-load FILE [--again N] [--small-pages] [--trace PATH]
//   prints "first MS" and with --again also "again MS" (the least of N) and "memcpy MS" (the least
//   of N); the trace goes to the null device, or to the file PATH. --small-pages (Linux) keeps the
//   process on 4 KiB pages.
#include "ilbm_image.h"
#include "viewer_memory.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#if defined(__linux__)
#include <sys/prctl.h>
#endif

namespace {

#if defined(_WIN32)
const char* const NULL_DEVICE = "NUL";
#else
const char* const NULL_DEVICE = "/dev/null";
#endif

double millisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The viewer's memory, as in the viewer.
ViewerMemory viewerMemory;

bool timedLoad(const char* path, double& milliseconds)
{
    IlbmImage image(viewerMemory);
    const auto start = std::chrono::steady_clock::now();
    const bool loaded = image.loadFile(path) && image.isLoaded();
    milliseconds = millisecondsSince(start);
    return loaded;
}

int usage()
{
    std::fputs("usage: brackwen-first-load FILE [--again N] [--small-pages] [--trace PATH]\n", stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        return usage();
    }
    const char* path = argv[1];
    int again = 0;
    bool smallPages = false;
    const char* tracePath = NULL_DEVICE;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--again") == 0 && i + 1 < argc) {
            again = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--trace") == 0 && i + 1 < argc) {
            tracePath = argv[++i];
        } else if (std::strcmp(argv[i], "--small-pages") == 0) {
            smallPages = true;
        } else {
            return usage();
        }
    }
    if (smallPages) {
#if defined(__linux__)
        if (prctl(PR_SET_THP_DISABLE, 1, 0, 0, 0) != 0) {
            std::perror("prctl");
            return 1;
        }
#endif
    }
    if (std::freopen(tracePath, "w", stdout) == nullptr) {
        std::perror(tracePath);
        return 1;
    }

    double first = 0;
    if (!timedLoad(path, first)) {
        std::fprintf(stderr, "cannot decode %s\n", path);
        return 1;
    }
    std::fprintf(stderr, "first %.3f\n", first);
    if (again <= 0) {
        return 0;
    }

    double leastLoad = 0;
    for (int i = 0; i < again; ++i) {
        double milliseconds = 0;
        if (!timedLoad(path, milliseconds)) {
            return 1;
        }
        leastLoad = i == 0 || milliseconds < leastLoad ? milliseconds : leastLoad;
    }
    IlbmImage image(viewerMemory);
    if (!image.loadFile(path)) {
        return 1;
    }
    const size_t size = image.rgbRowStride() * image.rgbHeight;
    std::vector<unsigned char> copy(size, 1);
    double leastCopy = 0;
    for (int i = 0; i < again; ++i) {
        const auto start = std::chrono::steady_clock::now();
        std::memcpy(copy.data(), image.rgbData, size);
        const double milliseconds = millisecondsSince(start);
        leastCopy = i == 0 || milliseconds < leastCopy ? milliseconds : leastCopy;
    }
    // The copy is read back, so it cannot be left out.
    volatile unsigned char seen = copy[size / 2];
    (void)seen;
    std::fprintf(stderr, "again %.3f\nmemcpy %.3f\n", leastLoad, leastCopy);
    return 0;
}
