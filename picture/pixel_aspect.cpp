// The pixel aspect rule: the header's ratio in buckets (integer arithmetic, so each boundary is
// exact), or the classic CAMG bits when the header gives no ratio.
#include "pixel_aspect.h"

namespace {

constexpr uint32_t CAMG_LACE = 0x00000004u;
constexpr uint32_t CAMG_SUPERHIRES = 0x00000020u;
constexpr uint32_t CAMG_EXTENDED = 0x00001000u;
constexpr uint32_t CAMG_HIRES = 0x00008000u;
// Old 16-bit view modes carry flags that mean nothing for the display; these bits are kept.
constexpr uint32_t CAMG_OLD_MODE_BITS = 0x00008EFDu;
constexpr uint32_t CAMG_MONITOR_MASK = 0xFFFF1000u;
constexpr uint32_t MONITOR_NTSC = 0x00011000u;
constexpr uint32_t MONITOR_PAL = 0x00021000u;

// The classic hires, lace and super-hires bits mean what they say only for the default, NTSC and
// PAL monitors; other monitors reuse the low bits, and junk words (high half set without the
// monitor bit) say nothing: both are square.
AspectFactors factorsFromMode(uint32_t camg)
{
    if ((camg & 0xFFFF0000u) == 0) {
        camg &= CAMG_OLD_MODE_BITS;
    } else if ((camg & CAMG_EXTENDED) == 0) {
        return {1, 1};
    }
    const uint32_t monitor = camg & CAMG_MONITOR_MASK;
    if (monitor != 0 && monitor != MONITOR_NTSC && monitor != MONITOR_PAL) {
        return {1, 1};
    }
    const bool lace = (camg & CAMG_LACE) != 0;
    if ((camg & CAMG_SUPERHIRES) != 0) {
        return {1, lace ? 2u : 4u};  // 11:22 interlaced, 11:44 not
    }
    const bool hires = (camg & CAMG_HIRES) != 0;
    if (hires && !lace) {
        return {1, 2};
    }
    if (lace && !hires) {
        return {2, 1};
    }
    return {1, 1};
}

}  // namespace

AspectFactors pixelAspectFactors(uint32_t xAspect, uint32_t yAspect, uint32_t camgMode)
{
    if (xAspect == 0 || yAspect == 0) {
        return factorsFromMode(camgMode);
    }
    const uint64_t x = xAspect;
    const uint64_t y = yAspect;
    if (x >= 3 * y) {
        return {4, 1};
    }
    if (2 * x >= 3 * y) {
        return {2, 1};
    }
    if (3 * x <= y) {
        return {1, 4};
    }
    if (5 * x <= 3 * y) {
        return {1, 2};
    }
    return {1, 1};
}
