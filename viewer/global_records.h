// Everything of the viewer that lives for the whole run, in construction order: the decoder's host,
// the window record, the picture record, the view geometry, then the view's and the Open's own globals.
// All are defined in global_records.cpp, in this order, and nowhere else.
#pragma once

#include "cycled_picture.h"
#include "gl_window.h"
#include "given_path.h"
#include "ilbm_image.h"
#include "open_picture.h"
#include "pixel_aspect.h"
#include "scene_drawing.h"
#include "view_geometry.h"
#include "viewer_host.h"
#include "whole_picture.h"

#include <cstdint>

extern ViewerHost viewerHost;
extern GlWindow glWindow;
extern IlbmImage ilbmImage;
// The picture shown as colour cycling rewrites it; idle while View > "Colour Cycling" is off.
extern CycledPicture cycledPicture;
extern ViewGeometry viewGeometry;

// The GL pixel state carried from resizeScene to drawScene, and the scene it was set up for.
extern float pixelZoomX;
extern float pixelZoomY;
extern float rasterX;
extern float rasterY;
extern SceneLayout sceneLayout;

// How far the picture is moved from its centred place, and the left-button drag moving it.
extern PanOffset viewPan;
extern PanDrag panDrag;

extern int32_t pictureWidth;     // of the last successful load; never cleared
extern int32_t pictureHeight;
extern int32_t lastInnerWidth;   // inner size the last fit or reset gave the window
extern int32_t lastInnerHeight;
extern bool windowFitted;        // the last was a fit (to the picture's size), not a reset
// View > "Amiga Pixel Aspect" (off at start, on with --aspect), and the factors the rule gave the
// picture of the last successful load (1:1 before one); only the first decides whether they count.
extern bool pixelAspectOn;
extern AspectFactors pictureAspect;
// View > "Colour Cycling" (off at start, on with --cycle and Tab).
extern bool colourCyclingOn;
// View > "Whole Picture": the reduced copy shown until the next zoom step, right click or Open.
extern WholePicture wholePicture;

// Path last confirmed in the open dialog, the filter it preselects next time (one-based), and
// what the last Open left open.
extern char picturePath[PICTURE_PATH_SIZE];
extern int32_t filterIndex;
extern OpenedFile openedFile;
// The file the last Open opened or tried, whichever way it came: a step through its folder goes
// on from it. Empty until the first Open.
extern GivenPath triedPicture;
// Open sequences begun so far: one that sees the count move while its box was up knows that
// another Open ran meanwhile.
extern uint32_t opensBegun;
// Set as the teardown starts: the picture record is gone, and its boxes' message loops must not
// reach it through the window procedure.
extern bool teardownBegun;

// The picture operations the window code calls on the one picture; isLoaded: a picture to show.
bool isLoaded();
bool release();
