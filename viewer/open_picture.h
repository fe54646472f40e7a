// Opening a picture: the one Open sequence that the dialog, the command line, a file dropped on
// the window and a step through a folder all run (release, load, title, menu, fit or reset,
// repaint), and the export next to the file it left open. Each Open keeps its file, loaded or
// not, as the one a step goes on from.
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

// The Open sequence for a path confirmed in the open dialog: its folder made the current
// directory, as the dialog itself does when it changes folder (not for a whole path typed in).
void openPicture(HWND window, const char* path);

// Whether an Open may start now: not while a modal dialog has disabled the window (nothing may
// change the picture it shows) and not once the teardown has begun (the picture record is gone).
bool mayOpen(HWND window);

// A path from the command line, a drop or a step, in UTF-16: made absolute, its folder made the
// current directory, as after the dialog, then opened by that name, with its ANSI form in the
// trace.
void openGivenPicture(HWND window, const wchar_t* path);

// The first file of a drop on the window; ignored when no Open may start.
void openDroppedPicture(HWND window, HDROP drop);

// View > "Extended Amiga Pictures" (off at start, on with --extended): the check mark and the
// decoder's reading; the file tried last, if any, is opened again in the new mode.
void setExtendedPictures(HWND window, bool on);

// The export of what the last Open left open, into palette.dat next to that file; false after its
// box.
bool exportOpenedPalette();
