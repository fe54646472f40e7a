// The IFF walk: the one opener of every load, then the FORM header checked and each chunk handed
// to its reader in file order, with the running trace.
#include "ilbm_image.h"

#include "colour_range_reading.h"
#include "decoder_messages.h"
#include "extended_forms.h"
#include "file_reader.h"
#include "picture_decoding.h"
#include "picture_streaming.h"

#include <cstring>
#include <string>

namespace {

// Four id bytes as text: a zero byte among them ends the text early.
struct FourCharacterText {
    char text[5];

    explicit FourCharacterText(const unsigned char bytes[4])
    {
        // All four bytes are copied, zeros included, and the fifth ends the text, so text can be
        // printed whatever the file held.
        std::memcpy(text, bytes, 4);
        text[4] = '\0';
    }
    // Compares all four bytes even where a zero ends the printed text early: an id of B, O, D and
    // a zero byte prints as BOD but does not match BODY.
    bool is(const char* id) const { return std::memcmp(text, id, 4) == 0; }
};

} // namespace

bool skipChunk(DecoderHost& host, uint32_t chunkLength, FileReader& file)
{
    return skipRestOfChunk(host, chunkLength, 0, file);
}

bool skipRestOfChunk(DecoderHost& host, uint32_t chunkLength, uint32_t bytesRead, FileReader& file)
{
    host.trace(">>>> Scan forward ", chunkLength, " bytes to the next chunk >>>>");
    file.skipForward(chunkLength - bytesRead);
    host.trace("IFF Chunk Skipped!");
    return true;
}

void checkOddLength(DecoderHost& host, uint32_t chunkLength, bool& padFlag)
{
    if (chunkLength % 2 != 0) {
        padFlag = true;
        host.trace("WARNING: This chunk is an odd length. A pad byte will be added!");
        host.traceEmptyLine();
    }
}

bool walkOpened(IlbmImage& image, bool opened, FileReader& file, const char* name, PictureSink* sink)
{
    if (!opened) {
        return image.host().fail(MESSAGE_OPEN_FAILED);
    }
    return walkPicture(image, file, name, sink);
}

// A null path selects standard input, which the trace shows as "-".
bool openAndWalk(IlbmImage& image, FileReader& file, const char* path, PictureSink* sink)
{
    const bool opened = path != nullptr ? file.open(path) : file.openStandardInput();
    return walkOpened(image, opened, file, path != nullptr ? path : "-", sink);
}

bool IlbmImage::loadFile(const char* path)
{
    FileReader file(host());
    return openAndWalk(*this, file, path, nullptr);
}

#if defined(_WIN32)
bool IlbmImage::loadFile(const wchar_t* path, const char* shownName)
{
    FileReader file(host());
    return walkOpened(*this, file.open(path), file, shownName, nullptr);
}
#endif

bool IlbmImage::loadBytes(const unsigned char* bytes, size_t size, const char* name)
{
    FileReader file(host());
    return walkOpened(*this, file.openBytes(bytes, size), file, name, nullptr);
}

bool streamFile(IlbmImage& image, FileReader& file, const char* path, PictureSink& sink)
{
    return openAndWalk(image, file, path, &sink);
}

#if defined(_WIN32)
bool streamFile(IlbmImage& image, FileReader& file, const wchar_t* path, const char* shownName, PictureSink& sink)
{
    return walkOpened(image, file.open(path), file, shownName, &sink);
}
#endif

bool streamStandardInput(IlbmImage& image, FileReader& file, PictureSink& sink)
{
    return openAndWalk(image, file, nullptr, &sink);
}

bool streamBytes(IlbmImage& image, FileReader& file, const unsigned char* bytes, size_t size, const char* name,
                 PictureSink& sink)
{
    return walkOpened(image, file.openBytes(bytes, size), file, name, &sink);
}

