// The standard streams on Windows: GetFileType tells a file or a pipe from a character device, and
// a console is the device GetConsoleMode answers for. Text for a console goes through
// WriteConsoleW, so a name outside the console's code page still shows; elsewhere it stays UTF-8.
#include "standard_streams.h"

#include <cstdio>
#include <string>

#include <fcntl.h>
#include <io.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace {

HANDLE handleOf(StandardStream stream)
{
    switch (stream) {
    case StandardStream::Input: return GetStdHandle(STD_INPUT_HANDLE);
    case StandardStream::Output: return GetStdHandle(STD_OUTPUT_HANDLE);
    case StandardStream::Error: break;
    }
    return GetStdHandle(STD_ERROR_HANDLE);
}

} // namespace

bool carriesData(StandardStream stream)
{
    const HANDLE handle = handleOf(stream);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return false;
    const DWORD type = GetFileType(handle);
    return type == FILE_TYPE_DISK || type == FILE_TYPE_PIPE;
}

bool isTerminal(StandardStream stream)
{
    DWORD mode = 0;
    const HANDLE handle = handleOf(stream);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

void useBinaryStandardStreams()
{
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
}

void writeToStandardError(const char* text, size_t size)
{
    if (size == 0) return;
    if (isTerminal(StandardStream::Error) && size < 0x7FFFFFFF) {
        const int length = MultiByteToWideChar(CP_UTF8, 0, text, static_cast<int>(size), nullptr, 0);
        if (length > 0) {
            std::wstring wide(static_cast<size_t>(length), L'\0');
            MultiByteToWideChar(CP_UTF8, 0, text, static_cast<int>(size), &wide[0], length);
            DWORD written = 0;
            WriteConsoleW(handleOf(StandardStream::Error), wide.data(), static_cast<DWORD>(length), &written, nullptr);
            return;
        }
    }
    std::fwrite(text, 1, size, stderr);
    std::fflush(stderr);
}
