// Plane gathering: the 8 x 8 bit transpose that turns up to 8 plane bytes into 8 pixel bytes, its
// SSE2 form for 16 plane bytes at once and AVX2 form for 32, and the spread table that adds one plane's bits to pixel
// bytes already gathered.
#include "plane_gathering.h"

#include "host_byte_order.h"
#include "simd_support.h"

#include <cstring>

namespace {

// spread[v] holds one byte per pixel of the plane byte v, pixel j (bit 7 - j) in memory byte j,
// each 0 or 1. Shifting by less than 8 keeps every bit within its pixel's byte on any byte order.
struct SpreadTable {
    uint64_t spread[256];

    SpreadTable()
    {
        for (unsigned value = 0; value < 256; ++value) {
            unsigned char lanes[8];
            for (unsigned j = 0; j < 8; ++j) {
                lanes[j] = static_cast<unsigned char>((value >> (7 - j)) & 1u);
            }
            std::memcpy(&spread[value], lanes, 8);
        }
    }
};

const SpreadTable spreadTable;

// Turns an 8 x 8 bit matrix around its anti-diagonal. With plane r's byte in byte 7 - r of the
// input, byte j of the result holds pixel j's bits, plane r in bit r.
inline uint64_t transposeBits(uint64_t matrix)
{
    uint64_t t = (matrix ^ (matrix >> 36)) & 0x000000000F0F0F0Full;
    matrix ^= t ^ (t << 36);
    t = (matrix ^ (matrix >> 18)) & 0x0000333300003333ull;
    matrix ^= t ^ (t << 18);
    t = (matrix ^ (matrix >> 9)) & 0x0055005500550055ull;
    matrix ^= t ^ (t << 9);
    return matrix;
}

#ifdef BRACKWEN_SSE2
// Swaps the bit blocks of width shift between two rows of the bit matrix, 16 byte lanes at once; the
// 16-bit shifts carry bits across byte lanes only where the mask clears them again.
inline void swapBitBlocks(__m128i& upper, __m128i& lower, int shift, __m128i mask)
{
    const __m128i t = _mm_and_si128(_mm_xor_si128(_mm_srli_epi16(upper, shift), lower), mask);
    lower = _mm_xor_si128(lower, t);
    upper = _mm_xor_si128(upper, _mm_sll_epi16(t, _mm_cvtsi32_si128(shift)));
}

// The same gathering for 16 plane bytes (128 pixels) per step: the eight 8 x 8 bit transposes of
// transposeBits in parallel, then the pixel bytes put back into pixel order. Returns the bytes done.
template <unsigned COUNT>
size_t gatherPlanesWide(const unsigned char* planes, size_t planeBytes, size_t byteCount, unsigned char* out)
{
    const __m128i ones = _mm_set1_epi8(0x55);
    const __m128i pairs = _mm_set1_epi8(0x33);
    const __m128i nibbles = _mm_set1_epi8(0x0F);
    size_t k = 0;
    for (; k + 16 <= byteCount; k += 16) {
        __m128i v[8];
        for (unsigned p = 0; p < 8; ++p) {
            v[p] = p < COUNT ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(planes + p * planeBytes + k))
                             : _mm_setzero_si128();
        }
        swapBitBlocks(v[0], v[1], 1, ones);
        swapBitBlocks(v[2], v[3], 1, ones);
        swapBitBlocks(v[4], v[5], 1, ones);
        swapBitBlocks(v[6], v[7], 1, ones);
        swapBitBlocks(v[0], v[2], 2, pairs);
        swapBitBlocks(v[1], v[3], 2, pairs);
        swapBitBlocks(v[4], v[6], 2, pairs);
        swapBitBlocks(v[5], v[7], 2, pairs);
        swapBitBlocks(v[0], v[4], 4, nibbles);
        swapBitBlocks(v[1], v[5], 4, nibbles);
        swapBitBlocks(v[2], v[6], 4, nibbles);
        swapBitBlocks(v[3], v[7], 4, nibbles);
        // v[7 - j] now holds pixel j of each of the 16 groups; interleave them into pixel order.
        const __m128i a0 = _mm_unpacklo_epi8(v[7], v[6]), a1 = _mm_unpackhi_epi8(v[7], v[6]);
        const __m128i b0 = _mm_unpacklo_epi8(v[5], v[4]), b1 = _mm_unpackhi_epi8(v[5], v[4]);
        const __m128i c0 = _mm_unpacklo_epi8(v[3], v[2]), c1 = _mm_unpackhi_epi8(v[3], v[2]);
        const __m128i d0 = _mm_unpacklo_epi8(v[1], v[0]), d1 = _mm_unpackhi_epi8(v[1], v[0]);
        const __m128i e0 = _mm_unpacklo_epi16(a0, b0), e1 = _mm_unpackhi_epi16(a0, b0);
        const __m128i e2 = _mm_unpacklo_epi16(a1, b1), e3 = _mm_unpackhi_epi16(a1, b1);
        const __m128i f0 = _mm_unpacklo_epi16(c0, d0), f1 = _mm_unpackhi_epi16(c0, d0);
        const __m128i f2 = _mm_unpacklo_epi16(c1, d1), f3 = _mm_unpackhi_epi16(c1, d1);
        __m128i* pixels = reinterpret_cast<__m128i*>(out + 8 * k);
        _mm_storeu_si128(pixels + 0, _mm_unpacklo_epi32(e0, f0));
        _mm_storeu_si128(pixels + 1, _mm_unpackhi_epi32(e0, f0));
        _mm_storeu_si128(pixels + 2, _mm_unpacklo_epi32(e1, f1));
        _mm_storeu_si128(pixels + 3, _mm_unpackhi_epi32(e1, f1));
        _mm_storeu_si128(pixels + 4, _mm_unpacklo_epi32(e2, f2));
        _mm_storeu_si128(pixels + 5, _mm_unpackhi_epi32(e2, f2));
        _mm_storeu_si128(pixels + 6, _mm_unpacklo_epi32(e3, f3));
        _mm_storeu_si128(pixels + 7, _mm_unpackhi_epi32(e3, f3));
    }
    return k;
}
#endif

