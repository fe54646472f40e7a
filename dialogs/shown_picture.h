// What the dialogs need of the viewer's state: the one picture record, the picture shown. The
// viewer defines it; the dialogs only read it.
#pragma once

#include "ilbm_image.h"

extern IlbmImage ilbmImage;
