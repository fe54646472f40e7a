// The table of the blocks the viewer's memory placed itself, told from the heap's when freed, with
// their sizes; each placement keeps one under its own lock.
#pragma once

#include <cstddef>

// At 32 bits no more blocks of 4 MiB fit in the address space; beyond that (64 bits) a large
// buffer comes from the heap instead.
constexpr unsigned PLACED_CAPACITY = 1024;

struct PlacedBlocks {
    void* block[PLACED_CAPACITY] = {};
    size_t size[PLACED_CAPACITY] = {};
    unsigned count = 0;

    bool full() const { return count == PLACED_CAPACITY; }
    void add(void* placed, size_t bytes)
    {
        block[count] = placed;
        size[count] = bytes;
        ++count;
    }
    // The size of a placed block, or 0 when block is not one.
    size_t sizeOf(const void* wanted) const
    {
        const unsigned index = find(wanted);
        return index < count ? size[index] : 0;
    }
    // Forgets a placed block; false when block is not one.
    bool remove(const void* wanted)
    {
        const unsigned index = find(wanted);
        if (index == count) {
            return false;
        }
        --count;
        block[index] = block[count];
        size[index] = size[count];
        return true;
    }

private:
    unsigned find(const void* wanted) const
    {
        unsigned index = 0;
        while (index < count && block[index] != wanted) {
            ++index;
        }
        return index;
    }
};
