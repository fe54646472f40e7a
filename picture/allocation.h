// The one allocation route of the decoder: every buffer whose size comes from a file, the
// conversion's scratch and the reader's buffer. Applies the size limit, reports failure as null,
// and holds a ceiling that tests lower to drive the failure paths without using the memory.
#pragma once

#include <cstdint>

// Null when size exceeds MAX_BUFFER_BYTES or the ceiling, or the allocation fails; a size of 0
// gives a valid buffer. The bytes are not cleared.
unsigned char* allocateBuffer(uint64_t size);
// The same, with every byte 0. Costs nothing up front for large sizes: fresh pages are already
// clear, so a huge size claimed by a tiny file is not paid for before its read comes up short.
unsigned char* allocateClearedBuffer(uint64_t size);
// A large buffer may be kept for the next allocateBuffer of about its size instead of going back;
// the kept ones are given back when an allocation fails and at the process's end.
void freeBuffer(unsigned char* buffer);
// Whether allocateBuffer would try size, for a caller that streams what it would otherwise hold and
// must fail where holding it would; a refusal by the ceiling counts like an allocation's.
bool allocationAllowed(uint64_t size);

// Sizes up to MAX_BUFFER_BYTES may be allocated unless a lower ceiling is set: above it an
// allocation fails as if memory had run out, and is counted. Setting MAX_BUFFER_BYTES or more
// lifts the ceiling again.
void setAllocationCeiling(uint64_t bytes);
uint64_t allocationCeiling();
// Allocations the ceiling refused (sizes within MAX_BUFFER_BYTES) since the last reset.
uint64_t allocationRefusals();
void resetAllocationRefusals();
