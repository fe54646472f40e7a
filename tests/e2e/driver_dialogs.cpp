// Driver subcommands that inspect and drive the viewer's modal dialogs and message boxes from
// another Wine process (window text and dialog items cross process boundaries; menus do not), and
// read the OpenGL strings of a context of the driver's own for comparison with the About box.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <GL/gl.h>

#include "driver_dialogs.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const DWORD POLL_MS = 50;

// A top-level dialog (class #32770) with this caption, waiting up to timeoutMs for it to appear.
HWND waitForDialog(const char* caption, DWORD timeoutMs)
{
    DWORD start = GetTickCount();
    for (;;) {
        HWND dialog = FindWindowA("#32770", caption);
        if (dialog != NULL && IsWindowVisible(dialog)) {
            return dialog;
        }
        if (GetTickCount() - start >= timeoutMs) {
            return NULL;
        }
        Sleep(POLL_MS);
    }
}

bool waitForDialogGone(const char* caption, DWORD timeoutMs)
{
    DWORD start = GetTickCount();
    while (FindWindowA("#32770", caption) != NULL) {
        if (GetTickCount() - start >= timeoutMs) {
            return false;
        }
        Sleep(POLL_MS);
    }
    return true;
}

DWORD timeoutArgument(const char* text)
{
    return static_cast<DWORD>(std::strtoul(text, nullptr, 10));
}

// Texts can hold tabs or newlines only in theory; escape them so every field stays one line.
void printField(const char* name, const char* text)
{
    std::printf("%s\t", name);
    for (const char* c = text; *c != '\0'; ++c) {
        if (*c == '\\') {
            std::fputs("\\\\", stdout);
        } else if (*c == '\n') {
            std::fputs("\\n", stdout);
        } else if (*c == '\t') {
            std::fputs("\\t", stdout);
        } else if (*c != '\r') {
            std::fputc(*c, stdout);
        }
    }
    std::fputc('\n', stdout);
}

// dialog-texts CAPTION TIMEOUT_MS ID...: one "ID<tab>text" line per item; exit 1 when no dialog.
int dialogTexts(int argc, char** argv)
{
    HWND dialog = waitForDialog(argv[2], timeoutArgument(argv[3]));
    if (dialog == NULL) {
        std::fprintf(stderr, "no dialog \"%s\"\n", argv[2]);
        return 1;
    }
    for (int i = 4; i < argc; ++i) {
        int id = std::atoi(argv[i]);
        HWND item = GetDlgItem(dialog, id);
        char text[512] = "";
        if (item == NULL) {
            std::printf("%s\t<missing>\n", argv[i]);
            continue;
        }
        GetWindowTextA(item, text, sizeof text);
        printField(argv[i], text);
    }
    std::fflush(stdout);
    return 0;
}

