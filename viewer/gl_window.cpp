// GlWindow's start-up steps (class, hidden window with its first geometry, pixel format, GL
// context), one pass of the message loop, and the teardown at process exit that releases the
// context, the device context, the window and the class in that order, reporting each failure.
#include "gl_window.h"

#include "global_records.h"
#include "view_geometry.h"

namespace {

constexpr DWORD WINDOW_STYLE = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
constexpr DWORD WINDOW_EX_STYLE = WS_EX_APPWINDOW;

void warningBox(const char* text)
{
    MessageBoxA(NULL, text, "Error", MB_OK | MB_ICONWARNING);
}

}  // namespace

GlWindow::GlWindow()
    : hDC(NULL), hRC(NULL), hWnd(NULL), msg(), hInstance(NULL), className(nullptr),
      title(nullptr), active(TRUE)
{
}

GlWindow::~GlWindow()
{
    destroyGlWindow();
}

bool GlWindow::registerWindowClass()
{
    WNDCLASSA windowClass = {};
    windowClass.style = CS_OWNDC | CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = windowProc;
    windowClass.cbClsExtra = 0;
    windowClass.cbWndExtra = 0;
    windowClass.hInstance = hInstance;
    windowClass.hIcon = LoadIconA(hInstance, "ILBM_ICON");
    windowClass.hCursor = LoadCursorA(NULL, IDC_ARROW);
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    windowClass.lpszMenuName = "MYMENU";
    windowClass.lpszClassName = className;
    return RegisterClassA(&windowClass) != 0;
}

bool GlWindow::createGlWindow()
{
    RECT frame = {0, 0, START_CLIENT_WIDTH, START_CLIENT_HEIGHT};
    AdjustWindowRectEx(&frame, WINDOW_STYLE, TRUE, WINDOW_EX_STYLE);
    setStartGeometry(viewGeometry, GetSystemMetrics(SM_CXMAXIMIZED),
                     GetSystemMetrics(SM_CYMAXIMIZED), frame.left, frame.top);

    // No sizing border and no maximise box: only the geometry code changes the window's size.
    hWnd = CreateWindowExA(WINDOW_EX_STYLE, className, title,
                           WINDOW_STYLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, viewGeometry.windowX,
                           viewGeometry.windowY, frame.right - frame.left,
                           frame.bottom - frame.top, NULL, NULL, hInstance, NULL);
    if (hWnd == NULL) {
        return false;
    }
    // Files dropped on the window open like a chosen one (WM_DROPFILES).
    DragAcceptFiles(hWnd, TRUE);
    return true;
}

bool GlWindow::createRenderingContext()
{
    hDC = GetDC(hWnd);
    if (hDC == NULL) {
        return false;
    }
    if (!setupPixelFormat()) {
        return false;
    }
    hRC = wglCreateContext(hDC);
    if (hRC == NULL) {
        return false;
    }
    return wglMakeCurrent(hDC, hRC) != FALSE;
}

bool GlWindow::setupPixelFormat()
{
    PIXELFORMATDESCRIPTOR descriptor = {};
    descriptor.nSize = sizeof(PIXELFORMATDESCRIPTOR);
    descriptor.nVersion = 1;
    descriptor.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    descriptor.iPixelType = PFD_TYPE_RGBA;
    descriptor.cColorBits = 32;
    descriptor.cDepthBits = 16;
    descriptor.iLayerType = PFD_MAIN_PLANE;

    const int format = ChoosePixelFormat(hDC, &descriptor);
    if (format == 0) {
        warningBox("Cannot find a suitable Pixel Format!");
        return false;
    }
    if (!SetPixelFormat(hDC, format, &descriptor)) {
        warningBox("Failed to set the Pixel Format!");
        return false;
    }
    return true;
}

bool GlWindow::pumpMessage()
{
    if (PeekMessageA(&msg, hWnd, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            return false;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
        return true;
    }
    if (!active) {
        WaitMessage();
    }
    return true;
}

bool GlWindow::destroyGlWindow()
{
    if (hRC != NULL) {
        if (!wglMakeCurrent(hDC, NULL)) {
            warningBox("Rendering Context Deselection Failed!");
        }
        if (!wglDeleteContext(hRC)) {
            warningBox("Rendering Context Deletion Failed!");
        }
        hRC = NULL;
    }
    if (hDC != NULL) {
        if (!ReleaseDC(hWnd, hDC)) {
            warningBox("Device Context Release Failed!");
        }
        hDC = NULL;
    }
    if (hWnd != NULL) {
        if (!DestroyWindow(hWnd)) {
            warningBox("Window Destruction Failed!!");
        }
        hWnd = NULL;
    }
    if (!UnregisterClassA(className, hInstance)) {
        warningBox("Failed To Unregister The Window Class!");
    }
    return true;
}

bool initGL()
{
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    return true;
}
