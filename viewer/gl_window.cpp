// Every operation of GlWindow: the start-up steps (class, hidden window with its first geometry,
// pixel format, GL context), one pass of the message loop, the menu commands and the open dialog,
// the zoom entry points, and the teardown at process exit that releases the context, the device
// context, the window and the class in that order, reporting each failure.
#include "gl_window.h"

#include "colour_cycling.h"
#include "decoder_messages.h"
#include "dialogs.h"
#include "global_records.h"
#include "message_box.h"
#include "picture_copy.h"
#include "resource.h"
#include "view_window.h"

#include <cstring>

namespace {

constexpr DWORD WINDOW_STYLE = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
constexpr DWORD WINDOW_EX_STYLE = WS_EX_APPWINDOW;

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

void warningBox(const char* text)
{
    messageBox(NULL, text, CAPTION_ERROR, BoxIcon::Warning);
}

// The frame around a 320 x 256 client area at dpi dots per inch; AdjustWindowRectExForDpi is
// looked up at run time, as Windows before 10 (1607) lacks it, and there the system's DPI holds.
RECT adjustedClientRect(UINT dpi)
{
    using AdjustForDpi = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
    static const AdjustForDpi adjustForDpi = reinterpret_cast<AdjustForDpi>(
        reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleA("user32.dll"),
                                                    "AdjustWindowRectExForDpi")));
    RECT frame = {0, 0, START_CLIENT_WIDTH, START_CLIENT_HEIGHT};
    if (adjustForDpi == nullptr || !adjustForDpi(&frame, WINDOW_STYLE, TRUE, WINDOW_EX_STYLE, dpi)) {
        AdjustWindowRectEx(&frame, WINDOW_STYLE, TRUE, WINDOW_EX_STYLE);
    }
    return frame;
}

}  // namespace

GlWindow::GlWindow()
    : hDC(NULL), hRC(NULL), hWnd(NULL), msg(), hInstance(NULL), className(nullptr),
      title(nullptr), active(TRUE), keys(NULL)
{
}

GlWindow::~GlWindow()
{
    destroyGlWindow();
}

bool GlWindow::registerWindowClass()
{
    WNDCLASSW windowClass = {};
    windowClass.style = CS_OWNDC | CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = windowProc;
    windowClass.cbClsExtra = 0;
    windowClass.cbWndExtra = 0;
    windowClass.hInstance = hInstance;
    windowClass.hIcon = LoadIconA(hInstance, ILBM_ICON);
    windowClass.hCursor = LoadCursorA(NULL, IDC_ARROW);
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    windowClass.lpszMenuName = RESOURCE_WIDE(MYMENU);
    windowClass.lpszClassName = className;
    return RegisterClassW(&windowClass) != 0;
}

bool GlWindow::createGlWindow()
{
    RECT frame = {0, 0, START_CLIENT_WIDTH, START_CLIENT_HEIGHT};
    AdjustWindowRectEx(&frame, WINDOW_STYLE, TRUE, WINDOW_EX_STYLE);
    setStartGeometry(viewGeometry, GetSystemMetrics(SM_CXMAXIMIZED),
                     GetSystemMetrics(SM_CYMAXIMIZED), frame.left, frame.top);

    // No sizing border and no maximise box: only the geometry code changes the window's size.
    hWnd = CreateWindowExW(WINDOW_EX_STYLE, className, title,
                           WINDOW_STYLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, viewGeometry.windowX,
                           viewGeometry.windowY, frame.right - frame.left,
                           frame.bottom - frame.top, NULL, NULL, hInstance, NULL);
    if (hWnd == NULL) {
        return false;
    }
    // Files dropped on the window open like a chosen one (WM_DROPFILES).
    DragAcceptFiles(hWnd, TRUE);
    // Without the table the keys do nothing; the menu still has every command.
    keys = LoadAcceleratorsA(hInstance, MYKEYS);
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
    if (PeekMessageW(&msg, hWnd, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            return false;
        }
        // The keys of the accelerator table (Ctrl+O, Ctrl+C) arrive as their menu commands.
        if (keys == NULL || !TranslateAcceleratorW(hWnd, keys, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        return true;
    }
    if (!active) {
        WaitMessage();
    }
    return true;
}

// The picture and palette commands act only on what an Open left open: the menu grays them
// otherwise, and a command posted past the menu must not show or export another file's data.
bool GlWindow::handleCommand(WORD command)
{
    switch (command) {
    case CMD_OPEN:
        if (mayOpen(hWnd) && chooseFile()) {
            openPicture(hWnd, picturePath);
        }
        break;
    case CMD_PROPERTIES:
        if (openedFile != OpenedFile::None) {
            DialogBoxParamA(hInstance, ILBM_PROP, hWnd, propertiesDialogProc,
                            reinterpret_cast<LPARAM>(&ilbmImage));
        }
        break;
    case CMD_EXIT:
        PostQuitMessage(0);
        break;
    case CMD_ABOUT:
        DialogBoxParamA(hInstance, ABOUTBOX, hWnd, aboutDialogProc, 0);
        break;
    case CMD_EXPORT_PALETTE_16:
        if (openedFile != OpenedFile::None && exportOpenedPalette()) {
            messageBox(NULL, "RAW palette data created successfully!", "Woohoo!!",
                       BoxIcon::Information);
        }
        break;
    case CMD_PIXEL_ASPECT:
        setPixelAspect(hWnd, !pixelAspectOn);
        break;
    case CMD_COLOUR_CYCLING:
        setColourCycling(hWnd, !colourCyclingOn);
        break;
    case CMD_EXTENDED_PICTURES:
        setExtendedPictures(hWnd, !ilbmImage.extendedReading);
        break;
    case CMD_WHOLE_PICTURE:
        showWholePicture(hWnd);
        break;
    case CMD_COPY_PICTURE:
        copyPictureToClipboard(hWnd);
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

// A zoom key or notch ends the whole picture even where the zoom stays (Page Down at 1).
bool GlWindow::zoomByKey(WPARAM virtualKey)
{
    const int32_t zoom = zoomAfterKey(viewGeometry.zoom, virtualKey);
    const bool step = virtualKey == KEY_PAGE_UP || virtualKey == KEY_PAGE_DOWN;
    if (!step || !leaveWholePicture(hWnd, zoom)) {
        applyZoom(hWnd, zoom);
    }
    return true;
}

bool GlWindow::zoomByWheel(uint16_t wheelDelta)
{
    const int32_t zoom = zoomAfterWheel(viewGeometry.zoom, wheelDelta);
    const bool step = wheelDelta == WHEEL_NOTCH_AWAY || wheelDelta == WHEEL_NOTCH_TOWARDS;
    if (!step || !leaveWholePicture(hWnd, zoom)) {
        applyZoom(hWnd, zoom);
    }
    return true;
}

bool GlWindow::dpiChanged(UINT dpi)
{
    if (dpi != 0) {
        const RECT frame = adjustedClientRect(dpi);
        refitForFrame(hWnd, frame.left, frame.top);
    }
    return true;
}

bool GlWindow::destroyGlWindow()
{
    teardownBegun = true;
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
    if (!UnregisterClassW(className, hInstance)) {
        warningBox("Failed To Unregister The Window Class!");
    }
    return true;
}

bool initGL()
{
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    return true;
}
