// In-process decoding speed: loadFile from a file in the page cache to a finished rgbData, per picture
// kind, beside one memcpy of the finished picture's size: into a buffer allocated once (the copy
// alone) and into a buffer mapped fresh each time (the copy plus the kernel's first touch of every
// page, which a fresh picture also pays). Results go to standard error, since standard output
// carries the decoder's trace and is sent to /dev/null while timing.
// Usage: brackwen-decode-bench [--pictures=FOLDER] [Google Benchmark flags]
#include "bench_pictures.h"
#include "ilbm_image.h"
#include "viewer_memory.h"

#include <benchmark/benchmark.h>

#include <sys/mman.h>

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
    std::map<std::string, double> millisecondsByName;  // the median, or the one run
    std::map<std::string, double> leastByName;         // the least, when repetitions are asked for

    // Tabular output gives the user counters columns of their own; the colour option is left out,
    // so no escape codes are written.
    RecordingReporter() : ConsoleReporter(OO_Tabular) {}

    // The base class prints first, then the same runs are filed by name. With repetitions asked
    // for, the single runs come before their aggregates, which the median rule below must cope
    // with.
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // A run that ended in SkipWithError has no usable time. Its name stays out of both
            // maps, and main then prints no row for that picture.
            if (run.error_occurred) continue;
            const bool isMedian = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            // The function name is the registered one, without the "/real_time" suffix that
            // UseRealTime adds to the full name, so main can look it up unchanged.
            const std::string name = run.run_name.function_name;
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "min") {
                leastByName[name] = run.GetAdjustedRealTime() * toMilliseconds(run.time_unit);
            }
            if (run.run_type == Run::RT_Aggregate && !isMedian) continue;
            // Single runs overwrite each other until a median arrives, and the median then stays.
            // Repetitions of 5, 4 and 9 ms store 5, 4, 9 in turn, then the median 5; leastByName
            // gets 4.
            if (isMedian || medians.count(name) == 0) {
                millisecondsByName[name] = run.GetAdjustedRealTime() * toMilliseconds(run.time_unit);
            }
            if (isMedian) medians[name] = true;
        }
    }

private:
    std::map<std::string, bool> medians;

    // Factor from a run's own unit to milliseconds, because GetAdjustedRealTime is already scaled
    // to that unit: 2,000,000 ns times 1e-6 is 2 ms.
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

enum class Target { Warm, Fresh };

// The text becomes part of the registered benchmark name; main's final table looks up
// "memcpy-warm/" and "memcpy-fresh/", so both places must change together.
const char* targetName(Target target)
{
    return target == Target::Warm ? "warm" : "fresh";
}

// The least time of the repetitions: on a shared machine, the run that other work disturbed least.
double minimum(const std::vector<double>& values)
{
    double least = values.empty() ? 0 : values[0];
    for (double value : values) least = value < least ? value : least;
    return least;
}

// The viewer's memory, as in the viewer: the body and the picture freed by one load are what the
// next one writes into.
ViewerMemory viewerMemory;

