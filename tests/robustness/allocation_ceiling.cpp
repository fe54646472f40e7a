// The replaced nothrow operator new of the robustness tests, held to the current ceiling.
#include "allocation_ceiling.h"

#include <cstdint>
#include <new>

namespace {

size_t ceiling = SIZE_MAX;

} // namespace

AllocationCeiling::AllocationCeiling(size_t bytes) : previous_(ceiling) { ceiling = bytes; }

AllocationCeiling::~AllocationCeiling() { ceiling = previous_; }

void* operator new[](size_t size, const std::nothrow_t&) noexcept
{
    if (size > ceiling) {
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
    if (size > ceiling) {
        return nullptr;
    }
    try {
        return ::operator new(size);
    } catch (...) {
        return nullptr;
    }
}
