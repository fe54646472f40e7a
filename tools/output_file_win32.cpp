// The output file on Windows: a fresh name beside the target (the output's folder) until
// MoveFileExW puts the whole file in place, replacing what stood there; standard output's file is
// made to delete itself on close in the temporary folder. The names are listed under one lock with
// the steps that make, move and remove them, and opened shareable for deletion, so that Ctrl-C can
// remove them all while they are still open.
#include "output_file.h"

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <set>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace {

struct TemporaryNames {
    std::mutex lock;
    std::set<std::string> names;
};

// Never destroyed: Ctrl-C may end the process while static objects are being torn down.
TemporaryNames& temporaryNames()
{
    static TemporaryNames* const names = new TemporaryNames;
    return *names;
}

// Names come from the command line in the ANSI code page, as main's argv has them.
std::wstring widened(const std::string& text)
{
    if (text.empty()) return std::wstring();
    const int length = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), &wide[0], length);
    return wide;
}

// The system's error as the errno whose text the converter's messages carry on every platform.
int errnoFor(DWORD error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
        return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return ENOMEM;
    case ERROR_DIRECTORY:
        return ENOTDIR;
    case ERROR_FILENAME_EXCED_RANGE:
        return ENAMETOOLONG;
    default:
        return EIO;
    }
}

// A kernel handle's value fits in 32 bits on every Windows, so the descriptor field holds it.
HANDLE handleOf(int descriptor)
{
    return reinterpret_cast<HANDLE>(static_cast<intptr_t>(descriptor));
}

int descriptorOf(HANDLE file)
{
    return static_cast<int>(reinterpret_cast<intptr_t>(file));
}

std::string temporaryNameFor(const std::string& path, unsigned attempt)
{
    return path + ".tmp" + std::to_string(static_cast<unsigned long>(GetCurrentProcessId())) + "-" +
           std::to_string(attempt);
}

// The temporary folder: TMPDIR as on POSIX systems when it is set, else the system's (TMP, TEMP).
std::wstring temporaryFolder()
{
    const char* folder = std::getenv("TMPDIR");
    if (folder != nullptr && folder[0] != '\0') return widened(folder);
    wchar_t path[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, path);
    return length != 0 && length <= MAX_PATH ? std::wstring(path, length) : std::wstring(L".");
}

} // namespace

bool OutputFile::failWith(int error)
{
    if (failure == 0) failure = error != 0 ? error : EIO;
    return false;
}

bool OutputFile::create(const std::string& outputPath)
{
    discard();
    failure = 0;
    notRegular = false;
    unnamed = false;
    anonymous = outputPath == "-";
    if (anonymous) return createAnonymous();

    target = outputPath;
    const DWORD attributes = GetFileAttributesW(widened(target).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return failWith(EISDIR);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DEVICE) != 0) {
        notRegular = true;
        return false;
    }
    return createBeside(std::string());
}

bool OutputFile::createAnonymous()
{
    const std::wstring folder = temporaryFolder();
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        std::wstring name = folder;
        if (!name.empty() && name.back() != L'\\' && name.back() != L'/') name += L'\\';
        name += L"brackwen-convert-" + std::to_wstring(static_cast<unsigned long>(GetCurrentProcessId())) + L"-" +
                std::to_wstring(attempt) + L".tmp";
        // Gone when its handle closes, at the latest when the process ends, however it ends.
        const HANDLE file = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                        FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            descriptor = descriptorOf(file);
            return true;
        }
        if (GetLastError() != ERROR_FILE_EXISTS) break;
    }
    return failWith(errnoFor(GetLastError()));
}

