// Where the palette export's records go: a file that the program names and opens its own way (the
// viewer's next to the picture that is open). The export decides what is written and which box a
// failure gets; an output only creates, writes and closes. The portable one is in palette_export.cpp.
#pragma once

#include <cstddef>

class PaletteOutput {
public:
    PaletteOutput() = default;
    virtual ~PaletteOutput() = default;  // closes a file still open
    PaletteOutput(const PaletteOutput&) = delete;
    PaletteOutput& operator=(const PaletteOutput&) = delete;

    // Creates the file, or empties the one there; false when it cannot.
    virtual bool create() = 0;
    // false when the bytes did not all go on towards the file.
    virtual bool write(const unsigned char* bytes, size_t size) = 0;
    // Every byte written is in the file and the file is closed; false when they are not all there.
    virtual bool finish() = 0;
};
