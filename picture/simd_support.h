// Whether the build targets SSE2 (x86-64 always; 32-bit x86 with -msse2 or MSVC's /arch:SSE2), with
// its intrinsics when it does. Every wide path has a scalar twin that other targets and the ends of
// rows take.
#pragma once

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#define BRACKWEN_SSE2 1
#include <emmintrin.h>
#endif
