// Per-line palettes with the extended reading on: PCHG (small, big, plain, Huffman), SHAM, CTBL
// and BEAM on small palette, EHB and HAM pictures built here. Each row must be what the reference
// decoder makes of that row alone with the row's palette as its colour map; the chunks' guards
// leave the picture as it is without them; with the extended reading off every file loads as ever.
// Where netpbm's ilbmtoppm reads the chunk it must agree, and the real PCHG and SHAM files too.
#include "ilbm_image.h"
#include "ilbm_oracle.h"
#include "line_palette_chunks.h"
#include "line_palettes.h"
#include "conversion_plan.h"
#include "file_reader.h"
#include "picture_decoding.h"
#include "picture_fixtures.h"
#include "picture_sink.h"
#include "picture_streaming.h"
#include "test_environment.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

namespace {

constexpr uint32_t LACE = 0x4;

using Colour = std::array<uint8_t, 3>;
using Palette = std::array<Colour, 256>;

// The pictures the chunks go on: 20 pixels wide (a row pad, a part word), rows of pseudo-random
// plane bits. HAM rows begin with a set-colour pixel, so netpbm's black row start never shows.
enum class Kind { Palette5, Ehb6, Ham6, Ham8, Palette8 };

struct KindFacts {
    uint8_t planes;
    uint32_t camg;
    uint32_t colours;
};

const char* kindName(Kind kind)
{
    switch (kind) {
    case Kind::Palette5: return "palette5";
    case Kind::Ehb6: return "ehb";
    case Kind::Ham6: return "ham6";
    case Kind::Ham8: return "ham8";
    case Kind::Palette8: return "palette8";
    }
    return "";
}

KindFacts factsOf(Kind kind)
{
    switch (kind) {
    case Kind::Palette5: return {5, 0, 32};
    case Kind::Ehb6: return {6, CAMG_EXTRA_HALF_BRITE, 32};
    case Kind::Ham6: return {6, CAMG_HOLD_AND_MODIFY, 16};
    case Kind::Ham8: return {8, CAMG_HOLD_AND_MODIFY, 64};
    case Kind::Palette8: return {8, 0, 256};
    }
    return {1, 0, 2};
}

constexpr uint16_t WIDTH = 20;

uint32_t pixelBits(Kind kind, uint32_t x, uint32_t y)
{
    uint32_t v = (x * 2654435761u ^ (y + 1) * 40503u) >> 7;
    const KindFacts facts = factsOf(kind);
    v &= (1u << facts.planes) - 1;
    if (x == 0 && (kind == Kind::Ham6 || kind == Kind::Ham8)) v &= kind == Kind::Ham6 ? 0x0F : 0x3F;
    return v;
}

Bytes baseColourMap(Kind kind)
{
    Bytes map;
    const uint32_t colours = factsOf(kind).colours;
    for (uint32_t i = 0; i < colours; ++i) {
        map.push_back(uint8_t(0x10 * (i % 16)));
        map.push_back(uint8_t(0xF0 - 0x10 * (i % 16)));
        map.push_back(uint8_t(0x10 * ((i / 2) % 16)));
    }
    return map;
}

Palette paletteOf(const Bytes& map)
{
    Palette p = {};
    for (size_t i = 0; i < 256 && 3 * i + 2 < map.size(); ++i) p[i] = {map[3 * i], map[3 * i + 1], map[3 * i + 2]};
    return p;
}

// A picture of kind, height rows, with extra chunks before its BODY (and after, when given).
Bytes picture(Kind kind, uint16_t height, const std::vector<std::pair<std::string, Bytes>>& chunks,
              uint32_t extraCamg = 0, const std::vector<std::pair<std::string, Bytes>>& after = {},
              uint8_t compression = 0)
{
    const KindFacts facts = factsOf(kind);
    IlbmBuilder file;
    file.bmhd(bitmapHeader(WIDTH, height, facts.planes, compression)).cmap(baseColourMap(kind));
    if (facts.camg | extraCamg) file.camg(facts.camg | extraCamg);
    for (const auto& c : chunks) file.chunk(c.first, c.second);
    const Bytes body = planarBody(WIDTH, height, facts.planes, false, [&](uint32_t x, uint32_t y) { return pixelBits(kind, x, y); });
    if (compression == 1) file.packedBody(body); else file.body(body);
    for (const auto& c : after) file.chunk(c.first, c.second);
    return file.bytes();
}

// What the reference decoder makes of each row alone with palettes[y] as its whole colour map, as
// a picture held bottom row first.
Bytes expectedPicture(Kind kind, uint16_t height, const std::vector<Palette>& palettes)
{
    const KindFacts facts = factsOf(kind);
    const size_t stride = size_t(rgbRowBytes(WIDTH));
    Bytes out(stride * height);
    for (uint32_t y = 0; y < height; ++y) {
        Bytes map;
        for (const Colour& c : palettes[y]) map.insert(map.end(), c.begin(), c.end());
        IlbmBuilder row;
        row.bmhd(bitmapHeader(WIDTH, 1, facts.planes)).cmap(map);
        if (facts.camg) row.camg(facts.camg);
        row.body(planarBody(WIDTH, 1, facts.planes, false, [&](uint32_t x, uint32_t) { return pixelBits(kind, x, y); }));
        const OracleOutcome one = oracleLoad(row.bytes());
        EXPECT_TRUE(one.result && one.record.rgbData.size() == stride);
        if (one.record.rgbData.size() == stride)
            std::copy(one.record.rgbData.begin(), one.record.rgbData.end(), out.begin() + stride * (height - 1 - y));
    }
    return out;
}

// One register change as the picture shows it, from a row on.
struct Event {
    int32_t row;
    uint32_t reg;
    Colour colour;
};

// Each row's palette: the colour map, then every change of a row at or above it, in order.
std::vector<Palette> rowPalettes(Kind kind, uint16_t height, const std::vector<Event>& events)
{
    std::vector<Palette> rows(height, paletteOf(baseColourMap(kind)));
    for (uint32_t y = 0; y < height; ++y)
        for (const Event& e : events)
            if (e.row <= int32_t(y) && e.reg < 256) rows[y][e.reg] = e.colour;
    return rows;
}

uint8_t nib(uint32_t v) { return uint8_t((v & 15) * 17); }

std::vector<Event> pchgEvents(const PchgChunk& chunk)
{
    std::vector<Event> events;
    const bool small = (chunk.flags & 1) != 0;
    for (const PchgLine& line : chunk.lines)
        for (const RegisterColour& c : line.changes)
            events.push_back({line.row, c.reg,
                              small ? Colour{nib(c.red), nib(c.green), nib(c.blue)} : Colour{c.red, c.green, c.blue}});
    return events;
}

// 0x0RGB of a slice or table row's register i, different from row to row.
uint16_t tableWord(uint32_t row, uint32_t reg)
{
    return uint16_t(((row * 5 + reg) & 15) << 8 | ((row * 3 + 7 * reg) & 15) << 4 | ((reg + 11 * row) & 15));
}

std::vector<std::vector<uint16_t>> tableRows(uint32_t rows, uint32_t colours)
{
    std::vector<std::vector<uint16_t>> out(rows);
    for (uint32_t r = 0; r < rows; ++r)
        for (uint32_t i = 0; i < colours; ++i) out[r].push_back(tableWord(r, i));
    return out;
}

// Row y's registers 0 .. colours-1 from table row tableRowOf(y).
std::vector<Event> tableEvents(uint16_t height, uint32_t colours, const std::function<uint32_t(uint32_t)>& tableRowOf)
{
    std::vector<Event> events;
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t i = 0; i < colours; ++i) {
            const uint16_t w = tableWord(tableRowOf(y), i);
            events.push_back({int32_t(y), i, {nib(w >> 8), nib(w >> 4), nib(w)}});
        }
    return events;
}

