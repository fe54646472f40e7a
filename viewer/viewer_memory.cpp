// The viewer's memory: small blocks from the heap, large ones placed and the two freed last kept.
// The kept blocks are looked after under a spin lock, as the placement is under its own, so that a
// program decoding on several threads may share one.
#include "viewer_memory.h"

#include "block_placement.h"

#include <cstdlib>

namespace {

// Blocks from this size on are placed and may be kept.
constexpr size_t LARGE_BUFFER_BYTES = 4u << 20;

// Gives back a block, placed or from the heap.
void giveBack(void* block)
{
    if (block != nullptr && releasePlaced(block)) {
        return;
    }
    std::free(block);
}

} // namespace

ViewerMemory::~ViewerMemory()
{
    drop(true);
}

void ViewerMemory::lock()
{
    while (busy.test_and_set(std::memory_order_acquire)) {
    }
}

void ViewerMemory::unlock()
{
    busy.clear(std::memory_order_release);
}

void* ViewerMemory::take(size_t wanted)
{
    lock();
    unsigned best = KEPT_BLOCKS;
    for (unsigned i = 0; i < KEPT_BLOCKS; ++i) {
        if (kept[i] != nullptr && keptSize[i] >= wanted && keptSize[i] / 2 <= wanted &&
            (best == KEPT_BLOCKS || keptSize[i] < keptSize[best])) {
            best = i;
        }
    }
    void* found = nullptr;
    if (best != KEPT_BLOCKS) {
        found = kept[best];
        for (unsigned i = best; i + 1 < KEPT_BLOCKS; ++i) {
            kept[i] = kept[i + 1];
            keptSize[i] = keptSize[i + 1];
        }
        kept[KEPT_BLOCKS - 1] = nullptr;
        keptSize[KEPT_BLOCKS - 1] = 0;
    }
    unlock();
    return found;
}

void* ViewerMemory::keep(void* freed, size_t freedSize)
{
    lock();
    void* displaced = freed;
    if (!closed) {
        displaced = kept[KEPT_BLOCKS - 1];
        for (unsigned i = KEPT_BLOCKS - 1; i > 0; --i) {
            kept[i] = kept[i - 1];
            keptSize[i] = keptSize[i - 1];
        }
        kept[0] = freed;
        keptSize[0] = freedSize;
    }
    unlock();
    return displaced;
}

void ViewerMemory::drop(bool close)
{
    lock();
    void* dropped[KEPT_BLOCKS];
    for (unsigned i = 0; i < KEPT_BLOCKS; ++i) {
        dropped[i] = kept[i];
        kept[i] = nullptr;
        keptSize[i] = 0;
    }
    closed = closed || close;
    unlock();
    for (void* block : dropped) {
        giveBack(block);
    }
}

void* ViewerMemory::allocateFresh(size_t bytes, bool cleared)
{
    void* fresh = allocatePlaced(bytes, cleared);
    if (fresh == nullptr) {
        // The kept blocks may be what stands in the way, in a 32-bit address space above all.
        drop(false);
        fresh = allocatePlaced(bytes, cleared);
    }
    return fresh;
}

// A cleared large block is never a kept one: that would have to be cleared by hand, which fresh
// pages need not be.
void* ViewerMemory::allocate(size_t bytes, bool cleared)
{
    if (bytes < LARGE_BUFFER_BYTES) {
        return cleared ? std::calloc(bytes, 1) : std::malloc(bytes);
    }
    if (!cleared) {
        if (void* block = take(bytes)) {
            return block;
        }
    }
    return allocateFresh(bytes, cleared);
}

void ViewerMemory::release(void* block)
{
    if (block != nullptr) {
        const size_t size = placedSize(block);
        if (size >= LARGE_BUFFER_BYTES) {
            giveBack(keep(block, size));
            return;
        }
    }
    giveBack(block);
}
