// The main window's procedure and the menu commands: turns the few messages the viewer acts on
// into calls on the picture, the window, the view geometry and the Open sequence.
#include "gl_window.h"

#include "dialogs.h"
#include "global_records.h"
#include "open_picture.h"
#include "resource.h"
#include "view_window.h"

LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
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
        return DefWindowProcA(window, message, wParam, lParam);
    case WM_KEYDOWN:
        if (isLoaded()) {
            glWindow.zoomByKey(wParam);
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
    case WM_DROPFILES:
        openDroppedPicture(window, reinterpret_cast<HDROP>(wParam));
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

// The picture and palette commands act only on what an Open left open: the menu grays them
// otherwise, and a command posted past the menu must not show or export another file's data.
bool GlWindow::handleCommand(WORD command)
{
    switch (command) {
    case CMD_OPEN:
        if (chooseFile()) {
            openPicture(hWnd, picturePath);
        }
        break;
    case CMD_PROPERTIES:
        if (openedFile != OpenedFile::None) {
            DialogBoxParamA(hInstance, "ILBM_Prop", hWnd, propertiesDialogProc, 0);
        }
        break;
    case CMD_EXIT:
        PostQuitMessage(0);
        break;
    case CMD_ABOUT:
        DialogBoxParamA(hInstance, "AboutBox", hWnd, aboutDialogProc, 0);
        break;
    case CMD_EXPORT_PALETTE_16:
        if (openedFile != OpenedFile::None && ilbmImage.exportPalette()) {
            MessageBoxA(NULL, "RAW palette data created successfully!", "Woohoo!!",
                        MB_OK | MB_ICONINFORMATION);
        }
        break;
    default:
        // 40004 to 40008 stay grayed and have no action.
        break;
    }
    return true;
}