#ifdef BRACKWEN_AVX2
const bool cpuHasAvx2 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}();

BRACKWEN_TARGET_AVX2 inline void swapBitBlocks(__m256i& upper, __m256i& lower, int shift, __m256i mask)
{
    const __m256i t = _mm256_and_si256(_mm256_xor_si256(_mm256_srli_epi16(upper, shift), lower), mask);
    lower = _mm256_xor_si256(lower, t);
    upper = _mm256_xor_si256(upper, _mm256_sll_epi16(t, _mm_cvtsi32_si128(shift)));
}

// gatherPlanesWide for 32 plane bytes (256 pixels) per step. The interleaving works within each
// 128-bit half, so the low halves hold the first 16 plane bytes' pixels and the high halves the
// next 16's; the stores put the halves together.
template <unsigned COUNT>
BRACKWEN_TARGET_AVX2 size_t gatherPlanesWide256(const unsigned char* planes, size_t planeBytes, size_t byteCount,
                                                unsigned char* out)
{
    const __m256i ones = _mm256_set1_epi8(0x55);
    const __m256i pairs = _mm256_set1_epi8(0x33);
    const __m256i nibbles = _mm256_set1_epi8(0x0F);
    size_t k = 0;
    for (; k + 32 <= byteCount; k += 32) {
        __m256i v[8];
        for (unsigned p = 0; p < 8; ++p) {
            v[p] = p < COUNT ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(planes + p * planeBytes + k))
                             : _mm256_setzero_si256();
        }
        swapBitBlocks(v[0], v[1], 1, ones);
        swapBitBlocks(v[2], v[3], 1, ones);
        swapBitBlocks(v[4], v[5], 1, ones);
        swapBitBlocks(v[6], v[7], 1, ones);
        swapBitBlocks(v[0], v[2], 2, pairs);
        swapBitBlocks(v[1], v[3], 2, pairs);
        swapBitBlocks(v[4], v[6], 2, pairs);
        swapBitBlocks(v[5], v[7], 2, pairs);
        swapBitBlocks(v[0], v[4], 4, nibbles);
        swapBitBlocks(v[1], v[5], 4, nibbles);
        swapBitBlocks(v[2], v[6], 4, nibbles);
        swapBitBlocks(v[3], v[7], 4, nibbles);
        const __m256i a0 = _mm256_unpacklo_epi8(v[7], v[6]), a1 = _mm256_unpackhi_epi8(v[7], v[6]);
        const __m256i b0 = _mm256_unpacklo_epi8(v[5], v[4]), b1 = _mm256_unpackhi_epi8(v[5], v[4]);
        const __m256i c0 = _mm256_unpacklo_epi8(v[3], v[2]), c1 = _mm256_unpackhi_epi8(v[3], v[2]);
        const __m256i d0 = _mm256_unpacklo_epi8(v[1], v[0]), d1 = _mm256_unpackhi_epi8(v[1], v[0]);
        const __m256i e0 = _mm256_unpacklo_epi16(a0, b0), e1 = _mm256_unpackhi_epi16(a0, b0);
        const __m256i e2 = _mm256_unpacklo_epi16(a1, b1), e3 = _mm256_unpackhi_epi16(a1, b1);
        const __m256i f0 = _mm256_unpacklo_epi16(c0, d0), f1 = _mm256_unpackhi_epi16(c0, d0);
        const __m256i f2 = _mm256_unpacklo_epi16(c1, d1), f3 = _mm256_unpackhi_epi16(c1, d1);
        const __m256i r[8] = {_mm256_unpacklo_epi32(e0, f0), _mm256_unpackhi_epi32(e0, f0),
                              _mm256_unpacklo_epi32(e1, f1), _mm256_unpackhi_epi32(e1, f1),
                              _mm256_unpacklo_epi32(e2, f2), _mm256_unpackhi_epi32(e2, f2),
                              _mm256_unpacklo_epi32(e3, f3), _mm256_unpackhi_epi32(e3, f3)};
        __m256i* pixels = reinterpret_cast<__m256i*>(out + 8 * k);
        for (unsigned i = 0; i < 4; ++i) {
            _mm256_storeu_si256(pixels + i, _mm256_permute2x128_si256(r[2 * i], r[2 * i + 1], 0x20));
            _mm256_storeu_si256(pixels + 4 + i, _mm256_permute2x128_si256(r[2 * i], r[2 * i + 1], 0x31));
        }
    }
    return k;
}
#endif

