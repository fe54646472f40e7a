// Allocation of the record's buffers, whose sizes come from the file: one place that applies the
// size limit, reports failure as null, and asks the system for large pages where that pays.
#pragma once

#include <cstdint>

// Null when size exceeds MAX_BUFFER_BYTES or the allocation fails; a size of 0 gives a valid
// buffer. The bytes are not cleared.
unsigned char* allocateBuffer(uint64_t size);
// The same, with every byte 0. Costs nothing up front for large sizes: fresh pages are already
// clear, so a huge size claimed by a tiny file is not paid for before its read comes up short.
unsigned char* allocateClearedBuffer(uint64_t size);
void freeBuffer(unsigned char* buffer);
