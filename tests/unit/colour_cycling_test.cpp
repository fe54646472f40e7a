// Colour cycling: the rule (rotation forward and back, CCRT's direction, DRNG rings with the EA
// examples, step counts and step times at a moment, the guards), the range chunks read from a file
// with the trace and picture of a skipped chunk, and the cycled picture against a fresh load of the
// same picture with the cycled colour map, exact back at time 0.
#include "colour_range_reading.h"
#include "cycled_picture.h"
#include "ilbm_builder.h"
#include "ilbm_image.h"
#include "ilbm_oracle.h"
#include "picture_fixtures.h"
#include "recording_host.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr uint64_t SECOND = 1000000;
// The first step of a rate of 16384 (60 a second): ceil(10^6 / 60) microseconds.
constexpr uint64_t STEP = 16667;

Bytes crng(int rate, int flags, int low, int high)
{
    Bytes out;
    appendBigEndian16(out, 0);
    appendBigEndian16(out, static_cast<uint16_t>(rate));
    appendBigEndian16(out, static_cast<uint16_t>(flags));
    out.push_back(static_cast<uint8_t>(low));
    out.push_back(static_cast<uint8_t>(high));
    return out;
}

Bytes ccrt(int direction, int start, int end, int32_t seconds, int32_t microseconds)
{
    Bytes out;
    appendBigEndian16(out, static_cast<uint16_t>(direction));
    out.push_back(static_cast<uint8_t>(start));
    out.push_back(static_cast<uint8_t>(end));
    appendBigEndian32(out, static_cast<uint32_t>(seconds));
    appendBigEndian32(out, static_cast<uint32_t>(microseconds));
    appendBigEndian16(out, 0);
    return out;
}

// A DRNG cell: a register {cell, register}, or a fixed colour {cell, r, g, b}.
struct DrngCell {
    int cell;
    int reg;  // -1: the colour below
    uint8_t rgb[3];
};

Bytes drng(int low, int high, int rate, int flags, const std::vector<DrngCell>& cells)
{
    Bytes colours, registers;
    for (const DrngCell& c : cells) {
        if (c.reg < 0) {
            colours.insert(colours.end(), {static_cast<uint8_t>(c.cell), c.rgb[0], c.rgb[1], c.rgb[2]});
        } else {
            registers.insert(registers.end(), {static_cast<uint8_t>(c.cell), static_cast<uint8_t>(c.reg)});
        }
    }
    Bytes out = {static_cast<uint8_t>(low), static_cast<uint8_t>(high)};
    appendBigEndian16(out, static_cast<uint16_t>(rate));
    appendBigEndian16(out, static_cast<uint16_t>(flags));
    out.push_back(static_cast<uint8_t>(colours.size() / 4));
    out.push_back(static_cast<uint8_t>(registers.size() / 2));
    out.insert(out.end(), colours.begin(), colours.end());
    out.insert(out.end(), registers.begin(), registers.end());
    return out;
}

struct Chunk {
    const char* id;
    Bytes data;
};

ColourRangeList rangesOf(const std::vector<Chunk>& chunks)
{
    ColourRangeList list;
    for (const Chunk& c : chunks) readColourRange(c.id, c.data.data(), c.data.size(), list);
    return list;
}

// A palette of `entries` colours, each register its own grey-free colour: register r is (r, 100 + r, 200 - r).
Bytes basePalette(uint32_t entries)
{
    Bytes out;
    for (uint32_t r = 0; r < entries; ++r) out.insert(out.end(), {uint8_t(r), uint8_t(100 + r), uint8_t(200 - r)});
    return out;
}

// Which base register (or fixed colour, as 1000 + its red) each register shows in a cycled palette.
std::vector<int> shownRegisters(const ColourRangeList& list, uint32_t entries, uint64_t elapsed)
{
    const Bytes base = basePalette(entries);
    Bytes out(3 * entries);
    cycledPalette(list, base.data(), entries, elapsed, out.data());
    std::vector<int> shown;
    for (uint32_t r = 0; r < entries; ++r) {
        const uint8_t red = out[3 * r];
        const bool isBase = out[3 * r + 1] == uint8_t(100 + red) && out[3 * r + 2] == uint8_t(200 - red);
        shown.push_back(isBase ? red : 1000 + red);
    }
    return shown;
}

struct RotationCase {
    const char* name;
    std::vector<Chunk> chunks;
    uint32_t entries;
    uint64_t elapsed;
    std::vector<int> wanted;  // the base register each register shows
};

