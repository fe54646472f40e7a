// palette.dat next to a picture: its path made from the picture's folder, created or emptied with
// the sharing a standard stream gives, written a buffer at a time and closed on every path.
#include "palette_file.h"

#include <cstring>

namespace {

const wchar_t PALETTE_NAME[] = L"palette.dat";

}  // namespace

PaletteFile::PaletteFile(const GivenPath& picture)
{
    const wchar_t* whole = picture.full();
    const wchar_t* name = picture.name();
    if (whole == nullptr || name == nullptr) {
        return;
    }
    wchar_t* joined = joinedPath(whole, static_cast<size_t>(name - whole), PALETTE_NAME);
    if (joined != nullptr) {
        path.take(joined);
    }
    delete[] joined;
}

PaletteFile::~PaletteFile()
{
    if (file != INVALID_HANDLE_VALUE) {
        flush();
        CloseHandle(file);
    }
}

bool PaletteFile::create()
{
    if (path.wide() == nullptr) {
        return false;
    }
    file = CreateFileW(path.wide(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                       CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    return file != INVALID_HANDLE_VALUE;
}

bool PaletteFile::flush()
{
    const unsigned char* next = pending;
    while (pendingBytes > 0) {
        DWORD written = 0;
        if (!WriteFile(file, next, static_cast<DWORD>(pendingBytes), &written, NULL) || written == 0) {
            pendingBytes = 0;
            return false;
        }
        next += written;
        pendingBytes -= written;
    }
    return true;
}

bool PaletteFile::write(const unsigned char* bytes, size_t size)
{
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    while (size > 0) {
        if (pendingBytes == sizeof pending && !flush()) {
            return false;
        }
        const size_t room = sizeof pending - pendingBytes;
        const size_t taken = size < room ? size : room;
        std::memcpy(pending + pendingBytes, bytes, taken);
        pendingBytes += taken;
        bytes += taken;
        size -= taken;
    }
    return true;
}

bool PaletteFile::finish()
{
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    const bool flushed = flush();
    const bool closed = CloseHandle(file) != FALSE;
    file = INVALID_HANDLE_VALUE;
    return flushed && closed;
}
