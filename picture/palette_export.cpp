// The palette export: the colour map of a plain 4-plane picture as 12-bit 0x0RGB words in
// "palette.dat": exactly the whole entries the picture's own colour map holds, so a picture without
// one gives an empty file. Where the file is, is the output's; the portable output is the current
// directory's palette.dat through a standard stream.
#include "ilbm_image.h"

#include "decoder_messages.h"
#include "palette_output.h"

#include <fstream>

namespace {

class CurrentDirectoryPalette : public PaletteOutput {
public:
    bool create() override
    {
        file.open("palette.dat", std::ios::out | std::ios::binary | std::ios::trunc);
        return static_cast<bool>(file);
    }
    bool write(const unsigned char* bytes, size_t size) override
    {
        file.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(size));
        return file.good();
    }
    // The stream holds a short palette until it is flushed: a full disk only shows here.
    bool finish() override
    {
        file.flush();
        const bool written = file.good();
        file.close();
        return written;
    }

private:
    std::ofstream file;
};

}  // namespace

bool IlbmImage::exportPalette() const
{
    CurrentDirectoryPalette output;
    return exportPalette(output);
}

bool IlbmImage::exportPalette(PaletteOutput& output) const
{
    // The entries held, never numColours alone: it may still count an earlier file's colour map.
    const size_t entries = coloursHeld();
    if (viewMode != VIEWMODE_NORMAL || bitplanes != 4) {
        return host().fail(MESSAGE_EXPORT_REFUSED);
    }
    if (!output.create()) {
        return host().fail(MESSAGE_EXPORT_OPEN_FAILED);
    }
    for (size_t i = 0; i < entries; ++i) {
        const unsigned char* entry = colourMap + 3 * i;
        const unsigned char record[2] = {
            static_cast<unsigned char>(entry[0] >> 4),
            static_cast<unsigned char>((entry[1] & 0xF0) | (entry[2] >> 4)),
        };
        if (!output.write(record, 2)) {
            return host().fail(MESSAGE_EXPORT_WRITE_FAILED);
        }
    }
    // A write that fails only as the file is closed must not pass for success.
    if (!output.finish()) {
        return host().fail(MESSAGE_EXPORT_WRITE_FAILED);
    }
    return true;
}
