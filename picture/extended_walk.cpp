// Which chunks the extended reading takes, by the form being read, and the per-line palette
// chunks held for the BODY.
#include "extended_forms.h"

#include "decoder_messages.h"
#include "file_reader.h"
#include "ilbm_image.h"
#include "picture_decoding.h"

#include <cstring>

namespace {

bool is(const char id[4], const char* name)
{
    return std::memcmp(id, name, 4) == 0;
}

} // namespace

bool readExtendedChunk(IlbmImage& image, const char id[4], uint32_t chunkLength, FileReader& file, PictureSink* sink,
                       bool& handled)
{
    handled = true;
    const PictureForm form = image.extended.form;
    const char* const linePaletteIds[LINE_PALETTE_KINDS] = {"PCHG", "CTBL", "SHAM", "BEAM"};
    for (unsigned kind = 0; kind < LINE_PALETTE_KINDS; ++kind) {
        if (is(id, linePaletteIds[kind]) && (form == PictureForm::Ilbm || form == PictureForm::Pbm ||
                                             form == PictureForm::Acbm)) {
            return readLinePalette(image, kind, chunkLength, file);
        }
    }
    switch (form) {
    case PictureForm::Acbm:
        if (is(id, "ABIT")) {
            return readContiguousPlanes(image, chunkLength, file, sink);
        }
        // The form's pixels are the ABIT's: a BODY here is no picture of it.
        if (is(id, "BODY")) {
            return skipChunk(image.host(), chunkLength, file);
        }
        break;
    case PictureForm::Rgb8:
    case PictureForm::Rgbn:
        if (is(id, "BODY")) {
            return readRgbRuns(image, chunkLength, file, sink);
        }
        break;
    case PictureForm::Deep:
        if (is(id, "DGBL")) {
            return readDeepGlobals(image, chunkLength, file);
        }
        if (is(id, "DPEL")) {
            return readDeepElements(image, chunkLength, file);
        }
        if (is(id, "DLOC")) {
            return readDeepLocation(image, chunkLength, file);
        }
        if (is(id, "TVDC")) {
            return readDeepDeltas(image, chunkLength, file);
        }
        if (is(id, "DBOD")) {
            return readDeepBody(image, chunkLength, file, sink);
        }
        // DEEP's pixels are its DBOD's; a BODY here has no layout to be read by.
        if (is(id, "BODY")) {
            return skipChunk(image.host(), chunkLength, file);
        }
        break;
    case PictureForm::Ilbm:
    case PictureForm::Pbm:
        break;
    }
    handled = false;
    return true;
}

bool readLinePalette(IlbmImage& image, unsigned kind, uint32_t chunkLength, FileReader& file)
{
    DecoderHost& host = image.host();
    if (chunkLength > LINE_PALETTE_CHUNK_MAX) {
        return skipChunk(host, chunkLength, file);
    }
    unsigned char* bytes = host.allocateBuffer(chunkLength);
    if (bytes == nullptr) {
        return skipChunk(host, chunkLength, file);
    }
    const size_t got = file.read(bytes, chunkLength);
    image.extended.holdLinePalette(host, static_cast<LinePaletteKind>(kind), bytes, got);
    if (got != chunkLength) {
        return host.fail(MESSAGE_LINE_PALETTE_UNREADABLE);
    }
    const char* const readLines[LINE_PALETTE_KINDS] = {
        "IFF PCHG Line Palette data has been successfully read!", "IFF CTBL Line Palette data has been successfully read!",
        "IFF SHAM Line Palette data has been successfully read!", "IFF BEAM Line Palette data has been successfully read!"};
    host.trace(readLines[kind]);
    return true;
}
