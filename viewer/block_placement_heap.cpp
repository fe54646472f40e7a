// The viewer's memory where there is no 32-bit address space to keep whole: large blocks from the
// heap, their sizes in the placed blocks' table, so that the native builds (the benchmark, the
// sanitizer tests) run the rest of the viewer's memory as it ships.
#include "block_placement.h"

#include "placed_blocks.h"

#include <cstdlib>
#include <mutex>

namespace {

std::mutex placementLock;
PlacedBlocks placedBlocks;  // under placementLock

} // namespace

void* allocatePlaced(size_t bytes, bool cleared)
{
    void* block = cleared ? std::calloc(bytes, 1) : std::malloc(bytes);
    const std::lock_guard<std::mutex> lock(placementLock);
    if (block != nullptr && !placedBlocks.full()) {
        placedBlocks.add(block, bytes);
    }
    return block;
}

size_t placedSize(void* block)
{
    const std::lock_guard<std::mutex> lock(placementLock);
    return placedBlocks.sizeOf(block);
}

bool releasePlaced(void* block)
{
    {
        const std::lock_guard<std::mutex> lock(placementLock);
        if (!placedBlocks.remove(block)) {
            return false;
        }
    }
    std::free(block);
    return true;
}
