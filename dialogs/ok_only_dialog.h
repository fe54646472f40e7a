// The message handling both dialogs share: filled once at WM_INITDIALOG, closed only by OK.
#pragma once

#include "windows_gl.h"

// initParameter: the lParam of WM_INITDIALOG, the dialog's initial parameter.
using DialogFill = bool (*)(HWND dialog, LPARAM initParameter);

// The dialog-procedure result for one message; fill runs at WM_INITDIALOG.
INT_PTR okOnlyDialogMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam,
                            DialogFill fill);
