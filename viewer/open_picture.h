// Opening a picture: the one Open sequence that the dialog, the command line
// and a file dropped on the window all run (release, load, title, menu, fit or reset, repaint).
#pragma once

#include "windows_gl.h"

#include <cstddef>
#include <cstdint>

// Room for the path confirmed in the open dialog: at most 254 characters and the zero.
constexpr size_t PICTURE_PATH_SIZE = 256;

// Room for a path from the command line or a drop; longer ones do not exist on Windows.
constexpr size_t GIVEN_PATH_SIZE = 1024;

// What the last Open left open. A palette file (a header and a colour map, no picture) stays open
// so that its colours can be exported; the picture and palette commands act only while something
// is open, whatever posts them.
enum class OpenedFile { None, Picture, Palette };

// Loads into the view; true when a picture was loaded. A file that loads but holds no picture gets
// its one box here and counts as a failure.
bool loadPicture(const char* path);

// The Open sequence for a chosen path, after the open dialog (whose confirmation has already made
// the picture's folder the current directory).
void openPicture(HWND window, const char* path);

// A path from the command line or a drop: made absolute, its folder made the current directory
// (where the export writes, as after the dialog), then opened.
void openGivenPicture(HWND window, const char* path);

// The first file of a drop on the window.
void openDroppedPicture(HWND window, HDROP drop);
