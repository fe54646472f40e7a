// The main window's procedure, the menu commands, the open dialog and the window title: turns the
// few messages the viewer acts on into calls on the picture, the window and the view geometry.
#include "gl_window.h"

#include "dialogs.h"
#include "globals.h"
#include "resource.h"
#include "scene.h"

#include <commdlg.h>
#include <cstddef>
#include <cstring>

char picturePath[PICTURE_PATH_SIZE] = {};
int32_t filterIndex = 1;

namespace {

const char TITLE_SUFFIX[] = " - Brackwen";

// Two filter pairs; the list ends in a second zero byte (the literal's own terminator).
const char OPEN_FILTERS[] =
    "Amiga Picture File (*.iff; *.lbm; *.ilbm)\0*.iff;*.lbm;*.ilbm\0"
    "All Files (*.*)\0*.*\0";

// The size of OPENFILENAMEA without pvReserved, dwReserved and FlagsEx (the record up to and
// including lpTemplateName), as the 32-bit program has always passed it.
constexpr DWORD OPEN_DIALOG_RECORD_SIZE = 76;
static_assert(sizeof(void*) != 4 ||
                  offsetof(OPENFILENAMEA, lpTemplateName) + sizeof(LPCSTR) == OPEN_DIALOG_RECORD_SIZE,
              "the record without its three trailing fields");

// Title storage of its own: the longest path the dialog can return plus the suffix, so no name
// can overrun it.
void showPictureTitle(HWND window)
{
    char title[PICTURE_PATH_SIZE + sizeof(TITLE_SUFFIX)] = {};
    size_t pathLength = 0;
    while (pathLength < PICTURE_PATH_SIZE - 1 && picturePath[pathLength] != '\0') {
        ++pathLength;
    }
    size_t nameStart = 0;
    for (size_t i = 0; i < pathLength; ++i) {
        if (picturePath[i] == '\\') {
            nameStart = i + 1;
        }
    }
    const size_t nameLength = pathLength - nameStart;
    std::memcpy(title, picturePath + nameStart, nameLength);
    std::memcpy(title + nameLength, TITLE_SUFFIX, sizeof(TITLE_SUFFIX));
    SetWindowTextA(window, title);
}

void setPictureItems(HMENU menu, UINT state)
{
    EnableMenuItem(menu, CMD_PROPERTIES, MF_BYCOMMAND | state);
    EnableMenuItem(menu, CMD_EXPORT_PALETTE_16, MF_BYCOMMAND | state);
}

}  // namespace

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
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

bool GlWindow::handleCommand(WORD command)
{
    HMENU menu = GetMenu(hWnd);
    switch (command) {
    case CMD_OPEN:
        if (!chooseFile()) {
            break;
        }
        release();
        viewGeometry.zoom = 1;
        if (loadPicture(picturePath)) {
            showPictureTitle(hWnd);
            setPictureItems(menu, MF_ENABLED);
            fitWindowToPicture(hWnd, viewGeometry);
            drawScene();
        } else {
            // The loader has shown its box already.
            SetWindowTextA(hWnd, title);
            setPictureItems(menu, MF_GRAYED);
            resetWindowSize(hWnd, viewGeometry);
            InvalidateRect(hWnd, NULL, FALSE);
        }
        break;
    case CMD_PROPERTIES:
        DialogBoxParamA(hInstance, "ILBM_Prop", hWnd, propertiesDialogProc, 0);
        break;
    case CMD_EXIT:
        PostQuitMessage(0);
        break;
    case CMD_ABOUT:
        DialogBoxParamA(hInstance, "AboutBox", hWnd, aboutDialogProc, 0);
        break;
    case CMD_EXPORT_PALETTE_16:
        if (ilbmImage.exportPalette()) {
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

bool GlWindow::chooseFile()
{
    char chosenPath[PICTURE_PATH_SIZE] = {};
    OPENFILENAMEA dialog = {};
    dialog.lStructSize = OPEN_DIALOG_RECORD_SIZE;
    dialog.hwndOwner = hWnd;
    dialog.hInstance = hInstance;
    dialog.lpstrFilter = OPEN_FILTERS;
    dialog.nFilterIndex = static_cast<DWORD>(filterIndex);
    dialog.lpstrFile = chosenPath;
    dialog.nMaxFile = PICTURE_PATH_SIZE - 1;
    dialog.lpstrTitle = "Open Amiga IFF Picture File";
    dialog.Flags = OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
    dialog.lpstrDefExt = "iff";
    if (!GetOpenFileNameA(&dialog)) {
        return false;
    }
    // nMaxFile keeps the last byte zero; the copy stops there whatever the dialog wrote.
    std::memcpy(picturePath, chosenPath, PICTURE_PATH_SIZE - 1);
    picturePath[PICTURE_PATH_SIZE - 1] = '\0';
    filterIndex = static_cast<int32_t>(dialog.nFilterIndex);
    return picturePath[0] != '\0';
}
