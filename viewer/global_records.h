// The records that live for the whole run, defined in main.cpp in their construction order, and
// the thin forwarders the window code uses on the picture.
#pragma once

#include "gl_window.h"
#include "shown_picture.h"
#include "view_geometry.h"

extern GlWindow glWindow;
extern ViewGeometry viewGeometry;

bool isLoaded();
bool release();