TEST(ColourCyclingRule, RegistersRotateAsTheChunksSay)
{
    const uint8_t orange[3] = {250, 0, 0}, blue[3] = {251, 0, 0}, green[3] = {252, 0, 0}, yellow[3] = {253, 0, 0};
    const std::vector<RotationCase> cases = {
        {"CRNG at 0 s: as stored", {{"CRNG", crng(16384, 1, 1, 4)}}, 6, 0, {0, 1, 2, 3, 4, 5}},
        // Forward: new[i+1] = old[i], the colour in high wraps to low.
        {"CRNG forward, one step", {{"CRNG", crng(16384, 1, 1, 4)}}, 6, STEP, {0, 4, 1, 2, 3, 5}},
        {"CRNG forward, two steps", {{"CRNG", crng(16384, 1, 1, 4)}}, 6, 2 * STEP, {0, 3, 4, 1, 2, 5}},
        {"CRNG forward, a whole turn", {{"CRNG", crng(16384, 1, 1, 4)}}, 6, 4 * STEP, {0, 1, 2, 3, 4, 5}},
        {"CRNG reverse, one step", {{"CRNG", crng(16384, 3, 1, 4)}}, 6, STEP, {0, 2, 3, 4, 1, 5}},
        {"CRNG written high first", {{"CRNG", crng(16384, 1, 4, 1)}}, 6, STEP, {0, 4, 1, 2, 3, 5}},
        {"CRNG rate 273: one step a second", {{"CRNG", crng(273, 1, 0, 2)}}, 3, SECOND + 1000, {2, 0, 1}},
        {"CRNG rate above 16384 clamped", {{"CRNG", crng(32000, 1, 0, 2)}}, 3, STEP, {2, 0, 1}},
        // CCRT: a positive direction runs against CRNG's normal motion (GrafX2, PyDPainter).
        {"CCRT direction 1", {{"CCRT", ccrt(1, 0, 2, 1, 0)}}, 3, SECOND, {1, 2, 0}},
        {"CCRT direction -1", {{"CCRT", ccrt(-1, 0, 2, 0, 500000)}}, 3, SECOND / 2, {2, 0, 1}},
        {"CCRT microseconds past a million", {{"CCRT", ccrt(-1, 0, 2, 0, 1500000)}}, 3, 1499999, {0, 1, 2}},
        // EA's first example: [1][3][8][2], one step gives 2<-8, 8<-3, 3<-1, 1<-2.
        {"DRNG of registers", {{"DRNG", drng(0, 3, 16384, 1, {{0, 1, {}}, {1, 3, {}}, {2, 8, {}}, {3, 2, {}}})}}, 9,
         STEP, {0, 2, 8, 1, 4, 5, 6, 7, 3}},
        // EA's second: [1][orange][blue][2][green][yellow]: step 1 gives 1=yellow, 2=blue; step 3
        // swaps the two original colours.
        {"DRNG with colours, one step",
         {{"DRNG", drng(0, 5, 16384, 1, {{0, 1, {}}, {1, -1, {orange[0]}}, {2, -1, {blue[0]}}, {3, 2, {}},
                                          {4, -1, {green[0]}}, {5, -1, {yellow[0]}}})}},
         3, STEP, {0, 1000 + yellow[0], 1000 + blue[0]}},
        {"DRNG with colours, three steps",
         {{"DRNG", drng(0, 5, 16384, 1, {{0, 1, {}}, {1, -1, {orange[0]}}, {2, -1, {blue[0]}}, {3, 2, {}},
                                          {4, -1, {green[0]}}, {5, -1, {yellow[0]}}})}},
         3, 3 * STEP, {0, 2, 1}},
        {"DRNG cells outside min..max ignored", {{"DRNG", drng(0, 1, 16384, 1, {{0, 0, {}}, {1, 1, {}}, {7, 2, {}}})}}, 3,
         STEP, {1, 0, 2}},
        {"two ranges side by side", {{"CRNG", crng(16384, 1, 0, 1)}, {"CRNG", crng(8192, 1, 2, 4)}}, 5, STEP,
         {1, 0, 2, 3, 4}},
        {"CCRT over a CRNG's registers gives way to it", {{"CCRT", ccrt(1, 0, 2, 0, 1)}, {"CRNG", crng(16384, 1, 0, 2)}}, 3,
         STEP, {2, 0, 1}},
        {"CCRT over other registers cycles too", {{"CCRT", ccrt(1, 0, 1, 0, 1)}, {"CRNG", crng(273, 1, 2, 3)}}, 4, 1,
         {1, 0, 2, 3}},
        // The guards: nothing moves.
        {"rate 0", {{"CRNG", crng(0, 1, 0, 2)}}, 3, 10 * SECOND, {0, 1, 2}},
        {"negative rate", {{"CRNG", crng(-5, 1, 0, 2)}}, 3, 10 * SECOND, {0, 1, 2}},
        {"inactive", {{"CRNG", crng(16384, 2, 0, 2)}}, 3, 10 * SECOND, {0, 1, 2}},
        {"low equal to high", {{"CRNG", crng(16384, 1, 1, 1)}}, 3, 10 * SECOND, {0, 1, 2}},
        {"past the palette", {{"CRNG", crng(16384, 1, 1, 3)}}, 3, 10 * SECOND, {0, 1, 2}},
        {"CCRT direction 0", {{"CCRT", ccrt(0, 0, 2, 1, 0)}}, 3, 10 * SECOND, {0, 1, 2}},
        {"CCRT interval 0", {{"CCRT", ccrt(1, 0, 2, 0, 0)}}, 3, 10 * SECOND, {0, 1, 2}},
        {"CCRT negative seconds", {{"CCRT", ccrt(1, 0, 2, -1, 0)}}, 3, 10 * SECOND, {0, 1, 2}},
        {"DRNG inactive", {{"DRNG", drng(0, 1, 16384, 0, {{0, 0, {}}, {1, 1, {}}})}}, 2, 10 * SECOND, {0, 1}},
        {"DRNG of colours only", {{"DRNG", drng(0, 1, 16384, 1, {{0, -1, {orange[0]}}, {1, -1, {blue[0]}}})}}, 2,
         10 * SECOND, {0, 1}},
        {"DRNG of one cell", {{"DRNG", drng(0, 3, 16384, 1, {{0, 1, {}}})}}, 2, 10 * SECOND, {0, 1}},
        {"short chunks", {{"CRNG", Bytes(7, 1)}, {"CCRT", Bytes(11, 1)}, {"DRNG", Bytes(7, 1)}}, 3, 10 * SECOND, {0, 1, 2}},
    };
    for (const RotationCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shownRegisters(rangesOf(c.chunks), c.entries, c.elapsed), c.wanted);
    }
}

