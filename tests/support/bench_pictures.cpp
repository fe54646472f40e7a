// Makes the benchmark's ILBM files: a target RGB picture of tiles (flat, gradient, noise), turned
// into palette indices, deep planes or a greedy HAM encoding, split into planes and ByteRun1-packed
// one plane row at a time as paint programs do.
#include "bench_pictures.h"

#include "form_pictures.h"
#include "deep_builder.h"
#include "ilbm_builder.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// Channels are plain ints so squareError can subtract them without unsigned wrap. Values stay
// within 0 to 255.
struct Rgb {
    int r, g, b;
};

// Stateless mixing in wrapping 32-bit arithmetic, so a picture comes out the same on each run. The
// salt keeps uses apart: 7 picks a tile's kind, 1 its colour, 3 the noise, 11 the palette's green.
uint32_t hash(uint32_t x, uint32_t y, uint32_t salt)
{
    uint32_t h = x * 0x9E3779B1u ^ (y + salt) * 0x85EBCA77u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return h;
}

// 128-pixel tiles: about 40 % flat, 35 % gradient, 25 % noise.
int tileKind(uint32_t x, uint32_t y)
{
    const uint32_t pick = hash(x / 128, y / 128, 7) % 20;
    return pick < 8 ? 0 : pick < 15 ? 1 : 2;
}

Rgb targetColour(uint32_t x, uint32_t y)
{
    const uint32_t tile = hash(x / 128, y / 128, 1);
    switch (tileKind(x, y)) {
    case 0:
        return {int(tile & 0xFF), int((tile >> 8) & 0xFF), int((tile >> 16) & 0xFF)};
    case 1:
        // Red climbs by 2 per pixel and wraps every 128, green by 1 per row, blue by 1 for every
        // two steps of x + y. The tile's hash shifts only red and green.
        return {int((x * 2 + (tile & 0x3F)) & 0xFF), int((y + (tile >> 8)) & 0xFF), int(((x + y) / 2) & 0xFF)};
    default: {
        const uint32_t n = hash(x, y, 3);
        return {int(n & 0xFF), int((n >> 8) & 0xFF), int((n >> 16) & 0xFF)};
    }
    }
}

// The same tiles with the noise and gradient tiles' colour taken once per 8 pixels across.
Rgb spanColour(uint32_t x, uint32_t y)
{
    return targetColour(tileKind(x, y) == 0 ? x : x & ~7u, y);
}

// Palette index: flat tiles one index, gradients a ramp, noise random indices.
uint32_t targetIndex(uint32_t x, uint32_t y)
{
    switch (tileKind(x, y)) {
    case 0: return hash(x / 128, y / 128, 1) & 0xFF;
    // Bit 0 of this index flips every 4 pixels along a row and bit 7 every 512, so the low planes
    // hold short patterns and the high ones long runs.
    case 1: return (x / 4 + y / 16) & 0xFF;
    default: return hash(x, y, 3) & 0xFF;
    }
}

// Red rises and blue falls evenly across the palette while green is hashed. With 16 entries the
// step is 17, so entry 1 has red 17 and blue 238. Needs at least two entries, because it divides
// by entries - 1.
Bytes makePalette(uint32_t entries)
{
    Bytes palette(entries * 3);
    for (uint32_t i = 0; i < entries; ++i) {
        palette[3 * i] = static_cast<unsigned char>(i * 255 / (entries - 1));
        palette[3 * i + 1] = static_cast<unsigned char>(hash(i, 0, 11) & 0xFF);
        palette[3 * i + 2] = static_cast<unsigned char>(255 - i * 255 / (entries - 1));
    }
    return palette;
}

int squareError(const Rgb& a, const Rgb& b)
{
    return (a.r - b.r) * (a.r - b.r) + (a.g - b.g) * (a.g - b.g) + (a.b - b.b) * (a.b - b.b);
}