void decodeFile(benchmark::State& state, const std::string& path, bool extended, double megapixels, uint64_t rgbBytes)
{
    for (auto _ : state) {
        IlbmImage image(viewerMemory);
        image.extendedReading = extended;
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

void copyPicture(benchmark::State& state, Target target, const unsigned char* source, size_t size, double megapixels)
{
    unsigned char* warm = target == Target::Warm ? new (std::nothrow) unsigned char[size] : nullptr;
    // A null buffer is normal for Fresh, so the target has to be tested as well before calling it
    // a failed allocation.
    if (target == Target::Warm && warm == nullptr) {
        state.SkipWithError("out of memory");
        return;
    }
    // Writing every byte before the loop brings the pages in, so page faults do not count towards
    // the warm copy.
    if (warm != nullptr) std::memset(warm, 0, size);
    for (auto _ : state) {
        unsigned char* copy = warm;
        if (copy == nullptr) {
            // An anonymous mapping gets its pages at the first write, so the memcpy below takes
            // the page faults. Mapping and unmapping are timed too.
            void* mapped = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (mapped == MAP_FAILED) {
                state.SkipWithError("mmap failed");
                break;
            }
            copy = static_cast<unsigned char*>(mapped);
        }
        std::memcpy(copy, source, size);
        benchmark::DoNotOptimize(copy);
        benchmark::ClobberMemory();
        // In the Fresh case warm is null and copy is not, so the mapping is released; in the Warm
        // case they are equal and the buffer is kept for the next iteration.
        if (copy != warm) munmap(copy, size);
    }
    delete[] warm;
    state.counters["Mpixel"] = benchmark::Counter(megapixels, benchmark::Counter::kIsIterationInvariantRate);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

// Takes the folder option out of argv by closing the gap in place, and lowers argc. The last such
// option wins, and an empty value counts as none given.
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
        benchmark::RegisterBenchmark((std::string("decode/") + picture.name).c_str(), decodeFile, path, false,
                                     megapixels, uint64_t(rgbBytes))
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->ComputeStatistics("min", minimum);
        for (Target target : {Target::Warm, Target::Fresh}) {
            const std::string name = std::string("memcpy-") + targetName(target) + "/" + picture.name;
            benchmark::RegisterBenchmark(name.c_str(), copyPicture, target, image->rgbData, rgbBytes, megapixels)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->ComputeStatistics("min", minimum);
        }
    }

    // The extended reading's forms, timed beside the ILBM picture of the same content and size.
    for (const ExtendedBenchPicture& extended : extendedBenchPictures()) {
        const BenchPicture& picture = extended.picture;
        const std::string path = folder + "/" + picture.name + ".iff";
        if (makePictures && !writeBenchPicture(picture, folder)) return 1;
        // A folder of brackwen-make-bench-pictures holds the ILBM pictures only.
        if (!makePictures && access(path.c_str(), R_OK) != 0) continue;
        IlbmImage image;
        image.extendedReading = true;
        if (!image.loadFile(path.c_str()) || !image.isLoaded()) {
            std::cerr << "cannot decode " << path << "\n";
            return 1;
        }
        const double megapixels = double(picture.width) * picture.height / 1e6;
        benchmark::RegisterBenchmark((std::string("decode/") + picture.name).c_str(), decodeFile, path,
                                     extended.ilbmName != nullptr, megapixels,
                                     uint64_t(image.rgbRowStride() * image.rgbHeight))
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->ComputeStatistics("min", minimum);
    }

    RecordingReporter reporter;
    reporter.SetOutputStream(&std::cerr);
    reporter.SetErrorStream(&std::cerr);
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::fprintf(stderr, "\n%-28s %10s %9s %9s %12s %12s %11s %11s\n", "picture (in process)", "decode ms",
                 "least ms", "Mpixel/s", "memcpy warm", "memcpy fresh", "vs warm", "vs fresh");
    for (const BenchPicture& picture : benchPictures()) {
        const auto& times = reporter.millisecondsByName;
        const std::string decodeName = std::string("decode/") + picture.name;
        const auto decode = times.find(decodeName);
        const auto warm = times.find(std::string("memcpy-warm/") + picture.name);
        const auto fresh = times.find(std::string("memcpy-fresh/") + picture.name);
        if (decode == times.end() || warm == times.end() || fresh == times.end()) continue;
        const auto least = reporter.leastByName.find(decodeName);
        const double leastMs = least != reporter.leastByName.end() ? least->second : decode->second;
        const double megapixels = double(picture.width) * picture.height / 1e6;
        const double ratioWarm = decode->second / warm->second;
        const double ratioFresh = decode->second / fresh->second;
        std::fprintf(stderr, "%-28s %10.2f %9.2f %9.1f %12.2f %12.2f %6.1fx %-4s %6.1fx %-4s\n", picture.label,
                     decode->second, leastMs, megapixels / (decode->second / 1e3), warm->second, fresh->second,
                     ratioWarm, ratioWarm <= 4 ? "met" : "MISS", ratioFresh, ratioFresh <= 4 ? "met" : "MISS");
    }
    std::fprintf(stderr, "decode ms and the memcpy columns are medians of the repetitions; vs: decode median over "
                         "memcpy median (goal <= 4x)\n");

    std::fprintf(stderr, "\n%-28s %10s %-28s %10s %8s\n", "extended form", "decode ms", "beside ILBM", "decode ms",
                 "ratio");
    for (const ExtendedBenchPicture& extended : extendedBenchPictures()) {
        if (extended.ilbmName == nullptr) continue;
        const auto& times = reporter.millisecondsByName;
        const auto form = times.find(std::string("decode/") + extended.picture.name);
        const auto ilbm = times.find(std::string("decode/") + extended.ilbmName);
        if (form == times.end() || ilbm == times.end()) continue;
        const double ratio = form->second / ilbm->second;
        std::fprintf(stderr, "%-28s %10.2f %-28s %10.2f %7.2fx %s\n", extended.picture.label, form->second,
                     extended.ilbmName, ilbm->second, ratio, ratio <= 1.5 ? "met" : "MISS");
    }
    std::fprintf(stderr, "ratio: the form's decode median over the ILBM picture's (goal <= 1.5x)\n");

    for (auto& entry : decoded) delete entry.second;
    if (makePictures) {
        for (const BenchPicture& picture : benchPictures()) {
            std::remove((folder + "/" + picture.name + ".iff").c_str());
        }
        for (const ExtendedBenchPicture& extended : extendedBenchPictures()) {
            std::remove((folder + "/" + extended.picture.name + ".iff").c_str());
        }
        rmdir(madeFolder);
    }
    benchmark::Shutdown();
    return 0;
}