TEST(ColourCyclingRule, DrngCountsBeyondTheChunkAreClampedToWhatIsThere)
{
    Bytes data = drng(0, 2, 16384, 1, {{0, 0, {}}, {1, 1, {}}, {2, 2, {}}});
    data[7] = 200;  // nregs claims 200 cells; 3 are there
    const ColourRangeList list = rangesOf({{"DRNG", data}});
    ASSERT_EQ(list.count, 1u);
    EXPECT_EQ(list.ranges[0].cellCount, 3u);
    EXPECT_EQ(shownRegisters(list, 3, STEP), (std::vector<int>{2, 0, 1}));
}

TEST(ColourCyclingRule, StepsAndStepTimesComeFromTheElapsedTime)
{
    struct StepCase {
        const char* name;
        Chunk chunk;
        uint64_t elapsed;
        uint64_t steps;
        uint64_t next;
    };
    // 16384 is 60 steps a second: step k at ceil(k x 10^6 / 60) microseconds.
    const std::vector<StepCase> cases = {
        {"rate 16384 at 0", {"CRNG", crng(16384, 1, 0, 1)}, 0, 0, 16667},
        {"rate 16384 just before step 1", {"CRNG", crng(16384, 1, 0, 1)}, 16666, 0, 16667},
        {"rate 16384 at step 1", {"CRNG", crng(16384, 1, 0, 1)}, 16667, 1, 33334},
        {"rate 16384 after an hour", {"CRNG", crng(16384, 1, 0, 1)}, 3600 * SECOND, 216000, 3600 * SECOND + 16667},
        {"rate 8192: 30 a second", {"CRNG", crng(8192, 1, 0, 1)}, SECOND, 30, SECOND + 33334},
        // 273 x 60 / 16384 steps a second: step 1 at 16384 x 10^6 / 16380 = 1000244.2 microseconds.
        {"rate 273 at 1 s", {"CRNG", crng(273, 1, 0, 1)}, SECOND, 0, 1000245},
        {"rate 273 after a day", {"CRNG", crng(273, 1, 0, 1)}, 86400 * SECOND, 86378, 86400 * SECOND + 93773},
        {"CCRT 0.25 s", {"CCRT", ccrt(1, 0, 1, 0, 250000)}, SECOND, 4, 1250000},
        {"CCRT 2 s", {"CCRT", ccrt(1, 0, 1, 2, 0)}, 3 * SECOND, 1, 4 * SECOND},
        {"DRNG as CRNG", {"DRNG", drng(0, 1, 16384, 1, {{0, 0, {}}, {1, 1, {}}})}, 16667, 1, 33334},
        {"rate 0 never steps", {"CRNG", crng(0, 1, 0, 1)}, SECOND, 0, UINT64_MAX},
        {"far in the future", {"CRNG", crng(16384, 1, 0, 1)}, UINT64_MAX - 5, 1106804644422573u, UINT64_MAX},
    };
    for (const StepCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ColourRangeList list = rangesOf({c.chunk});
        ASSERT_EQ(list.count, 1u);
        const uint64_t steps = rangeSteps(list.ranges[0], c.elapsed);
        EXPECT_EQ(steps, c.steps);
        const uint64_t next = nextRangeStep(list.ranges[0], c.elapsed);
        EXPECT_EQ(next, c.next);
        if (next != UINT64_MAX) {
            EXPECT_EQ(rangeSteps(list.ranges[0], next), steps + 1);
            EXPECT_EQ(rangeSteps(list.ranges[0], next - 1), steps);
        }
    }
}

