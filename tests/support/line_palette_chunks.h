// Builds the per-line palette chunks for the tests from their fields: PCHG (small or big records,
// plain or packed by a small Huffman encoder that writes the tree as PCHG readers walk it), SHAM
// and CTBL/BEAM tables. Deliberately able to write broken ones (any header field can be set).
#pragma once

#include "ilbm_builder.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

// One register's new colour: 0x0RGB for small records, SHAM and CTBL; the bytes for big ones.
struct RegisterColour {
    uint32_t reg;
    uint8_t red;
    uint8_t green;
    uint8_t blue;
    uint8_t alpha = 0;
};

// A small change's colour from its nibbles (each 0 to 15).
inline RegisterColour nibbleColour(uint32_t reg, uint8_t red, uint8_t green, uint8_t blue)
{
    return {reg, red, green, blue};
}

// A mask bit's record: the row it starts (StartLine + k) and its changes.
struct PchgLine {
    int32_t row;
    std::vector<RegisterColour> changes;
};

// A PCHG's Huffman packing: the tree as words (root last) and the packed bits, most significant
// bit first, the last byte padded with zeros.
struct HuffmanPacking {
    std::vector<int16_t> tree;
    Bytes bits;
};

// A Huffman code of data's bytes in the PCHG tree layout: a node's own word is its 1-branch (a
// backwards link of -2 x the distance in words, or a leaf byte), the word below it its 0-branch
// (a leaf byte with bit 8 set, or the 0-child node itself).
inline HuffmanPacking huffmanPack(const Bytes& data)
{
    struct Node {
        int symbol;  // -1 for an inner node
        std::unique_ptr<Node> zero, one;
    };
    std::multimap<size_t, std::unique_ptr<Node>> queue;
    size_t counts[256] = {};
    for (uint8_t b : data) ++counts[b];
    for (int s = 0; s < 256; ++s)
        if (counts[s]) queue.emplace(counts[s], std::unique_ptr<Node>(new Node{s, nullptr, nullptr}));
    // The root must be an inner node: one symbol alone gets a partner never used.
    while (queue.size() < 2) queue.emplace(0, std::unique_ptr<Node>(new Node{queue.empty() ? 0 : 1, nullptr, nullptr}));
    while (queue.size() > 1) {
        auto first = queue.begin();
        const size_t weight = first->first;
        std::unique_ptr<Node> a = std::move(first->second);
        queue.erase(first);
        auto second = queue.begin();
        const size_t total = weight + second->first;
        std::unique_ptr<Node> b = std::move(second->second);
        queue.erase(second);
        queue.emplace(total, std::unique_ptr<Node>(new Node{-1, std::move(a), std::move(b)}));
    }
    const Node* root = queue.begin()->second.get();

    // Laid out from the root down: position q is word count - 1 - q.
    std::vector<int> words;
    std::vector<std::vector<bool>> codes(256);
    std::vector<bool> path;
    struct Layout {
        std::vector<int>& words;
        std::vector<std::vector<bool>>& codes;
        std::vector<bool>& path;
        size_t place(const Node* node, size_t q)
        {
            if (words.size() < q + 2) words.resize(q + 2, 0);
            size_t next;
            path.push_back(false);
            if (node->zero->symbol >= 0) {
                words[q + 1] = node->zero->symbol | 0x100;
                codes[node->zero->symbol] = path;
                next = q + 2;
            } else {
                next = place(node->zero.get(), q + 1);
            }
            path.back() = true;
            if (node->one->symbol >= 0) {
                words[q] = node->one->symbol;
                codes[node->one->symbol] = path;
            } else {
                words[q] = -2 * static_cast<int>(next - q);
                next = place(node->one.get(), next);
            }
            path.pop_back();
            return next;
        }
    } layout{words, codes, path};
    const size_t count = layout.place(root, 0);
    words.resize(count);

    HuffmanPacking packing;
    for (size_t i = count; i-- > 0;) packing.tree.push_back(static_cast<int16_t>(words[i]));
    size_t bit = 0;
    for (uint8_t b : data) {
        for (bool one : codes[b]) {
            if (bit % 8 == 0) packing.bits.push_back(0);
            if (one) packing.bits.back() |= uint8_t(0x80 >> (bit % 8));
            ++bit;
        }
    }
    return packing;
}

