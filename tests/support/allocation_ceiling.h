// A scoped ceiling on what the decoder may allocate: above it the record's buffers and the
// conversion's scratch fail as if memory had run out. Lets the fuzzer and the damage sweep run
// thousands of hostile headers quickly while still driving every allocation-failure path.
// It sets the picture library's own ceiling and puts the previous one back when it ends.
#pragma once

#include <cstddef>
#include <cstdint>

class AllocationCeiling {
public:
    explicit AllocationCeiling(size_t bytes);
    ~AllocationCeiling();

    // Allocations refused for the ceiling since the last reset.
    static size_t refusals();
    static void resetRefusals();
    AllocationCeiling(const AllocationCeiling&) = delete;
    AllocationCeiling& operator=(const AllocationCeiling&) = delete;

private:
    uint64_t previous_;
};
