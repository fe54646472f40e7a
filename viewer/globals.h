// The records that live for the whole run, defined in main.cpp in their construction order, and
// the thin forwarders the window code uses on the picture.
#pragma once

#include "gl_window.h"
#include "ilbm_image.h"
#include "view_geometry.h"

#include <cstdint>

extern GlWindow glWindow;
extern IlbmImage ilbmImage;
extern ViewGeometry viewGeometry;

// Path last confirmed in the open dialog (at most 254 characters and the zero) and the filter it
// preselects next time, one-based.
constexpr size_t PICTURE_PATH_SIZE = 256;
extern char picturePath[PICTURE_PATH_SIZE];
extern int32_t filterIndex;

bool isLoaded();
bool release();
