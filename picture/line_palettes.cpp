// Reading the per-line palette chunks into one list of register changes, row by row: PCHG (small
// and big records, plain or Huffman-packed), SHAM (a 16-colour slice every row or every two rows),
// CTBL and BEAM (a table of 16 or 32 colours a row). Each chunk is read twice, once to count the
// changes and once to store them, so the list is exactly as long as it needs to be.
#include "line_palettes.h"

#include "conversion_plan.h"
#include "decoder_host.h"
#include "ilbm_image.h"

#include <cstring>

namespace {

constexpr unsigned REGISTERS = 256;
constexpr uint32_t CAMG_LACE = 0x4;
constexpr size_t PCHG_HEADER = 20;
constexpr size_t PCHG_HUFFMAN_HEADER = 8;
constexpr uint32_t PCHG_SMALL = 0x1;
constexpr uint32_t PCHG_BIG = 0x2;
// A slice or table row: 16 words of 0x0RGB.
constexpr size_t SLICE_BYTES = 32;

uint32_t wordAt(const unsigned char* p)
{
    return static_cast<uint32_t>(p[0]) << 8 | p[1];
}

uint32_t longAt(const unsigned char* p)
{
    return wordAt(p) << 16 | wordAt(p + 2);
}

unsigned char nibble(uint32_t value)
{
    return static_cast<unsigned char>((value & 0xF) * 17);
}

// Where a chunk's changes go: counted (store null) or stored. Rows above the picture fold into
// row 0, rows at or below its bottom and registers past 256 are dropped, and a register set twice
// on one row keeps the later colour in the first one's place. Rows must come in ascending order.
class ChangeCollector {
public:
    ChangeCollector(uint32_t pictureHeight, LineChange* store) : height(pictureHeight), list(store) {}

    bool beyond(int64_t row) const { return row >= static_cast<int64_t>(height); }
    void add(int64_t row, uint32_t reg, unsigned char red, unsigned char green, unsigned char blue)
    {
        if (beyond(row) || reg >= REGISTERS) {
            return;
        }
        const uint32_t at = row < 0 ? 0 : static_cast<uint32_t>(row);
        size_t place = count;
        if (stamp[reg] == at + 1) {
            place = slot[reg];
        } else {
            stamp[reg] = at + 1;
            slot[reg] = count++;
        }
        if (list != nullptr) {
            list[place] = {at, static_cast<unsigned char>(reg), red, green, blue};
        }
    }
    void addWord(int64_t row, uint32_t reg, uint32_t rgb)
    {
        add(row, reg, nibble(rgb >> 8), nibble(rgb >> 4), nibble(rgb));
    }

