// View > "Colour Cycling", Tab and --cycle: the check mark, the cycled picture of the picture
// shown, and the main loop's pass while it cycles, which draws the rows a step changed and then
// waits for the next step or a message instead of presenting frame after frame.
#pragma once

#include "windows_gl.h"

// On: the picture shown (and every picture opened later) cycles from now. Off: the picture comes
// back exactly as it was opened.
void setColourCycling(HWND window, bool on);
// After an Open showed a picture: it cycles, from its own start, while the mode is on.
void colourCyclingPictureShown();
// Before the picture record lets its buffers go: nothing is cycled any more.
void stopCyclingPicture();

// One pass of the main loop while the window is active: false when nothing cycles (the loop then
// goes on as ever). Otherwise draws the step due, presents the back buffer and, with no message
// waiting, sleeps until the next step or the next message.
bool runColourCycling(HDC deviceContext);
