// The Amiga pixel aspect as whole factors per axis: how many times a picture's pixel is repeated
// across and down so that it looks as it did on the Amiga's display. The viewer's drawing and the
// converter's --aspect both take their factors from here.
#pragma once

#include <cstdint>

struct AspectFactors {
    uint32_t x;  // 1, 2 or 4
    uint32_t y;
};

// From the header's xAspect:yAspect (a pixel's width to its height): about twice as wide as high
// (ratio at least 3:2) gives 2 across, at least 3:1 gives 4 across; about half as wide (at most 3:5)
// gives 2 down, at most 1:3 gives 4 down (super-hires, 11:44); anything between is square. When
// either field is 0, the CAMG mode word read last decides (0 when the file had none).
AspectFactors pixelAspectFactors(uint32_t xAspect, uint32_t yAspect, uint32_t camgMode);
