// The viewer's one message box. The decoder's and the export's boxes (the viewer's host) have no
// owner window, so the main window keeps working while one is up.
#include "message_box.h"

namespace {
int boxesShown = 0;  // boxes up now; they may nest, as an Open can run while one is up
}  // namespace

void messageBox(HWND owner, const char* text, const char* caption, BoxIcon icon)
{
    UINT iconStyle = MB_ICONERROR;
    if (icon == BoxIcon::Warning) {
        iconStyle = MB_ICONWARNING;
    } else if (icon == BoxIcon::Information) {
        iconStyle = MB_ICONINFORMATION;
    }
    ++boxesShown;
    MessageBoxA(owner, text, caption, MB_OK | iconStyle);
    --boxesShown;
}

bool messageBoxUp()
{
    return boxesShown > 0;
}
