// Program entry: the start-up steps in order, each failure reported by its box, the picture named
// on the command line (a file association, "Open with", a drop on the icon) opened once the
// window shows, then the main loop. The global records are in global_records.cpp.
#include "command_line.h"
#include "global_records.h"
#include "message_box.h"
#include "open_picture.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int)
{
    glWindow.hInstance = instance;
    glWindow.className = "Tolvane3D";
    glWindow.title = "Brackwen";

    if (!glWindow.registerWindowClass()) {
        messageBox(glWindow.hWnd, "Failed to Register the Window Class!", "Error", BoxIcon::Error);
        return 0;
    }
    if (!glWindow.createGlWindow()) {
        messageBox(glWindow.hWnd, "Failed to Create the Window!", "Error", BoxIcon::Error);
        return 0;
    }
    if (!glWindow.createRenderingContext()) {
        messageBox(glWindow.hWnd, "Failed to Initialise the Rendering Context!", "Error",
                   BoxIcon::Error);
        return 0;
    }
    if (!initGL()) {
        messageBox(NULL, "Failed to Initialise the OpenGL program!", "Error", BoxIcon::Warning);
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
