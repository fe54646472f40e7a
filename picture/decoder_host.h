// The decoder's host: what a program that decodes decides for it, given to a record (and the
// reader and row converter of its loads) instead of being redirected process-wide. Where the error
// boxes and the trace go, and how memory is had and given back, within which limit. The base is the
// plain programs' host: boxes as one line on standard error, the trace on standard output, malloc.
#pragma once

#include "decoder_limits.h"

#include <cstddef>
#include <cstdint>

enum class BoxIcon { Error, Warning, Information };

class DecoderHost {
public:
    DecoderHost() = default;
    explicit DecoderHost(uint64_t limit) { setLimit(limit); }
    virtual ~DecoderHost() = default;
    DecoderHost(const DecoderHost&) = delete;
    DecoderHost& operator=(const DecoderHost&) = delete;

    // A failure the user is told of where it is detected: a modal box with an OK button and no
    // owner window, or what stands for one. Called at the failure site, in the order they happen.
    virtual void showBox(const char* text, const char* caption, BoxIcon icon);
    // One trace line, without its newline; the host adds the newline and flushes at once, so lines
    // interleave correctly with anything else on the stream. Failures to write are ignored.
    virtual void writeTraceLine(const char* line);
    // bytes (at least 1) of memory, every byte 0 when cleared, or null. Only sizes within the limit
    // reach here.
    virtual void* allocate(size_t bytes, bool cleared);
    // Gives back a block of allocate, or nothing for null.
    virtual void release(void* block);

    // The decoder's side, the same for every host.
    // A box captioned "Error" with the error icon; false, for the caller to pass up with no box of its own.
    bool fail(const char* text);
    void trace(const char* text);
    void trace(const char* text, const char* value);
    void trace(const char* text, uint32_t number, const char* suffix = "");
    void traceEmptyLine();
    // Null when size exceeds the limit or the allocation fails; a size of 0 gives a valid buffer.
    unsigned char* allocateBuffer(uint64_t size);
    unsigned char* allocateClearedBuffer(uint64_t size);
    void freeBuffer(unsigned char* buffer) { release(buffer); }
    // Whether allocateBuffer would try size, for a load that streams what it would otherwise hold and
    // must fail where holding it would; a refusal counts like an allocation's.
    bool allows(uint64_t size);

    uint64_t limit() const { return bufferLimit; }
    // Sizes above limit fail from now on as if memory had run out; MAX_BUFFER_BYTES or more lifts
    // it. For a host between loads.
    void setLimit(uint64_t limit) { bufferLimit = limit < MAX_BUFFER_BYTES ? limit : MAX_BUFFER_BYTES; }
    // Sizes within MAX_BUFFER_BYTES that the limit refused, since this host was made or the last reset.
    uint64_t refusals() const { return refused; }
    void resetRefusals() { refused = 0; }

private:
    uint64_t bufferLimit = MAX_BUFFER_BYTES;
    uint64_t refused = 0;
};

// The host of the plain programs and of records made without one; the standard streams and malloc
// are the process's anyway. Its limit is never lowered, so it keeps no count another thread shares.
DecoderHost& standardHost();

// One block of a host's memory held by one scope: given back on every way out, unless handed on.
class HostBuffer {
public:
    explicit HostBuffer(DecoderHost& host) : memory(host) {}
    ~HostBuffer() { memory.freeBuffer(block); }
    HostBuffer(const HostBuffer&) = delete;
    HostBuffer& operator=(const HostBuffer&) = delete;

    // size bytes (all 0 when cleared), or null as the host's allocation gives it; a block held
    // before is given back first.
    unsigned char* allocate(uint64_t size, bool cleared = false)
    {
        memory.freeBuffer(block);
        block = cleared ? memory.allocateClearedBuffer(size) : memory.allocateBuffer(size);
        return block;
    }
    unsigned char* get() const { return block; }
    // The block becomes the caller's to give back.
    unsigned char* handOver()
    {
        unsigned char* kept = block;
        block = nullptr;
        return kept;
    }

private:
    DecoderHost& memory;
    unsigned char* block = nullptr;
};