template <unsigned COUNT>
void gatherPlanesFixed(const unsigned char* planes, size_t planeBytes, size_t byteCount, unsigned char* out)
{
#ifdef BRACKWEN_AVX2
    if (cpuHasAvx2) {
        const size_t wide = gatherPlanesWide256<COUNT>(planes, planeBytes, byteCount, out);
        planes += wide;
        out += 8 * wide;
        byteCount -= wide;
    }
#endif
#ifdef BRACKWEN_SSE2
    const size_t done = gatherPlanesWide<COUNT>(planes, planeBytes, byteCount, out);
    planes += done;
    out += 8 * done;
    byteCount -= done;
#endif
    // Planes beyond COUNT are never read; their pointers only keep the code uniform.
    const unsigned char* p0 = planes;
    const unsigned char* p1 = COUNT > 1 ? planes + 1 * planeBytes : planes;
    const unsigned char* p2 = COUNT > 2 ? planes + 2 * planeBytes : planes;
    const unsigned char* p3 = COUNT > 3 ? planes + 3 * planeBytes : planes;
    const unsigned char* p4 = COUNT > 4 ? planes + 4 * planeBytes : planes;
    const unsigned char* p5 = COUNT > 5 ? planes + 5 * planeBytes : planes;
    const unsigned char* p6 = COUNT > 6 ? planes + 6 * planeBytes : planes;
    const unsigned char* p7 = COUNT > 7 ? planes + 7 * planeBytes : planes;
    for (size_t k = 0; k < byteCount; ++k) {
        uint64_t matrix = static_cast<uint64_t>(p0[k]) << 56;
        if (COUNT > 1) matrix |= static_cast<uint64_t>(p1[k]) << 48;
        if (COUNT > 2) matrix |= static_cast<uint64_t>(p2[k]) << 40;
        if (COUNT > 3) matrix |= static_cast<uint64_t>(p3[k]) << 32;
        if (COUNT > 4) matrix |= static_cast<uint64_t>(p4[k]) << 24;
        if (COUNT > 5) matrix |= static_cast<uint64_t>(p5[k]) << 16;
        if (COUNT > 6) matrix |= static_cast<uint64_t>(p6[k]) << 8;
        if (COUNT > 7) matrix |= static_cast<uint64_t>(p7[k]);
        const uint64_t pixels = transposeBits(matrix);
        if (hostIsLittleEndian()) {
            std::memcpy(out + 8 * k, &pixels, 8);
        } else {
            for (unsigned j = 0; j < 8; ++j) {
                out[8 * k + j] = static_cast<unsigned char>(pixels >> (8 * j));
            }
        }
    }
}

} // namespace

void gatherPlanes(const unsigned char* planes, uint32_t count, size_t planeBytes, size_t byteCount,
                  unsigned char* out)
{
    switch (count) {
    case 0: std::memset(out, 0, PIXELS_PER_PLANE_BYTE * byteCount); break;
    case 1: gatherPlanesFixed<1>(planes, planeBytes, byteCount, out); break;
    case 2: gatherPlanesFixed<2>(planes, planeBytes, byteCount, out); break;
    case 3: gatherPlanesFixed<3>(planes, planeBytes, byteCount, out); break;
    case 4: gatherPlanesFixed<4>(planes, planeBytes, byteCount, out); break;
    case 5: gatherPlanesFixed<5>(planes, planeBytes, byteCount, out); break;
    case 6: gatherPlanesFixed<6>(planes, planeBytes, byteCount, out); break;
    case 7: gatherPlanesFixed<7>(planes, planeBytes, byteCount, out); break;
    default: gatherPlanesFixed<8>(planes, planeBytes, byteCount, out); break;
    }
}

void addPlaneBits(const unsigned char* planeRow, size_t byteCount, unsigned shift, uint64_t* pixels)
{
    const uint64_t* spread = spreadTable.spread;
    for (size_t k = 0; k < byteCount; ++k) {
        pixels[k] += spread[planeRow[k]] << shift;
    }
}