    size_t count = 0;

private:
    uint32_t height;
    LineChange* list;
    uint32_t stamp[REGISTERS] = {};  // 1 + the row a register was last set on, 0 for none
    size_t slot[REGISTERS] = {};
};

// A PCHG's line mask and records, plain or expanded, and how to read them.
struct PchgLines {
    bool small;
    int32_t startLine;
    uint32_t lineCount;
    const unsigned char* data;
    size_t size;
};

size_t maskBytes(uint32_t lineCount)
{
    return 4 * ((static_cast<size_t>(lineCount) + 31) / 32);
}

// The Huffman expansion of a PCHG (compression 1), into out (the host's memory, freed by the
// caller). Each bit walks the tree from the root: 1 takes the node's own word (a link backwards, or
// a leaf byte), 0 the word below it (a leaf when bit 8 is set, else the next node). False for a
// broken tree, a link outside it, or bits that end before the data does.
bool expandPchg(const unsigned char* chunk, size_t size, const PchgLines& lines, DecoderHost& host,
                unsigned char*& out, size_t& outSize)
{
    if (size < PCHG_HEADER + PCHG_HUFFMAN_HEADER) {
        return false;
    }
    const uint64_t treeBytes = longAt(chunk + PCHG_HEADER);
    const uint64_t original = longAt(chunk + PCHG_HEADER + 4);
    const size_t left = size - PCHG_HEADER - PCHG_HUFFMAN_HEADER;
    const uint64_t recordMax = lines.small ? 2 + 2 * 510 : 2 + 6 * uint64_t{65535};
    if (treeBytes < 2 || treeBytes % 2 != 0 || treeBytes > left || original > PCHG_EXPANSION_MAX ||
        original < maskBytes(lines.lineCount) || original > maskBytes(lines.lineCount) + lines.lineCount * recordMax) {
        return false;
    }
    const unsigned char* tree = chunk + PCHG_HEADER + PCHG_HUFFMAN_HEADER;
    const unsigned char* bits = tree + treeBytes;
    const uint64_t bitCount = 8 * static_cast<uint64_t>(left - treeBytes);
    const size_t root = static_cast<size_t>(treeBytes / 2 - 1);
    out = host.allocateBuffer(original);
    if (out == nullptr) {
        return false;
    }
    size_t emitted = 0;
    size_t p = root;
    for (uint64_t at = 0; emitted < original; ++at) {
        if (at == bitCount) {
            return false;
        }
        const bool one = (bits[at >> 3] >> (7 - (at & 7)) & 1) != 0;
        if (!one) {
            if (p == 0) {
                return false;
            }
            --p;
        }
        const int32_t w = static_cast<int16_t>(wordAt(tree + 2 * p));
        if (one && w < 0) {
            const size_t back = static_cast<size_t>(-w) / 2;
            if (w % 2 != 0 || back > p) {
                return false;
            }
            p -= back;
        } else if (one || (w >= 0 && (w & 0x100) != 0)) {
            out[emitted++] = static_cast<unsigned char>(w);
            p = root;
        }
    }
    outSize = static_cast<size_t>(original);
    return true;
}

// The PCHG header, and its lines as stored or expanded (expanded then holds them, for the caller
// to free). False for a chunk that changes nothing: unknown compression or record kind, a mask
// longer than the data.
bool openPchg(const unsigned char* chunk, size_t size, DecoderHost& host, PchgLines& lines, unsigned char*& expanded)
{
    if (size < PCHG_HEADER) {
        return false;
    }
    const uint32_t compression = wordAt(chunk);
    const uint32_t flags = wordAt(chunk + 2);
    // Every reader tests the small bit first.
    if ((flags & (PCHG_SMALL | PCHG_BIG)) == 0) {
        return false;
    }
    lines.small = (flags & PCHG_SMALL) != 0;
    lines.startLine = static_cast<int16_t>(wordAt(chunk + 4));
    lines.lineCount = wordAt(chunk + 6);
    switch (compression) {
    case 0:
        lines.data = chunk + PCHG_HEADER;
        lines.size = size - PCHG_HEADER;
        break;
    case 1:
        if (!expandPchg(chunk, size, lines, host, expanded, lines.size)) {
            return false;
        }
        lines.data = expanded;
        break;
    default:
        return false;
    }
    return lines.size >= maskBytes(lines.lineCount);
}

// One record for every set mask bit, in row order; a record the data does not hold ends the chunk
// (the rows before it keep their changes).
void pchgChanges(const PchgLines& lines, ChangeCollector& out)
{
    const unsigned char* mask = lines.data;
    const unsigned char* record = lines.data + maskBytes(lines.lineCount);
    size_t left = lines.size - maskBytes(lines.lineCount);
    for (uint32_t k = 0; k < lines.lineCount; ++k) {
        if ((mask[k >> 3] >> (7 - (k & 7)) & 1) == 0) {
            continue;
        }
        const int64_t row = static_cast<int64_t>(lines.startLine) + k;
        if (out.beyond(row) || left < 2) {
            return;
        }
        if (lines.small) {
            // Changes of registers 0-15, then of 16-31, each a register nibble and 0xRGB.
            const size_t low = record[0];
            const size_t count = low + record[1];
            const size_t bytes = 2 + 2 * count;
            if (left < bytes) {
                return;
            }
            for (size_t i = 0; i < count; ++i) {
                const uint32_t w = wordAt(record + 2 + 2 * i);
                out.addWord(row, (w >> 12) + (i < low ? 0 : 16), w);
            }
            record += bytes;
            left -= bytes;
        } else {
            // Register, alpha, red, blue, green.
            const size_t count = wordAt(record);
            const size_t bytes = 2 + 6 * count;
            if (left < bytes) {
                return;
            }
            for (size_t i = 0; i < count; ++i) {
                const unsigned char* change = record + 2 + 6 * i;
                out.add(row, wordAt(change), change[3], change[5], change[4]);
            }
            record += bytes;
            left -= bytes;
        }
    }
}

// SHAM: a version word, then slices of 16 colours. A slice serves one row when there is one for
// every row, two when there is one for every two (or the picture is interlaced), one otherwise;
// rows past the last slice keep it.
void shamChanges(const unsigned char* chunk, size_t size, uint32_t height, bool lace, ChangeCollector& out)
{
    if (size < 2 + SLICE_BYTES) {
        return;
    }
    const uint64_t slices = (size - 2) / SLICE_BYTES;
    const uint64_t perSlice = slices >= height ? 1 : (slices >= (uint64_t{height} + 1) / 2 || lace) ? 2 : 1;
    uint64_t shown = slices;
    for (uint32_t y = 0; y < height; ++y) {
        const uint64_t slice = y / perSlice < slices ? y / perSlice : slices - 1;
        if (slice == shown) {
            continue;
        }
        shown = slice;
        const unsigned char* colours = chunk + 2 + SLICE_BYTES * static_cast<size_t>(slice);
        for (uint32_t reg = 0; reg < 16; ++reg) {
            out.addWord(y, reg, wordAt(colours + 2 * reg));
        }
    }
}

// CTBL and BEAM: a row of 16 or 32 colours for every picture row when the length says so, else
// rows of 16 for as many rows as it holds; rows past the table keep the last. A row like the one
// above it changes nothing and is passed over.
void tableChanges(const unsigned char* chunk, size_t size, uint32_t height, ChangeCollector& out)
{
    const uint64_t perPictureRow = height != 0 && size % (2 * uint64_t{height}) == 0 ? size / (2 * uint64_t{height}) : 0;
    uint64_t colours = 16;
    uint64_t rows;
    if (perPictureRow == 16 || perPictureRow == 32) {
        colours = perPictureRow;
        rows = height;
    } else if (size % SLICE_BYTES == 0) {
        rows = size / SLICE_BYTES;
    } else {
        return;
    }
    const size_t rowBytes = static_cast<size_t>(2 * colours);
    for (uint32_t y = 0; y < rows && y < height; ++y) {
        const unsigned char* row = chunk + rowBytes * y;
        if (y != 0 && std::memcmp(row, row - rowBytes, rowBytes) == 0) {
            continue;
        }
        for (uint32_t reg = 0; reg < colours; ++reg) {
            out.addWord(y, reg, wordAt(row + 2 * reg));
        }
    }
}

bool takesLinePalettes(RowRoute route)
{
    switch (route) {
    case RowRoute::HamTable:
    case RowRoute::ColourTable:
    case RowRoute::PlaneByPlane:
    case RowRoute::Chunky:
        return true;
    default:
        return false;
    }
}

} // namespace

