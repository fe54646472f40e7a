// The definitions of global_records.h, in one translation unit so that their order is their
// construction order: the decoder's host first and so gone last, after everything that may still
// free a block or write a trace line; then GlWindow, destroyed after the picture has freed its
// buffers and written its last trace line; then the picture, the geometry and the rest.
#include "global_records.h"

ViewerHost viewerHost;
GlWindow glWindow;
IlbmImage ilbmImage(viewerHost);
CycledPicture cycledPicture(viewerHost);
ViewGeometry viewGeometry;

float pixelZoomX = 0.0f;
float pixelZoomY = 0.0f;
float rasterX = 0.0f;
float rasterY = 0.0f;
SceneLayout sceneLayout = {0, 0, 0, 0, 1, 0, 0, 1, 1};
PanOffset viewPan = {0, 0};
PanDrag panDrag = {};

int32_t pictureWidth = 0;
int32_t pictureHeight = 0;
int32_t lastInnerWidth = START_CLIENT_WIDTH;
int32_t lastInnerHeight = START_CLIENT_HEIGHT;
bool windowFitted = false;
bool pixelAspectOn = false;
AspectFactors pictureAspect = {1, 1};
bool colourCyclingOn = false;
WholePicture wholePicture;

char picturePath[PICTURE_PATH_SIZE] = {};
int32_t filterIndex = 1;
OpenedFile openedFile = OpenedFile::None;
GivenPath triedPicture;
uint32_t opensBegun = 0;
bool teardownBegun = false;

// Only a picture of the file's own is shown: a BODY converted with another file's header, held
// while its file's failure box is up, is drawn by nothing and let go after the box.
bool isLoaded()
{
    return ilbmImage.isLoaded() && ilbmImage.holdsItsOwnPicture();
}

bool release()
{
    cycledPicture.stop();
    return ilbmImage.release();
}