// How a case's picture compares with ilbmtoppm: not at all (netpbm reads it otherwise, or not at
// all), byte for byte, or HAM's way: netpbm scales HAM's 4-bit values otherwise and keeps the low
// nibble HAM6 base colours lose here, so the colours' top nibbles are compared.
enum class Peer { None, Exact, Nibbles };

struct LineCase {
    std::string name;
    Kind kind;
    uint16_t height;
    std::vector<std::pair<std::string, Bytes>> chunks;
    std::vector<Event> events;  // empty: the picture as without the chunks
    uint32_t extraCamg = 0;
    Peer peer = Peer::None;
};

std::pair<std::string, Bytes> pchg(const PchgChunk& chunk) { return {"PCHG", chunk.bytes()}; }

PchgChunk smallChunk(uint16_t compression, int16_t startLine = 0)
{
    PchgChunk c;
    c.compression = compression;
    c.flags = 1;
    c.startLine = startLine;
    c.lines = {
        {0, {nibbleColour(0, 15, 0, 0), nibbleColour(3, 1, 2, 3), nibbleColour(17, 9, 9, 9)}},
        {2, {nibbleColour(1, 0, 15, 0), nibbleColour(3, 4, 5, 6), nibbleColour(31, 15, 15, 15)}},
        {5, {nibbleColour(2, 0, 0, 15), nibbleColour(20, 1, 14, 7)}},
    };
    return c;
}

PchgChunk bigChunk(uint16_t compression)
{
    PchgChunk c;
    c.compression = compression;
    c.flags = 2;
    c.lines = {
        {1, {{0, 0x12, 0x34, 0x56}, {5, 0xA0, 0xB1, 0xC2, 0xFF}, {30, 0x01, 0x02, 0x03}}},
        {3, {{5, 0x11, 0x22, 0x33}, {5, 0x44, 0x55, 0x66}, {12, 0xFE, 0xDC, 0xBA}}},
        {4, {{7, 0x80, 0x90, 0xA0}}},
    };
    return c;
}

