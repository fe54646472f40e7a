// Buffered binary input for the decoder: byte and block reads, a 64-bit position and forward seeks
// that may carry the position past the end of the file (later reads then come up short). Reads a
// named file, standard input or bytes in memory; on a stream that cannot seek, a forward seek reads
// and drops bytes. It belongs to one load and carries its host, whose memory its buffer is.
#pragma once

#include "decoder_host.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

class FileReader {
public:
    explicit FileReader(DecoderHost& host) : loadHost(host) {}
    ~FileReader() { close(); }
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

    bool open(const char* path);
#if defined(_WIN32)
    // A path as Windows holds it, in UTF-16: names outside the ANSI code page open too.
    bool open(const wchar_t* path);
#endif
    // Standard input, positions counted from where it stands now; left open by close().
    bool openStandardInput();
    // size bytes at bytes, read in place: they must stay there until close.
    bool openBytes(const unsigned char* bytes, size_t size);
    void close();

    // The host of the load reading through this reader, for the readers of its chunks.
    DecoderHost& host() const { return loadHost; }

    // Reads up to count bytes; returns how many arrived (fewer only at the end of the file).
    size_t read(void* destination, size_t count);
    // Reads up to count bytes and drops them; returns how many were there.
    uint64_t discard(uint64_t count);

    bool readByte(unsigned char& value)
    {
        if (next == end && !refill()) {
            return false;
        }
        value = *next++;
        return true;
    }

    // Bytes readable without touching the file again, and a pointer to them; consume() takes them.
    size_t buffered() const { return static_cast<size_t>(end - next); }
    const unsigned char* peek() const { return next; }
    void consume(size_t count) { next += count; }
    bool refill();

    // errno of the first open, read or seek the system refused since the last open; 0 if none did
    // (a read that only came up short at the end of the file is no refusal).
    int systemError() const { return systemFailure; }

    uint64_t position() const { return bufferStart + static_cast<uint64_t>(next - base); }
    void skipForward(uint64_t count);

private:
    static constexpr size_t BUFFER_SIZE = 64 * 1024;

    // Closes what was open and takes a buffer for a named file; false without memory.
    bool prepareForFile();
    // A file the system opened (or refused, null), owned from now on.
    bool attachOpened(std::FILE* opened);
    bool seekStream(uint64_t target);
    // A large block straight from the stream into place; returns the bytes read.
    size_t readInPlace(unsigned char* out, size_t count);
    bool attach(std::FILE* opened, bool owned);
    size_t readStream(void* destination, size_t count);
    void noteSystemError();

    DecoderHost& loadHost;
    std::FILE* stream = nullptr;
    bool ownsStream = false;
    bool seekable = false;         // fseek works on the stream; otherwise seeks read forward
    uint64_t streamPosition = 0;   // where the stream stands, in the reader's positions
    unsigned char* buffer = nullptr;  // the reader's own; null while it reads bytes in memory
    const unsigned char* base = nullptr;  // the bytes buffered: buffer, or the bytes in memory
    const unsigned char* next = nullptr;
    const unsigned char* end = nullptr;
    uint64_t bufferStart = 0;      // file position of buffer[0]
    bool streamAtBufferEnd = true; // the stream stands right behind the buffered bytes
    int systemFailure = 0;
};
