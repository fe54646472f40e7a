// The viewer's one message box: every box the program shows, the decoder's and the export's
// included (viewer_host.h), is an OK box made here, with its owner and icon as the caller says.
#pragma once

#include "decoder_host.h"
#include "windows_gl.h"

// owner NULL: the box has no owner, so the main window keeps working while it is up.
void messageBox(HWND owner, const char* text, const char* caption, BoxIcon icon);

// True while a box of messageBox is up, for the actions that must wait until it has been answered.
bool messageBoxUp();
