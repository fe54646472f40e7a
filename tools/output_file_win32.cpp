// The output file's system calls on Windows: a fresh name beside the target until MoveFileExW puts
// the whole file in place over what stood there; standard output and devices (NUL, CON, a named
// pipe: whatever the full path puts in the \\.\ space) are written where they are.
// The names are listed under one lock with the steps that make, move and remove them, and opened
// shareable for deletion, so that Ctrl-C can remove them all while they are still open.
#include "output_file.h"

#include "output_file_names.h"
#include "utf8_path.h"

#include <cerrno>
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

// Names are UTF-8, as the command line's wide arguments were converted.
std::wstring widened(const std::string& text)
{
    return pathOf(text).wstring();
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

// The count ReadFile and WriteFile take: a gigabyte at the most, as a DWORD on every build.
DWORD chunkOf(size_t size)
{
    return size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
}

int lastError()
{
    return errnoFor(GetLastError());
}

// A name Windows takes for a device rather than a file: its full path lies in the \\.\ space.
bool namesDevice(const std::wstring& name)
{
    const DWORD size = GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
    if (size == 0) return false;
    std::wstring full(size, L'\0');
    const DWORD length = GetFullPathNameW(name.c_str(), size, &full[0], nullptr);
    return length >= 4 && length < size && full.compare(0, 4, L"\\\\.\\") == 0;
}

} // namespace

int OutputFile::findTarget(const std::string& path, Found& found)
{
    target = path;
    const std::wstring name = widened(target);
    if (namesDevice(name)) {
        found.kind = Found::stream;
        return 0;
    }
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return 0;
    found.kind = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? Found::folder
                 : (attributes & FILE_ATTRIBUTE_DEVICE) != 0  ? Found::stream
                                                              : Found::file;
    return 0;
}

int OutputFile::openInPlace(const Found& found)
{
    HANDLE file = INVALID_HANDLE_VALUE;
    if (found.descriptor == 1) {
        // A handle of its own, so that closing it leaves standard output open.
        const HANDLE process = GetCurrentProcess();
        if (!DuplicateHandle(process, GetStdHandle(STD_OUTPUT_HANDLE), process, &file, 0, FALSE, DUPLICATE_SAME_ACCESS)) {
            return lastError();
        }
    } else {
        file = CreateFileW(widened(target).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) return lastError();
    }
    descriptor = descriptorOf(file);
    return 0;
}

// Beside the target, in its folder: a move within one volume replaces the file in one step.
int OutputFile::createBeside()
{
    TemporaryNames& names = temporaryNames();
    std::lock_guard<std::mutex> guard(names.lock);
    HANDLE file = INVALID_HANDLE_VALUE;
    // CREATE_NEW: a fresh name never opens someone else's file.
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        temporaryPath = nameBeside(target, static_cast<unsigned long>(GetCurrentProcessId()), attempt);
        file = CreateFileW(widened(temporaryPath).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                           CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) break;
    }
    if (file == INVALID_HANDLE_VALUE) {
        const int error = lastError();
        temporaryPath.clear();
        return error;
    }
    descriptor = descriptorOf(file);
    names.names.insert(temporaryPath);
    return 0;
}

// Nothing to take over: the new file has its folder's permissions, as any file made there.
void OutputFile::takeOver(const Found&)
{
}

// Files are never made without a name here.
int OutputFile::linkInPlace()
{
    return ENOTSUP;
}

int OutputFile::writeSome(const unsigned char* data, size_t size, size_t& done)
{
    DWORD moved = 0;
    if (!WriteFile(handleOf(descriptor), data, chunkOf(size), &moved, nullptr)) return lastError();
    done = moved;
    return 0;
}

int OutputFile::seekToStart()
{
    LARGE_INTEGER start;
    start.QuadPart = 0;
    return SetFilePointerEx(handleOf(descriptor), start, nullptr, FILE_BEGIN) ? 0 : lastError();
}

int OutputFile::makeEmpty()
{
    if (const int error = seekToStart()) return error;
    return SetEndOfFile(handleOf(descriptor)) ? 0 : lastError();
}

void OutputFile::allocate(uint64_t size)
{
    FILE_ALLOCATION_INFO allocation;
    allocation.AllocationSize.QuadPart = static_cast<LONGLONG>(size);
    SetFileInformationByHandle(handleOf(descriptor), FileAllocationInfo, &allocation, sizeof allocation);
}

int OutputFile::closeFile()
{
    return CloseHandle(handleOf(descriptor)) ? 0 : lastError();
}

// MOVEFILE_WRITE_THROUGH: the call returns once the file is moved on disk, so the name always holds
// a whole file, the old or the new.
int OutputFile::moveInPlace()
{
    TemporaryNames& names = temporaryNames();
    std::lock_guard<std::mutex> guard(names.lock);
    if (!MoveFileExW(widened(temporaryPath).c_str(), widened(target).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return lastError();
    }
    names.names.erase(temporaryPath);
    return 0;
}

void OutputFile::removeTemporary()
{
    TemporaryNames& names = temporaryNames();
    std::lock_guard<std::mutex> guard(names.lock);
    DeleteFileW(widened(temporaryPath).c_str());
    names.names.erase(temporaryPath);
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