// dialog-press CAPTION TIMEOUT_MS KEY: KEY is "escape" (a key press through the dialog's own
// message loop), "cancel" (WM_COMMAND IDCANCEL, as a close request sends it) or a button id,
// clicked with BM_CLICK. Exit 1 when no dialog.
int dialogPress(int, char** argv)
{
    HWND dialog = waitForDialog(argv[2], timeoutArgument(argv[3]));
    if (dialog == NULL) {
        std::fprintf(stderr, "no dialog \"%s\"\n", argv[2]);
        return 1;
    }
    const char* key = argv[4];
    if (std::strcmp(key, "escape") == 0) {
        PostMessageA(dialog, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
        PostMessageA(dialog, WM_KEYUP, VK_ESCAPE, static_cast<LPARAM>(0xC0010001u));
    } else if (std::strcmp(key, "cancel") == 0) {
        PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    } else {
        HWND button = GetDlgItem(dialog, std::atoi(key));
        if (button == NULL) {
            std::fprintf(stderr, "no item %s\n", key);
            return 1;
        }
        PostMessageA(button, BM_CLICK, 0, 0);
    }
    return 0;
}

// dialog-state CAPTION WAIT_MS: prints "open" or "closed" after letting the dialog react for
// WAIT_MS: "closed" as soon as it is gone, "open" when it is still there at the end.
int dialogState(int, char** argv)
{
    bool gone = waitForDialogGone(argv[2], timeoutArgument(argv[3]));
    std::printf("%s\n", gone ? "closed" : "open");
    std::fflush(stdout);
    return 0;
}

// dialog-rect CAPTION TIMEOUT_MS: the dialog's window rectangle on the screen, "left top right bottom".
int dialogRect(int, char** argv)
{
    HWND dialog = waitForDialog(argv[2], timeoutArgument(argv[3]));
    RECT rect;
    if (dialog == NULL || !GetWindowRect(dialog, &rect)) {
        std::fprintf(stderr, "no dialog \"%s\"\n", argv[2]);
        return 1;
    }
    std::printf("%ld %ld %ld %ld\n", rect.left, rect.top, rect.right, rect.bottom);
    std::fflush(stdout);
    return 0;
}

LRESULT CALLBACK plainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

// gl-strings: the vendor, renderer and version of a context made the way the viewer makes its own
// (double-buffered RGBA window), one "name<tab>text" line each; a null string prints "<null>".
int glStrings(int, char**)
{
    HINSTANCE instance = GetModuleHandleA(NULL);
    WNDCLASSA windowClass = {};
    windowClass.style = CS_OWNDC;
    windowClass.lpfnWndProc = plainWindowProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = "BrackwenDriverGl";
    RegisterClassA(&windowClass);
    HWND window = CreateWindowA("BrackwenDriverGl", "driver gl", WS_OVERLAPPEDWINDOW, 0, 0, 64, 64,
                                NULL, NULL, instance, NULL);
    HDC dc = window ? GetDC(window) : NULL;
    PIXELFORMATDESCRIPTOR format = {};
    format.nSize = sizeof format;
    format.nVersion = 1;
    format.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    format.iPixelType = PFD_TYPE_RGBA;
    format.cColorBits = 24;
    format.cDepthBits = 16;
    format.iLayerType = PFD_MAIN_PLANE;
    int formatIndex = dc ? ChoosePixelFormat(dc, &format) : 0;
    HGLRC context = NULL;
    if (formatIndex != 0 && SetPixelFormat(dc, formatIndex, &format)) {
        context = wglCreateContext(dc);
    }
    if (context == NULL || !wglMakeCurrent(dc, context)) {
        std::fprintf(stderr, "no GL context\n");
        return 1;
    }
    const struct { const char* name; GLenum value; } names[] = {
        {"vendor", GL_VENDOR}, {"renderer", GL_RENDERER}, {"version", GL_VERSION}};
    for (const auto& entry : names) {
        const GLubyte* text = glGetString(entry.value);
        printField(entry.name, text ? reinterpret_cast<const char*>(text) : "<null>");
    }
    std::fflush(stdout);
    wglMakeCurrent(NULL, NULL);
    wglDeleteContext(context);
    ReleaseDC(window, dc);
    DestroyWindow(window);
    return 0;
}

struct Command {
    const char* name;
    int minArgs;  // arguments after the command name
    int (*run)(int, char**);
    const char* usage;
};

const Command COMMANDS[] = {
    {"dialog-texts", 2, dialogTexts, "dialog-texts CAPTION TIMEOUT_MS ID..."},
    {"dialog-press", 3, dialogPress, "dialog-press CAPTION TIMEOUT_MS escape|cancel|BUTTON_ID"},
    {"dialog-state", 2, dialogState, "dialog-state CAPTION WAIT_MS"},
    {"dialog-rect", 2, dialogRect, "dialog-rect CAPTION TIMEOUT_MS"},
    {"gl-strings", 0, glStrings, "gl-strings"},
};

}  // namespace

bool runDialogsCommand(int argc, char** argv, int& exitCode)
{
    if (argc < 2) {
        return false;
    }
    for (const Command& command : COMMANDS) {
        if (std::strcmp(argv[1], command.name) == 0) {
            if (argc - 2 < command.minArgs) {
                std::fprintf(stderr, "usage: driver %s\n", command.usage);
                exitCode = 2;
            } else {
                exitCode = command.run(argc, argv);
            }
            return true;
        }
    }
    return false;
}
