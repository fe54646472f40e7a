// In-process decoding speed: loadFile from a file in the page cache to a finished rgbData, per picture
// kind, beside one memcpy of the finished picture's size into a fresh buffer. Both run twice: with
// pages the allocator reuses (the CPU's share) and with pages new to the process every time (what a
// first load pays; the kernel's page faults are a large share of it). Results go to standard error,
// since standard output carries the decoder's trace and is sent to /dev/null while timing.
// Usage: brackwen-decode-bench [--pictures=FOLDER] [Google Benchmark flags]
#include "bench_pictures.h"
#include "ilbm_image.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <new>
#include <string>

namespace {

struct Timing {
    double decodeMs = 0;
    double memcpyMs = 0;
};

// Keeps each benchmark's time per iteration (the median when repetitions are asked for) for the ratio table.
class RecordingReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> millisecondsByName;

    RecordingReporter() : ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            const bool isMedian = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type == Run::RT_Aggregate && !isMedian) continue;
            const std::string name = run.run_name.function_name;
            if (isMedian || medians.count(name) == 0) {
                millisecondsByName[name] = run.GetAdjustedRealTime() * toMilliseconds(run.time_unit);
            }
            if (isMedian) medians[name] = true;
        }
    }

private:
    std::map<std::string, bool> medians;

    static double toMilliseconds(benchmark::TimeUnit unit)
    {
        switch (unit) {
        case benchmark::kNanosecond: return 1e-6;
        case benchmark::kMicrosecond: return 1e-3;
        case benchmark::kMillisecond: return 1;
        case benchmark::kSecond: return 1e3;
        }
        return 1;
    }
};

enum class Pages { Reused, Fresh };

// The least time of the repetitions: on a shared machine, the run that other work disturbed least.
double minimum(const std::vector<double>& values)
{
    double least = values.empty() ? 0 : values[0];
    for (double value : values) least = value < least ? value : least;
    return least;
}

const char* pagesName(Pages pages)
{
    return pages == Pages::Reused ? "reused" : "fresh";
}

// glibc's defaults sit between the two: a freed large block raises the mmap threshold, and a heap
// top above the trim threshold goes back to the kernel, so whether a size is faulted in anew on
// each load depends on the sizes that went before. Each benchmark fixes it one way.
void usePages(Pages pages)
{
#ifdef __GLIBC__
    if (pages == Pages::Reused) {
        mallopt(M_MMAP_MAX, 0);
        mallopt(M_TRIM_THRESHOLD, 1 << 30);
    } else {
        mallopt(M_MMAP_MAX, 65536);
        mallopt(M_MMAP_THRESHOLD, 128 * 1024);
        mallopt(M_TRIM_THRESHOLD, 128 * 1024);
        malloc_trim(0);
    }
#else
    (void)pages;
#endif
}

void decodeFile(benchmark::State& state, Pages pages, const std::string& path, double megapixels, uint64_t rgbBytes)
{
    usePages(pages);
    for (auto _ : state) {
        IlbmImage image;
        if (!image.loadFile(path.c_str()) || !image.isLoaded()) {
            state.SkipWithError("the picture did not load");
            break;
        }
        benchmark::DoNotOptimize(image.rgbData);
        benchmark::ClobberMemory();
    }
    state.counters["Mpixel"] = benchmark::Counter(megapixels, benchmark::Counter::kIsIterationInvariantRate);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * rgbBytes));
}

void copyPicture(benchmark::State& state, Pages pages, const unsigned char* source, size_t size, double megapixels)
{
    usePages(pages);
    for (auto _ : state) {
        unsigned char* copy = new (std::nothrow) unsigned char[size];
        if (copy == nullptr) {
            state.SkipWithError("out of memory");
            break;
        }
        std::memcpy(copy, source, size);
        benchmark::DoNotOptimize(copy);
        benchmark::ClobberMemory();
        delete[] copy;
    }
    state.counters["Mpixel"] = benchmark::Counter(megapixels, benchmark::Counter::kIsIterationInvariantRate);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

std::string takePicturesFolder(int& argc, char** argv)
{
    std::string folder;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--pictures=", 11) == 0) {
            folder = argv[i] + 11;
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    return folder;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string folder = takePicturesFolder(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;

    char madeFolder[] = "/tmp/brackwen-bench-XXXXXX";
    const bool makePictures = folder.empty();
    if (makePictures) {
        if (mkdtemp(madeFolder) == nullptr) {
            std::perror("mkdtemp");
            return 1;
        }
        folder = madeFolder;
        std::cerr << "Writing the pictures to " << folder << "\n";
        for (const BenchPicture& picture : benchPictures()) {
            if (!writeBenchPicture(picture, folder)) return 1;
        }
    }

    if (std::freopen("/dev/null", "w", stdout) == nullptr) {
        std::perror("/dev/null");
        return 1;
    }

    // One decoded copy of each picture: the memcpy's source, and the check that every file loads.
    std::map<std::string, IlbmImage*> decoded;
    for (const BenchPicture& picture : benchPictures()) {
        const std::string path = folder + "/" + picture.name + ".iff";
        IlbmImage* image = new IlbmImage;
        if (!image->loadFile(path.c_str()) || !image->isLoaded()) {
            std::cerr << "cannot decode " << path << "\n";
            return 1;
        }
        decoded[picture.name] = image;
        const double megapixels = double(picture.width) * picture.height / 1e6;
        const size_t rgbBytes = image->rgbRowStride() * image->rgbHeight;
        for (Pages pages : {Pages::Reused, Pages::Fresh}) {
            const std::string suffix = std::string(picture.name) + "/" + pagesName(pages);
            benchmark::RegisterBenchmark(("decode/" + suffix).c_str(), decodeFile, pages, path, megapixels,
                                         uint64_t(rgbBytes))
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->ComputeStatistics("min", minimum);
            benchmark::RegisterBenchmark(("memcpy/" + suffix).c_str(), copyPicture, pages, image->rgbData,
                                         rgbBytes, megapixels)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->ComputeStatistics("min", minimum);
        }
    }

    RecordingReporter reporter;
    reporter.SetOutputStream(&std::cerr);
    reporter.SetErrorStream(&std::cerr);
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::fprintf(stderr, "\n%-30s %-7s %10s %10s %10s %8s %10s\n", "picture (in process)", "pages", "decode ms",
                 "Mpixel/s", "memcpy ms", "ratio", "goal <= 4");
    for (const BenchPicture& picture : benchPictures()) {
        for (Pages pages : {Pages::Reused, Pages::Fresh}) {
            const std::string suffix = std::string(picture.name) + "/" + pagesName(pages);
            const auto decode = reporter.millisecondsByName.find("decode/" + suffix);
            const auto copy = reporter.millisecondsByName.find("memcpy/" + suffix);
            if (decode == reporter.millisecondsByName.end() || copy == reporter.millisecondsByName.end()) continue;
            const double megapixels = double(picture.width) * picture.height / 1e6;
            const double ratio = decode->second / copy->second;
            std::fprintf(stderr, "%-30s %-7s %10.2f %10.1f %10.2f %8.2f %10s\n", picture.label, pagesName(pages),
                         decode->second, megapixels / (decode->second / 1e3), copy->second, ratio,
                         ratio <= 4 ? "met" : "MISSED");
        }
    }

    for (auto& entry : decoded) delete entry.second;
    if (makePictures) {
        for (const BenchPicture& picture : benchPictures()) {
            std::remove((folder + "/" + picture.name + ".iff").c_str());
        }
        rmdir(madeFolder);
    }
    benchmark::Shutdown();
    return 0;
}
