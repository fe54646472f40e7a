// Stepping through a folder: Space opens the next picture of the folder of the file last opened or
// tried, whichever way it came, and Backspace the previous one, in Explorer's order of names.
#pragma once

#include "windows_gl.h"

// True when virtualKey is one of the two keys, which it has then handled: by an Open of the file
// it steps to, or by nothing at all before any Open, while no Open may start, or when the folder
// holds no picture.
bool stepThroughFolder(HWND window, WPARAM virtualKey);