// Beside the target, in its folder: a move within one volume replaces the file in one step.
bool OutputFile::createBeside(const std::string&)
{
    TemporaryNames& names = temporaryNames();
    std::lock_guard<std::mutex> guard(names.lock);
    HANDLE file = INVALID_HANDLE_VALUE;
    // CREATE_NEW: a fresh name never opens someone else's file.
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        temporaryPath = temporaryNameFor(target, attempt);
        file = CreateFileW(widened(temporaryPath).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                           CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) break;
    }
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        temporaryPath.clear();
        return failWith(errnoFor(error));
    }
    descriptor = descriptorOf(file);
    names.names.insert(temporaryPath);
    return true;
}

bool OutputFile::write(const unsigned char* data, size_t size)
{
    if (failure != 0) return false;
    while (size != 0) {
        const DWORD chunk = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
        DWORD done = 0;
        if (!WriteFile(handleOf(descriptor), data, chunk, &done, nullptr)) return failWith(errnoFor(GetLastError()));
        if (done == 0) return failWith(EIO);
        data += done;
        size -= done;
    }
    return true;
}

void OutputFile::reserveSpace(uint64_t size)
{
    FILE_ALLOCATION_INFO allocation;
    allocation.AllocationSize.QuadPart = static_cast<LONGLONG>(size);
    if (descriptor != -1 && size <= static_cast<uint64_t>(INT64_MAX)) {
        SetFileInformationByHandle(handleOf(descriptor), FileAllocationInfo, &allocation, sizeof allocation);
    }
}

bool OutputFile::startOver()
{
    if (failure != 0) return false;
    LARGE_INTEGER start;
    start.QuadPart = 0;
    if (!SetFilePointerEx(handleOf(descriptor), start, nullptr, FILE_BEGIN) || !SetEndOfFile(handleOf(descriptor))) {
        return failWith(errnoFor(GetLastError()));
    }
    return true;
}

bool OutputFile::linkInPlace()
{
    return failWith(ENOTSUP);
}

// MOVEFILE_WRITE_THROUGH: the call returns once the file is moved on disk, so the name always holds
// a whole file, the old or the new.
bool OutputFile::putInPlace()
{
    if (failure != 0 || anonymous) return false;
    const BOOL closed = CloseHandle(handleOf(descriptor));
    descriptor = -1;
    if (!closed) return failWith(errnoFor(GetLastError()));
    TemporaryNames& names = temporaryNames();
    std::lock_guard<std::mutex> guard(names.lock);
    if (!MoveFileExW(widened(temporaryPath).c_str(), widened(target).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return failWith(errnoFor(GetLastError()));
    }
    names.names.erase(temporaryPath);
    temporaryPath.clear();
    return true;
}

bool OutputFile::rewind()
{
    if (failure != 0) return false;
    LARGE_INTEGER start;
    start.QuadPart = 0;
    return SetFilePointerEx(handleOf(descriptor), start, nullptr, FILE_BEGIN) || failWith(errnoFor(GetLastError()));
}

bool OutputFile::read(unsigned char* data, size_t size, size_t& got)
{
    got = 0;
    if (failure != 0) return false;
    const DWORD chunk = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
    DWORD done = 0;
    if (!ReadFile(handleOf(descriptor), data, chunk, &done, nullptr)) return failWith(errnoFor(GetLastError()));
    got = done;
    return true;
}

void OutputFile::discard()
{
    if (descriptor != -1) {
        CloseHandle(handleOf(descriptor));
        descriptor = -1;
    }
    if (!temporaryPath.empty()) {
        TemporaryNames& names = temporaryNames();
        std::lock_guard<std::mutex> guard(names.lock);
        DeleteFileW(widened(temporaryPath).c_str());
        names.names.erase(temporaryPath);
        temporaryPath.clear();
    }
    unnamed = false;
}

void endLeavingOnlyFinishedOutputs(int status)
{
    TemporaryNames& names = temporaryNames();
    // Held to the end: no other thread makes, moves or removes a name from here on. A file still
    // open is deleted when the process's handles close, which TerminateProcess does at once.
    names.lock.lock();
    for (const std::string& name : names.names) DeleteFileW(widened(name).c_str());
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(status));
    for (;;) {
    }
}
