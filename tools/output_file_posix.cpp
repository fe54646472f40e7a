// The output file on POSIX systems: a file of a fresh name beside the output, renamed over it once
// whole, and for standard output an anonymous temporary file.
#include "output_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The output is replaced by a rename, which would swap a device or a pipe for a plain file: only a
// regular file (or no file yet) may stand under that name.
bool mayReplace(const std::string& outputPath)
{
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(outputPath, error);
    return !std::filesystem::exists(status) || std::filesystem::is_regular_file(status);
}

} // namespace

bool OutputFile::failWith(int error)
{
    if (failure == 0) failure = error != 0 ? error : EIO;
    return false;
}

bool OutputFile::create(const std::string& outputPath, std::string& why)
{
    discard();
    failure = 0;
    path = outputPath;
    anonymous = path == "-";
    if (anonymous) {
        std::FILE* file = std::tmpfile();
        if (file == nullptr) return failWith(errno);
        descriptor = dup(fileno(file));
        const int dupError = errno;
        std::fclose(file);
        return descriptor >= 0 || failWith(dupError);
    }
    if (!mayReplace(path)) {
        why = "not a regular file";
        return false;
    }
    // "x": a fresh name never opens someone else's file.
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        temporaryPath = path + ".tmp" + std::to_string(static_cast<unsigned long>(getpid())) + "-" +
                        std::to_string(attempt);
        descriptor = ::open(temporaryPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor >= 0 || errno != EEXIST) break;
    }
    if (descriptor < 0) {
        temporaryPath.clear();
        return failWith(errno);
    }
    return true;
}

bool OutputFile::write(const unsigned char* data, size_t size)
{
    if (failure != 0) return false;
    while (size != 0) {
        const ssize_t done = ::write(descriptor, data, size);
        if (done < 0) {
            if (errno == EINTR) continue;
            return failWith(errno);
        }
        if (done == 0) return failWith(EIO);
        data += done;
        size -= static_cast<size_t>(done);
    }
    return true;
}

// ext4 otherwise reserves and maps the blocks one page at a time as the writes arrive, which costs
// a third of writing a large picture.
void OutputFile::reserveSpace(uint64_t size)
{
#if defined(__linux__) && defined(FALLOC_FL_KEEP_SIZE)
    if (descriptor >= 0 && size <= static_cast<uint64_t>(INT64_MAX)) {
        fallocate(descriptor, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size));
    }
#else
    (void)size;
#endif
}

bool OutputFile::startOver()
{
    if (failure != 0) return false;
    if (ftruncate(descriptor, 0) != 0 || lseek(descriptor, 0, SEEK_SET) != 0) return failWith(errno);
    return true;
}

// A plain rename, so that ext4 writes the new file's blocks out before the old file goes (a swap
// and unlink would be faster but could leave an empty output after a power loss).
bool OutputFile::putInPlace()
{
    if (failure != 0 || anonymous) return false;
    const int closed = ::close(descriptor);
    descriptor = -1;
    if (closed != 0) return failWith(errno);
    if (std::rename(temporaryPath.c_str(), path.c_str()) != 0) return failWith(errno);
    temporaryPath.clear();
    return true;
}

bool OutputFile::rewind()
{
    if (failure != 0) return false;
    return lseek(descriptor, 0, SEEK_SET) == 0 || failWith(errno);
}

bool OutputFile::read(unsigned char* data, size_t size, size_t& got)
{
    got = 0;
    if (failure != 0) return false;
    for (;;) {
        const ssize_t done = ::read(descriptor, data, size);
        if (done >= 0) {
            got = static_cast<size_t>(done);
            return true;
        }
        if (errno != EINTR) return failWith(errno);
    }
}

void OutputFile::discard()
{
    if (descriptor >= 0) {
        ::close(descriptor);
        descriptor = -1;
    }
    if (!temporaryPath.empty()) {
        unlink(temporaryPath.c_str());
        temporaryPath.clear();
    }
}
