// The decoder's allocations held to the current ceiling (none until a test sets one): this file's
// allocateBuffer, allocateClearedBuffer and freeBuffer take the place of picture/buffer.cpp's at
// link time, with the same limit and result; the nothrow operator new covers the scratch.
#include "allocation_ceiling.h"

#include "buffer.h"
#include "decoder_limits.h"

#include <cstdint>
#include <cstdlib>
#include <new>

namespace {

size_t ceiling = SIZE_MAX;
size_t refused = 0;

bool aboveCeiling(uint64_t size)
{
    if (size <= ceiling) {
        return false;
    }
    ++refused;
    return true;
}

} // namespace

AllocationCeiling::AllocationCeiling(size_t bytes) : previous_(ceiling) { ceiling = bytes; }

AllocationCeiling::~AllocationCeiling() { ceiling = previous_; }

size_t AllocationCeiling::refusals() { return refused; }

void AllocationCeiling::resetRefusals() { refused = 0; }

unsigned char* allocateBuffer(uint64_t size)
{
    if (size > MAX_BUFFER_BYTES || aboveCeiling(size)) {
        return nullptr;
    }
    return static_cast<unsigned char*>(std::malloc(size == 0 ? 1 : static_cast<size_t>(size)));
}

unsigned char* allocateClearedBuffer(uint64_t size)
{
    if (size > MAX_BUFFER_BYTES || aboveCeiling(size)) {
        return nullptr;
    }
    return static_cast<unsigned char*>(std::calloc(size == 0 ? 1 : static_cast<size_t>(size), 1));
}

void freeBuffer(unsigned char* buffer) { std::free(buffer); }

void* operator new[](size_t size, const std::nothrow_t&) noexcept
{
    if (aboveCeiling(size)) {
        return nullptr;
    }
    try {
        return ::operator new[](size);
    } catch (...) {
        return nullptr;
    }
}

void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    if (aboveCeiling(size)) {
        return nullptr;
    }
    try {
        return ::operator new(size);
    } catch (...) {
        return nullptr;
    }
}