TEST(ColourCyclingRule, ThePaletteChangesAtTheFirstStepOfAnyRange)
{
    const ColourRangeList list = rangesOf({{"CRNG", crng(8192, 1, 0, 1)}, {"CCRT", ccrt(1, 2, 3, 0, 20000)},
                                            {"CRNG", crng(16384, 0, 4, 5)}});
    EXPECT_EQ(nextPaletteChange(list, 6, 0), 20000u);
    EXPECT_EQ(nextPaletteChange(list, 6, 20000), 33334u);
    EXPECT_EQ(nextPaletteChange(list, 6, 33334), 40000u);
    EXPECT_TRUE(anyRangeCycles(list, 6));
    EXPECT_FALSE(anyRangeCycles(list, 1));  // no range fits one register
    EXPECT_EQ(nextPaletteChange(list, 1, 0), UINT64_MAX);
}

TEST(ColourCyclingRule, RangesPastTheLimitAreDropped)
{
    std::vector<Chunk> chunks(MAX_COLOUR_RANGES + 3, Chunk{"CRNG", crng(16384, 1, 0, 1)});
    EXPECT_EQ(rangesOf(chunks).count, MAX_COLOUR_RANGES);
}

// A 4-plane 40 x 6 picture: each pixel's register from its place, so every register shows.
Bytes palettePicture(const std::vector<Chunk>& ranges, const Bytes& colourMap, uint32_t planes = 4, uint32_t camg = 0,
                     uint32_t height = 6, bool rangesFirst = true)
{
    IlbmBuilder file;
    file.bmhd(bitmapHeader(40, static_cast<uint16_t>(height), static_cast<uint8_t>(planes), 1));
    if (camg != 0) file.camg(camg);
    file.cmap(colourMap);
    if (rangesFirst)
        for (const Chunk& c : ranges) file.chunk(c.id, c.data);
    // Row 1 uses only registers 8..15, so it keeps its colours when only 0..7 cycle.
    file.packedBody(planarBody(40, height, planes, false, [planes](uint32_t x, uint32_t y) {
        const uint64_t bits = y == 1 ? 8 + (x % 8) : (x * 3 + y * 7) % (1u << planes);
        return bits & ((1u << planes) - 1);
    }));
    if (!rangesFirst)
        for (const Chunk& c : ranges) file.chunk(c.id, c.data);
    return file.bytes();
}

Bytes loadedRgb(const Bytes& file)
{
    RecordingHost host;
    IlbmImage image(host);
    EXPECT_TRUE(image.loadBytes(file.data(), file.size(), "picture"));
    return rgbBytes(image);
}

struct PictureCase {
    const char* name;
    std::vector<Chunk> ranges;
    uint32_t colours;
    uint32_t planes;
    uint32_t camg;
    uint32_t cycledEntries;  // the registers the ranges may move in this mode
};

