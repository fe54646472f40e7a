// The decoder's allocation route and its ceiling. Pictures run to tens of megabytes and are written
// once, front to back, so on Linux large buffers are aligned to and marked for 2 MiB pages: the first
// touch of each page is what a fresh picture costs, and large pages cut those faults 512-fold.
#include "allocation.h"

#include "decoder_limits.h"

#include <cstdlib>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace {

#if defined(__linux__)
constexpr uint64_t LARGE_PAGE_BYTES = 2u << 20;
constexpr uint64_t LARGE_BUFFER_BYTES = 4u << 20;
#endif

uint64_t ceiling = MAX_BUFFER_BYTES;
uint64_t refusals = 0;

bool allowed(uint64_t size)
{
    if (size > MAX_BUFFER_BYTES) {
        return false;
    }
    if (size > ceiling) {
        ++refusals;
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
#if defined(__linux__)
    if (size >= LARGE_BUFFER_BYTES) {
        void* memory = nullptr;
        if (posix_memalign(&memory, LARGE_PAGE_BYTES, bytes) != 0) {
            return nullptr;
        }
        madvise(memory, bytes, MADV_HUGEPAGE);
        return static_cast<unsigned char*>(memory);
    }
#endif
    return static_cast<unsigned char*>(std::malloc(bytes));
}

unsigned char* allocateClearedBuffer(uint64_t size)
{
    if (!allowed(size)) {
        return nullptr;
    }
    return static_cast<unsigned char*>(std::calloc(size == 0 ? 1 : static_cast<size_t>(size), 1));
}

bool allocationAllowed(uint64_t size)
{
    return allowed(size);
}

void freeBuffer(unsigned char* buffer)
{
    std::free(buffer);
}

void setAllocationCeiling(uint64_t bytes)
{
    ceiling = bytes < MAX_BUFFER_BYTES ? bytes : MAX_BUFFER_BYTES;
}

uint64_t allocationCeiling()
{
    return ceiling;
}

uint64_t allocationRefusals()
{
    return refusals;
}

void resetAllocationRefusals()
{
    refusals = 0;
}
