// The window record: the one top-level window, its own device context and the OpenGL rendering
// context current on the program's one thread, plus the message loop and the teardown at exit.
// The menu commands, the open dialog, the zoom entry points and a change of display scale are its
// operations too, all defined in gl_window.cpp.
#pragma once

#include "windows_gl.h"

#include <cstdint>

struct GlWindow {
    HDC hDC;
    HGLRC hRC;
    HWND hWnd;
    MSG msg;               // last message taken; its wParam is the exit code once the loop ends
    HINSTANCE hInstance;
    // UTF-16: the window is a Unicode one, so its title holds a picture's name as it is.
    const wchar_t* className;
    const wchar_t* title;  // the plain title while no picture is shown
    BYTE active;           // false while minimised: the loop then waits and presents nothing
    HACCEL keys;           // the accelerator table MYKEYS; its keys send their menu commands

    GlWindow();
    ~GlWindow();
    GlWindow(const GlWindow&) = delete;
    GlWindow& operator=(const GlWindow&) = delete;

    bool registerWindowClass();
    bool createGlWindow();
    bool createRenderingContext();
    bool setupPixelFormat();
    bool pumpMessage();
    bool destroyGlWindow();

    bool handleCommand(WORD command);
    bool chooseFile();
    bool zoomByKey(WPARAM virtualKey);
    bool zoomByWheel(uint16_t wheelDelta);
    // The window now stands on a display of dpi dots per inch: its frame is measured anew.
    bool dpiChanged(UINT dpi);
};

LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
bool initGL();