bool walkPicture(IlbmImage& image, FileReader& file, const char* name, PictureSink* sink)
{
    DecoderHost& host = image.host();
    host.trace("IFF Filename = ", name);
    host.traceEmptyLine();

    unsigned char bytes[4];
    if (file.read(bytes, 4) != 4) {
        return host.fail(MESSAGE_FORM_UNREADABLE);
    }
    if (std::memcmp(bytes, "FORM", 4) != 0) {
        return host.fail(MESSAGE_NOT_IFF);
    }
    if (file.read(bytes, 4) != 4) {
        return host.fail(MESSAGE_FORM_LENGTH_UNREADABLE);
    }
    const uint32_t formLength = fromBigEndian32(bytes);
    host.trace("IFF File Size = ", formLength + 8u, " bytes");
    host.trace("IFF Form Length = ", formLength, " bytes");

    if (file.read(bytes, 4) != 4) {
        return host.fail(MESSAGE_FORM_TYPE_UNREADABLE);
    }
    const FourCharacterText formType(bytes);
    PictureForm form = PictureForm::Ilbm;
    if (!formType.is("ILBM") && !(image.extendedReading && extendedFormOf(formType.text, form))) {
        const std::string text =
            std::string(MESSAGE_OTHER_FORM_TYPE_BEFORE) + formType.text + MESSAGE_OTHER_FORM_TYPE_AFTER;
        const std::string caption = std::string(CAPTION_OTHER_FORM_TYPE) + formType.text;
        host.showBox(text.c_str(), caption.c_str(), BoxIcon::Error);
        return false;
    }
    host.trace("IFF Form Type = ", formType.text);
    host.traceEmptyLine();
    if (image.extendedReading) {
        image.extended.release(host);
        image.extended.form = form;
    }

    bool padFlag = false;
    uint64_t position = file.position();
    while (position < formLength) {
        host.traceEmptyLine();
        host.trace("IFF File Position = ", static_cast<uint32_t>(position));
        if (file.read(bytes, 4) != 4) {
            return host.fail(MESSAGE_CHUNK_ID_UNREADABLE);
        }
        const FourCharacterText chunkId(bytes);
        host.trace("IFF Chunk = ", chunkId.text);
        if (file.read(bytes, 4) != 4) {
            return host.fail(MESSAGE_CHUNK_LENGTH_UNREADABLE);
        }
        const uint32_t chunkLength = fromBigEndian32(bytes);
        host.trace("IFF Chunk Length = ", chunkLength, " bytes");
        host.traceEmptyLine();
        checkOddLength(host, chunkLength, padFlag);

        bool ok;
        bool extendedChunk = false;
        if (image.extendedReading) {
            ok = readExtendedChunk(image, chunkId.text, chunkLength, file, sink, extendedChunk);
        }
        if (extendedChunk) {
        } else if (chunkId.is("BMHD")) {
            ok = readBitmapHeader(image, file);
        } else if (chunkId.is("CMAP")) {
            ok = readColourMap(image, chunkLength, file);
        } else if (chunkId.is("CAMG")) {
            ok = readDisplayMode(image, chunkLength, file);
        } else if (chunkId.is("BODY")) {
            ok = sink != nullptr ? streamBody(image, chunkLength, file, *sink)
                                 : readBody(image, chunkLength, file) && convertToRgb(image, chunkLength, image.width % 4);
        } else if (isColourRangeChunk(chunkId.text)) {
            ok = keepColourRange(image, chunkId.text, chunkLength, file);
        } else {
            ok = skipChunk(host, chunkLength, file);
        }
        if (!ok) {
            return false;
        }

        if (padFlag) {
            host.traceEmptyLine();
            host.trace(">>>>> Scanned forward an extra byte! >>>>>");
            file.skipForward(1);
            padFlag = false;
        }
        position = file.position();
    }

    host.traceEmptyLine();
    host.trace("IFF file was successfully loaded....Woohoo!!!");
    return true;
}
