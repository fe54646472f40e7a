// Large blocks placed by the viewer's memory itself: VirtualAlloc at the lowest address where a
// block fits, the placed blocks' table, and their release.
// Left to VirtualAlloc, a large block goes where the system finds room, and under Wine that is just
// below the highest mappings, where the GL then maps its buffers for the window, right below the
// picture: once freed, the picture leaves a hole split by them, too small for the next picture that
// a fresh viewer would hold. So the viewer places large blocks itself, at the lowest address where
// they fit, while the other mappings grow from the top, and a freed block leaves one whole hole.
// On Windows, whose own first fit is bottom-up too, the first try is where the system would go.
#include "block_placement.h"

#include "placed_blocks.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdint>
#include <cstdlib>

namespace {

constexpr uint64_t GRANULE = 64u << 10;  // VirtualAlloc's placement granularity

uint64_t roundUpToGranule(uint64_t address)
{
    return (address + GRANULE - 1) / GRANULE * GRANULE;
}

void* addressOf(uint64_t address)
{
    return reinterpret_cast<void*>(static_cast<uintptr_t>(address));
}

// One placement at a time, so that its own tries cannot stand in each other's way.
SRWLOCK placementLock = SRWLOCK_INIT;

struct PlacementLock {
    PlacementLock() { AcquireSRWLockExclusive(&placementLock); }
    ~PlacementLock() { ReleaseSRWLockExclusive(&placementLock); }
    PlacementLock(const PlacementLock&) = delete;
    PlacementLock& operator=(const PlacementLock&) = delete;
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

}  // namespace

// A fresh large block, placed; from the heap once the table of placed blocks is full. Fresh pages
// are clear, so the cleared variant costs nothing more.
void* allocatePlaced(size_t bytes, bool cleared)
{
    {
        const PlacementLock lock;
        if (!placedBlocks.full()) {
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
                placedBlocks.add(block, bytes);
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
    return placedBlocks.sizeOf(block);
}

// Gives back a placed block; false for a block from the heap.
bool releasePlaced(void* block)
{
    if (reinterpret_cast<uintptr_t>(block) % GRANULE != 0) {
        return false;
    }
    {
        const PlacementLock lock;
        if (!placedBlocks.remove(block)) {
            return false;
        }
    }
    VirtualFree(block, 0, MEM_RELEASE);
    return true;
}
