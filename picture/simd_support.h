// Whether the build targets SSE2 (x86-64 always; 32-bit x86 with -msse2 or MSVC's /arch:SSE2), with
// its intrinsics when it does, and whether SSSE3 and AVX2 paths may be compiled beside them (GCC and
// clang, on 32-bit Windows with a realigned stack at each entry; not on 64-bit Windows, where GCC
// cannot realign it), taken only where the one processor probe below reports them. Every wide path has a scalar twin that other targets
// and the ends of rows take.
#pragma once

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#define BRACKWEN_SSE2 1
#include <emmintrin.h>

// Four pixels held as red | green << 8 | blue << 16 in the 32-bit lanes of pixels (each lane's top
// byte is ignored), as 12 bytes of RGB at the bottom of the result (its top 4 bytes are 0).
inline __m128i packFourPixels(__m128i pixels)
{
    const __m128i firstOfPair = _mm_set_epi32(0, 0x00FFFFFF, 0, 0x00FFFFFF);
    const __m128i secondOfPair = _mm_set_epi32(0x0000FFFF, static_cast<int>(0xFF000000u), 0x0000FFFF,
                                               static_cast<int>(0xFF000000u));
    const __m128i lowSix = _mm_set_epi32(0, 0, 0x0000FFFF, -1);
    const __m128i nextSix = _mm_set_epi32(0, -1, static_cast<int>(0xFFFF0000u), 0);
    // Each 64-bit half: its two pixels side by side in its low 6 bytes; then the upper half's six
    // bytes moved down beside the lower half's.
    const __m128i pairs =
        _mm_or_si128(_mm_and_si128(pixels, firstOfPair), _mm_and_si128(_mm_srli_epi64(pixels, 8), secondOfPair));
    return _mm_or_si128(_mm_and_si128(pairs, lowSix), _mm_and_si128(_mm_srli_si128(pairs, 2), nextSix));
}
#endif

#if defined(BRACKWEN_SSE2) && (defined(__GNUC__) || defined(__clang__)) && \
    (defined(__i386__) || (defined(__x86_64__) && !defined(_WIN32)))
#define BRACKWEN_AVX2 1
#include <immintrin.h>
// Code compiled for a processor beyond the build's target. The entry points, each marked
// BRACKWEN_SSSE3_ENTRY or BRACKWEN_AVX2_ENTRY, are the only functions of it that code built for
// the target calls, and only after the probe said yes.
#define BRACKWEN_TARGET_AVX2 __attribute__((target("avx2")))
#define BRACKWEN_TARGET_SSSE3 __attribute__((target("ssse3")))
// 32-bit Windows keeps its stacks 4-byte aligned: each entry aligns its own, so that the vectors
// it and what it calls spill land on their alignment.
#if defined(_WIN32)
#define BRACKWEN_ALIGNED_STACK __attribute__((force_align_arg_pointer))
#else
#define BRACKWEN_ALIGNED_STACK
#endif
#define BRACKWEN_AVX2_ENTRY BRACKWEN_TARGET_AVX2 BRACKWEN_ALIGNED_STACK
#define BRACKWEN_SSSE3_ENTRY BRACKWEN_TARGET_SSSE3 BRACKWEN_ALIGNED_STACK

// What the processor running the program offers beyond the build's target, probed once.
struct CpuFeatures {
    bool ssse3;
    bool avx2;
};
const CpuFeatures& cpuFeatures();
#endif
