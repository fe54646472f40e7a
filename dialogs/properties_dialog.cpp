// The "ILBM Image Properties" dialog: the loaded picture's bitmap header fields, its colour count
// and its compression, read from the global picture: the header through getAttribute, the colour
// count from the colour map the picture holds.
#include "dialogs.h"

#include "ok_only_dialog.h"
#include "resource.h"
#include "shown_picture.h"

namespace {

// Header fields hold 0 to 65535 (16-bit values taken without sign), so they show as unsigned.
void setNumber(HWND dialog, int field, const char* key)
{
    SetDlgItemInt(dialog, field, static_cast<UINT>(ilbmImage.getAttribute(key)), FALSE);
}

// HAM and deep pictures show what the screen can display; palette and Extra-Half-Brite pictures
// the entries of the colour map held with them: numColours alone may still count the colour map
// of an earlier file.
void setColourCount(HWND dialog)
{
    if (ilbmImage.getAttribute("bitplanes") == 24) {
        SetDlgItemTextA(dialog, IDC_PROP_COLOURS, "16,777,216");
    } else if (ilbmImage.getAttribute("viewMode") == VIEWMODE_HAM8) {
        SetDlgItemTextA(dialog, IDC_PROP_COLOURS, "262,144");
    } else if (ilbmImage.getAttribute("viewMode") == VIEWMODE_HAM6) {
        SetDlgItemTextA(dialog, IDC_PROP_COLOURS, "4,096");
    } else {
        SetDlgItemInt(dialog, IDC_PROP_COLOURS, ilbmImage.coloursHeld(), FALSE);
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

INT_PTR CALLBACK propertiesDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM /*lParam*/)
{
    return okOnlyDialogMessage(dialog, message, wParam, fillPropertiesDialog);
}
