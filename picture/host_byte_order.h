// The host's byte order, for the few loops that store several pixel bytes as one word. Compilers
// fold the probe to a constant.
#pragma once

#include <cstdint>
#include <cstring>

inline bool hostIsLittleEndian()
{
    const uint32_t probe = 1;
    unsigned char first;
    std::memcpy(&first, &probe, 1);
    return first == 1;
}
