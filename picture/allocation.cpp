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
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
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

#if defined(BRACKWEN_PLACE_BLOCKS)
// Left to VirtualAlloc, a large block goes where the system finds room, and under Wine that is just
// below the highest mappings, where the GL then maps its buffers for the window, right below the
// picture: once freed, the picture leaves a hole split by them, too small for the next picture that
// a fresh viewer would hold. So the route places large blocks itself, at the lowest address where
// they fit, while the other mappings grow from the top, and a freed block leaves one whole hole.
// On Windows, whose own first fit is bottom-up too, the first try is where the system would go.
constexpr uint64_t GRANULE = 64u << 10;  // VirtualAlloc's placement granularity

uint64_t roundUpToGranule(uint64_t address)
{
    return (address + GRANULE - 1) / GRANULE * GRANULE;
}

void* addressOf(uint64_t address)
{
    return reinterpret_cast<void*>(static_cast<uintptr_t>(address));
}

// One placement at a time, so that the route's own tries cannot stand in each other's way.
SRWLOCK placementLock = SRWLOCK_INIT;

struct PlacementLock {
    PlacementLock() { AcquireSRWLockExclusive(&placementLock); }
    ~PlacementLock() { ReleaseSRWLockExclusive(&placementLock); }
    PlacementLock(const PlacementLock&) = delete;
    PlacementLock& operator=(const PlacementLock&) = delete;
};

// The placed blocks, told from the heap's when freed, with their sizes. At 32 bits no more blocks of
// 4 MiB fit in the address space; beyond that (64 bits) a large buffer comes from the heap instead.
constexpr unsigned PLACED_CAPACITY = 1024;
struct PlacedBlocks {
    void* block[PLACED_CAPACITY] = {};
    size_t size[PLACED_CAPACITY] = {};
    unsigned count = 0;

    // The index of a placed block, or count when block is not one. Under placementLock.
    unsigned find(const void* wanted) const
    {
        unsigned index = 0;
        while (index < count && block[index] != wanted) {
            ++index;
        }
        return index;
    }
};
PlacedBlocks placedBlocks;  // under placementLock

// Reserves [start, start + bytes), or null when any of it is taken.
void* reserveAt(uint64_t start, uint64_t bytes)
{
    return VirtualAlloc(addressOf(start), static_cast<SIZE_T>(bytes), MEM_RESERVE, PAGE_NOACCESS);
}

bool rangeFree(uint64_t start, uint64_t bytes)
{
    void* range = reserveAt(start, bytes);
    if (range == nullptr) {
        return false;
    }
    VirtualFree(range, 0, MEM_RELEASE);
    return true;
}

// Reserves bytes at the lowest granule in [from, to) where they fit, or null. Tries are all there is
// to go by: Wine reports the ranges it leaves to the kernel as reserved, free or not. A try tells only
// whether a whole range is free, so the first taken granule of a range that is not is found by
// halving (every start of a free range is free), the end of that taken run by doubling steps, and
// the start of the free run after it by halving back.
void* reserveLowestWithin(uint64_t from, uint64_t to, uint64_t bytes)
{
    uint64_t start = roundUpToGranule(from);
    while (start <= to && to - start >= bytes) {
        if (void* block = reserveAt(start, bytes)) {
            return block;
        }
        uint64_t freeEnd = start;  // [start, freeEnd) is free, [start, takenEnd) is not
        uint64_t takenEnd = start + roundUpToGranule(bytes);
        while (takenEnd - freeEnd > GRANULE) {
            const uint64_t middle = freeEnd + (takenEnd - freeEnd) / GRANULE / 2 * GRANULE;
            (rangeFree(start, middle - start) ? freeEnd : takenEnd) = middle;
        }
        const uint64_t lastStart = (to - bytes) / GRANULE * GRANULE;
        uint64_t taken = freeEnd;  // a taken granule
        uint64_t freeGranule = 0;
        for (uint64_t step = GRANULE; freeGranule == 0; step *= 2) {
            if (taken + GRANULE > lastStart) {
                return nullptr;
            }
            const uint64_t next = taken + step < lastStart ? taken + step : lastStart;
            if (rangeFree(next, GRANULE)) {
                freeGranule = next;
            } else {
                taken = next;
            }
        }
        uint64_t low = taken;  // [low, freeGranule] is not all free, [start, freeGranule] is
        start = freeGranule;
        while (start - low > GRANULE) {
            const uint64_t middle = low + (start - low) / GRANULE / 2 * GRANULE;
            (rangeFree(middle, freeGranule + GRANULE - middle) ? start : low) = middle;
        }
    }
    return nullptr;
}