struct PchgChunk {
    uint16_t compression = 0;  // 0 plain, 1 Huffman
    uint16_t flags = 1;        // 1 small, 2 big
    int16_t startLine = 0;
    uint16_t lineCount = 0;    // 0: from the lines given
    std::vector<PchgLine> lines;  // rows ascending, each >= startLine
    // Header fields the readers only cross-check; left 0 they are worked out.
    uint16_t minReg = 0, maxReg = 0, maxChanges = 0;
    // Changes to the Huffman header or the expanded data, for the guards.
    int64_t treeBytesDelta = 0;
    int64_t originalSizeDelta = 0;
    size_t maskCut = 0;  // bytes the mask lacks (a plain chunk ends inside it)

    // The line mask and records, as stored plain.
    Bytes lineData() const
    {
        const uint32_t lineTotal = lineCountOf();
        Bytes mask(4 * ((lineTotal + 31) / 32), 0);
        Bytes records;
        for (const PchgLine& line : lines) {
            const uint32_t k = static_cast<uint32_t>(line.row - startLine);
            mask[k / 8] |= uint8_t(0x80 >> (k % 8));
            if (flags & 1) {
                std::vector<RegisterColour> low, high;
                for (const RegisterColour& c : line.changes) (c.reg < 16 ? low : high).push_back(c);
                records.push_back(uint8_t(low.size()));
                records.push_back(uint8_t(high.size()));
                for (const auto* part : {&low, &high})
                    for (const RegisterColour& c : *part)
                        appendBigEndian16(records, (c.reg & 15) << 12 | (c.red & 15) << 8 | (c.green & 15) << 4 | (c.blue & 15));
            } else {
                appendBigEndian16(records, static_cast<uint32_t>(line.changes.size()));
                for (const RegisterColour& c : line.changes) {
                    appendBigEndian16(records, c.reg);
                    records.push_back(c.alpha);
                    records.push_back(c.red);
                    records.push_back(c.blue);
                    records.push_back(c.green);
                }
            }
        }
        mask.resize(mask.size() - maskCut);
        if (maskCut == 0) mask.insert(mask.end(), records.begin(), records.end());
        return mask;
    }

    uint32_t lineCountOf() const
    {
        if (lineCount != 0 || lines.empty()) return lineCount;
        return static_cast<uint32_t>(lines.back().row - startLine + 1);
    }

    Bytes bytes() const
    {
        Bytes out;
        uint32_t total = 0;
        for (const PchgLine& line : lines) total += static_cast<uint32_t>(line.changes.size());
        appendBigEndian16(out, compression);
        appendBigEndian16(out, flags);
        appendBigEndian16(out, static_cast<uint16_t>(startLine));
        appendBigEndian16(out, lineCountOf());
        appendBigEndian16(out, static_cast<uint32_t>(lines.size()));
        appendBigEndian16(out, minReg);
        appendBigEndian16(out, maxReg);
        appendBigEndian16(out, maxChanges);
        appendBigEndian32(out, total);
        const Bytes data = lineData();
        if (compression != 1) {
            out.insert(out.end(), data.begin(), data.end());
            return out;
        }
        const HuffmanPacking packing = huffmanPack(data);
        appendBigEndian32(out, static_cast<uint32_t>(2 * packing.tree.size() + treeBytesDelta));
        appendBigEndian32(out, static_cast<uint32_t>(data.size() + originalSizeDelta));
        for (int16_t w : packing.tree) appendBigEndian16(out, static_cast<uint16_t>(w));
        out.insert(out.end(), packing.bits.begin(), packing.bits.end());
        return out;
    }
};

// Rows of 0x0RGB words: a CTBL or BEAM table, or (after a version word) SHAM's slices.
inline Bytes colourRows(const std::vector<std::vector<uint16_t>>& rows)
{
    Bytes out;
    for (const auto& row : rows)
        for (uint16_t w : row) appendBigEndian16(out, w);
    return out;
}

inline Bytes shamChunk(const std::vector<std::vector<uint16_t>>& slices, uint16_t version = 0)
{
    Bytes out;
    appendBigEndian16(out, version);
    const Bytes rows = colourRows(slices);
    out.insert(out.end(), rows.begin(), rows.end());
    return out;
}
