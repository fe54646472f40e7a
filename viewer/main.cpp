// Program entry: the start-up steps in order, each failure reported by its box, the picture named
// on the command line (a file association, "Open with", a drop on the icon) opened once the
// window shows, then the main loop. The global records are in global_records.cpp.
#include "command_line.h"
#include "decoder_messages.h"
#include "global_records.h"
#include "message_box.h"
#include "open_picture.h"
#include "view_window.h"

#include <cwchar>
#include <new>

namespace {

// The switches that lead the wide command line, then its first argument, which holds every name
// Windows can: a buffer as long as the line always has room for it.
void openCommandLinePicture()
{
    ViewerSwitches switches;
    const wchar_t* arguments = skipViewerSwitches(skipFirstArgument(GetCommandLineW()), switches);
    if (switches.extended) {
        setExtendedPictures(glWindow.hWnd, true);
    }
    if (switches.aspect) {
        setPixelAspect(glWindow.hWnd, true);
    }
    if (arguments == nullptr) {
        return;
    }
    const size_t size = std::wcslen(arguments) + 1;
    wchar_t* path = new (std::nothrow) wchar_t[size];
    if (path != nullptr && firstCommandLinePath(arguments, path, size)) {
        openGivenPicture(glWindow.hWnd, path);
    }
    delete[] path;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    glWindow.hInstance = instance;
    glWindow.className = L"Tolvane3D";
    glWindow.title = L"Brackwen";

    if (!glWindow.registerWindowClass()) {
        messageBox(glWindow.hWnd, "Failed to Register the Window Class!", CAPTION_ERROR, BoxIcon::Error);
        return 0;
    }
    if (!glWindow.createGlWindow()) {
        messageBox(glWindow.hWnd, "Failed to Create the Window!", CAPTION_ERROR, BoxIcon::Error);
        return 0;
    }
    if (!glWindow.createRenderingContext()) {
        messageBox(glWindow.hWnd, "Failed to Initialise the Rendering Context!", CAPTION_ERROR,
                   BoxIcon::Error);
        return 0;
    }
    if (!initGL()) {
        messageBox(NULL, "Failed to Initialise the OpenGL program!", CAPTION_ERROR, BoxIcon::Warning);
        return 0;
    }
    ShowWindow(glWindow.hWnd, SW_SHOW);
    UpdateWindow(glWindow.hWnd);
    openCommandLinePicture();

    // Never blocks while active: every pass presents the back buffer.
    while (glWindow.pumpMessage()) {
        if (glWindow.active) {
            SwapBuffers(glWindow.hDC);
        }
    }
    return static_cast<int>(glWindow.msg.wParam);
}
