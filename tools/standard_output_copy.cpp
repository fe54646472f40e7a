// The copy of a finished output file onto standard output.
#include "standard_output_copy.h"

#include <cerrno>
#include <cstdio>

// Rewinds the file and passes it through a fixed 64 KiB buffer until a read yields nothing,
// stopping at the first failure.
bool copyToStandardOutput(OutputFile& file, int& error)
{
    error = 0;
    if (!file.rewind()) {
        error = file.error();
        return false;
    }
    unsigned char chunk[64 * 1024];
    for (;;) {
        size_t got = 0;
        if (!file.read(chunk, sizeof chunk, got)) {
            error = file.error();
            return false;
        }
        if (got == 0) break;
        if (std::fwrite(chunk, 1, got, stdout) != got) {
            // EIO stands in when errno is 0, so a failed write never reports error 0.
            error = errno != 0 ? errno : EIO;
            return false;
        }
    }
    // stdio may still hold the last bytes, so a write error can surface only here.
    if (std::fflush(stdout) != 0) {
        error = errno != 0 ? errno : EIO;
        return false;
    }
    return true;
}
