// The two modal dialogs opened from the menu: the picture's properties and the About box.
// Both are filled once at WM_INITDIALOG and close only through their OK button.
#pragma once

#include "windows_gl.h"

class IlbmImage;

// The properties dialog shows the picture whose address is its initial parameter (lParam of
// DialogBoxParamA); the About dialog takes none.
INT_PTR CALLBACK propertiesDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK aboutDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Sets every field of the properties dialog from picture; always true.
bool fillPropertiesDialog(HWND dialog, const IlbmImage& picture);
