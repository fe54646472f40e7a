// Large blocks that the viewer's memory places itself, at the lowest address where they fit, so
// that a freed picture leaves one whole hole for the next (block_placement_win32.cpp).
#pragma once

#include <cstddef>

// A fresh block of bytes, placed, or from the heap once the table of placed blocks is full; with
// cleared, every byte 0 (fresh pages are). Null when there is no room.
void* allocatePlaced(size_t bytes, bool cleared);
// The size of a placed block, or 0 for a block from the heap.
size_t placedSize(void* block);
// Gives back a placed block; false, and nothing done, for a block from the heap.
bool releasePlaced(void* block);