std::vector<LineCase> pchgCases()
{
    std::vector<LineCase> cases;
    for (uint16_t compression : {uint16_t(0), uint16_t(1)}) {
        const std::string packing = compression ? "-huffman" : "-plain";
        for (Kind kind : {Kind::Palette5, Kind::Ehb6, Kind::Ham6}) {
            PchgChunk small = smallChunk(compression);
            if (kind == Kind::Ham6) small.lines[1].changes.pop_back(), small.lines[0].changes.pop_back(), small.lines[2].changes.pop_back();
            const Peer peer = kind == Kind::Ham6 ? Peer::Nibbles : Peer::Exact;
            cases.push_back({"small" + packing + "-" + kindName(kind), kind, 7, {pchg(small)}, pchgEvents(small), 0, peer});
            cases.push_back({"big" + packing + "-" + kindName(kind), kind, 6, {pchg(bigChunk(compression))}, pchgEvents(bigChunk(compression)), 0,
                             kind == Kind::Ham6 ? Peer::None : Peer::Exact});
        }
        // HAM8's base colours are registers 0-63; an 8-plane palette takes every register.
        PchgChunk ham8 = bigChunk(compression);
        ham8.lines[2].changes.push_back({63, 0x10, 0x20, 0x30});
        cases.push_back({"big-ham8" + packing, Kind::Ham8, 6, {pchg(ham8)}, pchgEvents(ham8), 0, Peer::Nibbles});
        PchgChunk wide = bigChunk(compression);
        wide.lines[0].changes.push_back({255, 1, 2, 3});
        wide.lines[0].changes.push_back({256, 9, 9, 9});
        wide.lines[1].changes.push_back({0xFFFF, 9, 9, 9});
        cases.push_back({"registers-past-255-ignored" + packing, Kind::Palette8, 6, {pchg(wide)}, pchgEvents(wide)});
        // Rows above the picture belong to row 0's palette; rows below it are never reached.
        PchgChunk above = smallChunk(compression, -3);
        above.lines = {{-3, {nibbleColour(4, 1, 1, 1), nibbleColour(20, 2, 2, 2)}},
                       {-1, {nibbleColour(4, 3, 3, 3), nibbleColour(5, 4, 4, 4)}},
                       {1, {nibbleColour(6, 5, 5, 5)}},
                       {7, {nibbleColour(7, 6, 6, 6)}},
                       {9, {nibbleColour(8, 7, 7, 7)}}};
        cases.push_back({"start-line-negative-rows-past-bottom" + packing, Kind::Palette5, 7, {pchg(above)}, pchgEvents(above)});
        PchgChunk both = smallChunk(compression);
        both.flags = 3;
        cases.push_back({"both-flags-small" + packing, Kind::Palette5, 7, {pchg(both)}, pchgEvents(both), 0, Peer::Exact});
        // A record the data does not hold ends the chunk; the rows before it keep their changes.
        PchgChunk cut = bigChunk(compression);
        Bytes cutBytes = cut.bytes();
        if (compression == 0) {
            cutBytes.resize(cutBytes.size() - 3);
            std::vector<Event> kept = pchgEvents(cut);
            kept.pop_back();
            cases.push_back({"last-record-cut" + packing, Kind::Palette5, 6, {{"PCHG", cutBytes}}, kept});
        }
    }
    return cases;
}