// One row of HAM pixel values (index bits plus control bits on top), chosen greedily per pixel
// against what the decoder will show.
void encodeHamRow(uint32_t y, uint32_t width, bool ham8, const Bytes& palette, std::vector<uint32_t>& values)
{
    const int indexBits = ham8 ? 6 : 4;
    const int shift = 8 - indexBits;
    const int entries = 1 << indexBits;
    // Each row starts from palette entry 0 exactly as stored, without the HAM6 adjustment below,
    // because the reference decoder starts its rows that way.
    Rgb held = {palette[0], palette[1], palette[2]};
    for (uint32_t x = 0; x < width; ++x) {
        const Rgb want = targetColour(x, y);
        Rgb best = held;
        uint32_t bestValue = 0;
        int bestError = -1;
        auto consider = [&](const Rgb& shown, uint32_t value) {
            const int error = squareError(shown, want);
            // A negative bestError means nothing has been tried yet. Ties keep the earlier
            // candidate, so a palette entry wins over an equally good modification.
            if (bestError < 0 || error < bestError) {
                bestError = error;
                best = shown;
                bestValue = value;
            }
        };
        for (int i = 0; i < entries; ++i) {
            Rgb entry = {palette[3 * i], palette[3 * i + 1], palette[3 * i + 2]};
            if (!ham8) {
                // HAM6 shows a component with a non-zero low nibble shifted up by four: 0x11
                // becomes 0x10, while 0x20 stays. Errors must be measured on that colour or the
                // greedy choice would be wrong.
                auto adjust = [](int c) { return (c & 0x0F) != 0 ? (c << 4) & 0xFF : c; };
                entry = {adjust(entry.r), adjust(entry.g), adjust(entry.b)};
            }
            consider(entry, static_cast<uint32_t>(i));
        }
        const uint32_t control = static_cast<uint32_t>(indexBits);
        // Only the top index bits of a component can be sent. For red 0xB7, HAM6 shows 0xB0 and
        // stores 0x1B; HAM8 shows 0xB4 and stores 0x6D.
        consider({(want.r >> shift) << shift, held.g, held.b}, (1u << control) | uint32_t(want.r >> shift));
        consider({held.r, held.g, (want.b >> shift) << shift}, (2u << control) | uint32_t(want.b >> shift));
        consider({held.r, (want.g >> shift) << shift, held.b}, (3u << control) | uint32_t(want.g >> shift));
        values[x] = bestValue;
        // Carries on from the colour shown, not the one wanted, so the next pixel's modifications
        // build on what the decoder will hold.
        held = best;
    }
}

// HAM's control values as planes: the lower control plane alone modifies blue (value 2), the upper
// alone red (value 1); a pixel value therefore carries the control as (lower << indexBits) etc.
uint32_t hamValueToPlanes(uint32_t value, int indexBits)
{
    const uint32_t index = value & ((1u << indexBits) - 1);
    // Swaps the two control bits. HAM6 value 0x1B has control 1, which sets only the upper plane
    // and gives 0x2B; controls 0 and 3 come out unchanged.
    const uint32_t control = value >> indexBits;
    const uint32_t lowerPlane = (control >> 1) & 1;  // control 2 or 3
    const uint32_t upperPlane = control & 1;         // control 1 or 3
    return index | (lowerPlane << indexBits) | (upperPlane << (indexBits + 1));
}

}  // namespace

const std::vector<BenchPicture>& benchPictures()
{
    static const std::vector<BenchPicture> pictures = {
        {BenchKind::Deep24, "deep24-2048", "24-plane ByteRun1 2048x2048", 2048, 2048, 24, true},
        {BenchKind::Palette8, "palette8-2048", "8-plane ByteRun1 2048x2048", 2048, 2048, 8, true},
        {BenchKind::Ham6, "ham6-2048", "HAM6 ByteRun1 2048x2048", 2048, 2048, 6, true},
        {BenchKind::Ham8, "ham8-2048", "HAM8 ByteRun1 2048x2048", 2048, 2048, 8, true},
        {BenchKind::Plain5, "plain5-4096", "5-plane plain 4096x4096", 4096, 4096, 5, false},
    };
    return pictures;
}

const std::vector<ExtendedBenchPicture>& extendedBenchPictures()
{
    static const std::vector<ExtendedBenchPicture> pictures = {
        {{BenchKind::Rgb8Runs, "rgb8-2048", "RGB8 runs 2048x2048", 2048, 2048, 25, false}, "deep24-2048"},
        {{BenchKind::AcbmPlain5, "acbm5-4096", "ACBM 5-plane 4096x4096", 4096, 4096, 5, false}, "plain5-4096"},
        {{BenchKind::DeepForm, "deepform-2048", "FORM DEEP runs 2048x2048", 2048, 2048, 24, true}, "deep24-2048"},
        {{BenchKind::Deep48, "deep48-2048", "48-plane ByteRun1 2048x2048", 2048, 2048, 48, true}, "deep24-2048"},
        {{BenchKind::Deep24Spans, "deep24-spans-2048", "24-plane spans 2048x2048", 2048, 2048, 24, true}, nullptr},
        {{BenchKind::Rgb8Spans, "rgb8-spans-2048", "RGB8 spans 2048x2048", 2048, 2048, 25, false},
         "deep24-spans-2048"},
    };
    return pictures;
}

