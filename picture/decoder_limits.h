// Named limits on what a file may make the decoder allocate.
#pragma once

#include <cstdint>

// Largest single buffer the decoder allocates. The 32-bit viewer cannot map more than 2 GiB in one
// piece anyway; holding native builds to the same bound keeps a hostile header from asking a
// 64-bit machine for tens of gigabytes and keeps both builds' answers the same.
constexpr uint64_t MAX_BUFFER_BYTES = 0x7FFFFFFFu;
