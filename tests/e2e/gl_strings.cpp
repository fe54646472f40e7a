// gl_strings.exe: prints the vendor, renderer and version strings of an OpenGL context made the
// way the viewer makes its own (a double-buffered RGBA window), one "name<tab>text" line each,
// so the About box can be checked against what this Wine and driver report rather than a constant.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <GL/gl.h>

#include <cstdio>

namespace {

LRESULT CALLBACK plainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

int main()
{
    HINSTANCE instance = GetModuleHandleA(NULL);
    WNDCLASSA windowClass = {};
    windowClass.style = CS_OWNDC;
    windowClass.lpfnWndProc = plainWindowProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = "BrackwenGlStrings";
    RegisterClassA(&windowClass);
    HWND window = CreateWindowA("BrackwenGlStrings", "gl strings", WS_OVERLAPPEDWINDOW, 0, 0, 64, 64,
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
    const int formatIndex = dc ? ChoosePixelFormat(dc, &format) : 0;
    HGLRC context = NULL;
    if (formatIndex != 0 && SetPixelFormat(dc, formatIndex, &format)) {
        context = wglCreateContext(dc);
    }
    if (context == NULL || !wglMakeCurrent(dc, context)) {
        std::fprintf(stderr, "gl_strings: no OpenGL context\n");
        return 1;
    }

    const struct {
        const char* name;
        GLenum value;
    } names[] = {{"vendor", GL_VENDOR}, {"renderer", GL_RENDERER}, {"version", GL_VERSION}};
    for (const auto& entry : names) {
        const GLubyte* text = glGetString(entry.value);
        std::printf("%s\t%s\n", entry.name, text ? reinterpret_cast<const char*>(text) : "");
    }
    std::fflush(stdout);

    wglMakeCurrent(NULL, NULL);
    wglDeleteContext(context);
    ReleaseDC(window, dc);
    DestroyWindow(window);
    return 0;
}
