// Program entry and the global records. GlWindow is defined before IlbmImage in this one
// translation unit so that it is constructed first and destroyed last: the picture frees its
// buffers and writes its last trace line before the window, contexts and class are released.
// A picture named on the command line (a file association, "Open with", a drop on the icon) is
// opened once the window shows.
#include "command_line.h"
#include "global_records.h"
#include "open_picture.h"

GlWindow glWindow;
IlbmImage ilbmImage;
ViewGeometry viewGeometry;

bool isLoaded()
{
    return ilbmImage.isLoaded();
}

bool release()
{
    return ilbmImage.release();
}

namespace {

void startupBox(HWND owner, const char* text)
{
    MessageBoxA(owner, text, "Error", MB_OK | MB_ICONERROR);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int)
{
    glWindow.hInstance = instance;
    glWindow.className = "Tolvane3D";
    glWindow.title = "Brackwen";

    if (!glWindow.registerWindowClass()) {
        startupBox(glWindow.hWnd, "Failed to Register the Window Class!");
        return 0;
    }
    if (!glWindow.createGlWindow()) {
        startupBox(glWindow.hWnd, "Failed to Create the Window!");
        return 0;
    }
    if (!glWindow.createRenderingContext()) {
        startupBox(glWindow.hWnd, "Failed to Initialise the Rendering Context!");
        return 0;
    }
    if (!initGL()) {
        MessageBoxA(NULL, "Failed to Initialise the OpenGL program!", "Error",
                    MB_OK | MB_ICONWARNING);
        return 0;
    }
    ShowWindow(glWindow.hWnd, SW_SHOW);
    UpdateWindow(glWindow.hWnd);
    char givenPath[GIVEN_PATH_SIZE] = {};
    if (firstCommandLinePath(commandLine, givenPath, sizeof givenPath)) {
        openGivenPicture(glWindow.hWnd, givenPath);
    }

    // Never blocks while active: every pass presents the back buffer.
    while (glWindow.pumpMessage()) {
        if (glWindow.active) {
            SwapBuffers(glWindow.hDC);
        }
    }
    return static_cast<int>(glWindow.msg.wParam);
}
