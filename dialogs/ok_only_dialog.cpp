// The one dialog procedure behind the properties and About dialogs: they differ only in how they
// are filled, so each passes its fill and this answers every message.
#include "ok_only_dialog.h"

// IDCANCEL is deliberately not handled: Escape leaves the dialog open, OK is the only way out.
INT_PTR okOnlyDialogMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam,
                            DialogFill fill)
{
    switch (message) {
    case WM_INITDIALOG:
        fill(dialog, lParam);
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
