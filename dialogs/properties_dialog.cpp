// The "ILBM Image Properties" dialog: the bitmap header fields, colour count and compression of
// the picture it is given: the header through getAttribute, the colour count from the colour map
// the picture holds.
#include "dialogs.h"

#include "ilbm_image.h"
#include "ok_only_dialog.h"
#include "resource.h"

namespace {

// Header fields hold 0 to 65535 (16-bit values taken without sign), so they show as unsigned.
void setNumber(HWND dialog, int field, const IlbmImage& picture, const char* key)
{
    SetDlgItemInt(dialog, field, static_cast<UINT>(picture.getAttribute(key)), FALSE);
}

// HAM and deep pictures show what the screen can display; palette and Extra-Half-Brite pictures
// the entries of the colour map held with them: numColours alone may still count the colour map
// of an earlier file.
void setColourCount(HWND dialog, const IlbmImage& picture)
{
    if (picture.getAttribute("bitplanes") == 24) {
        SetDlgItemTextA(dialog, IDC_PROP_COLOURS, "16,777,216");
    } else if (picture.getAttribute("viewMode") == VIEWMODE_HAM8) {
        SetDlgItemTextA(dialog, IDC_PROP_COLOURS, "262,144");
    } else if (picture.getAttribute("viewMode") == VIEWMODE_HAM6) {
        SetDlgItemTextA(dialog, IDC_PROP_COLOURS, "4,096");
    } else {
        SetDlgItemInt(dialog, IDC_PROP_COLOURS, picture.coloursHeld(), FALSE);
    }
}

// An initial parameter of 0 (no picture given) leaves the template's texts.
bool fillPropertiesFromParameter(HWND dialog, LPARAM initParameter)
{
    const IlbmImage* picture = reinterpret_cast<const IlbmImage*>(initParameter);
    return picture == nullptr || fillPropertiesDialog(dialog, *picture);
}

}  // namespace

bool fillPropertiesDialog(HWND dialog, const IlbmImage& picture)
{
    const char* compressionText = picture.getAttribute("compression") == 1 ? "Run Length" : "None";

    setColourCount(dialog, picture);
    setNumber(dialog, IDC_PROP_WIDTH, picture, "width");
    setNumber(dialog, IDC_PROP_HEIGHT, picture, "height");
    setNumber(dialog, IDC_PROP_X, picture, "x");
    setNumber(dialog, IDC_PROP_Y, picture, "y");
    setNumber(dialog, IDC_PROP_BITPLANES, picture, "bitplanes");
    setNumber(dialog, IDC_PROP_MASKING, picture, "masking");
    SetDlgItemTextA(dialog, IDC_PROP_COMPRESSION, compressionText);
    setNumber(dialog, IDC_PROP_RESERVED, picture, "pad");
    setNumber(dialog, IDC_PROP_TRANSPARENT, picture, "transColour");
    setNumber(dialog, IDC_PROP_X_ASPECT, picture, "xAspect");
    setNumber(dialog, IDC_PROP_Y_ASPECT, picture, "yAspect");
    setNumber(dialog, IDC_PROP_PAGE_WIDTH, picture, "pageWidth");
    setNumber(dialog, IDC_PROP_PAGE_HEIGHT, picture, "pageHeight");
    return true;
}

INT_PTR CALLBACK propertiesDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    return okOnlyDialogMessage(dialog, message, wParam, lParam, fillPropertiesFromParameter);
}