// Reserves bytes at the lowest address where they fit, or null. Free ranges and ranges reserved as a
// whole (as Wine reports what it has not mapped) are tried; everything else is taken.
void* reserveLowest(uint64_t bytes)
{
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    const uint64_t lowest = reinterpret_cast<uintptr_t>(system.lpMinimumApplicationAddress);
    const uint64_t highest = uint64_t{reinterpret_cast<uintptr_t>(system.lpMaximumApplicationAddress)} + 1;
    uint64_t address = lowest;
    uint64_t runStart = 0;
    bool inRun = false;
    MEMORY_BASIC_INFORMATION region;
    while (address < highest && VirtualQuery(addressOf(address), &region, sizeof region) == sizeof region) {
        const uint64_t base = reinterpret_cast<uintptr_t>(region.BaseAddress);
        const uint64_t end = base + region.RegionSize;
        const bool mayBeFree = region.State == MEM_FREE ||
                               (region.State == MEM_RESERVE && region.Type == MEM_PRIVATE &&
                                region.AllocationBase == region.BaseAddress);
        if (mayBeFree && !inRun) {
            runStart = base < lowest ? lowest : base;
            inRun = true;
        } else if (!mayBeFree && inRun) {
            if (void* block = reserveLowestWithin(runStart, base, bytes)) {
                return block;
            }
            inRun = false;
        }
        if (end <= address) {
            break;
        }
        address = end;
    }
    return inRun ? reserveLowestWithin(runStart, address < highest ? address : highest, bytes) : nullptr;
}

// A fresh large block, placed; from the heap once the table of placed blocks is full. Fresh pages
// are clear, so the cleared variant costs nothing more.
void* allocatePlaced(size_t bytes, bool cleared)
{
    {
        const PlacementLock lock;
        if (placedBlocks.count < PLACED_CAPACITY) {
            void* block = reserveLowest(bytes);
            if (block == nullptr) {
                // A net only: the tries cover every range the system would take.
                block = VirtualAlloc(nullptr, bytes, MEM_RESERVE, PAGE_NOACCESS);
            }
            if (block != nullptr && VirtualAlloc(block, bytes, MEM_COMMIT, PAGE_READWRITE) == nullptr) {
                VirtualFree(block, 0, MEM_RELEASE);
                block = nullptr;
            }
            if (block != nullptr) {
                placedBlocks.block[placedBlocks.count] = block;
                placedBlocks.size[placedBlocks.count] = bytes;
                ++placedBlocks.count;
            }
            return block;
        }
    }
    return cleared ? std::calloc(bytes, 1) : std::malloc(bytes);
}

// The size of a placed block, or 0 for a block from the heap.
size_t placedSize(void* block)
{
    if (reinterpret_cast<uintptr_t>(block) % GRANULE != 0) {
        return 0;
    }
    const PlacementLock lock;
    const unsigned index = placedBlocks.find(block);
    return index < placedBlocks.count ? placedBlocks.size[index] : 0;
}

// Gives back a placed block; false for a block from the heap.
bool releasePlaced(void* block)
{
    if (reinterpret_cast<uintptr_t>(block) % GRANULE != 0) {
        return false;
    }
    {
        const PlacementLock lock;
        const unsigned index = placedBlocks.find(block);
        if (index == placedBlocks.count) {
            return false;
        }
        --placedBlocks.count;
        placedBlocks.block[index] = placedBlocks.block[placedBlocks.count];
        placedBlocks.size[index] = placedBlocks.size[placedBlocks.count];
    }
    VirtualFree(block, 0, MEM_RELEASE);
    return true;
}
#endif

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
