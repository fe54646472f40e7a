// The Open sequence: the picture, the window title, the two picture items of the menu, the window
// fit and the repaint follow each Open the same way, whichever way the path came (the open
// dialog, the command line, a drop, a step through the folder). An Open is one step: it either
// completes, or a later Open has run under one of its boxes and it changes nothing more.
#include "open_picture.h"

#include "colour_cycling.h"
#include "decoder_messages.h"
#include "given_path.h"
#include "global_records.h"
#include "message_box.h"
#include "palette_file.h"
#include "resource.h"
#include "view_window.h"

#include <cwchar>
#include <new>

namespace {

const wchar_t TITLE_SUFFIX[] = L" - Brackwen";

// The name as the file system has it, in storage of its own as long as the name needs: the window
// is a Unicode one, so no name is lost to the ANSI code page.
void showPictureTitle(HWND window, const GivenPath& path)
{
    const wchar_t* name = path.name() != nullptr ? path.name() : path.full();
    if (name == nullptr) {
        SetWindowTextW(window, glWindow.title);
        return;
    }
    wchar_t* title = joinedPath(name, std::wcslen(name), TITLE_SUFFIX);
    SetWindowTextW(window, title != nullptr ? title : name);
    delete[] title;
}

void setMenuItem(HWND window, UINT item, bool enabled)
{
    EnableMenuItem(GetMenu(window), item, MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
}

// A file with a header and a colour map of its own but no BODY: a palette file.
bool holdsPalette()
{
    return !ilbmImage.isLoaded() && ilbmImage.headerRead && ilbmImage.coloursHeld() > 0;
}

// What a load leaves open. A picture of the file's own stays even when a later chunk failed (it
// is drawn, though nothing is open); anything else of a file without one is let go, so that no
// BODY converted with another file's header is ever drawn.
OpenedFile keptAfterLoad(bool loaded)
{
    if (ilbmImage.holdsItsOwnPicture()) {
        return loaded ? OpenedFile::Picture : OpenedFile::None;
    }
    if (loaded && holdsPalette()) {
        return OpenedFile::Palette;
    }
    ilbmImage.release();
    return OpenedFile::None;
}

// The load of either kind of path: by the wide name when there is one, shownPath in the trace.
bool loadPictureFile(const char* shownPath, const wchar_t* widePath)
{
    return widePath != nullptr ? ilbmImage.loadFile(widePath, shownPath)
                               : ilbmImage.loadFile(shownPath);
}

void openPictureFile(HWND window, const GivenPath& given, const char* shownPath,
                     const wchar_t* widePath)
{
    // Boxes have no owner, so another Open can run while one of this Open's is up: once one has
    // begun after this one, the record, the title, the menu and the window are that Open's.
    const uint32_t thisOpen = ++opensBegun;
    triedPicture.take(given.full());
    release();
    wholePicture.end();
    openedFile = OpenedFile::None;
    viewGeometry.zoom = 1;
    viewPan = {0, 0};
    const bool loaded = loadPictureFile(shownPath, widePath);
    if (opensBegun != thisOpen) {
        return;
    }
    openedFile = keptAfterLoad(loaded);
    if (loaded && openedFile != OpenedFile::Picture) {
        messageBox(NULL, "This IFF file holds no picture to show!", CAPTION_ERROR, BoxIcon::Error);
        if (opensBegun != thisOpen) {
            return;
        }
    }
    if (openedFile == OpenedFile::Picture) {
        // The converted picture's own size, which is what is drawn: a BMHD behind the BODY
        // changes the header fields but not the picture.
        pictureWidth = static_cast<int32_t>(ilbmImage.rgbWidth);
        pictureHeight = static_cast<int32_t>(ilbmImage.rgbHeight);
        pictureAspect = pixelAspectFactors(ilbmImage.xAspect, ilbmImage.yAspect, ilbmImage.camgMode);
        showPictureTitle(window, given);
        setMenuItem(window, CMD_PROPERTIES, true);
        setMenuItem(window, CMD_EXPORT_PALETTE_16, true);
        fitWindowToPicture(window, viewGeometry);
        drawScene();
        colourCyclingPictureShown();
        return;
    }
    // The loader has shown its box. A palette file keeps its name in the title and its header
    // and colours for the properties and the export; there is nothing to draw.
    const bool palette = openedFile == OpenedFile::Palette;
    if (palette) {
        showPictureTitle(window, given);
    } else {
        SetWindowTextW(window, glWindow.title);
    }
    setMenuItem(window, CMD_PROPERTIES, palette);
    setMenuItem(window, CMD_EXPORT_PALETTE_16, palette);
    resetWindowSize(window, viewGeometry);
    InvalidateRect(window, NULL, FALSE);
}

}  // namespace

void openPicture(HWND window, const char* path)
{
    GivenPath given;
    if (!given.takeAnsi(path)) {
        return;
    }
    given.enterFolder();
    // Loaded by the dialog's own name, which the trace shows as it came.
    openPictureFile(window, given, path, nullptr);
}

bool mayOpen(HWND window)
{
    return !teardownBegun && IsWindowEnabled(window);
}

void openGivenPicture(HWND window, const wchar_t* path)
{
    GivenPath given;
    if (!given.take(path)) {
        return;
    }
    given.enterFolder();
    openPictureFile(window, given, given.ansi(), given.wide());
}

void openDroppedPicture(HWND window, HDROP drop)
{
    // A drop on the window while a modal dialog has it disabled must not change the picture
    // under the dialog; one during the teardown finds no picture record to change.
    const UINT files = mayOpen(window) ? DragQueryFileW(drop, 0xFFFFFFFF, NULL, 0) : 0;
    const UINT length = files > 0 ? DragQueryFileW(drop, 0, NULL, 0) : 0;
    wchar_t* path = length > 0 ? new (std::nothrow) wchar_t[length + 1] : nullptr;
    const bool taken = path != nullptr && DragQueryFileW(drop, 0, path, length + 1) == length;
    DragFinish(drop);
    if (taken) {
        openGivenPicture(window, path);
    }
    delete[] path;
}

void setExtendedPictures(HWND window, bool on)
{
    ilbmImage.extendedReading = on;
    CheckMenuItem(GetMenu(window), CMD_EXTENDED_PICTURES, MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED));
    // The file tried last is read again in the new mode, whatever the last reading made of it (a
    // PBM refused a moment ago opens now).
    const wchar_t* tried = triedPicture.full();
    if (tried == nullptr || !mayOpen(window)) {
        return;
    }
    // A copy: the Open takes its path into triedPicture again.
    const size_t size = std::wcslen(tried) + 1;
    wchar_t* path = new (std::nothrow) wchar_t[size];
    if (path != nullptr) {
        std::wmemcpy(path, tried, size);
        openGivenPicture(window, path);
    }
    delete[] path;
}

bool exportOpenedPalette()
{
    // The Open that left a file open began after every Open whose box was still up (boxes nest,
    // and a later Open leaves nothing of an earlier one), so the file tried last is that file.
    PaletteFile output(triedPicture);
    return ilbmImage.exportPalette(output);
}
