// The output file's steps, the same on every platform: what create decides by and in what order
// it makes the file, the first failure kept and every later step refused, the loop over partial
// writes. The system calls under them are output_file_posix.cpp's and output_file_win32.cpp's.
#include "output_file.h"

#include "output_file_names.h"

#include <cerrno>

std::string nameBeside(const std::string& path, unsigned long process, unsigned attempt)
{
    return path + ".tmp" + std::to_string(process) + "-" + std::to_string(attempt);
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
    unnamed = false;
    replacing = false;
    restartRefused = false;
    inPlace = false;
    written = 0;
    Found found;
    if (outputPath == "-") {
        found.kind = Found::stream;
        found.descriptor = 1;
    } else if (!succeeded(findTarget(outputPath, found))) {
        return false;
    }
    if (found.kind == Found::folder) return failWith(EISDIR);
    // A rename would swap a device or a pipe for a plain file: such an output is written where it is.
    inPlace = found.kind == Found::stream;
    if (inPlace) return succeeded(openInPlace(found));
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
        written += done;
        data += done;
        size -= done;
    }
    return true;
}

void OutputFile::reserveSpace(uint64_t size)
{
    if (descriptor != -1 && !inPlace && size <= static_cast<uint64_t>(INT64_MAX)) allocate(size);
}

bool OutputFile::startOver()
{
    if (failure != 0) return false;
    if (!inPlace) return succeeded(makeEmpty());
    if (written == 0) return true;
    restartRefused = true;
    return failWith(ESPIPE);
}

bool OutputFile::putInPlace()
{
    if (failure != 0) return false;
    if (inPlace) {
        const int closed = closeFile();
        descriptor = -1;
        return succeeded(closed);
    }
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
