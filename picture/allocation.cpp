// The decoder's allocation route and its ceiling. Pictures run to tens of megabytes and are written
// once, front to back, so on Linux large buffers are aligned to and marked for 2 MiB pages: the first
// touch of each page is what a fresh picture costs, and large pages cut those faults 512-fold.
// On Windows the route places large buffers itself, bottom-up, so that they leave whole holes.
// The two large blocks freed last are kept for the next allocations of about their size (the next
// picture's body and picture), whose pages are then already touched.
#include "allocation.h"

#include "address_sanitizer.h"
#include "decoder_limits.h"

#include <atomic>
#include <cstdlib>

#if defined(__linux__)
#include <sys/mman.h>
#endif
#if defined(__GLIBC__)
#include <malloc.h>
#endif

// Under AddressSanitizer every freed block goes back to the sanitizer, so a use after free is found.
#if !defined(BRACKWEN_ADDRESS_SANITIZER) && (defined(__GLIBC__) || defined(_WIN32))
#define BRACKWEN_REUSE_BLOCKS 1
#endif
#if !defined(BRACKWEN_ADDRESS_SANITIZER) && defined(_WIN32)
#define BRACKWEN_PLACE_BLOCKS 1
#include "block_placement.h"
#endif

namespace {

constexpr uint64_t LARGE_BUFFER_BYTES = 4u << 20;
#if defined(__linux__)
constexpr uint64_t LARGE_PAGE_BYTES = 2u << 20;
#endif

// The converter's batch allocates from many threads: the ceiling and its count are atomic, and read
// without ordering (the ceiling is only ever set while no load runs).
std::atomic<uint64_t> ceiling{MAX_BUFFER_BYTES};
std::atomic<uint64_t> refusals{0};

// Gives back a block of the route, placed or from the heap.
void release(void* block)
{
#if defined(BRACKWEN_PLACE_BLOCKS)
    if (block != nullptr && releasePlaced(block)) {
        return;
    }
#endif
    std::free(block);
}

#if defined(BRACKWEN_REUSE_BLOCKS)
// The size of a block that may be kept, or less than LARGE_BUFFER_BYTES.
size_t blockSize(void* block)
{
#if defined(BRACKWEN_PLACE_BLOCKS)
    return placedSize(block);
#else
    return malloc_usable_size(block);
#endif
}

// Freed large blocks kept for reuse. Plain constant-initialised data, so the route works before and
// after every static constructor and destructor; the batch converter allocates from many threads.
constexpr unsigned KEPT_BLOCKS = 2;
struct KeptBlocks {
    std::atomic_flag busy = ATOMIC_FLAG_INIT;
    void* block[KEPT_BLOCKS] = {nullptr, nullptr};  // block[0] freed last
    size_t size[KEPT_BLOCKS] = {0, 0};
    bool closed = false;  // the process is ending: frees go straight back

    void lock()
    {
        while (busy.test_and_set(std::memory_order_acquire)) {
        }
    }
    void unlock() { busy.clear(std::memory_order_release); }

    // A kept block of at least size bytes and at most twice that, the smallest such, or null.
    void* take(size_t wanted)
    {
        lock();
        unsigned best = KEPT_BLOCKS;
        for (unsigned i = 0; i < KEPT_BLOCKS; ++i) {
            if (block[i] != nullptr && size[i] >= wanted && size[i] / 2 <= wanted &&
                (best == KEPT_BLOCKS || size[i] < size[best])) {
                best = i;
            }
        }
        void* found = nullptr;
        if (best != KEPT_BLOCKS) {
            found = block[best];
            for (unsigned i = best; i + 1 < KEPT_BLOCKS; ++i) {
                block[i] = block[i + 1];
                size[i] = size[i + 1];
            }
            block[KEPT_BLOCKS - 1] = nullptr;
            size[KEPT_BLOCKS - 1] = 0;
        }
        unlock();
        return found;
    }

    // Keeps a freed large block, handing back the one it displaces (or the block itself once the
    // process is ending) for freeing.
    void* keep(void* freed, size_t freedSize)
    {
        lock();
        void* displaced = freed;
        if (!closed) {
            displaced = block[KEPT_BLOCKS - 1];
            for (unsigned i = KEPT_BLOCKS - 1; i > 0; --i) {
                block[i] = block[i - 1];
                size[i] = size[i - 1];
            }
            block[0] = freed;
            size[0] = freedSize;
        }
        unlock();
        return displaced;
    }