TEST(CycledPicture, EachMomentIsTheSamePictureLoadedWithTheCycledColourMap)
{
    const std::vector<PictureCase> cases = {
        {"palette, CRNG 0..7", {{"CRNG", crng(16384, 1, 0, 7)}}, 16, 4, 0, 16},
        {"palette, reverse CRNG and a CCRT", {{"CRNG", crng(8192, 3, 2, 5)}, {"CCRT", ccrt(1, 9, 12, 0, 40000)}}, 16, 4, 0, 16},
        {"palette, DRNG", {{"DRNG", drng(0, 3, 16384, 1, {{0, 3, {}}, {1, -1, {9, 9, 9}}, {2, 6, {}}, {3, 1, {}}})}}, 16, 4,
         0, 16},
        {"palette of 8 colours: past the map black", {{"CRNG", crng(16384, 1, 1, 6)}}, 8, 4, 0, 8},
        {"HAM6, base registers cycled", {{"CRNG", crng(16384, 1, 0, 7)}}, 16, 6, 0x800, 16},
        {"EHB, halves follow", {{"CRNG", crng(16384, 1, 1, 20)}}, 32, 6, 0x80, 32},
    };
    for (const PictureCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes base = basePalette(c.colours);
        const Bytes file = palettePicture(c.ranges, base, c.planes, c.camg);
        RecordingHost host;
        IlbmImage image(host);
        ASSERT_TRUE(image.loadBytes(file.data(), file.size(), "picture"));
        const Bytes opened = rgbBytes(image);
        const std::string trace = host.trace;
        CycledPicture cycled(host);
        ASSERT_TRUE(cycled.start(image));
        EXPECT_EQ(host.trace, trace) << "cycling writes no trace";
        uint64_t t = 0;
        Bytes before = opened;
        for (int step = 0; step < 12; ++step) {
            t = cycled.nextChange(t);
            ASSERT_NE(t, UINT64_MAX);
            ChangedRows changed;
            cycled.showAt(image, t, changed);
            // The oracle: the same file with the palette at t as its colour map.
            Bytes map(base.size());
            cycledPalette(image.colourRanges, base.data(), c.cycledEntries, t, map.data());
            std::copy(base.begin() + 3 * c.cycledEntries, base.end(), map.begin() + 3 * c.cycledEntries);
            const Bytes now = rgbBytes(image);
            ASSERT_EQ(now, loadedRgb(palettePicture(c.ranges, map, c.planes, c.camg))) << "at " << t << " us";
            // Every row that differs from the moment before lies in the rows reported.
            const size_t stride = image.rgbRowStride();
            for (uint32_t row = 0; row < image.rgbHeight; ++row) {
                const bool differs = !std::equal(now.begin() + row * stride, now.begin() + (row + 1) * stride,
                                                 before.begin() + row * stride);
                if (differs) {
                    EXPECT_TRUE(row >= changed.first && row < changed.first + changed.count) << "row " << row;
                }
            }
            before = now;
        }
        ChangedRows changed;
        cycled.showAt(image, 0, changed);
        EXPECT_EQ(rgbBytes(image), opened) << "time 0 restores the picture exactly";
    }
}

TEST(CycledPicture, OnlyRowsHoldingAMovedRegisterAreRewritten)
{
    const Bytes file = palettePicture({{"CRNG", crng(16384, 1, 0, 7)}}, basePalette(16));
    RecordingHost host;
    IlbmImage image(host);
    ASSERT_TRUE(image.loadBytes(file.data(), file.size(), "picture"));
    CycledPicture cycled(host);
    ASSERT_TRUE(cycled.start(image));
    // Row 1 from the top (rgbData row 4) holds only 8..15; the others all hold some of 0..7.
    image.rgbData[4 * image.rgbRowStride()] ^= 0xFF;
    ChangedRows changed;
    cycled.showAt(image, STEP, changed);
    EXPECT_EQ(changed.first, 0u);
    EXPECT_EQ(changed.count, 6u);
    EXPECT_EQ(image.rgbData[4 * image.rgbRowStride()], uint8_t(8 ^ 0xFF)) << "row 4 was not rewritten";
    cycled.showAt(image, STEP + 1, changed);
    EXPECT_EQ(changed.count, 0u) << "no step, nothing rewritten";
}

