// A test-only ceiling on the decoder's nothrow allocations: above it, new (std::nothrow) returns
// null as if memory had run out. Lets a sweep over thousands of damaged headers stay fast while
// still driving every allocation-failure path; off unless a test sets it.
#pragma once

#include <cstddef>

class AllocationCeiling {
public:
    explicit AllocationCeiling(size_t bytes);
    ~AllocationCeiling();
    AllocationCeiling(const AllocationCeiling&) = delete;
    AllocationCeiling& operator=(const AllocationCeiling&) = delete;

private:
    size_t previous_;
};