uint64_t benchRgbBytes(const BenchPicture& picture)
{
    // The remainder rounds a row up to a multiple of four: width 5 gives 15 + 1 = 16 bytes. The
    // 64-bit operands keep the product from wrapping.
    return uint64_t(picture.height) * (3ull * picture.width + picture.width % 4);
}

uint64_t benchBodyBytes(const BenchPicture& picture)
{
    // Plane rows are whole 16-pixel words, so width 17 takes 4 bytes. This is the unpacked size
    // even for a ByteRun1 picture.
    return uint64_t(picture.height) * picture.planes * ((picture.width + 15) / 16 * 2);
}

namespace {

// The deep picture's colours (or the spans') as RGB8 runs in reading order, equal neighbours merged.
Bytes rgb8File(const BenchPicture& picture)
{
    std::vector<PixelRun> runs;
    for (uint32_t y = 0; y < picture.height; ++y) {
        for (uint32_t x = 0; x < picture.width; ++x) {
            const Rgb c = picture.kind == BenchKind::Rgb8Spans ? spanColour(x, y) : targetColour(x, y);
            const PixelRun pixel = {uint8_t(c.r), uint8_t(c.g), uint8_t(c.b), false, 1};
            PixelRun* last = runs.empty() ? nullptr : &runs.back();
            if (last != nullptr && last->red == pixel.red && last->green == pixel.green && last->blue == pixel.blue &&
                last->count < 65535) {
                ++last->count;
            } else {
                runs.push_back(pixel);
            }
        }
    }
    BmhdChunk header = bitmapHeader(static_cast<uint16_t>(picture.width), static_cast<uint16_t>(picture.height), 25, 4);
    return IlbmBuilder().formType("RGB8").bmhd(header).body(rgb8Runs(runs)).bytes();
}

// The plain 5-plane picture's indices as whole planes.
Bytes acbmFile(const BenchPicture& picture)
{
    const uint32_t planes = picture.planes;
    BmhdChunk header = bitmapHeader(static_cast<uint16_t>(picture.width), static_cast<uint16_t>(picture.height),
                                    static_cast<uint8_t>(planes), 0);
    header.pageWidth = static_cast<uint16_t>(picture.width);
    header.pageHeight = static_cast<uint16_t>(picture.height);
    const Bytes abit = contiguousPlanes(picture.width, picture.height, planes, [&](uint32_t x, uint32_t y) {
        return uint64_t(targetIndex(x, y) & ((1u << planes) - 1));
    });
    return IlbmBuilder().formType("ACBM").bmhd(header).cmap(makePalette(1u << planes)).chunk("ABIT", abit).bytes();
}

// The DEEP picture: the target colours as red, green, blue pixels in runs, row by row.
Bytes deepFormFile(const BenchPicture& picture)
{
    const DeepLayoutFields layout = {{1, 8}, {2, 8}, {3, 8}};
    Bytes pixels;
    pixels.reserve(size_t(picture.width) * picture.height * 3);
    for (uint32_t y = 0; y < picture.height; ++y) {
        for (uint32_t x = 0; x < picture.width; ++x) {
            const Rgb c = targetColour(x, y);
            pixels.insert(pixels.end(), {uint8_t(c.r), uint8_t(c.g), uint8_t(c.b)});
        }
    }
    return deepPicture(uint16_t(picture.width), uint16_t(picture.height), layout, DeepBody::RowRuns, pixels);
}

// 16 planes a channel, each channel's byte repeated (c x 257), so its top 8 bits are the colour.
Bytes deep48File(const BenchPicture& picture)
{
    const uint32_t rowBytes = (picture.width + 15) / 16 * 2;
    Bytes body;
    Bytes planeRow(rowBytes);
    std::vector<uint32_t> channels(3 * size_t(picture.width));
    for (uint32_t y = 0; y < picture.height; ++y) {
        for (uint32_t x = 0; x < picture.width; ++x) {
            const Rgb c = targetColour(x, y);
            channels[3 * x] = uint32_t(c.r) * 257;
            channels[3 * x + 1] = uint32_t(c.g) * 257;
            channels[3 * x + 2] = uint32_t(c.b) * 257;
        }
        for (uint32_t plane = 0; plane < 48; ++plane) {
            std::fill(planeRow.begin(), planeRow.end(), 0);
            for (uint32_t x = 0; x < picture.width; ++x) {
                if ((channels[3 * x + plane / 16] >> (plane % 16)) & 1) {
                    planeRow[x / 8] |= static_cast<unsigned char>(0x80 >> (x % 8));
                }
            }
            appendByteRun1(body, planeRow.data(), planeRow.size());
        }
    }
    BmhdChunk header = bitmapHeader(uint16_t(picture.width), uint16_t(picture.height), 48, 1);
    return IlbmBuilder().bmhd(header).body(body).bytes();
}

bool writeFileBytes(const std::string& path, const Bytes& file)
{
    std::FILE* out = std::fopen(path.c_str(), "wb");
    const bool written = out != nullptr && std::fwrite(file.data(), 1, file.size(), out) == file.size();
    if ((out != nullptr && std::fclose(out) != 0) || !written) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

}  // namespace

bool writeBenchPicture(const BenchPicture& picture, const std::string& folder)
{
    const std::string path = folder + "/" + picture.name + ".iff";
    if (picture.kind == BenchKind::Rgb8Runs || picture.kind == BenchKind::Rgb8Spans) {
        return writeFileBytes(path, rgb8File(picture));
    }
    if (picture.kind == BenchKind::AcbmPlain5) return writeFileBytes(path, acbmFile(picture));
    if (picture.kind == BenchKind::DeepForm || picture.kind == BenchKind::Deep48) {
        return writeFileBytes(path,
                              picture.kind == BenchKind::DeepForm ? deepFormFile(picture) : deep48File(picture));
    }

    const uint32_t width = picture.width;
    const uint32_t rowBytes = (width + 15) / 16 * 2;
    const bool ham = picture.kind == BenchKind::Ham6 || picture.kind == BenchKind::Ham8;
    const int hamIndexBits = picture.kind == BenchKind::Ham8 ? 6 : 4;

    Bytes palette;
    const bool deep24 = picture.kind == BenchKind::Deep24 || picture.kind == BenchKind::Deep24Spans;
    if (!deep24) palette = makePalette(1u << std::min<uint32_t>(picture.planes, 8));
    if (ham) palette = makePalette(1u << hamIndexBits);

    BmhdChunk header = bitmapHeader(static_cast<uint16_t>(width), static_cast<uint16_t>(picture.height),
                                       static_cast<uint8_t>(picture.planes), picture.byteRun1 ? 1 : 0);
    header.pageWidth = static_cast<uint16_t>(width);
    header.pageHeight = static_cast<uint16_t>(picture.height);

    Bytes body;
    body.reserve(static_cast<size_t>(benchBodyBytes(picture)));
    std::vector<uint32_t> values(width);
    Bytes planeRow(rowBytes);
    for (uint32_t y = 0; y < picture.height; ++y) {
        if (ham) {
            encodeHamRow(y, width, picture.kind == BenchKind::Ham8, palette, values);
            for (uint32_t x = 0; x < width; ++x) values[x] = hamValueToPlanes(values[x], hamIndexBits);
        } else {
            for (uint32_t x = 0; x < width; ++x) {
                if (deep24) {
                    const Rgb c = picture.kind == BenchKind::Deep24Spans ? spanColour(x, y) : targetColour(x, y);
                    values[x] = uint32_t(c.r) | uint32_t(c.g) << 8 | uint32_t(c.b) << 16;
                } else {
                    values[x] = targetIndex(x, y) & ((1u << picture.planes) - 1);
                }
            }
        }
        for (uint32_t plane = 0; plane < picture.planes; ++plane) {
            std::fill(planeRow.begin(), planeRow.end(), 0);
            for (uint32_t x = 0; x < width; ++x) {
                if ((values[x] >> plane) & 1) planeRow[x / 8] |= static_cast<unsigned char>(0x80 >> (x % 8));
            }
            if (picture.byteRun1) {
                appendByteRun1(body, planeRow.data(), planeRow.size());
            } else {
                body.insert(body.end(), planeRow.begin(), planeRow.end());
            }
        }
    }

    IlbmBuilder builder;
    builder.bmhd(header);
    if (!palette.empty()) builder.cmap(palette);
    if (ham) builder.camg(0x800);
    return writeFileBytes(path, builder.body(body).bytes());
}