TEST(CycledPicture, NothingToCycleKeepsNothing)
{
    struct Refusal {
        const char* name;
        Bytes file;
    };
    const Bytes base = basePalette(16);
    const std::vector<Refusal> cases = {
        {"no ranges", palettePicture({}, base)},
        {"only inactive ranges", palettePicture({{"CRNG", crng(16384, 0, 0, 7)}}, base)},
        {"a range past the colour map", palettePicture({{"CRNG", crng(16384, 1, 0, 20)}}, base)},
        // A CMAP behind the BODY: the picture shown came from the colours before it.
        {"colour map behind the body",
         IlbmBuilder().bmhd(bitmapHeader(16, 2, 2)).cmap(basePalette(4)).body(Bytes(16, 0x5A))
             .chunk("CRNG", crng(16384, 1, 0, 3)).cmap(Bytes(12, 7)).bytes()},
        {"24 planes", IlbmBuilder().bmhd(bitmapHeader(16, 1, 24)).cmap(base).chunk("CRNG", crng(16384, 1, 0, 7))
                          .body(Bytes(48, 0x33)).bytes()},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingHost host;
        IlbmImage image(host);
        ASSERT_TRUE(image.loadBytes(c.file.data(), c.file.size(), "picture"));
        CycledPicture cycled(host);
        EXPECT_FALSE(cycled.start(image));
        EXPECT_FALSE(cycled.running());
        EXPECT_EQ(cycled.nextChange(0), UINT64_MAX);
    }
}

TEST(CycledPicture, AFailedAllocationRefusesCleanly)
{
    const Bytes file = palettePicture({{"CRNG", crng(16384, 1, 0, 7)}}, basePalette(16));
    RecordingHost loading;
    IlbmImage image(loading);
    ASSERT_TRUE(image.loadBytes(file.data(), file.size(), "picture"));
    RecordingHost tight(1);  // no block larger than a byte
    CycledPicture cycled(tight);
    EXPECT_FALSE(cycled.start(image));
    EXPECT_TRUE(tight.boxes.empty());
}

// The range chunks are read, but a load's trace, boxes and picture stay those of chunks skipped:
// the oracle, which knows no ranges, says what they are.
TEST(ColourRangeChunks, ReadSilentlyWithTheTraceOfASkippedChunk)
{
    const Bytes base = basePalette(16);
    const Bytes good = palettePicture({{"CRNG", crng(16384, 1, 0, 7)}, {"CCRT", ccrt(-1, 8, 9, 1, 5)},
                                       {"DRNG", drng(0, 1, 16384, 1, {{0, 4, {}}, {1, -1, {1, 2, 3}}})}},
                                      base);
    struct ChunkCase {
        const char* name;
        Bytes file;
        uint32_t ranges;
    };
    // The DRNG's header, its fixed part and one of its two register cells, then the file ends.
    const Bytes tail = chunkBytes("DRNG", drng(0, 9, 16384, 1, {{0, 1, {}}, {9, 2, {}}}));
    const Bytes cutShort = IlbmBuilder().bmhd(bitmapHeader(16, 1, 1)).cmap(base).body(Bytes(2, 0x81))
                               .raw(Bytes(tail.begin(), tail.begin() + 8 + 10)).bytes();
    const std::vector<ChunkCase> cases = {
        {"three ranges before the body", good, 3},
        {"ranges behind the body", palettePicture({{"CRNG", crng(100, 1, 3, 4)}, {"CRNG", crng(100, 1, 5, 6)}}, base, 4, 0, 6, false), 2},
        {"odd-length CRNG", palettePicture({{"CRNG", Bytes{0, 0, 0x40, 0, 0, 1, 2, 5, 9}}}, base), 1},
        {"long DRNG", palettePicture({{"DRNG", drng(0, 1, 1, 1, std::vector<DrngCell>(255, DrngCell{0, 0, {}}))}}, base), 1},
        {"huge CRNG declared", IlbmBuilder().bmhd(bitmapHeader(16, 1, 1)).cmap(base).chunk("CRNG", crng(1, 1, 0, 1), 0x7FFFFFF0u).bytes(), 1},
        {"DRNG cut by the file's end", cutShort, 1},
    };
    for (const ChunkCase& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingHost host;
        IlbmImage image(host);
        const bool loaded = image.loadBytes(c.file.data(), c.file.size(), "picture");
        const OracleOutcome expected = oracleLoad(c.file, "picture");
        EXPECT_EQ(loaded, expected.result);
        EXPECT_EQ(host.trace, expected.trace);
        EXPECT_EQ(host.boxes.size(), expected.result ? 0u : 1u);
        EXPECT_EQ(rgbBytes(image), Bytes(expected.record.rgbData.begin(), expected.record.rgbData.end()));
        EXPECT_EQ(image.colourRanges.count, c.ranges);
        image.release();
        EXPECT_EQ(image.colourRanges.count, 0u);
    }
}

}  // namespace
