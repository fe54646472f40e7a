#include "extended_chunks.h"

#include "decoder_host.h"

#include <cstring>

bool extendedFormOf(const char formType[4], PictureForm& form)
{
    const struct {
        const char* id;
        PictureForm form;
    } forms[] = {
        {"PBM ", PictureForm::Pbm},  {"ACBM", PictureForm::Acbm}, {"RGB8", PictureForm::Rgb8},
        {"RGBN", PictureForm::Rgbn}, {"DEEP", PictureForm::Deep}, {"TVPP", PictureForm::Deep},
    };
    for (const auto& entry : forms) {
        if (std::memcmp(formType, entry.id, 4) == 0) {
            form = entry.form;
            return true;
        }
    }
    return false;
}

void ExtendedChunks::release(DecoderHost& host)
{
    for (unsigned kind = 0; kind < LINE_PALETTE_KINDS; ++kind) {
        holdLinePalette(host, static_cast<LinePaletteKind>(kind), nullptr, 0);
    }
    *this = ExtendedChunks();
}

void ExtendedChunks::holdLinePalette(DecoderHost& host, LinePaletteKind kind, unsigned char* buffer, size_t size)
{
    host.freeBuffer(linePalette[kind]);
    linePalette[kind] = buffer;
    linePaletteSize[kind] = buffer != nullptr ? size : 0;
}
