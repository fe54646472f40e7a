// The IFF walk: checks the FORM header and hands each chunk to its reader in file order, writing
// the running trace. Also the byte-order helpers the readers share.
#include "ilbm_image.h"

#include "error_box.h"
#include "file_reader.h"
#include "trace.h"

#include <cstring>
#include <string>

uint32_t fromBigEndian32(const unsigned char bytes[4])
{
    return (static_cast<uint32_t>(bytes[0]) << 24) | (static_cast<uint32_t>(bytes[1]) << 16) |
           (static_cast<uint32_t>(bytes[2]) << 8) | static_cast<uint32_t>(bytes[3]);
}

uint32_t fromBigEndian16(const unsigned char bytes[2])
{
    return (static_cast<uint32_t>(bytes[0]) << 8) | static_cast<uint32_t>(bytes[1]);
}

namespace {

// Four id bytes as text: a zero byte among them ends the text early.
struct FourCharacterText {
    char text[5];

    explicit FourCharacterText(const unsigned char bytes[4])
    {
        std::memcpy(text, bytes, 4);
        text[4] = '\0';
    }
    bool is(const char* id) const { return std::memcmp(text, id, 4) == 0; }
};

bool fail(const char* text)
{
    showMessageBox(text, "Error", BoxIcon::Error);
    return false;
}

} // namespace

bool IlbmImage::skipChunk(uint32_t chunkLength, FileReader& file)
{
    traceLine(">>>> Scan forward ", chunkLength, " bytes to the next chunk >>>>");
    file.skipForward(chunkLength);
    traceLine("IFF Chunk Skipped!");
    return true;
}

void IlbmImage::checkOddLength(uint32_t chunkLength, bool& padFlag)
{
    if (chunkLength % 2 != 0) {
        padFlag = true;
        traceLine("WARNING: This chunk is an odd length. A pad byte will be added!");
        traceEmptyLine();
    }
}

bool IlbmImage::loadFile(const char* path)
{
    FileReader file;
    if (!file.open(path)) {
        return fail("Failed to open the Amiga IFF file!");
    }
    return loadFrom(file, path);
}

bool IlbmImage::streamFile(const char* path, PictureSink& sink)
{
    FileReader file;
    if (!file.open(path)) {
        return fail("Failed to open the Amiga IFF file!");
    }
    return loadFrom(file, path, &sink);
}

bool IlbmImage::loadFrom(FileReader& file, const char* name, PictureSink* sink)
{
    traceLine("IFF Filename = ", name);
    traceEmptyLine();

    unsigned char bytes[4];
    if (file.read(bytes, 4) != 4) {
        return fail("Unable to read the IFF file's 'FORM' bytes!");
    }
    if (std::memcmp(bytes, "FORM", 4) != 0) {
        return fail("This file is not a proper IFF format file!");
    }
    if (file.read(bytes, 4) != 4) {
        return fail("Failed to read the IFF Form's Length!");
    }
    const uint32_t formLength = fromBigEndian32(bytes);
    traceLine("IFF File Size = ", formLength + 8u, " bytes");
    traceLine("IFF Form Length = ", formLength, " bytes");

    if (file.read(bytes, 4) != 4) {
        return fail("Unable to read the IFF file's Form Type!");
    }
    const FourCharacterText formType(bytes);
    if (!formType.is("ILBM")) {
        const std::string text = std::string("This program cannot read ") + formType.text + " format IFF files!";
        const std::string caption = std::string("IFF TYPE: ") + formType.text;
        showMessageBox(text.c_str(), caption.c_str(), BoxIcon::Error);
        return false;
    }
    traceLine("IFF Form Type = ", formType.text);
    traceEmptyLine();

    bool padFlag = false;
    uint64_t position = file.position();
    while (position < formLength) {
        traceEmptyLine();
        traceLine("IFF File Position = ", static_cast<uint32_t>(position));
        if (file.read(bytes, 4) != 4) {
            return fail("Unable to read the next IFF header chunk!");
        }
        const FourCharacterText chunkId(bytes);
        traceLine("IFF Chunk = ", chunkId.text);
        if (file.read(bytes, 4) != 4) {
            return fail("Unable to read the IFF file's chunk length!");
        }
        const uint32_t chunkLength = fromBigEndian32(bytes);
        traceLine("IFF Chunk Length = ", chunkLength, " bytes");
        traceEmptyLine();
        checkOddLength(chunkLength, padFlag);

        bool ok;
        if (chunkId.is("BMHD")) {
            ok = readBitmapHeader(file);
        } else if (chunkId.is("CMAP")) {
            ok = readColourMap(chunkLength, file);
        } else if (chunkId.is("CAMG")) {
            ok = readDisplayMode(chunkLength, file);
        } else if (chunkId.is("BODY")) {
            if (sink != nullptr) {
                ok = streamBody(chunkLength, file, *sink);
            } else {
                ok = compression == 1 ? unpackByteRun1(chunkLength, file) : readBody(chunkLength, file);
                ok = ok && convertToRgb(chunkLength, width % 4);
            }
        } else {
            ok = skipChunk(chunkLength, file);
        }
        if (!ok) {
            return false;
        }

        if (padFlag) {
            traceEmptyLine();
            traceLine(">>>>> Scanned forward an extra byte! >>>>>");
            file.skipForward(1);
            padFlag = false;
        }
        position = file.position();
    }

    traceEmptyLine();
    traceLine("IFF file was successfully loaded....Woohoo!!!");
    return true;
}
