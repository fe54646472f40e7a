// Builds IFF ILBM files from fields, for the tests and the benchmark's pictures: a BMHD from its thirteen fields, CMAP, CAMG, plain or ByteRun1-packed BODY, arbitrary
// chunks with any id, declared length and pad, and a FORM length override. Deliberately able to
// write broken files.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

inline void appendBigEndian32(Bytes& out, uint32_t value)
{
    out.push_back(static_cast<uint8_t>(value >> 24));
    out.push_back(static_cast<uint8_t>(value >> 16));
    out.push_back(static_cast<uint8_t>(value >> 8));
    out.push_back(static_cast<uint8_t>(value));
}

inline void appendBigEndian16(Bytes& out, uint32_t value)
{
    out.push_back(static_cast<uint8_t>(value >> 8));
    out.push_back(static_cast<uint8_t>(value));
}

inline void appendId(Bytes& out, const std::string& id)
{
    for (size_t i = 0; i < 4; ++i) out.push_back(i < id.size() ? static_cast<uint8_t>(id[i]) : 0);
}

struct BmhdChunk {
    uint16_t width = 16;
    uint16_t height = 16;
    uint16_t x = 0;
    uint16_t y = 0;
    uint8_t bitplanes = 4;
    uint8_t masking = 0;
    uint8_t compression = 0;
    uint8_t pad = 0;
    uint16_t transColour = 0;
    uint8_t xAspect = 1;
    uint8_t yAspect = 1;
    uint16_t pageWidth = 320;
    uint16_t pageHeight = 256;

    Bytes bytes() const
    {
        Bytes out;
        appendBigEndian16(out, width);
        appendBigEndian16(out, height);
        appendBigEndian16(out, x);
        appendBigEndian16(out, y);
        out.push_back(bitplanes);
        out.push_back(masking);
        out.push_back(compression);
        out.push_back(pad);
        appendBigEndian16(out, transColour);
        out.push_back(xAspect);
        out.push_back(yAspect);
        appendBigEndian16(out, pageWidth);
        appendBigEndian16(out, pageHeight);
        return out;
    }
};

// The header fields most tests vary; the rest keep their defaults.
inline BmhdChunk bitmapHeader(uint16_t width, uint16_t height, uint8_t planes, uint8_t compression = 0,
                                 uint8_t masking = 0)
{
    BmhdChunk h;
    h.width = width;
    h.height = height;
    h.bitplanes = planes;
    h.compression = compression;
    h.masking = masking;
    return h;
}

// A straightforward ByteRun1 packer: repeats of 3 or more become repeat runs, the rest literal
// runs, each at most 128 bytes. It packs the bytes given as one stream (runs may cross rows) and
// appends the runs to out.
inline void appendByteRun1(Bytes& out, const uint8_t* data, size_t size)
{
    size_t i = 0;
    while (i < size) {
        size_t run = 1;
        while (i + run < size && run < 128 && data[i + run] == data[i]) ++run;
        if (run >= 3) {
            out.push_back(static_cast<uint8_t>(257 - run));  // -(run - 1) as a byte
            out.push_back(data[i]);
            i += run;
            continue;
        }
        const size_t start = i;
        size_t count = 0;
        while (i < size && count < 128) {
            if (i + 2 < size && data[i] == data[i + 1] && data[i] == data[i + 2]) break;
            ++i;
            ++count;
        }
        out.push_back(static_cast<uint8_t>(count - 1));
        out.insert(out.end(), data + start, data + i);
    }
}

// One chunk: its id, a length field (declaredLength, or the data's size), the data, and the pad
// byte an odd length takes unless padByte says otherwise.
inline Bytes chunkBytes(const std::string& id, const Bytes& data,
                        std::optional<uint32_t> declaredLength = std::nullopt,
                        std::optional<bool> padByte = std::nullopt)
{
    Bytes out;
    appendId(out, id);
    appendBigEndian32(out, declaredLength ? *declaredLength : static_cast<uint32_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    if (padByte.value_or(data.size() % 2 == 1)) out.push_back(0);
    return out;
}

inline Bytes packByteRun1(const Bytes& data)
{
    Bytes out;
    appendByteRun1(out, data.data(), data.size());
    return out;
}

class IlbmBuilder {
public:
    IlbmBuilder& formId(const std::string& id) { formId_ = id; return *this; }
    IlbmBuilder& formType(const std::string& type) { formType_ = type; return *this; }
    IlbmBuilder& formLength(uint32_t length) { formLength_ = length; return *this; }

    // A chunk with the given id and data. declaredLength replaces the length field only; the pad
    // byte follows the real data length unless padByte says otherwise.
    IlbmBuilder& chunk(const std::string& id, const Bytes& data,
                       std::optional<uint32_t> declaredLength = std::nullopt,
                       std::optional<bool> padByte = std::nullopt)
    {
        return raw(chunkBytes(id, data, declaredLength, padByte));
    }

    IlbmBuilder& bmhd(const BmhdChunk& header) { return chunk("BMHD", header.bytes()); }
    IlbmBuilder& cmap(const Bytes& rgbTriplets) { return chunk("CMAP", rgbTriplets); }
    IlbmBuilder& camg(uint32_t modeWord)
    {
        Bytes word;
        appendBigEndian32(word, modeWord);
        return chunk("CAMG", word);
    }
    IlbmBuilder& body(const Bytes& planeData) { return chunk("BODY", planeData); }
    IlbmBuilder& packedBody(const Bytes& planeData) { return chunk("BODY", packByteRun1(planeData)); }

    // Bytes appended as they are, outside any chunk structure.
    IlbmBuilder& raw(const Bytes& bytes)
    {
        chunks_.insert(chunks_.end(), bytes.begin(), bytes.end());
        return *this;
    }

    Bytes bytes() const
    {
        Bytes out;
        appendId(out, formId_);
        appendBigEndian32(out, formLength_ ? *formLength_ : static_cast<uint32_t>(4 + chunks_.size()));
        appendId(out, formType_);
        out.insert(out.end(), chunks_.begin(), chunks_.end());
        return out;
    }

    // Writes the file and returns its path, so a test can hand it straight to loadFile.
    std::string write(const std::string& path) const { return writeFile(path, bytes()); }

    static std::string writeFile(const std::string& path, const Bytes& bytes)
    {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        if (!file) return path;
        if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
        return path;
    }

private:
    std::string formId_ = "FORM";
    std::string formType_ = "ILBM";
    std::optional<uint32_t> formLength_;
    Bytes chunks_;
};
