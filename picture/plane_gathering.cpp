// Plane gathering: the 8 x 8 bit transpose that turns up to 8 plane bytes into 8 pixel bytes, the
// same transpose over a vector of plane bytes (16 with SSE2, 32 with AVX2: one rule for both widths),
// and the spread table that adds one plane's bits to pixel bytes already gathered.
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
// The vector operations the wide gathering is written in, over vectors of BYTES plane bytes: 16 with
// SSE2, 32 with AVX2. store() writes the eight pixel vectors the interleaving leaves, in pixel order.
struct Lanes16 {
    using Vector = __m128i;
    static constexpr size_t BYTES = 16;
    static Vector load(const unsigned char* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); }
    static Vector zero() { return _mm_setzero_si128(); }
    static Vector repeat(char byte) { return _mm_set1_epi8(byte); }
    static Vector bitAnd(Vector a, Vector b) { return _mm_and_si128(a, b); }
    static Vector bitXor(Vector a, Vector b) { return _mm_xor_si128(a, b); }
    static Vector shiftRight16(Vector a, int shift) { return _mm_srli_epi16(a, shift); }
    static Vector shiftLeft16(Vector a, int shift) { return _mm_sll_epi16(a, _mm_cvtsi32_si128(shift)); }
    static Vector low8(Vector a, Vector b) { return _mm_unpacklo_epi8(a, b); }
    static Vector high8(Vector a, Vector b) { return _mm_unpackhi_epi8(a, b); }
    static Vector low16(Vector a, Vector b) { return _mm_unpacklo_epi16(a, b); }
    static Vector high16(Vector a, Vector b) { return _mm_unpackhi_epi16(a, b); }
    static Vector low32(Vector a, Vector b) { return _mm_unpacklo_epi32(a, b); }
    static Vector high32(Vector a, Vector b) { return _mm_unpackhi_epi32(a, b); }
    static void store(unsigned char* out, const Vector pixels[8])
    {
        for (unsigned i = 0; i < 8; ++i) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out) + i, pixels[i]);
        }
    }
};

#ifdef BRACKWEN_AVX2
struct Lanes32 {
    using Vector = __m256i;
    static constexpr size_t BYTES = 32;
    BRACKWEN_TARGET_AVX2 static Vector load(const unsigned char* at)
    {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    }
    BRACKWEN_TARGET_AVX2 static Vector zero() { return _mm256_setzero_si256(); }
    BRACKWEN_TARGET_AVX2 static Vector repeat(char byte) { return _mm256_set1_epi8(byte); }
    BRACKWEN_TARGET_AVX2 static Vector bitAnd(Vector a, Vector b) { return _mm256_and_si256(a, b); }
    BRACKWEN_TARGET_AVX2 static Vector bitXor(Vector a, Vector b) { return _mm256_xor_si256(a, b); }
    BRACKWEN_TARGET_AVX2 static Vector shiftRight16(Vector a, int shift) { return _mm256_srli_epi16(a, shift); }
    BRACKWEN_TARGET_AVX2 static Vector shiftLeft16(Vector a, int shift)
    {
        return _mm256_sll_epi16(a, _mm_cvtsi32_si128(shift));
    }
    BRACKWEN_TARGET_AVX2 static Vector low8(Vector a, Vector b) { return _mm256_unpacklo_epi8(a, b); }
    BRACKWEN_TARGET_AVX2 static Vector high8(Vector a, Vector b) { return _mm256_unpackhi_epi8(a, b); }
    BRACKWEN_TARGET_AVX2 static Vector low16(Vector a, Vector b) { return _mm256_unpacklo_epi16(a, b); }
    BRACKWEN_TARGET_AVX2 static Vector high16(Vector a, Vector b) { return _mm256_unpackhi_epi16(a, b); }
    BRACKWEN_TARGET_AVX2 static Vector low32(Vector a, Vector b) { return _mm256_unpacklo_epi32(a, b); }
    BRACKWEN_TARGET_AVX2 static Vector high32(Vector a, Vector b) { return _mm256_unpackhi_epi32(a, b); }
    // The interleaving works within each 128-bit half: the low halves hold the first 16 plane
    // bytes' pixels, the high halves the next 16's, which the stores put side by side.
    BRACKWEN_TARGET_AVX2 static void store(unsigned char* out, const Vector pixels[8])
    {
        __m256i* at = reinterpret_cast<__m256i*>(out);
        for (unsigned i = 0; i < 4; ++i) {
            _mm256_storeu_si256(at + i, _mm256_permute2x128_si256(pixels[2 * i], pixels[2 * i + 1], 0x20));
            _mm256_storeu_si256(at + 4 + i, _mm256_permute2x128_si256(pixels[2 * i], pixels[2 * i + 1], 0x31));
        }
    }
};
#endif

// Swaps the bit blocks of width shift between two rows of the bit matrix in every byte lane at
// once; the 16-bit shifts carry bits across byte lanes only where the mask clears them again.
#define BRACKWEN_SWAP_BIT_BLOCKS(L, upper, lower, shift, mask)                                     \
    do {                                                                                           \
        const typename L::Vector t = L::bitAnd(L::bitXor(L::shiftRight16(upper, shift), lower), mask); \
        lower = L::bitXor(lower, t);                                                               \
        upper = L::bitXor(upper, L::shiftLeft16(t, shift));                                        \
    } while (false)

