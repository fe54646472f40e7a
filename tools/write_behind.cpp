// The write-behind buffers: one full buffer at a time is with the worker; handing over the next waits
// until it is done, so the buffer being filled is never the one being written. Every write but the
// last is exactly ROOM bytes from a page-aligned buffer, so the kernel copies page onto page: copying
// from an address that stands elsewhere in its page than the file offset does costs twice as much.
#include "write_behind.h"

#include <cerrno>
#include <cstring>
#include <new>

namespace {

constexpr std::align_val_t PAGE{4096};

// A writer's buffers outlive it, one pair per thread, so a thread converting many files pays for
// their pages once rather than mapping and faulting them in again for every file. Plain pointers,
// given back by the thread itself (releaseSpareBuffers): a thread_local object with a destructor
// crashed the MinGW build now and then, since its emulated thread-local storage is freed at thread
// exit before such destructors run, which then freed whatever pointers the reused memory held.
struct SpareBuffers {
    unsigned char* buffers[2];
};

thread_local SpareBuffers spare = {{nullptr, nullptr}};

} // namespace

WriteBehind::~WriteBehind()
{
    stop();
    for (unsigned i = 0; i < 2; ++i) {
        if (spare.buffers[i] == nullptr) {
            spare.buffers[i] = buffers[i];
        } else {
            operator delete[](buffers[i], PAGE);
        }
    }
}

void WriteBehind::releaseSpareBuffers()
{
    for (unsigned char*& buffer : spare.buffers) {
        operator delete[](buffer, PAGE);
        buffer = nullptr;
    }
}

bool WriteBehind::start(OutputFile& output, bool secondThreadAllowed)
{
    stop();
    file = &output;
    failure = 0;
    current = 0;
    fill = 0;
    for (unsigned i = 0; i < 2; ++i) {
        unsigned char*& buffer = buffers[i];
        if (buffer == nullptr) {
            buffer = spare.buffers[i];
            spare.buffers[i] = nullptr;
        }
        if (buffer == nullptr) {
            buffer = static_cast<unsigned char*>(operator new[](ROOM + ROW_ROOM, PAGE, std::nothrow));
        }
        if (buffer == nullptr) return false;
    }
    quitting = false;
    threadAllowed = secondThreadAllowed;
    return true;
}

unsigned char* WriteBehind::reserve(size_t bytes)
{
    if (fill + bytes > ROOM + ROW_ROOM || fill >= ROOM) handOff(false);
    return buffers[current] + fill;
}

void WriteBehind::append(const void* data, size_t bytes)
{
    const unsigned char* from = static_cast<const unsigned char*>(data);
    while (bytes != 0) {
        if (fill >= ROOM) handOff(false);
        const size_t take = ROOM - fill < bytes ? ROOM - fill : bytes;
        std::memcpy(buffers[current] + fill, from, take);
        fill += take;
        from += take;
        bytes -= take;
    }
}

void WriteBehind::writeOut(const unsigned char* data, size_t size)
{
    if (failure == 0 && !file->write(data, size)) {
        failure = file->error() != 0 ? file->error() : EIO;
    }
}

void WriteBehind::handOff(bool last)
{
    if (fill == 0) return;
    // What lies beyond ROOM moves to the front of the next buffer to be filled.
    const size_t size = last || fill < ROOM ? fill : ROOM;
    const size_t rest = fill - size;
    if (threadAllowed && !last && !worker.joinable()) {
        worker = std::thread([this] { work(); });
    }
    if (!worker.joinable()) {
        writeOut(buffers[current], size);
        std::memmove(buffers[current], buffers[current] + size, rest);
    } else {
        std::unique_lock<std::mutex> guard(lock);
        changed.wait(guard, [this] { return pending == nullptr; });
        std::memcpy(buffers[current ^ 1u], buffers[current] + size, rest);
        pending = buffers[current];
        pendingSize = size;
        changed.notify_all();
        current ^= 1u;
    }
    fill = rest;
}

void WriteBehind::work()
{
    std::unique_lock<std::mutex> guard(lock);
    for (;;) {
        changed.wait(guard, [this] { return pending != nullptr || quitting; });
        if (pending == nullptr) return;
        const unsigned char* data = pending;
        const size_t size = pendingSize;
        guard.unlock();
        writeOut(data, size);
        guard.lock();
        pending = nullptr;
        changed.notify_all();
    }
}

bool WriteBehind::finish()
{
    handOff(true);
    stop();
    return failure == 0;
}

void WriteBehind::stop()
{
    if (worker.joinable()) {
        {
            std::lock_guard<std::mutex> guard(lock);
            quitting = true;
        }
        changed.notify_all();
        worker.join();
    }
    pending = nullptr;
    fill = 0;
    file = nullptr;
}