LinePalettes::~LinePalettes()
{
    memory.freeBuffer(reinterpret_cast<unsigned char*>(changes));
}

bool LinePalettes::prepare(const IlbmImage& image, const ConversionPlan& plan)
{
    memory.freeBuffer(reinterpret_cast<unsigned char*>(changes));
    changes = nullptr;
    changesHeld = 0;
    nextChange = 0;
    changedTotal = 0;
    if (!takesLinePalettes(plan.route) || plan.height == 0) {
        return false;
    }
    for (unsigned i = 0; i < REGISTERS; ++i) {
        std::memcpy(current + 3 * i, plan.palette + PALETTE_ENTRY * i, 3);
    }
    const bool lace = (image.camgMode & CAMG_LACE) != 0;
    for (unsigned kind = 0; kind < LINE_PALETTE_KINDS; ++kind) {
        const unsigned char* chunk = image.extended.linePalette[kind];
        const size_t size = image.extended.linePaletteSize[kind];
        if (chunk == nullptr) {
            continue;
        }
        PchgLines lines = {};
        unsigned char* expanded = nullptr;
        if (kind == LINE_PALETTE_PCHG && !openPchg(chunk, size, memory, lines, expanded)) {
            memory.freeBuffer(expanded);
            continue;
        }
        const auto collect = [&](ChangeCollector& out) {
            switch (kind) {
            case LINE_PALETTE_PCHG:
                pchgChanges(lines, out);
                break;
            case LINE_PALETTE_SHAM:
                shamChanges(chunk, size, plan.height, lace, out);
                break;
            default:
                tableChanges(chunk, size, plan.height, out);
                break;
            }
        };
        ChangeCollector counted(plan.height, nullptr);
        collect(counted);
        if (counted.count == 0) {
            memory.freeBuffer(expanded);
            continue;
        }
        // At most 256 changes a row, so the count stays below height x 256.
        changes = reinterpret_cast<LineChange*>(memory.allocateBuffer(counted.count * uint64_t{sizeof(LineChange)}));
        if (changes != nullptr) {
            ChangeCollector stored(plan.height, changes);
            collect(stored);
            changesHeld = stored.count;
        }
        memory.freeBuffer(expanded);
        return changes != nullptr;
    }
    return false;
}

bool LinePalettes::paletteOfRow(uint32_t y, unsigned char* colourMap)
{
    changedTotal = 0;
    ++rowsAsked;
    for (; nextChange < changesHeld && changes[nextChange].row <= y; ++nextChange) {
        const LineChange& change = changes[nextChange];
        unsigned char* entry = current + 3 * change.reg;
        if (entry[0] != change.red || entry[1] != change.green || entry[2] != change.blue) {
            entry[0] = change.red;
            entry[1] = change.green;
            entry[2] = change.blue;
            // Rows passed over may have set a register already listed.
            if (listedOn[change.reg] != rowsAsked) {
                listedOn[change.reg] = rowsAsked;
                changed[changedTotal++] = change.reg;
            }
        }
    }
    if (changedTotal == 0) {
        return false;
    }
    std::memcpy(colourMap, current, sizeof current);
    return true;
}
