// The main window's procedure: a table that turns the few messages the viewer acts on into calls
// on the window record (menu commands, zoom, display scale), the view, the repaint, the Open of a
// drop and the step through a folder.
#include "gl_window.h"

#include "folder_stepping.h"
#include "resource.h"
#include "global_records.h"
#include "open_picture.h"
#include "view_window.h"

#ifndef WM_DPICHANGED
#define WM_DPICHANGED 0x02E0
#endif

namespace {

// Once the teardown has begun, a teardown step's box runs a message loop after the picture record
// is gone: only the quit acts then; a drop's handle is still let go.
LRESULT duringTeardown(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DROPFILES) {
        DragFinish(reinterpret_cast<HDROP>(wParam));
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (teardownBegun && message != WM_CLOSE && message != WM_DESTROY) {
        return duringTeardown(window, message, wParam, lParam);
    }
    switch (message) {
    case WM_CLOSE:
    case WM_DESTROY:
        // The loop ends and the teardown destroys the window.
        PostQuitMessage(0);
        return 0;
    case WM_SIZE:
        if (wParam == SIZE_RESTORED) {
            if (isLoaded()) {
                glWindow.active = TRUE;
                clientResized(LOWORD(lParam), HIWORD(lParam));
            } else {
                // The stored client size follows the window even with no picture, so a later fit
                // that keeps the window's size never re-applies a client size it no longer has.
                storeClientSize(viewGeometry, LOWORD(lParam), HIWORD(lParam));
            }
        } else if (wParam == SIZE_MINIMIZED) {
            glWindow.active = FALSE;
        }
        return 0;
    case WM_PAINT:
        drawScene();
        return DefWindowProcW(window, message, wParam, lParam);
    case WM_KEYDOWN:
        // Tab, Deluxe Paint's own key for cycling, is the View item's.
        if (wParam == VK_TAB) {
            glWindow.handleCommand(CMD_COLOUR_CYCLING);
            return 0;
        }
        // A step goes on from a file that failed too, with no picture shown.
        if (stepThroughFolder(window, wParam)) {
            return 0;
        }
        if (isLoaded()) {
            glWindow.zoomByKey(wParam);
            panByKey(wParam);
        }
        return 0;
    case WM_COMMAND:
        glWindow.handleCommand(LOWORD(wParam));
        return 0;
    case WM_RBUTTONDOWN:
        if (isLoaded()) {
            resetZoom(window);
        }
        return 0;
    case WM_MOUSEWHEEL:
        glWindow.zoomByWheel(HIWORD(wParam));
        return 0;
    // The left button drags a picture larger than the client area; losing the capture ends it.
    case WM_LBUTTONDOWN:
        if (isLoaded()) {
            beginDrag(window, lParam);
        }
        return 0;
    case WM_MOUSEMOVE:
        dragTo(lParam);
        return 0;
    case WM_LBUTTONUP:
        endDrag(window);
        return 0;
    case WM_CAPTURECHANGED:
        dragLost();
        return 0;
    case WM_DROPFILES:
        openDroppedPicture(window, reinterpret_cast<HDROP>(wParam));
        return 0;
    // The suggested rectangle is not taken: the window keeps its place and takes the size the
    // fit gives it with the frame of the new scale.
    case WM_DPICHANGED:
        glWindow.dpiChanged(LOWORD(wParam));
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}
