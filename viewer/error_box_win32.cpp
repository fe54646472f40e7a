// The decoder's and the export's one way to report to the user, as a message box without owner
// window, so the main window keeps working while it is up.
#include "error_box.h"
#include "windows_gl.h"

void showMessageBox(const char* text, const char* caption, BoxIcon icon)
{
    UINT iconStyle = MB_ICONERROR;
    if (icon == BoxIcon::Warning) {
        iconStyle = MB_ICONWARNING;
    } else if (icon == BoxIcon::Information) {
        iconStyle = MB_ICONINFORMATION;
    }
    MessageBoxA(NULL, text, caption, MB_OK | iconStyle);
}