// The gathering of transposeBits for L::BYTES plane bytes (8 x L::BYTES pixels) per step, as one
// template per vector width: the 8 x 8 bit transposes of every byte lane in parallel, then the pixel
// bytes put back into pixel order. Returns the bytes done. A macro, so that the AVX2 template can
// carry its target attribute, which a template over the width could not.
#define BRACKWEN_DEFINE_WIDE_GATHERING(NAME, L, ATTRIBUTES)                                         \
    template <unsigned COUNT>                                                                      \
    ATTRIBUTES size_t NAME(const unsigned char* planes, size_t planeBytes, size_t byteCount, unsigned char* out) \
    {                                                                                              \
        using Vector = typename L::Vector;                                                         \
        const Vector ones = L::repeat(0x55);                                                       \
        const Vector pairs = L::repeat(0x33);                                                      \
        const Vector nibbles = L::repeat(0x0F);                                                    \
        size_t k = 0;                                                                              \
        for (; k + L::BYTES <= byteCount; k += L::BYTES) {                                         \
            Vector v[8];                                                                           \
            for (unsigned p = 0; p < 8; ++p) {                                                     \
                v[p] = p < COUNT ? L::load(planes + p * planeBytes + k) : L::zero();               \
            }                                                                                      \
            BRACKWEN_SWAP_BIT_BLOCKS(L, v[0], v[1], 1, ones);                                      \
            BRACKWEN_SWAP_BIT_BLOCKS(L, v[2], v[3], 1, ones);                                      \
            BRACKWEN_SWAP_BIT_BLOCKS(L, v[4], v[5], 1, ones);                                      \
            BRACKWEN_SWAP_BIT_BLOCKS(L, v[6], v[7], 1, ones);                                      \
            BRACKWEN_SWAP_BIT_BLOCKS(L, v[0], v[2], 2, pairs);                                     \
            BRACKWEN_SWAP_BIT_BLOCKS(L, v[1], v[3], 2, pairs);                                     \
            BRACKWEN_SWAP_BIT_BLOCKS(L, v[4], v[6], 2, pairs);                                     \
            BRACKWEN_SWAP_BIT_BLOCKS(L, v[5], v[7], 2, pairs);                                     \
            BRACKWEN_SWAP_BIT_BLOCKS(L, v[0], v[4], 4, nibbles);                                   \
            BRACKWEN_SWAP_BIT_BLOCKS(L, v[1], v[5], 4, nibbles);                                   \
            BRACKWEN_SWAP_BIT_BLOCKS(L, v[2], v[6], 4, nibbles);                                   \
            BRACKWEN_SWAP_BIT_BLOCKS(L, v[3], v[7], 4, nibbles);                                   \
            /* v[7 - j] now holds pixel j of each 8-byte group; interleave them into pixel order. */ \
            const Vector a0 = L::low8(v[7], v[6]), a1 = L::high8(v[7], v[6]);                      \
            const Vector b0 = L::low8(v[5], v[4]), b1 = L::high8(v[5], v[4]);                      \
            const Vector c0 = L::low8(v[3], v[2]), c1 = L::high8(v[3], v[2]);                      \
            const Vector d0 = L::low8(v[1], v[0]), d1 = L::high8(v[1], v[0]);                      \
            const Vector e0 = L::low16(a0, b0), e1 = L::high16(a0, b0);                            \
            const Vector e2 = L::low16(a1, b1), e3 = L::high16(a1, b1);                            \
            const Vector f0 = L::low16(c0, d0), f1 = L::high16(c0, d0);                            \
            const Vector f2 = L::low16(c1, d1), f3 = L::high16(c1, d1);                            \
            const Vector pixels[8] = {L::low32(e0, f0), L::high32(e0, f0), L::low32(e1, f1),        \
                                      L::high32(e1, f1), L::low32(e2, f2), L::high32(e2, f2),      \
                                      L::low32(e3, f3), L::high32(e3, f3)};                        \
            L::store(out + 8 * k, pixels);                                                         \
        }                                                                                          \
        return k;                                                                                  \
    }

BRACKWEN_DEFINE_WIDE_GATHERING(gatherPlanes16, Lanes16, inline)
#ifdef BRACKWEN_AVX2
BRACKWEN_DEFINE_WIDE_GATHERING(gatherPlanes32, Lanes32, BRACKWEN_TARGET_AVX2 inline)

// The AVX2 gathering's one entry: count planes (1 to 8), 32 plane bytes a step; returns the bytes done.
BRACKWEN_AVX2_ENTRY size_t gatherPlanesAvx2(const unsigned char* planes, uint32_t count, size_t planeBytes,
                                            size_t byteCount, unsigned char* out)
{
    switch (count) {
    case 1: return gatherPlanes32<1>(planes, planeBytes, byteCount, out);
    case 2: return gatherPlanes32<2>(planes, planeBytes, byteCount, out);
    case 3: return gatherPlanes32<3>(planes, planeBytes, byteCount, out);
    case 4: return gatherPlanes32<4>(planes, planeBytes, byteCount, out);
    case 5: return gatherPlanes32<5>(planes, planeBytes, byteCount, out);
    case 6: return gatherPlanes32<6>(planes, planeBytes, byteCount, out);
    case 7: return gatherPlanes32<7>(planes, planeBytes, byteCount, out);
    default: return gatherPlanes32<8>(planes, planeBytes, byteCount, out);
    }
}
#endif
#endif

// The plane bytes left after the AVX2 steps: 16 a step with SSE2, the rest one at a time.
template <unsigned COUNT>
void gatherPlanesFixed(const unsigned char* planes, size_t planeBytes, size_t byteCount, unsigned char* out)
{
#ifdef BRACKWEN_SSE2
    const size_t done = gatherPlanes16<COUNT>(planes, planeBytes, byteCount, out);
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
#ifdef BRACKWEN_AVX2
    if (count != 0 && cpuFeatures().avx2) {
        const size_t done = gatherPlanesAvx2(planes, count < 8 ? count : 8, planeBytes, byteCount, out);
        planes += done;
        out += PIXELS_PER_PLANE_BYTE * done;
        byteCount -= done;
    }
#endif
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