// Chunks that change nothing: the picture as without them.
std::vector<LineCase> ignoredCases()
{
    std::vector<LineCase> cases;
    auto add = [&](const char* name, const Bytes& data, const char* id = "PCHG") {
        cases.push_back({name, Kind::Palette5, 6, {{id, data}}, {}});
    };
    PchgChunk none = smallChunk(0);
    none.flags = 4;
    add("pchg-neither-flag", none.bytes());
    PchgChunk otherPacking = smallChunk(0);
    otherPacking.compression = 2;
    add("pchg-compression-2", otherPacking.bytes());
    add("pchg-header-short", Bytes(19, 0));
    PchgChunk mask = smallChunk(0);
    mask.lineCount = 40;  // two mask longs, and only one of them there
    mask.maskCut = 5;
    add("pchg-mask-truncated", mask.bytes());
    PchgChunk tooBig = smallChunk(1);
    tooBig.originalSizeDelta = 100000;  // more than 6 lines of small records can hold
    add("huffman-original-size-too-big", tooBig.bytes());
    PchgChunk beyond = smallChunk(1);
    beyond.originalSizeDelta = 20;  // within the bound, but the bits end first
    add("huffman-bits-run-out", beyond.bytes());
    PchgChunk tooSmall = smallChunk(1);
    tooSmall.originalSizeDelta = -int64_t(tooSmall.lineData().size());  // not even the mask
    add("huffman-original-size-below-mask", tooSmall.bytes());
    PchgChunk odd = smallChunk(1);
    odd.treeBytesDelta = -1;
    add("huffman-tree-size-odd", odd.bytes());
    PchgChunk longTree = smallChunk(1);
    longTree.treeBytesDelta = 100000;
    add("huffman-tree-past-chunk", longTree.bytes());
    add("huffman-header-short", Bytes{0, 1, 0, 1, 0, 0, 0, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2});

    // Hand-built trees over a plain one-line mask: the root's 1-branch links out of the tree, or by
    // an odd offset; a 0-branch below word 0.
    auto handTree = [](std::vector<int16_t> tree, Bytes bits) {
        Bytes out;
        for (uint32_t v : {1u, 1u, 0u, 1u, 1u, 0u, 0u, 0u}) appendBigEndian16(out, v);
        appendBigEndian32(out, 1);
        appendBigEndian32(out, uint32_t(2 * tree.size()));
        appendBigEndian32(out, 8);
        for (int16_t w : tree) appendBigEndian16(out, uint16_t(w));
        out.insert(out.end(), bits.begin(), bits.end());
        return out;
    };
    add("huffman-link-out-of-tree", handTree({0x100, -8}, Bytes(4, 0xFF)));
    add("huffman-link-odd", handTree({0x100, 0x101, -3}, Bytes(4, 0xFF)));
    add("huffman-zero-below-tree", handTree({0x41, -2}, Bytes{0x80, 0, 0, 0}));

    add("sham-short", shamChunk({}) , "SHAM");
    add("ctbl-odd-size", Bytes(50, 0x0F), "CTBL");
    add("ctbl-empty", Bytes(), "CTBL");
    add("beam-odd-size", Bytes(34, 0x0F), "BEAM");
    return cases;
}

std::vector<LineCase> tableCases()
{
    std::vector<LineCase> cases;
    auto sham = [](uint32_t slices, uint16_t version = 0) { return std::make_pair(std::string("SHAM"), shamChunk(tableRows(slices, 16), version)); };
    const auto clamp = [](uint32_t slices, uint32_t perSlice) {
        return [=](uint32_t y) { return std::min(y / perSlice, slices - 1); };
    };
    cases.push_back({"sham-row-a-slice", Kind::Ham6, 6, {sham(6)}, tableEvents(6, 16, clamp(6, 1)), 0, Peer::Nibbles});
    cases.push_back({"sham-more-slices-than-rows", Kind::Ham6, 6, {sham(9)}, tableEvents(6, 16, clamp(9, 1)), 0, Peer::Nibbles});
    cases.push_back({"sham-two-rows-a-slice", Kind::Ham6, 6, {sham(3)}, tableEvents(6, 16, clamp(3, 2))});
    cases.push_back({"sham-two-rows-a-slice-odd-height", Kind::Ham6, 7, {sham(4)}, tableEvents(7, 16, clamp(4, 2))});
    cases.push_back({"sham-lace", Kind::Ham6, 6, {sham(3)}, tableEvents(6, 16, clamp(3, 2)), LACE, Peer::Nibbles});
    cases.push_back({"sham-lace-few-slices", Kind::Ham6, 8, {sham(2)}, tableEvents(8, 16, clamp(2, 2)), LACE, Peer::Nibbles});
    cases.push_back({"sham-few-slices", Kind::Ham6, 8, {sham(2)}, tableEvents(8, 16, clamp(2, 1)), 0, Peer::Nibbles});
    cases.push_back({"sham-version-1", Kind::Ham6, 6, {sham(6, 1)}, tableEvents(6, 16, clamp(6, 1))});
    Bytes partSlice = shamChunk(tableRows(3, 16));
    partSlice.resize(partSlice.size() + 20, 0xFF);
    cases.push_back({"sham-part-slice-ignored", Kind::Ham6, 6, {{"SHAM", partSlice}}, tableEvents(6, 16, clamp(3, 2))});
    cases.push_back({"sham-on-palette", Kind::Palette5, 6, {sham(6)}, tableEvents(6, 16, clamp(6, 1))});

    const auto table = [](const char* id, uint32_t rows, uint32_t colours) {
        return std::make_pair(std::string(id), colourRows(tableRows(rows, colours)));
    };
    cases.push_back({"ctbl-16-a-row", Kind::Ham6, 6, {table("CTBL", 6, 16)}, tableEvents(6, 16, clamp(6, 1)), 0, Peer::Nibbles});
    cases.push_back({"ctbl-16-a-row-palette", Kind::Palette5, 6, {table("CTBL", 6, 16)}, tableEvents(6, 16, clamp(6, 1)), 0, Peer::Exact});
    cases.push_back({"ctbl-32-a-row", Kind::Palette5, 6, {table("CTBL", 6, 32)}, tableEvents(6, 32, clamp(6, 1))});
    cases.push_back({"ctbl-32-a-row-ehb", Kind::Ehb6, 5, {table("CTBL", 5, 32)}, tableEvents(5, 32, clamp(5, 1))});
    // 3 rows of 16 colours for 4 rows: 96 bytes is not 16 or 32 colours a picture row.
    cases.push_back({"ctbl-fewer-rows", Kind::Palette5, 4, {table("CTBL", 3, 16)}, tableEvents(4, 16, clamp(3, 1)), 0, Peer::Exact});
    cases.push_back({"beam-16-a-row", Kind::Palette5, 6, {table("BEAM", 6, 16)}, tableEvents(6, 16, clamp(6, 1))});
    cases.push_back({"beam-32-a-row", Kind::Ehb6, 5, {table("BEAM", 5, 32)}, tableEvents(5, 32, clamp(5, 1))});

    // Precedence: PCHG, CTBL, SHAM, BEAM; one that changes nothing gives way to the next.
    const PchgChunk small = smallChunk(0);
    PchgChunk unusable = small;
    unusable.flags = 0;
    cases.push_back({"pchg-over-sham", Kind::Ham6, 7, {sham(7), pchg(small)}, pchgEvents(small)});
    cases.push_back({"ctbl-over-sham", Kind::Ham6, 6, {sham(6), table("CTBL", 6, 16), table("BEAM", 6, 32)},
                     tableEvents(6, 16, clamp(6, 1))});
    cases.push_back({"unusable-pchg-gives-way", Kind::Ham6, 6, {pchg(unusable), sham(3)}, tableEvents(6, 16, clamp(3, 2))});
    cases.push_back({"sham-over-beam", Kind::Palette5, 6, {table("BEAM", 6, 32), sham(6)}, tableEvents(6, 16, clamp(6, 1))});
    // The last chunk of a kind counts.
    cases.push_back({"second-sham-counts", Kind::Ham6, 6, {{"SHAM", shamChunk(tableRows(6, 16), 0)}, sham(3)},
                     tableEvents(6, 16, clamp(3, 2))});
    return cases;
}

