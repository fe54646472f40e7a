// Buffered binary input. Positions are 64-bit in every build, so a chunk length near 4 GiB moves
// the position forward past the end of the file instead of wrapping around.
#include "file_reader.h"

#include <cerrno>
#include <cstring>

#if defined(_WIN32)
#define BRACKWEN_FSEEK64 _fseeki64
#else
#define BRACKWEN_FSEEK64 fseeko
#endif

bool FileReader::attach(std::FILE* opened, bool owned)
{
    if (opened == nullptr) {
        loadHost.freeBuffer(buffer);
        buffer = nullptr;
        base = nullptr;
        return false;
    }
    stream = opened;
    ownsStream = owned;
    // The reader does its own buffering.
    std::setvbuf(stream, nullptr, _IONBF, 0);
    base = next = end = buffer;
    bufferStart = 0;
    streamPosition = 0;
    streamAtBufferEnd = true;
    return true;
}

void FileReader::noteSystemError()
{
    if (systemFailure == 0) {
        systemFailure = errno != 0 ? errno : EIO;
    }
}

size_t FileReader::readStream(void* destination, size_t count)
{
    const size_t got = std::fread(destination, 1, count, stream);
    if (got < count && std::ferror(stream) != 0) {
        noteSystemError();
    }
    return got;
}

bool FileReader::prepareForFile()
{
    close();
    systemFailure = 0;
    buffer = loadHost.allocateBuffer(BUFFER_SIZE);
    seekable = true;
    return buffer != nullptr;
}

bool FileReader::attachOpened(std::FILE* opened)
{
    if (opened == nullptr) {
        noteSystemError();
    }
    return attach(opened, true);
}

bool FileReader::open(const char* path)
{
    return prepareForFile() && attachOpened(std::fopen(path, "rb"));
}

#if defined(_WIN32)
bool FileReader::open(const wchar_t* path)
{
    return prepareForFile() && attachOpened(_wfopen(path, L"rb"));
}
#endif

bool FileReader::openStandardInput()
{
    close();
    systemFailure = 0;
    buffer = loadHost.allocateBuffer(BUFFER_SIZE);
    if (buffer == nullptr) {
        return false;
    }
    // Even a redirected file may stand anywhere when handed over, so seeks always read forward.
    seekable = false;
    return attach(stdin, false);
}

bool FileReader::openBytes(const unsigned char* bytes, size_t size)
{
    close();
    systemFailure = 0;
    // All of it is buffered from the start; with no stream behind, reads end where the bytes do.
    base = next = bytes;
    end = bytes + size;
    bufferStart = 0;
    return true;
}

void FileReader::close()
{
    if (stream != nullptr && ownsStream) {
        std::fclose(stream);
    }
    stream = nullptr;
    ownsStream = false;
    loadHost.freeBuffer(buffer);
    buffer = nullptr;
    base = next = end = nullptr;
    bufferStart = 0;
}

bool FileReader::seekStream(uint64_t target)
{
    if (target == streamPosition) {
        return true;
    }
    if (seekable) {
        if (target > static_cast<uint64_t>(INT64_MAX)) {
            return false;
        }
        if (BRACKWEN_FSEEK64(stream, static_cast<int64_t>(target), SEEK_SET) != 0) {
            noteSystemError();
            return false;
        }
        streamPosition = target;
        return true;
    }
    // Only forward: the buffer is empty whenever a seek is due, so it serves as scratch.
    while (streamPosition < target) {
        const uint64_t left = target - streamPosition;
        const size_t want = left < BUFFER_SIZE ? static_cast<size_t>(left) : BUFFER_SIZE;
        const size_t got = readStream(buffer, want);
        streamPosition += got;
        if (got != want) {
            return false;
        }
    }
    return target == streamPosition;
}

size_t FileReader::readInPlace(unsigned char* out, size_t count)
{
#if defined(_WIN32)
    // Under Wine a read into pages never touched costs twice what touching them and then reading
    // does, so each block's pages are touched just before the block is read. Bytes a short read
    // does not reach are left zero or as they were: callers count them as not read.
    constexpr size_t BLOCK_BYTES = 1u << 20;
    constexpr size_t PAGE_BYTES = 4096;
    size_t done = 0;
    while (done < count) {
        const size_t block = count - done < BLOCK_BYTES ? count - done : BLOCK_BYTES;
        for (size_t i = 0; i < block; i += PAGE_BYTES) {
            out[done + i] = 0;
        }
        const size_t got = readStream(out + done, block);
        done += got;
        if (got != block) {
            break;
        }
    }
    return done;
#else
    return readStream(out, count);
#endif
}

bool FileReader::refill()
{
    if (stream == nullptr) {
        return false;
    }
    const uint64_t here = position();
    if (!streamAtBufferEnd) {
        if (!seekStream(here)) {
            base = next = end = buffer;
            bufferStart = here;
            return false;
        }
        streamAtBufferEnd = true;
    }
    const size_t got = readStream(buffer, BUFFER_SIZE);
    streamPosition += got;
    bufferStart = here;
    base = next = buffer;
    end = buffer + got;
    return got != 0;
}

size_t FileReader::read(void* destination, size_t count)
{
    unsigned char* out = static_cast<unsigned char*>(destination);
    size_t done = 0;
    while (done < count) {
        size_t available = buffered();
        if (available == 0) {
            const size_t remaining = count - done;
            if (remaining >= BUFFER_SIZE && stream != nullptr) {
                // Large blocks go straight from the file into place.
                const uint64_t here = position();
                if (!streamAtBufferEnd) {
                    if (!seekStream(here)) {
                        break;
                    }
                    streamAtBufferEnd = true;
                }
                const size_t got = readInPlace(out + done, remaining);
                streamPosition += got;
                done += got;
                bufferStart = here + got;
                base = next = end = buffer;
                if (got < remaining) {
                    break;
                }
                continue;
            }
            if (!refill()) {
                break;
            }
            available = buffered();
        }
        const size_t take = available < count - done ? available : count - done;
        std::memcpy(out + done, next, take);
        next += take;
        done += take;
    }
    return done;
}

uint64_t FileReader::discard(uint64_t count)
{
    uint64_t done = 0;
    while (done < count) {
        if (buffered() == 0 && !refill()) {
            break;
        }
        const uint64_t available = buffered();
        const uint64_t take = available < count - done ? available : count - done;
        next += take;
        done += take;
    }
    return done;
}

void FileReader::skipForward(uint64_t count)
{
    if (count <= buffered()) {
        next += count;
        return;
    }
    // Leave the buffer empty at the new position; the next read seeks there.
    const uint64_t target = position() + count;
    bufferStart = target;
    base = next = end = buffer;
    streamAtBufferEnd = false;
}
