// The one processor probe: asked once, on first use, so that it also serves code that runs while
// static objects are still being constructed.
#include "simd_support.h"

#if defined(BRACKWEN_AVX2)
const CpuFeatures& cpuFeatures()
{
    static const CpuFeatures features = [] {
        __builtin_cpu_init();
        return CpuFeatures{__builtin_cpu_supports("ssse3") != 0, __builtin_cpu_supports("avx2") != 0};
    }();
    return features;
}
#endif
