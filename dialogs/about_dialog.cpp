// The "About Brackwen" dialog: fixed texts, the logo, and the vendor, renderer and version strings
// of the OpenGL driver whose context the main window made current on this thread at start-up.
#include "dialogs.h"

#include "ok_only_dialog.h"
#include "resource.h"

namespace {

// A null string (no current context, or a driver fault) leaves the field as the template has it: empty.
void setGlString(HWND dialog, int field, GLenum name)
{
    const GLubyte* text = glGetString(name);
    if (text != nullptr) {
        SetDlgItemTextA(dialog, field, reinterpret_cast<const char*>(text));
    }
}

bool fillAboutDialog(HWND dialog, LPARAM /*initParameter*/)
{
    setGlString(dialog, IDC_ABOUT_VENDOR, GL_VENDOR);
    setGlString(dialog, IDC_ABOUT_RENDERER, GL_RENDERER);
    setGlString(dialog, IDC_ABOUT_VERSION, GL_VERSION);
    return true;
}

}  // namespace

INT_PTR CALLBACK aboutDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    return okOnlyDialogMessage(dialog, message, wParam, lParam, fillAboutDialog);
}
