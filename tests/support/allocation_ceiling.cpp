// The scoped ceiling over the picture library's allocation route.
#include "allocation_ceiling.h"

#include "allocation.h"

AllocationCeiling::AllocationCeiling(size_t bytes) : previous_(allocationCeiling())
{
    setAllocationCeiling(bytes);
}

AllocationCeiling::~AllocationCeiling() { setAllocationCeiling(previous_); }

size_t AllocationCeiling::refusals() { return static_cast<size_t>(allocationRefusals()); }

void AllocationCeiling::resetRefusals() { resetAllocationRefusals(); }
