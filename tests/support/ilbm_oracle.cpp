// The reference decoder of the tests: the walk, the readers and a pixel-by-pixel conversion over a
// file held in memory. Every rule is spelt out where it applies; nothing is optimised.
#include "ilbm_oracle.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// Sizes are worked out in 64 bits and compared with this before a buffer is made; anything larger
// takes the allocation-failure path without trying.
constexpr uint64_t MAX_BUFFER = 0x7FFFFFFFu;

// Refers to the caller's bytes rather than copying them, so they must outlive the cursor. The
// position is 64-bit and may be moved beyond the end by a skipped chunk or pad byte.
struct FileCursor {
    const std::vector<uint8_t>& bytes;
    uint64_t position = 0;

    bool read(uint64_t count, uint8_t* out)
    {
        // The position is tested first because the unsigned subtraction would wrap if it lay
        // beyond the end. A failed read moves nothing and writes nothing: with 2 bytes left,
        // asking for 3 leaves both the cursor and out as they were.
        if (position > bytes.size() || bytes.size() - position < count) return false;
        if (out) std::memcpy(out, bytes.data() + position, static_cast<size_t>(count));
        position += count;
        return true;
    }
    bool readByte(uint8_t& out) { return read(1, &out); }
};

uint32_t be32(const uint8_t* b)
{
    // The casts come before the shifts because a byte of 0x80 or more, promoted to int, would not
    // fit after moving up 24 bits.
    return (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | uint32_t(b[3]);
}

uint32_t be16(const uint8_t* b) { return (uint32_t(b[0]) << 8) | uint32_t(b[1]); }

// Four bytes as text that a zero byte ends.
std::string asText(const uint8_t* b)
{
    std::string text;
    for (int i = 0; i < 4 && b[i] != 0; ++i) text.push_back(static_cast<char>(b[i]));
    return text;
}

// State of a single load. The readers return false once fail has filled in the box, and run stops
// at once, so the trace and the partly filled record show how far the load got.
struct Walk {
    FileCursor file;
    OracleOutcome outcome;
    std::string path;

    void line(const std::string& text) { outcome.trace += text + "\n"; }
    void line(const std::string& text, uint64_t number, const std::string& suffix = "")
    {
        // Numbers are printed as their low 32 bits, so a position of 4294967304 appears as 8.
        line(text + std::to_string(uint32_t(number)) + suffix);
    }

    bool fail(const std::string& text, const std::string& caption = "Error")
    {
        outcome.boxText = text;
        outcome.boxCaption = caption;
        outcome.result = false;
        return false;
    }

    OracleRecord& rec() { return outcome.record; }

    // Takes 20 bytes whatever length the chunk declares, and the walk goes on from there. The
    // fields are stored before they are checked, so a rejected header stays in the record, though
    // none of its trace lines are written.
    bool readBitmapHeader()
    {
        uint8_t b[20];
        if (!file.read(20, b)) return fail("Unable to read the ILBM file's bitmap header!");
        OracleRecord& r = rec();
        r.width = be16(b);
        r.height = be16(b + 2);
        r.x = be16(b + 4);
        r.y = be16(b + 6);
        r.bitplanes = b[8];
        r.masking = b[9];
        r.compression = b[10];
        r.pad = b[11];
        r.transColour = be16(b + 12);
        r.xAspect = b[14];
        r.yAspect = b[15];
        r.pageWidth = be16(b + 16);
        r.pageHeight = be16(b + 18);
        if (r.width == 0 || r.height == 0 || r.bitplanes == 0)
            return fail("Width, Height or Bitplane bytes are possibly corrupted!");
        line("IFF Width = ", r.width);
        line("IFF Height = ", r.height);
        line("IFF X Position = ", r.x);
        line("IFF Y Position = ", r.y);
        line("IFF Bitplanes = ", r.bitplanes);
        line("IFF Masking = ", r.masking);
        line("IFF Compression = ", r.compression);
        line("IFF Pad Byte = ", r.pad);
        line("IFF Transparent Colour = ", r.transColour);
        line("IFF X Aspect Ratio = ", r.xAspect);
        line("IFF Y Aspect Ratio = ", r.yAspect);
        line("IFF Page Width = ", r.pageWidth);
        line("IFF Page Height = ", r.pageHeight);
        return true;
    }

    bool readColourMap(uint32_t length)
    {
        OracleRecord& r = rec();
        // Leftover bytes make no colour: length 50 gives 16 colours and a 48-byte map. The count
        // stays set even when the map is refused for its size, which is why entry checks both.
        r.numColours = length / 3;
        uint64_t size = uint64_t(r.numColours) * 3;
        if (size > MAX_BUFFER) {
            r.hasColourMap = false;
            r.colourMap.clear();
            return fail("Couldn't allocate memory for the Colour Map data!");
        }
        r.hasColourMap = true;
        r.colourMap.assign(static_cast<size_t>(size), 0);
        uint64_t available = file.position < file.bytes.size() ? file.bytes.size() - file.position : 0;
        // The whole declared length must be present, not just the part used. Length 50 with 49
        // bytes left fails, although all 48 colour bytes are copied first. With fewer, the rest of
        // the map stays black.
        if (available < length) {
            uint64_t got = std::min<uint64_t>(available, size);
            std::copy_n(file.bytes.begin() + static_cast<std::ptrdiff_t>(file.position), got, r.colourMap.begin());
            return fail("Unable to read the ILBM file's Colour Map!");
        }
        std::copy_n(file.bytes.begin() + static_cast<std::ptrdiff_t>(file.position), size, r.colourMap.begin());
        // Steps over the one or two leftover bytes as well, so the next chunk is found in the
        // right place.
        file.position += length;
        line("IFF ", r.numColours, " Colour Map data has been successfully read!");
        return true;
    }

    bool readDisplayMode()
    {
        uint8_t b[4];
        if (!file.read(4, b)) return fail("Unable to read the IFF file's CAMG flag data!");
        uint32_t mode = be32(b);
        // Uses the plane count held at this moment, so a CAMG ahead of BMHD is judged by whatever
        // the record started with. The 0x80 test comes second and wins when both bits are set;
        // with neither set the earlier view mode stays.
        if (mode & 0x800) rec().viewMode = rec().bitplanes == 8 ? 2 : 1;
        if (mode & 0x80) rec().viewMode = 3;
        return true;
    }

    // The old body is dropped first, so a refused size leaves none. When the file is too short,
    // the body stays at its full declared length but all zero, because a failed read copies
    // nothing.
    bool readBody(uint32_t length)
    {
        OracleRecord& r = rec();
        r.hasBody = false;
        r.bodyData.clear();
        if (length > MAX_BUFFER) return fail("Couldn't allocate RAM for the IFF image data!");
        r.hasBody = true;
        r.bodyData.assign(length, 0);
        if (!file.read(length, r.bodyData.data()))
            return fail("Unable to load the IFF image data into allocated RAM!");
        line("IFF image data has been successfully read!! ");
        return true;
    }

    // The header alone decides how much to unpack; the chunk's length is not consulted. Width 17,
    // height 10, 2 planes and a mask need 10 x 3 x 4 = 120 bytes. The output is one flat stream,
    // so a run may cross rows, and a failure keeps what was unpacked so far.
    bool unpackByteRun1()
    {
        OracleRecord& r = rec();
        uint64_t rowBytes = uint64_t((r.width + 15) / 16) * 2;
        uint64_t planesPerRow = uint64_t(r.bitplanes) + (r.masking == 1 ? 1 : 0);
        uint64_t size = uint64_t(r.height) * planesPerRow * rowBytes;
        r.hasBody = false;
        r.bodyData.clear();
        if (size > MAX_BUFFER) return fail("Couldn't allocate RAM for the packed IFF image data!");
        r.hasBody = true;
        r.bodyData.assign(static_cast<size_t>(size), 0);
        uint64_t i = 0;
        while (i < size) {
            uint8_t control;
            if (!file.readByte(control)) return fail("Unable to read one of the compressed bytes!");
            // As a signed byte, 0 to 127 means n + 1 literal bytes and -127 to -1 means 1 - n
            // copies: control 254 is -2, three copies. Control 128 is -128 and does nothing.
            int n = static_cast<int8_t>(control);
            if (n >= 0) {
                for (int k = 0; k < n + 1; ++k) {
                    uint8_t value;
                    if (!file.readByte(value)) return fail("Unable to read a RAW byte into pack_buffer!");
                    // The last run may overshoot the buffer. Its extra bytes are still read, so
                    // the cursor ends after the run, but they are not stored.
                    if (i < size) r.bodyData[static_cast<size_t>(i)] = value;
                    ++i;
                }
            } else if (n != -128) {
                uint8_t value;
                if (!file.readByte(value)) return fail("Unable to read an RLE byte into pack_buffer!");
                for (int k = 0; k < 1 - n; ++k) {
                    if (i < size) r.bodyData[static_cast<size_t>(i)] = value;
                    ++i;
                }
            }
        }
        line("IFF Compressed image data has been successfully read!! ");
        return true;
    }

    // Colour-map entry i, black when the map held does not have it.
    void entry(uint32_t index, uint8_t out[3])
    {
        const OracleRecord& r = rec();
        // The count and the map can disagree: a deep conversion installs a 16-entry map without
        // touching numColours, and a release drops the map but keeps the count.
        uint64_t held = r.hasColourMap ? r.colourMap.size() / 3 : 0;
        if (index < r.numColours && index < held) {
            std::memcpy(out, r.colourMap.data() + 3 * size_t(index), 3);
        } else {
            out[0] = out[1] = out[2] = 0;
        }
    }

    // Turns the planes in bodyData into RGB rows stored bottom row first, with the settings the
    // record holds now. Missing source bytes read as zero, so a short body still converts and
    // succeeds.
    bool convertToRgb(uint32_t bodyLength)
    {
        OracleRecord& r = rec();
        const uint64_t words = (uint64_t(r.width) + 15) / 16;
        const uint64_t planeRow = 2 * words;
        uint64_t sourceRow = uint64_t(r.bitplanes) * planeRow;
        const uint64_t stride = 3 * uint64_t(r.width) + r.width % 4;
        const uint64_t rgbSize = uint64_t(r.height) * stride;
        // bodyLength is the packed size when compressed, so the header's geometry is used instead.
        // A mask adds one plane row to each source row and also forces the full size; the mask
        // itself is stepped over and never read as pixels.
        uint64_t total = r.compression == 1 ? uint64_t(r.height) * sourceRow : bodyLength;
        if (r.masking == 1) {
            sourceRow = (uint64_t(r.bitplanes) + 1) * planeRow;
            total = uint64_t(r.height) * sourceRow;
        }
        const bool deep = r.bitplanes == 24;
        if (deep) {
            r.hasColourMap = true;
            r.colourMap.assign(48, 0);
        }
        r.hasRgb = false;
        r.rgbData.clear();
        if (rgbSize > MAX_BUFFER) return fail("Couldn't allocate RAM for the 24-bit IFF image data!");
        r.hasRgb = true;
        r.rgbData.assign(static_cast<size_t>(rgbSize), 0);
        r.rgbWidth = r.width;
        r.rgbHeight = r.height;

        // Rows go on while fewer than height are done and fewer than total bytes consumed; a source
        // row of 0 bytes (a header that failed its check, kept in the record) never consumes any.
        uint64_t rows = 0;
        // Rounds up, so a partly present row is still converted: 100 bytes at 40 per row give 3
        // rows. With no bytes at all the picture stays black.
        if (total > 0) rows = sourceRow == 0 ? r.height : std::min<uint64_t>(r.height, (total + sourceRow - 1) / sourceRow);

        auto bit = [&](uint64_t px, uint64_t py, uint32_t plane) -> uint32_t {
            // Finds the 16-bit word by row, then plane, then word. Pixel 17 lies in word 1, two
            // bytes further on, at shift 14. The two bytes are checked separately, so half a word
            // at the end still counts.
            uint64_t offset = py * sourceRow + plane * planeRow + 2 * (px / 16);
            uint32_t word = 0;
            if (offset < r.bodyData.size()) word |= uint32_t(r.bodyData[size_t(offset)]) << 8;
            if (offset + 1 < r.bodyData.size()) word |= r.bodyData[size_t(offset + 1)];
            return (word >> (15 - px % 16)) & 1;
        };
        auto deepPixel = [&](uint64_t px, uint64_t py, uint8_t out[3]) {
            for (int channel = 0; channel < 3; ++channel) {
                uint32_t value = 0;
                for (uint32_t k = 0; k < 8; ++k) value |= bit(px, py, uint32_t(channel) * 8 + k) << k;
                out[channel] = static_cast<uint8_t>(value);
            }
        };
        auto isControlPlane = [&](uint32_t plane) {
            switch (r.viewMode) {
            // In mode 1 every plane from 4 upwards feeds the control value, so a picture with more
            // than six planes has more than two control planes.
            case 1: return plane >= 4;
            case 2: return plane == 6 || plane == 7;
            case 3: return plane == 5;
            default: return false;
            }
        };

        for (uint64_t py = 0; py < rows; ++py) {
            // Source row 0 goes to the last row of the buffer. Rows that are never reached, and
            // the padding after each row, keep the zeros set above.
            uint8_t* out = r.rgbData.data() + (r.height - 1 - py) * stride;
            uint8_t held[3];
            entry(0, held);  // the row-start colour, as stored
            for (uint64_t px = 0; px < r.width; ++px) {
                uint8_t colour[3];
                if (deep) {
                    deepPixel(px, py, colour);
                } else {
                    uint32_t index = 0;
                    uint32_t control = 0;
                    bool firstControl = true;
                    for (uint32_t plane = 0; plane < r.bitplanes; ++plane) {
                        uint32_t b = bit(px, py, plane);
                        if (isControlPlane(plane)) {
                            // In the HAM modes the first control plane counts 2 and later ones add
                            // 1, modulo 4: lower alone gives 2, upper alone 1, both 3. A third set
                            // plane would wrap 3 back to 0.
                            if (firstControl) control = r.viewMode == 3 ? b : 2 * b;
                            else control = (control + b) % 4;
                            firstControl = false;
                        } else if (b) {
                            // Planes 8 and up add nothing to the 8-bit index. The cap at 31 keeps
                            // the shift defined, since the header allows up to 255 planes.
                            index = (index + ((1u << std::min(plane, 31u)) & 0xFF)) & 0xFF;
                        }
                    }
                    if (r.viewMode == 1 || r.viewMode == 2) {
                        uint32_t shift = r.viewMode == 2 ? 2 : 4;
                        // The index bits become the top bits of the component and the rest are
                        // zero: 0xB gives 0xB0 in mode 1, 0x2D gives 0xB4 in mode 2.
                        uint8_t modified = static_cast<uint8_t>((index << shift) & 0xFF);
                        if (control == 0) {
                            entry(index, held);
                            if (r.viewMode == 1) {
                                // Each component is judged alone: 0x11 becomes 0x10 and 0x0F
                                // becomes 0xF0, while 0x20 is kept.
                                for (uint8_t& c : held)
                                    if (c & 0x0F) c = static_cast<uint8_t>((c << 4) & 0xFF);
                            }
                        } else if (control == 1) {
                            held[0] = modified;
                        } else if (control == 2) {
                            held[2] = modified;
                        } else {
                            held[1] = modified;
                        }
                        std::memcpy(colour, held, 3);
                    } else {
                        entry(index, colour);
                        // The control plane halves the looked-up colour instead of selecting
                        // another entry, so 255 shows as 127.
                        if (r.viewMode == 3 && control == 1)
                            for (uint8_t& c : colour) c = static_cast<uint8_t>(c >> 1);
                    }
                }
                std::memcpy(out + 3 * px, colour, 3);
            }
        }

        if (deep && rows > 0) {
            uint64_t lastRow = rows - 1;
            // The 16 map entries come from the last word of the last converted row, topped up from
            // the word before. At width 40, entries 0 to 7 are pixels 32 to 39 and entries 8 to 15
            // are pixels 24 to 31. With a single word, the entries beyond the width stay black.
            uint64_t lastWordStart = 16 * (words - 1);
            uint64_t lastCount = r.width - lastWordStart;
            for (uint64_t j = 0; j < 16; ++j) {
                uint8_t colour[3] = {0, 0, 0};
                if (j < lastCount) deepPixel(lastWordStart + j, lastRow, colour);
                else if (words > 1) deepPixel(lastWordStart - 16 + j, lastRow, colour);
                std::memcpy(r.colourMap.data() + 3 * j, colour, 3);
            }
        }
        line("IFF image data has been successfully converted to 24-bit!! ");
        line("IFF 24-bit Image Size = ", rgbSize, " bytes");
        return true;
    }

    void run()
    {
        uint8_t b[4];
        line("IFF Filename = " + path);
        line("");
        if (!file.read(4, b)) { fail("Unable to read the IFF file's 'FORM' bytes!"); return; }
        if (std::memcmp(b, "FORM", 4) != 0) { fail("This file is not a proper IFF format file!"); return; }
        if (!file.read(4, b)) { fail("Failed to read the IFF Form's Length!"); return; }
        const uint32_t formLength = be32(b);
        line("IFF File Size = ", uint32_t(formLength + 8u), " bytes");
        line("IFF Form Length = ", formLength, " bytes");
        if (!file.read(4, b)) { fail("Unable to read the IFF file's Form Type!"); return; }
        if (std::memcmp(b, "ILBM", 4) != 0) {
            std::string type = asText(b);
            fail("This program cannot read " + type + " format IFF files!", "IFF TYPE: " + type);
            return;
        }
        line("IFF Form Type = ILBM");
        line("");
        uint64_t position = file.position;
        // The position counts from the start of the file and is 12 here, so a FORM length of 12 or
        // less reads no chunks and still succeeds.
        while (position < formLength) {
            line("");
            line("IFF File Position = ", position);
            uint8_t id[4];
            if (!file.read(4, id)) { fail("Unable to read the next IFF header chunk!"); return; }
            line("IFF Chunk = " + asText(id));
            if (!file.read(4, b)) { fail("Unable to read the IFF file's chunk length!"); return; }
            const uint32_t length = be32(b);
            line("IFF Chunk Length = ", length, " bytes");
            line("");
            if (length % 2 == 1) {
                line("WARNING: This chunk is an odd length. A pad byte will be added!");
                line("");
            }
            bool ok = true;
            if (std::memcmp(id, "BMHD", 4) == 0) ok = readBitmapHeader();
            else if (std::memcmp(id, "CMAP", 4) == 0) ok = readColourMap(length);
            else if (std::memcmp(id, "CAMG", 4) == 0) ok = readDisplayMode();
            else if (std::memcmp(id, "BODY", 4) == 0)
                ok = (rec().compression == 1 ? unpackByteRun1() : readBody(length)) && convertToRgb(length);
            else {
                line(">>>> Scan forward ", length, " bytes to the next chunk >>>>");
                // The end of the file is not checked here. A skip beyond it fails at the next
                // chunk id, or ends the walk successfully if it also reaches the FORM length.
                file.position += length;
                line("IFF Chunk Skipped!");
            }
            if (!ok) return;
            if (length % 2 == 1) {
                line("");
                line(">>>>> Scanned forward an extra byte! >>>>>");
                // The pad goes by the declared length but is counted from where the reader
                // stopped, which need not be the chunk's declared end.
                file.position += 1;
            }
            position = file.position;
        }
        line("");
        line("IFF file was successfully loaded....Woohoo!!!");
        outcome.result = true;
    }
};

}  // namespace

