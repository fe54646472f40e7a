// The palette export: the colour map of a plain 4-plane picture as 12-bit 0x0RGB words in
// "palette.dat", in the current directory.
#include "ilbm_image.h"

#include "error_box.h"

#include <fstream>

namespace {

bool fail(const char* text)
{
    showMessageBox(text, "Error", BoxIcon::Error);
    return false;
}

} // namespace

bool IlbmImage::exportPalette() const
{
    if (viewMode != VIEWMODE_NORMAL || bitplanes != 4) {
        return fail("Only ILBM palettes with 16 colours can be exported!");
    }
    std::ofstream output("palette.dat", std::ios::out | std::ios::binary | std::ios::trunc);
    if (!output) {
        return fail("Failed to open or create the output file!");
    }
    // numColours may count more entries than the buffer holds (after a deep table replaced the
    // colour map, say): only entries that exist are written.
    size_t entries = colourMap != nullptr ? colourMapSize / 3 : 0;
    if (entries > numColours) {
        entries = numColours;
    }
    for (size_t i = 0; i < entries; ++i) {
        const unsigned char* entry = colourMap + 3 * i;
        const char record[2] = {
            static_cast<char>(entry[0] >> 4),
            static_cast<char>((entry[1] & 0xF0) | (entry[2] >> 4)),
        };
        output.write(record, 2);
        if (!output.good()) {
            return fail("A problem occured during the file-write process!");
        }
    }
    // The stream holds a short palette until it is flushed: a full disk only shows here, and must not
    // pass for success.
    output.flush();
    if (!output.good()) {
        return fail("A problem occured during the file-write process!");
    }
    output.close();
    return true;
}
