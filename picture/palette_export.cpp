// The palette export: the colour map of a plain 4-plane picture as 12-bit 0x0RGB words in
// "palette.dat", in the current directory: exactly the whole entries the picture's own colour map
// holds, so a picture without one gives an empty file.
#include "ilbm_image.h"

#include "decoder_messages.h"

#include <fstream>

bool IlbmImage::exportPalette() const
{
    // The entries held, never numColours alone: it may still count an earlier file's colour map.
    const size_t entries = coloursHeld();
    if (viewMode != VIEWMODE_NORMAL || bitplanes != 4) {
        return host().fail(MESSAGE_EXPORT_REFUSED);
    }
    std::ofstream output("palette.dat", std::ios::out | std::ios::binary | std::ios::trunc);
    if (!output) {
        return host().fail(MESSAGE_EXPORT_OPEN_FAILED);
    }
    for (size_t i = 0; i < entries; ++i) {
        const unsigned char* entry = colourMap + 3 * i;
        const char record[2] = {
            static_cast<char>(entry[0] >> 4),
            static_cast<char>((entry[1] & 0xF0) | (entry[2] >> 4)),
        };
        output.write(record, 2);
        if (!output.good()) {
            return host().fail(MESSAGE_EXPORT_WRITE_FAILED);
        }
    }
    // The stream holds a short palette until it is flushed: a full disk only shows here, and must not
    // pass for success.
    output.flush();
    if (!output.good()) {
        return host().fail(MESSAGE_EXPORT_WRITE_FAILED);
    }
    output.close();
    return true;
}
