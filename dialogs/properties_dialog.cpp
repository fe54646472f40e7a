// The "ILBM Image Properties" dialog: the loaded picture's bitmap header fields, its colour count
// and its compression, read from the global picture through getAttribute only.
#include "dialogs.h"

#include "../resources/resource.h"
#include "../viewer/globals.h"
#include "ilbm_image.h"

namespace {

// Header fields hold 0 to 65535 (16-bit values taken without sign), so they show as unsigned.
void setNumber(HWND dialog, int field, const char* key)
{
    SetDlgItemInt(dialog, field, static_cast<UINT>(ilbmImage.getAttribute(key)), FALSE);
}

// HAM and deep pictures show what the screen can display; palette and Extra-Half-Brite pictures
// the entries of their colour map.
void setColourCount(HWND dialog)
{
    if (ilbmImage.getAttribute("bitplanes") == 24) {
        SetDlgItemTextA(dialog, IDC_PROP_COLOURS, "16,777,216");
    } else if (ilbmImage.getAttribute("viewMode") == VIEWMODE_HAM8) {
        SetDlgItemTextA(dialog, IDC_PROP_COLOURS, "262,144");
    } else if (ilbmImage.getAttribute("viewMode") == VIEWMODE_HAM6) {
        SetDlgItemTextA(dialog, IDC_PROP_COLOURS, "4,096");
    } else {
        setNumber(dialog, IDC_PROP_COLOURS, "numColours");
    }
}

}  // namespace

bool fillPropertiesDialog(HWND dialog)
{
    const char* compressionText = ilbmImage.getAttribute("compression") == 1 ? "Run Length" : "None";

    setColourCount(dialog);
    setNumber(dialog, IDC_PROP_WIDTH, "width");
    setNumber(dialog, IDC_PROP_HEIGHT, "height");
    setNumber(dialog, IDC_PROP_X, "x");
    setNumber(dialog, IDC_PROP_Y, "y");
    setNumber(dialog, IDC_PROP_BITPLANES, "bitplanes");
    setNumber(dialog, IDC_PROP_MASKING, "masking");
    SetDlgItemTextA(dialog, IDC_PROP_COMPRESSION, compressionText);
    setNumber(dialog, IDC_PROP_RESERVED, "pad");
    setNumber(dialog, IDC_PROP_TRANSPARENT, "transColour");
    setNumber(dialog, IDC_PROP_X_ASPECT, "xAspect");
    setNumber(dialog, IDC_PROP_Y_ASPECT, "yAspect");
    setNumber(dialog, IDC_PROP_PAGE_WIDTH, "pageWidth");
    setNumber(dialog, IDC_PROP_PAGE_HEIGHT, "pageHeight");
    return true;
}

// IDCANCEL is deliberately not handled: Escape leaves the dialog open, OK is the only way out.
INT_PTR CALLBACK propertiesDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM /*lParam*/)
{
    switch (message) {
    case WM_INITDIALOG:
        fillPropertiesDialog(dialog);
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
