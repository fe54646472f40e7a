// The Copy command (Ctrl+C): the picture shown, at full size with its pixel aspect, onto the
// clipboard as a device-independent bitmap (CF_DIB). The bitmap's bytes are clipboard_bitmap.h's.
#pragma once

#include "windows_gl.h"

// Nothing without a picture; a box when the bitmap cannot be made or the clipboard opened.
void copyPictureToClipboard(HWND window);
