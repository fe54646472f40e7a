// Opening a picture: the one Open sequence that the dialog, the command line, a file dropped on
// the window and a step through a folder all run (release, load, title, menu, fit or reset,
// repaint). Each Open keeps its file, loaded or not, as the one a step goes on from.
#pragma once

#include "windows_gl.h"

#include <cstddef>
#include <cstdint>

// Room for the path confirmed in the open dialog: at most 254 characters and the zero.
constexpr size_t PICTURE_PATH_SIZE = 256;

// What the last Open left open. A palette file (a header and a colour map, no picture) stays open
// so that its colours can be exported; the picture and palette commands act only while something
// is open, whatever posts them.
enum class OpenedFile { None, Picture, Palette };

// Loads into the view; true when a picture was loaded. A file that loads but holds no picture of
// its own gets its one box here and counts as a failure.
bool loadPicture(const char* path);

// The Open sequence for a chosen path, after the open dialog (whose confirmation has already made
// the picture's folder the current directory).
void openPicture(HWND window, const char* path);

// Whether an Open may start now: not while a modal dialog has disabled the window (nothing may
// change the picture it shows) and not once the teardown has begun (the picture record is gone).
bool mayOpen(HWND window);

// A path from the command line, a drop or a step, in UTF-16: made absolute, its folder made the
// current directory (where the export writes, as after the dialog), then opened by that name, with
// its ANSI form in the trace and the title.
void openGivenPicture(HWND window, const wchar_t* path);

// The first file of a drop on the window; ignored when no Open may start.
void openDroppedPicture(HWND window, HDROP drop);
