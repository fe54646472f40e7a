// The one place that brings in the Windows and OpenGL headers for the viewer and the dialogs, in
// the order they need: <windows.h> first (it defines WINGDIAPI and APIENTRY, which <GL/gl.h>
// uses), trimmed to what a plain Win32 program needs, plus the open dialog and file drops, which
// the trimming leaves out. The decoder includes none of them.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <commdlg.h>
#include <shellapi.h>
#include <GL/gl.h>
