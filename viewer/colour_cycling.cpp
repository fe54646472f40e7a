// Colour cycling in the viewer: the steps come from the performance counter's time since cycling
// began, so a late pass (a dialog up, the window dragged or minimised) jumps to the step due and
// never runs the missed ones; between steps the loop sleeps in MsgWaitForMultipleObjects.
#include "colour_cycling.h"

#include "global_records.h"
#include "resource.h"
#include "scene_drawing.h"
#include "view_window.h"

namespace {

uint64_t cyclingStart = 0;  // microseconds of the clock when the picture began to cycle
uint64_t nextStep = 0;      // microseconds after the start of the next palette change
// A step's drawing may cost more than the steps leave it (a screen-sized picture on a software
// GL): the next step is then drawn no sooner than DRAW_SHARE times the last one's cost after it,
// so drawing takes at most 1 / DRAW_SHARE of the time. What is drawn is still the picture due at its
// own time; the steps in between are passed over, as after a pause.
constexpr uint64_t DRAW_SHARE = 8;
uint64_t nextDrawAllowed = 0;  // microseconds after the start

uint64_t clockMicroseconds()
{
    LARGE_INTEGER frequency, now;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&now);
    const uint64_t ticks = static_cast<uint64_t>(now.QuadPart);
    const uint64_t perSecond = static_cast<uint64_t>(frequency.QuadPart);
    return ticks / perSecond * 1000000u + ticks % perSecond * 1000000u / perSecond;
}

void startCyclingPicture()
{
    if (openedFile == OpenedFile::Picture && isLoaded() && cycledPicture.start(ilbmImage)) {
        cyclingStart = clockMicroseconds();
        nextStep = cycledPicture.nextChange(0);
        nextDrawAllowed = 0;
    }
}

}  // namespace

void setColourCycling(HWND window, bool on)
{
    colourCyclingOn = on;
    CheckMenuItem(GetMenu(window), CMD_COLOUR_CYCLING, MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED));
    if (on) {
        if (!cycledPicture.running()) {
            startCyclingPicture();
        }
        return;
    }
    if (cycledPicture.running()) {
        // Time 0 is the picture as it was opened, byte for byte.
        ChangedRows changed;
        cycledPicture.showAt(ilbmImage, 0, changed);
        cycledPicture.stop();
        drawScene();
    }
}

void colourCyclingPictureShown()
{
    if (colourCyclingOn) {
        startCyclingPicture();
    }
}

void stopCyclingPicture()
{
    cycledPicture.stop();
}

bool runColourCycling(HDC deviceContext)
{
    if (!cycledPicture.running()) {
        return false;
    }
    const uint64_t elapsed = clockMicroseconds() - cyclingStart;
    const bool stepDrawn = elapsed >= nextStep && elapsed >= nextDrawAllowed;
    if (stepDrawn) {
        ChangedRows changed;
        cycledPicture.showAt(ilbmImage, elapsed, changed);
        if (changed.count != 0 && wholePicture.shown()) {
            // The reduced copy is picked again from the cycled picture, at the same factor; should
            // it fail, the picture is shown at its size, as after a zoom key.
            if (!wholePicture.make(shownPicture(), shownAspect(), wholePicture.factor)) {
                resetZoom(glWindow.hWnd);
            }
            drawScene();
        } else if (changed.count != 0) {
            drawPictureRows(changed.first, changed.count);
        }
        nextStep = cycledPicture.nextChange(elapsed);
    }
    // What this pass drew, a step or a message's repaint, is presented once.
    SwapBuffers(deviceContext);
    const uint64_t now = clockMicroseconds() - cyclingStart;
    if (stepDrawn) {
        nextDrawAllowed = elapsed + DRAW_SHARE * (now - elapsed);
    }
    MSG waiting;
    if (!PeekMessageW(&waiting, glWindow.hWnd, 0, 0, PM_NOREMOVE)) {
        const uint64_t wake = nextStep > nextDrawAllowed ? nextStep : nextDrawAllowed;
        const uint64_t wait = wake > now ? (wake - now + 999) / 1000 : 0;
        MsgWaitForMultipleObjects(0, NULL, FALSE, wait < 0x7FFFFFFF ? static_cast<DWORD>(wait) : 0x7FFFFFFF,
                                  QS_ALLINPUT);
    }
    return true;
}