std::vector<LineCase> allCases()
{
    std::vector<LineCase> cases;
    for (auto* source : {&pchgCases, &ignoredCases, &tableCases}) {
        std::vector<LineCase> part = source();
        cases.insert(cases.end(), part.begin(), part.end());
    }
    return cases;
}

// Rows a streamed load hands over, top row first, turned bottom row first as a held picture is.
struct HeldOrder : PictureSink {
    size_t stride = 0;
    std::vector<Bytes> rows;
    void startPicture(const BitmapHeader& header) override
    {
        stride = size_t(rgbRowBytes(header.width));
        rows.clear();
    }
    unsigned char* rowSpace(size_t) override { return nullptr; }
    void takeRow(const unsigned char* row) override { rows.emplace_back(row, row + stride); }
    Bytes picture() const
    {
        Bytes out;
        for (size_t i = rows.size(); i-- > 0;) out.insert(out.end(), rows[i].begin(), rows[i].end());
        return out;
    }
};

TEST(LinePalettes, EachRowTakesItsPalette)
{
    for (const LineCase& c : allCases()) {
        SCOPED_TRACE(c.name);
        const Bytes file = picture(c.kind, c.height, c.chunks, c.extraCamg);
        RecordingHost host;
        IlbmImage image(host);
        image.extendedReading = true;
        const LoadOutcome outcome = loadCaptured(image, file);
        ASSERT_TRUE(outcome.result);
        ASSERT_TRUE(outcome.boxes.empty());
        const std::vector<Palette> palettes = rowPalettes(c.kind, c.height, c.events);
        EXPECT_EQ(hexBytes(rgbBytes(image)), hexBytes(expectedPicture(c.kind, c.height, palettes)));

        // Streamed, row by row, the same.
        IlbmImage streamed(host);
        streamed.extendedReading = true;
        HeldOrder sink;
        FileReader reader(host);
        ASSERT_TRUE(streamBytes(streamed, reader, file.data(), file.size(), "picture.iff", sink));
        EXPECT_EQ(hexBytes(sink.picture()), hexBytes(rgbBytes(image)));
    }
}

// With the extended reading off, each file loads exactly as the reference decoder (which knows no
// per-line palettes) loads it, trace included; on, only the held chunks' trace lines differ.
TEST(LinePalettes, ExtendedReadingOffLoadsAsEver)
{
    for (const LineCase& c : allCases()) {
        SCOPED_TRACE(c.name);
        const Bytes file = picture(c.kind, c.height, c.chunks, c.extraCamg);
        const OracleOutcome expected = oracleLoad(file, MEMORY_PICTURE_NAME);
        RecordingHost host;
        IlbmImage image(host);
        const LoadOutcome outcome = loadCaptured(image, file);
        EXPECT_EQ(outcome.result, expected.result);
        EXPECT_EQ(outcome.trace, expected.trace);
        EXPECT_EQ(hexBytes(rgbBytes(image)), hexBytes(expected.record.rgbData));
        if (c.events.empty()) {
            IlbmImage extended(host);
            extended.extendedReading = true;
            ASSERT_TRUE(loadCaptured(extended, file).result);
            EXPECT_EQ(hexBytes(rgbBytes(extended)), hexBytes(expected.record.rgbData));
        }
    }
}

