// The Open sequence: the picture, the window title, the two picture items of the menu, the window
// fit and the repaint follow each Open the same way, whichever way the path came (the open
// dialog, the command line, a drop, a step through the folder).
#include "open_picture.h"

#include "decoder_messages.h"
#include "given_path.h"
#include "global_records.h"
#include "message_box.h"
#include "resource.h"
#include "view_window.h"

#include <cstring>
#include <new>

namespace {

const char TITLE_SUFFIX[] = " - Brackwen";

// Title storage of its own, as long as the name needs. The name is what follows the last
// backslash, found a character at a time so that no trail byte of a double-byte code page counts.
void showPictureTitle(HWND window, const char* path)
{
    const char* name = path;
    for (const char* p = path; *p != '\0'; p = CharNextA(p)) {
        if (*p == '\\') {
            name = p + 1;
        }
    }
    const size_t nameLength = std::strlen(name);
    char* title = new (std::nothrow) char[nameLength + sizeof(TITLE_SUFFIX)];
    if (title == nullptr) {
        SetWindowTextA(window, name);
        return;
    }
    std::memcpy(title, name, nameLength);
    std::memcpy(title + nameLength, TITLE_SUFFIX, sizeof(TITLE_SUFFIX));
    SetWindowTextA(window, title);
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

// The load of either kind of path: by the wide name when there is one, shownPath in the trace.
bool loadPictureFile(const char* shownPath, const wchar_t* widePath)
{
    openedFile = OpenedFile::None;
    const bool loaded = widePath != nullptr ? ilbmImage.loadFile(widePath, shownPath)
                                            : ilbmImage.loadFile(shownPath);
    if (!loaded) {
        return false;
    }
    if (!ilbmImage.holdsItsOwnPicture()) {
        const bool palette = holdsPalette();
        if (!palette) {
            // Nothing of this file is shown or exported, and a stale picture is not drawn.
            ilbmImage.release();
        }
        messageBox(NULL, "This IFF file holds no picture to show!", CAPTION_ERROR, BoxIcon::Error);
        openedFile = palette ? OpenedFile::Palette : OpenedFile::None;
        return false;
    }
    // The converted picture's own size, which is what is drawn: a BMHD behind the BODY changes
    // the header fields but not the picture.
    pictureWidth = static_cast<int32_t>(ilbmImage.rgbWidth);
    pictureHeight = static_cast<int32_t>(ilbmImage.rgbHeight);
    openedFile = OpenedFile::Picture;
    return true;
}

void openPictureFile(HWND window, const char* shownPath, const wchar_t* widePath)
{
    release();
    viewGeometry.zoom = 1;
    viewPan = {0, 0};
    const uint32_t thisOpen = ++opensBegun;
    if (loadPictureFile(shownPath, widePath)) {
        showPictureTitle(window, shownPath);
        setMenuItem(window, CMD_PROPERTIES, true);
        setMenuItem(window, CMD_EXPORT_PALETTE_16, true);
        fitWindowToPicture(window, viewGeometry);
        drawScene();
        return;
    }
    // The loader has shown its box already. While it was up another Open may have run and left
    // its own file in the record: then nothing this file decided applies, and this Open ends as
    // a failure. Otherwise a palette file keeps its name in the title and its header and colours
    // for the properties and the export; there is nothing to draw.
    if (opensBegun != thisOpen) {
        openedFile = OpenedFile::None;
    }
    const bool palette = openedFile == OpenedFile::Palette;
    if (palette) {
        showPictureTitle(window, shownPath);
    } else {
        SetWindowTextA(window, glWindow.title);
    }
    setMenuItem(window, CMD_PROPERTIES, palette);
    setMenuItem(window, CMD_EXPORT_PALETTE_16, palette);
    resetWindowSize(window, viewGeometry);
    InvalidateRect(window, NULL, FALSE);
}

}  // namespace

bool loadPicture(const char* path)
{
    return loadPictureFile(path, nullptr);
}

void openPicture(HWND window, const char* path)
{
    triedPicture.takeAnsi(path);
    openPictureFile(window, path, nullptr);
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
    triedPicture.take(given.full());
    given.enterFolder();
    openPictureFile(window, given.ansi(), given.wide());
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
