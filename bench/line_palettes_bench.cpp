// In-process cost of per-line palettes: loadBytes of a picture with its PCHG or SHAM chunk (the
// extended reading on) against the same picture without it, so the difference is the chunk's
// reading and the palette refills of the rows it changes. Pictures are made in memory; results go
// to standard error, standard output (the trace) to /dev/null.
// Usage: brackwen-line-palettes-bench [Google Benchmark flags]
#include "ilbm_builder.h"
#include "ilbm_image.h"
#include "line_palette_chunks.h"
#include "picture_fixtures.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

namespace {

struct Picture {
    const char* name;
    Bytes withChunk;
    Bytes without;
};

// Plane bits that change often, as a dithered HAM picture's do.
uint64_t noise(uint32_t x, uint32_t y)
{
    uint32_t v = x * 2654435761u ^ (y + 1) * 2246822519u;
    return (v ^ (v >> 13)) >> 5;
}

Bytes colourMap(uint32_t entries)
{
    Bytes map;
    for (uint32_t i = 0; i < entries; ++i) {
        map.push_back(uint8_t(i * 17));
        map.push_back(uint8_t(255 - i * 5));
        map.push_back(uint8_t(i * 3));
    }
    return map;
}

Bytes file(uint16_t width, uint16_t height, uint8_t planes, uint32_t camg, uint32_t entries, const char* id,
           const Bytes& chunk)
{
    IlbmBuilder builder;
    builder.bmhd(bitmapHeader(width, height, planes, 1)).cmap(colourMap(entries));
    if (camg) builder.camg(camg);
    if (id) builder.chunk(id, chunk);
    builder.packedBody(planarBody(width, height, planes, false, noise));
    return builder.bytes();
}

std::vector<Picture> pictures()
{
    std::vector<Picture> out;
    // SHAM: 16 new base colours on each of 256 rows of a HAM6 picture.
    std::vector<std::vector<uint16_t>> slices(256);
    for (uint32_t s = 0; s < 256; ++s)
        for (uint32_t i = 0; i < 16; ++i) slices[s].push_back(uint16_t((s * 7 + i * 3) & 0xFFF));
    out.push_back({"sham-ham6-320x256", file(320, 256, 6, 0x800, 16, "SHAM", shamChunk(slices)),
                   file(320, 256, 6, 0x800, 16, nullptr, {})});
    // PCHG, small records packed: 8 registers of a 32-colour picture on every row.
    PchgChunk small;
    small.compression = 1;
    for (int32_t row = 0; row < 256; ++row) {
        PchgLine line{row, {}};
        for (uint32_t i = 0; i < 8; ++i)
            line.changes.push_back(nibbleColour((uint32_t(row) + 4 * i) & 31, uint8_t(row & 15), uint8_t(i), uint8_t(15 - i)));
        small.lines.push_back(line);
    }
    out.push_back({"pchg-small-huffman-5planes-320x256", file(320, 256, 5, 0, 32, "PCHG", small.bytes()),
                   file(320, 256, 5, 0, 32, nullptr, {})});
    // PCHG, big records: 64 registers of a 256-colour picture on every row.
    PchgChunk big;
    big.flags = 2;
    for (int32_t row = 0; row < 512; ++row) {
        PchgLine line{row, {}};
        for (uint32_t i = 0; i < 64; ++i)
            line.changes.push_back({(uint32_t(row) + 4 * i) & 255, uint8_t(row), uint8_t(i * 4), uint8_t(row ^ i)});
        big.lines.push_back(line);
    }
    out.push_back({"pchg-big-8planes-640x512", file(640, 512, 8, 0, 256, "PCHG", big.bytes()),
                   file(640, 512, 8, 0, 256, nullptr, {})});
    return out;
}

void load(benchmark::State& state, const Bytes* bytes, bool extended)
{
    for (auto _ : state) {
        IlbmImage image;
        image.extendedReading = extended;
        if (!image.loadBytes(bytes->data(), bytes->size(), "bench.iff") || !image.isLoaded()) {
            state.SkipWithError("the picture did not load");
            break;
        }
        benchmark::DoNotOptimize(image.rgbData);
        benchmark::ClobberMemory();
    }
}

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
    if (std::freopen("/dev/null", "w", stdout) == nullptr) {
        std::perror("/dev/null");
        return 1;
    }
    static const std::vector<Picture> all = pictures();
    for (const Picture& picture : all) {
        const std::string name = picture.name;
        const std::pair<const char*, std::pair<const Bytes*, bool>> runs[] = {
            {"/with-chunk", {&picture.withChunk, true}},
            {"/without-chunk", {&picture.without, true}},
            {"/with-chunk-mode-off", {&picture.withChunk, false}},
        };
        for (const auto& run : runs)
            benchmark::RegisterBenchmark((name + run.first).c_str(), load, run.second.first, run.second.second)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
    }
    benchmark::ConsoleReporter reporter;
    reporter.SetOutputStream(&std::cerr);
    reporter.SetErrorStream(&std::cerr);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
