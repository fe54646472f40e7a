// Writes a file from two large buffers: while one fills, the other goes out on a second thread, so
// the kernel's copy into the page cache overlaps the decoding instead of following it. The thread
// starts with the first full buffer, so a small file never has one; without it (many files
// converted at once already keep every core busy) a full buffer goes out in place.
#pragma once

#include "output_file.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>

class WriteBehind {
public:
    WriteBehind() = default;
    ~WriteBehind();
    WriteBehind(const WriteBehind&) = delete;
    WriteBehind& operator=(const WriteBehind&) = delete;

    // Starts writing to file, which the caller keeps open until finish or stop. False without memory.
    bool start(OutputFile& file, bool secondThreadAllowed);
    // A hint that the stream will carry totalBytes in all.
    void expect(uint64_t totalBytes) { file->reserveSpace(totalBytes); }
    // Room for bytes contiguous bytes (at most ROW_ROOM); what is placed there counts once committed.
    unsigned char* reserve(size_t bytes);
    void commit(size_t bytes) { fill += bytes; }
    void append(const void* data, size_t bytes);
    // Writes what is left and waits for every write; false if any failed, with its errno in error().
    bool finish();
    // Waits for a write under way and drops the rest.
    void stop();
    int error() const { return failure; }

    // Gives back the buffers this thread keeps for its next writer; a thread that converted calls it
    // before it ends (the process's end gives back the main thread's).
    static void releaseSpareBuffers();

    static constexpr size_t ROOM = 512u * 1024;
    // The largest row of a picture (3 x 65535 bytes and its pad) fits beyond a buffer's fill mark.
    static constexpr size_t ROW_ROOM = 256 * 1024;

private:
    void handOff(bool last);
    void writeOut(const unsigned char* data, size_t size);
    void work();

    OutputFile* file = nullptr;
    unsigned char* buffers[2] = {nullptr, nullptr};
    unsigned current = 0;
    size_t fill = 0;
    int failure = 0;
    bool threadAllowed = false;

    std::thread worker;
    std::mutex lock;
    std::condition_variable changed;
    const unsigned char* pending = nullptr;  // the buffer the worker writes, until it is done
    size_t pendingSize = 0;
    bool quitting = false;
};
