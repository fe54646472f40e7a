// The palette export's file on Windows: palette.dat in the folder of a picture named by its full
// UTF-16 path, reached by the \\?\ form beyond MAX_PATH, so the file lands next to the picture
// whatever its folder is called and however long its path is.
#pragma once

#include "given_path.h"
#include "palette_output.h"
#include "windows_gl.h"

class PaletteFile : public PaletteOutput {
public:
    explicit PaletteFile(const GivenPath& picture);
    ~PaletteFile() override;

    bool create() override;
    bool write(const unsigned char* bytes, size_t size) override;
    bool finish() override;

private:
    bool flush();

    GivenPath path;  // folder\palette.dat; empty when the picture has no folder or memory ran out
    HANDLE file = INVALID_HANDLE_VALUE;
    // Records go to the file a buffer at a time: one WriteFile per two-byte record is slow for a
    // colour map of millions of entries.
    unsigned char pending[16384];
    size_t pendingBytes = 0;
};