TEST(LinePalettes, HeldChunkIsNamedInTheTrace)
{
    const struct {
        const char* id;
        Bytes data;
    } chunks[] = {{"PCHG", smallChunk(0).bytes()}, {"CTBL", Bytes(64, 1)}, {"SHAM", shamChunk(tableRows(2, 16))},
                  {"BEAM", Bytes(64, 2)}};
    for (const auto& c : chunks) {
        SCOPED_TRACE(c.id);
        RecordingHost host;
        IlbmImage image(host);
        image.extendedReading = true;
        const LoadOutcome outcome = loadCaptured(image, picture(Kind::Palette5, 4, {{c.id, c.data}}));
        ASSERT_TRUE(outcome.result);
        const std::string line = std::string("IFF ") + c.id + " Line Palette data has been successfully read!";
        const std::vector<std::string> lines = splitLines(outcome.trace);
        EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << outcome.trace;
        EXPECT_EQ(outcome.trace.find("IFF Chunk Skipped!"), std::string::npos) << outcome.trace;
    }
}

// The routes without a palette, and chunks after the BODY, change nothing.
TEST(LinePalettes, OnlyPaletteRoutesBeforeTheBody)
{
    const Bytes sham = shamChunk(tableRows(4, 16));
    const struct {
        const char* name;
        Bytes withChunk;
        Bytes without;
    } cases[] = {
        {"after-body", picture(Kind::Palette5, 4, {}, 0, {{"SHAM", sham}}), picture(Kind::Palette5, 4, {})},
        {"24-planes",
         IlbmBuilder().bmhd(bitmapHeader(WIDTH, 4, 24)).chunk("SHAM", sham)
             .body(planarBody(WIDTH, 4, 24, false, [](uint32_t x, uint32_t y) { return x * 99991u + y; })).bytes(),
         IlbmBuilder().bmhd(bitmapHeader(WIDTH, 4, 24))
             .body(planarBody(WIDTH, 4, 24, false, [](uint32_t x, uint32_t y) { return x * 99991u + y; })).bytes()},
        {"12-planes-full-colour-map",
         IlbmBuilder().bmhd(bitmapHeader(WIDTH, 4, 12)).cmap(rampColourMap(4096)).chunk("SHAM", sham)
             .body(planarBody(WIDTH, 4, 12, false, [](uint32_t x, uint32_t y) { return x * 211u + y; })).bytes(),
         IlbmBuilder().bmhd(bitmapHeader(WIDTH, 4, 12)).cmap(rampColourMap(4096))
             .body(planarBody(WIDTH, 4, 12, false, [](uint32_t x, uint32_t y) { return x * 211u + y; })).bytes()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingHost host;
        IlbmImage with(host), without(host);
        with.extendedReading = without.extendedReading = true;
        ASSERT_TRUE(loadCaptured(with, c.withChunk).result);
        ASSERT_TRUE(loadCaptured(without, c.without).result);
        EXPECT_EQ(hexBytes(rgbBytes(with)), hexBytes(rgbBytes(without)));
    }
}

// A deeper palette picture (plane by plane) and a PBM (a byte a pixel) take their line palettes as
// the 8-plane picture of the same pixels does.
TEST(LinePalettes, PlaneByPlaneAndChunkyAsColourTable)
{
    const PchgChunk chunk = bigChunk(1);
    const Bytes sham = shamChunk(tableRows(5, 16));
    for (const auto& lines : std::vector<std::pair<std::string, Bytes>>{{"PCHG", chunk.bytes()}, {"SHAM", sham}}) {
        SCOPED_TRACE(lines.first);
        const auto bits = [](uint32_t x, uint32_t y) { return (x + 3u * y) & 31u; };
        const Bytes colourMap = rampColourMap(256);
        const Bytes eight = IlbmBuilder().bmhd(bitmapHeader(WIDTH, 5, 8)).cmap(colourMap).chunk(lines.first, lines.second)
                                .body(planarBody(WIDTH, 5, 8, false, bits)).bytes();
        // 20 planes are neither channels nor an index the colour map covers: read plane by plane,
        // where planes 8 and up add nothing to the index.
        const Bytes twenty = IlbmBuilder().bmhd(bitmapHeader(WIDTH, 5, 20)).cmap(colourMap).chunk(lines.first, lines.second)
                              .body(planarBody(WIDTH, 5, 20, false, [&](uint32_t x, uint32_t y) { return bits(x, y) | 0x30300u; })).bytes();
        Bytes chunky;
        for (uint32_t y = 0; y < 5; ++y)
            for (uint32_t x = 0; x < WIDTH; ++x) chunky.push_back(uint8_t(bits(x, y)));
        const Bytes pbm = IlbmBuilder().formType("PBM ").bmhd(bitmapHeader(WIDTH, 5, 8)).cmap(colourMap)
                              .chunk(lines.first, lines.second).body(chunky).bytes();
        RecordingHost host;
        IlbmImage reference(host);
        reference.extendedReading = true;
        ASSERT_TRUE(loadCaptured(reference, eight).result);
        IlbmImage plain(host);
        plain.extendedReading = true;
        ASSERT_TRUE(loadCaptured(plain, IlbmBuilder().bmhd(bitmapHeader(WIDTH, 5, 8)).cmap(colourMap)
                                            .body(planarBody(WIDTH, 5, 8, false, bits)).bytes()).result);
        EXPECT_NE(hexBytes(rgbBytes(reference)), hexBytes(rgbBytes(plain)));
        for (const auto& other : {std::make_pair("20-planes", twenty), std::make_pair("pbm", pbm)}) {
            SCOPED_TRACE(other.first);
            IlbmImage image(host);
            image.extendedReading = true;
            ASSERT_TRUE(loadCaptured(image, other.second).result);
            EXPECT_EQ(hexBytes(rgbBytes(image)), hexBytes(rgbBytes(reference)));
        }
    }
}

// The list is bounded by the picture: at most one change a register a row, rows past the bottom
// dropped, however many records the chunk holds.
TEST(LinePalettes, ChangeListIsBounded)
{
    PchgChunk many;
    many.flags = 2;
    many.startLine = -100;
    for (int32_t row = -100; row < 200; ++row) {
        PchgLine line{row, {}};
        for (uint32_t r = 0; r < 300; ++r) line.changes.push_back({r % 256, uint8_t(row), uint8_t(r), 7});
        many.lines.push_back(line);
    }
    const Bytes file = picture(Kind::Palette8, 10, {pchg(many)});
    RecordingHost host;
    IlbmImage image(host);
    image.extendedReading = true;
    ASSERT_TRUE(loadCaptured(image, file).result);
    ConversionPlan plan;
    preparePlan(plan, image, 0);
    LinePalettes palettes(host);
    ASSERT_TRUE(palettes.prepare(image, plan));
    EXPECT_EQ(palettes.changeCount(), size_t(10 * 256));
    for (size_t i = 1; i < palettes.changeCount(); ++i) ASSERT_LE(palettes.changeList()[i - 1].row, palettes.changeList()[i].row);
}


// A PPM's pixels as netpbm writes them: "P6", width, height, 255, then the rows top first.
struct Ppm {
    uint32_t width = 0, height = 0;
    Bytes pixels;
};

bool readPpm(const std::string& path, Ppm& ppm)
{
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    uint32_t maxval = 0;
    if (!(in >> magic >> ppm.width >> ppm.height >> maxval) || magic != "P6" || maxval != 255) return false;
    in.get();
    ppm.pixels.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return ppm.pixels.size() == size_t(3) * ppm.width * ppm.height;
}

bool commandExists(const char* name)
{
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

// netpbm's reading of a file, or false (no ilbmtoppm, or it refused the file).
bool peerPicture(const TempDir& dir, const std::string& path, Ppm& ppm)
{
    const std::string out = dir.file("peer.ppm");
    const std::string command = "ilbmtoppm '" + path + "' > '" + out + "' 2>/dev/null";
    return std::system(command.c_str()) == 0 && readPpm(out, ppm);
}

// Our picture (bottom row first, padded rows) against a PPM, a colour's bits above shift compared
// (0: all), over the pixels from the first that compared(x, y) accepts; how many bytes differ.
size_t peerDifferences(const IlbmImage& image, const Ppm& ppm, unsigned shift,
                       const std::function<bool(uint32_t, uint32_t)>& compared = nullptr)
{
    if (image.rgbWidth != ppm.width || image.rgbHeight != ppm.height) return SIZE_MAX;
    size_t differ = 0;
    const size_t stride = image.rgbRowStride();
    for (uint32_t y = 0; y < ppm.height; ++y) {
        const unsigned char* ours = image.rgbData + stride * (ppm.height - 1 - y);
        const unsigned char* theirs = ppm.pixels.data() + size_t(3) * ppm.width * y;
        for (uint32_t x = 0; x < ppm.width; ++x)
            if (!compared || compared(x, y))
                for (int i = 0; i < 3; ++i) differ += (ours[3 * x + i] >> shift) != (theirs[3 * x + i] >> shift);
    }
    return differ;
}

TEST(LinePalettes, AsIlbmtoppmReadsThem)
{
    if (!commandExists("ilbmtoppm")) GTEST_SKIP() << "ilbmtoppm (netpbm) not installed";
    TempDir dir;
    size_t compared = 0;
    for (const LineCase& c : allCases()) {
        if (c.peer == Peer::None) continue;
        SCOPED_TRACE(c.name);
        const Bytes file = picture(c.kind, c.height, c.chunks, c.extraCamg);
        const std::string path = IlbmBuilder::writeFile(dir.file("case.iff"), file);
        RecordingHost host;
        IlbmImage image(host);
        image.extendedReading = true;
        ASSERT_TRUE(loadCaptured(image, path).result);
        Ppm ppm;
        ASSERT_TRUE(peerPicture(dir, path, ppm));
        const unsigned shift = c.peer == Peer::Exact ? 0 : c.kind == Kind::Ham8 ? 2 : 4;
        // netpbm keeps EHB's halves of the colour map when registers 0-31 change: full-bright
        // pixels only.
        const auto fullBright = [&](uint32_t x, uint32_t y) { return c.kind != Kind::Ehb6 || (pixelBits(c.kind, x, y) & 32) == 0; };
        EXPECT_EQ(peerDifferences(image, ppm, shift, fullBright), 0u);
        ++compared;
    }
    EXPECT_GE(compared, 15u);
}

std::string corpusFile(const char* name) { return std::string(BRACKWEN_CORPUS_DIR) + "/" + name; }

// The real files: KDE's PCHG test picture (EHB, big records from row 1) and DPaint JS's SHAM one
// (HAM6, a slice a row). Hashes of our pictures hold them when no peer is at hand.
TEST(LinePalettes, RealFiles)
{
    const struct {
        const char* file;
        uint64_t hashOff;  // the picture as the extended reading off gives it (corpus_test's)
        uint64_t hashOn;
        const char* expectedPng;  // a reference rendering of the corpus, or null
    } files[] = {
        {"kimg_aga_pchg_amiga_64cl.iff", 0xdbf01c46b719d3e0ull, 0x2dfa0751d790eb25ull, "expected/kimg_aga_pchg_amiga_64cl.png"},
        {"dpaintjs_test_image_320x256_sham.iff", 0x541e01b82a9e7398ull, 0xd5114e8f5cf944e9ull, nullptr},
    };
    TempDir dir;
    for (const auto& f : files) {
        SCOPED_TRACE(f.file);
        const std::string path = corpusFile(f.file);
        if (!std::filesystem::exists(path)) GTEST_SKIP() << "corpus picture missing: " << path;
        RecordingHost host;
        IlbmImage off(host), on(host);
        on.extendedReading = true;
        const LoadOutcome offLoad = loadCaptured(off, path);
        const LoadOutcome onLoad = loadCaptured(on, path);
        ASSERT_TRUE(offLoad.result && onLoad.result);
        const Bytes offPixels = rgbBytes(off), onPixels = rgbBytes(on);
        EXPECT_EQ(fnv1a(offPixels.data(), offPixels.size()), f.hashOff);
        EXPECT_EQ(fnv1a(onPixels.data(), onPixels.size()), f.hashOn);
        EXPECT_NE(onPixels, offPixels);
        if (commandExists("ilbmtoppm")) {
            Ppm ppm;
            ASSERT_TRUE(peerPicture(dir, path, ppm));
            if (on.viewMode != VIEWMODE_HAM6) {
                EXPECT_EQ(peerDifferences(on, ppm, 0), 0u);
            } else {
                // HAM6 from each row's first set-colour pixel on (netpbm starts rows from black), by
                // the colours' top nibbles. The body is stored plain: its plane bits are at hand.
                const size_t planeRow = (off.width + 15) / 16 * 2;
                std::vector<int64_t> firstSet(off.height, -1);
                for (uint32_t y = 0; y < off.height; ++y)
                    for (uint32_t x = 0; x < off.width && firstSet[y] < 0; ++x) {
                        const unsigned char* row = off.bodyData + planeRow * off.bitplanes * y;
                        const unsigned control = (row[4 * planeRow + x / 8] >> (7 - x % 8) & 1) |
                                                 (row[5 * planeRow + x / 8] >> (7 - x % 8) & 1) << 1;
                        if (control == 0) firstSet[y] = x;
                    }
                EXPECT_EQ(peerDifferences(on, ppm, 4, [&](uint32_t x, uint32_t y) { return firstSet[y] >= 0 && x >= uint64_t(firstSet[y]); }), 0u);
            }
        }
        if (f.expectedPng && commandExists("pngtopnm")) {
            const std::string png = corpusFile(f.expectedPng);
            const std::string pnm = dir.file("expected.ppm");
            Ppm expected;
            ASSERT_EQ(std::system(("pngtopnm '" + png + "' > '" + pnm + "' 2>/dev/null").c_str()), 0);
            ASSERT_TRUE(readPpm(pnm, expected));
            EXPECT_EQ(peerDifferences(on, expected, 0), 0u);
        }
    }
}

} // namespace
