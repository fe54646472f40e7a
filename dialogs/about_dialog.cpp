// The "About Brackwen" dialog: fixed texts, the logo, and the vendor, renderer and version strings
// of the OpenGL driver whose context the main window made current on this thread at start-up.
#include "../viewer/gl_platform.h"
#include "dialogs.h"

#include "../resources/resource.h"

namespace {

// A null string (no current context, or a driver fault) leaves the field as the template has it: empty.
void setGlString(HWND dialog, int field, GLenum name)
{
    const GLubyte* text = glGetString(name);
    if (text != nullptr) {
        SetDlgItemTextA(dialog, field, reinterpret_cast<const char*>(text));
    }
}

}  // namespace

// IDCANCEL is deliberately not handled: Escape leaves the dialog open, OK is the only way out.
INT_PTR CALLBACK aboutDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM /*lParam*/)
{
    switch (message) {
    case WM_INITDIALOG:
        setGlString(dialog, IDC_ABOUT_VENDOR, GL_VENDOR);
        setGlString(dialog, IDC_ABOUT_RENDERER, GL_RENDERER);
        setGlString(dialog, IDC_ABOUT_VERSION, GL_VERSION);
        return FALSE;  // no initial keyboard focus
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) {
            EndDialog(dialog, IDOK);
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}
