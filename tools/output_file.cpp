// The output file's steps, the same on every platform: what create decides by and in what order
// it makes the file, the first failure kept and every later step refused, the loop over partial
// writes. The system calls under them are output_file_posix.cpp's and output_file_win32.cpp's.
#include "output_file.h"

#include "output_file_names.h"

#include <cerrno>
#include <cstdlib>

std::string nameBeside(const std::string& path, unsigned long process, unsigned attempt)
{
    return path + ".tmp" + std::to_string(process) + "-" + std::to_string(attempt);
}

std::string temporaryFolderNamed()
{
    const char* folder = std::getenv("TMPDIR");
    return folder != nullptr ? folder : "";
}

bool OutputFile::failWith(int error)
{
    if (failure == 0) failure = error != 0 ? error : EIO;
    return false;
}

bool OutputFile::succeeded(int error)
{
    return error == 0 || failWith(error);
}

bool OutputFile::create(const std::string& outputPath)
{
    discard();
    failure = 0;
    notRegular = false;
    unnamed = false;
    replacing = false;
    anonymous = outputPath == "-";
    if (anonymous) return succeeded(createAnonymous());

    Found found;
    if (!succeeded(findTarget(outputPath, found))) return false;
    if (found.kind == Found::folder) return failWith(EISDIR);
    // The output is replaced by a rename, which would swap a device or a pipe for a plain file.
    if (found.kind == Found::other) {
        notRegular = true;
        return false;
    }
    replacing = found.kind == Found::file;
    if (!succeeded(createBeside())) return false;
    if (replacing) takeOver(found);
    return true;
}

bool OutputFile::write(const unsigned char* data, size_t size)
{
    if (failure != 0) return false;
    while (size != 0) {
        size_t done = 0;
        if (!succeeded(writeSome(data, size, done))) return false;
        if (done == 0) return failWith(EIO);
        data += done;
        size -= done;
    }
    return true;
}

void OutputFile::reserveSpace(uint64_t size)
{
    if (descriptor != -1 && size <= static_cast<uint64_t>(INT64_MAX)) allocate(size);
}

bool OutputFile::startOver()
{
    return failure == 0 && succeeded(makeEmpty());
}

bool OutputFile::putInPlace()
{
    if (failure != 0 || anonymous) return false;
    if (unnamed) {
        unnamed = false;
        if (!succeeded(linkInPlace())) return false;
    }
    const int closed = closeFile();
    descriptor = -1;
    if (!succeeded(closed) || !succeeded(moveInPlace())) return false;
    temporaryPath.clear();
    return true;
}

bool OutputFile::rewind()
{
    return failure == 0 && succeeded(seekToStart());
}

bool OutputFile::read(unsigned char* data, size_t size, size_t& got)
{
    got = 0;
    return failure == 0 && succeeded(readSome(data, size, got));
}

void OutputFile::discard()
{
    if (descriptor != -1) {
        closeFile();
        descriptor = -1;
    }
    if (!temporaryPath.empty()) {
        removeTemporary();
        temporaryPath.clear();
    }
    unnamed = false;
}