    // Frees every kept block; with close, also the blocks freed from now on.
    void drop(bool close)
    {
        lock();
        void* dropped[KEPT_BLOCKS];
        for (unsigned i = 0; i < KEPT_BLOCKS; ++i) {
            dropped[i] = block[i];
            block[i] = nullptr;
            size[i] = 0;
        }
        closed = closed || close;
        unlock();
        for (void* freed : dropped) {
            release(freed);
        }
    }
};

KeptBlocks keptBlocks;

struct KeptBlocksRelease {
    ~KeptBlocksRelease() { keptBlocks.drop(true); }
};
const KeptBlocksRelease keptBlocksRelease;
#endif

void* allocateFresh(size_t bytes)
{
#if defined(BRACKWEN_PLACE_BLOCKS)
    return allocatePlaced(bytes, false);
#else
#if defined(__linux__)
    if (bytes >= LARGE_BUFFER_BYTES) {
        void* memory = nullptr;
        if (posix_memalign(&memory, LARGE_PAGE_BYTES, bytes) != 0) {
            return nullptr;
        }
        madvise(memory, bytes, MADV_HUGEPAGE);
        return memory;
    }
#endif
    return std::malloc(bytes);
#endif
}

// A large buffer with every byte 0, never a kept one: that would have to be cleared by hand, which
// fresh pages need not be.
void* allocateFreshCleared(size_t bytes)
{
#if defined(BRACKWEN_PLACE_BLOCKS)
    return allocatePlaced(bytes, true);
#else
    return std::calloc(bytes, 1);
#endif
}

void* allocateLarge(size_t bytes)
{
#if defined(BRACKWEN_REUSE_BLOCKS)
    if (void* kept = keptBlocks.take(bytes)) {
        return kept;
    }
    void* fresh = allocateFresh(bytes);
    if (fresh == nullptr) {
        // The kept blocks may be what stands in the way, in a 32-bit address space above all.
        keptBlocks.drop(false);
        fresh = allocateFresh(bytes);
    }
    return fresh;
#else
    return allocateFresh(bytes);
#endif
}

bool allowed(uint64_t size)
{
    if (size > MAX_BUFFER_BYTES) {
        return false;
    }
    if (size > ceiling.load(std::memory_order_relaxed)) {
        refusals.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    return true;
}

} // namespace

unsigned char* allocateBuffer(uint64_t size)
{
    if (!allowed(size)) {
        return nullptr;
    }
    const size_t bytes = size == 0 ? 1 : static_cast<size_t>(size);
    return static_cast<unsigned char*>(size >= LARGE_BUFFER_BYTES ? allocateLarge(bytes) : std::malloc(bytes));
}

unsigned char* allocateClearedBuffer(uint64_t size)
{
    if (!allowed(size)) {
        return nullptr;
    }
    const size_t bytes = size == 0 ? 1 : static_cast<size_t>(size);
    if (size < LARGE_BUFFER_BYTES) {
        return static_cast<unsigned char*>(std::calloc(bytes, 1));
    }
    void* memory = allocateFreshCleared(bytes);
#if defined(BRACKWEN_REUSE_BLOCKS)
    if (memory == nullptr) {
        keptBlocks.drop(false);
        memory = allocateFreshCleared(bytes);
    }
#endif
    return static_cast<unsigned char*>(memory);
}

bool allocationAllowed(uint64_t size)
{
    return allowed(size);
}

void freeBuffer(unsigned char* buffer)
{
#if defined(BRACKWEN_REUSE_BLOCKS)
    if (buffer != nullptr) {
        const size_t size = blockSize(buffer);
        if (size >= LARGE_BUFFER_BYTES) {
            release(keptBlocks.keep(buffer, size));
            return;
        }
    }
#endif
    release(buffer);
}

void setAllocationCeiling(uint64_t bytes)
{
    ceiling.store(bytes < MAX_BUFFER_BYTES ? bytes : MAX_BUFFER_BYTES, std::memory_order_relaxed);
}

uint64_t allocationCeiling()
{
    return ceiling.load(std::memory_order_relaxed);
}

uint64_t allocationRefusals()
{
    return refusals.load(std::memory_order_relaxed);
}

void resetAllocationRefusals()
{
    refusals.store(0, std::memory_order_relaxed);
}