OracleOutcome oracleLoad(const std::vector<uint8_t>& file, const std::string& path)
{
    Walk walk{FileCursor{file}, OracleOutcome{}, path};
    walk.run();
    return std::move(walk.outcome);  // moved, not copied: the body and picture may be gigabytes
}

// Anything the file does not set carries over from start, so an earlier view mode, colour map or
// header can shape this result. The start record is copied and left unchanged.
OracleOutcome oracleLoadInto(const std::vector<uint8_t>& file, const OracleRecord& start, const std::string& path)
{
    Walk walk{FileCursor{file}, OracleOutcome{}, path};
    walk.outcome.record = start;
    walk.run();
    return std::move(walk.outcome);
}

OracleOutcome oracleLoadAfterRelease(const std::vector<uint8_t>& file, const OracleRecord& start,
                                     const std::string& path)
{
    Walk walk{FileCursor{file}, OracleOutcome{}, path};
    OracleRecord& r = walk.outcome.record;
    r = start;
    // Only the view mode, the buffers and the RGB size are reset. The header fields and numColours
    // survive, so a file without BMHD converts with the earlier dimensions, and without CMAP its
    // indexed colours are black.
    r.viewMode = 0;
    r.hasColourMap = r.hasBody = r.hasRgb = false;
    r.colourMap.clear();
    r.bodyData.clear();
    r.rgbData.clear();
    r.rgbWidth = r.rgbHeight = 0;
    walk.run();
    return std::move(walk.outcome);
}

uint64_t fnv1a(const uint8_t* data, size_t size)
{
    uint64_t hash = 0xcbf29ce484222325ull;
    for (size_t i = 0; i < size; ++i) {
        // FNV-1a mixes the byte in before multiplying; swapping the two steps would give a
        // different hash. The product wraps at 64 bits, and empty input returns the starting
        // value.
        hash ^= data[i];
        hash *= 0x100000001b3ull;
    }
    return hash;
}
