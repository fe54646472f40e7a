// The one comparison of a loaded record with the reference decoder's outcome: the fifteen header
// fields, the colour map, the plane data and the RGB picture. Results, boxes and traces stay with
// the callers, which each collect them their own way.
#pragma once

#include "ilbm_image.h"
#include "ilbm_oracle.h"

#include <string>

// Every difference, each ended by "; "; empty when the record holds what the reference says. The
// plane data's bytes count only after a load the reference finished: a failed read leaves the rest
// of its buffer undefined.
std::string recordDifference(const IlbmImage& image, const OracleOutcome& expected);
