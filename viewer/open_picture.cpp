// The Open sequence: the picture, the window title, the two picture items of the menu, the window
// fit and the repaint follow each Open the same way, whichever way the path came (the open
// dialog, the command line, a drop).
#include "open_picture.h"

#include "error_box.h"
#include "global_records.h"
#include "resource.h"
#include "view_window.h"

#include <cstring>

namespace {

const char TITLE_SUFFIX[] = " - Brackwen";

// Title storage of its own: the longest path given plus the suffix, so no name can overrun it.
void showPictureTitle(HWND window, const char* path)
{
    char title[GIVEN_PATH_SIZE + sizeof(TITLE_SUFFIX)] = {};
    size_t pathLength = 0;
    while (pathLength < GIVEN_PATH_SIZE - 1 && path[pathLength] != '\0') {
        ++pathLength;
    }
    size_t nameStart = 0;
    for (size_t i = 0; i < pathLength; ++i) {
        if (path[i] == '\\') {
            nameStart = i + 1;
        }
    }
    const size_t nameLength = pathLength - nameStart;
    std::memcpy(title, path + nameStart, nameLength);
    std::memcpy(title + nameLength, TITLE_SUFFIX, sizeof(TITLE_SUFFIX));
    SetWindowTextA(window, title);
}

void setMenuItem(HWND window, UINT item, bool enabled)
{
    EnableMenuItem(GetMenu(window), item, MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
}

// A file with a header and a colour map of its own but no BODY: a palette file.
bool holdsPalette()
{
    return ilbmImage.headerRead && ilbmImage.coloursHeld() > 0;
}

}  // namespace

bool loadPicture(const char* path)
{
    openedFile = OpenedFile::None;
    if (!ilbmImage.loadFile(path)) {
        return false;
    }
    if (!ilbmImage.isLoaded()) {
        const bool palette = holdsPalette();
        showMessageBox("This IFF file holds no picture to show!", "Error", BoxIcon::Error);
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

void openPicture(HWND window, const char* path)
{
    release();
    viewGeometry.zoom = 1;
    if (loadPicture(path)) {
        showPictureTitle(window, path);
        setMenuItem(window, CMD_PROPERTIES, true);
        setMenuItem(window, CMD_EXPORT_PALETTE_16, true);
        fitWindowToPicture(window, viewGeometry);
        drawScene();
        return;
    }
    // The loader has shown its box already. A palette file keeps its name in the title and its
    // header and colours for the properties and the export; there is nothing to draw.
    const bool palette = openedFile == OpenedFile::Palette;
    if (palette) {
        showPictureTitle(window, path);
    } else {
        SetWindowTextA(window, glWindow.title);
    }
    setMenuItem(window, CMD_PROPERTIES, palette);
    setMenuItem(window, CMD_EXPORT_PALETTE_16, palette);
    resetWindowSize(window, viewGeometry);
    InvalidateRect(window, NULL, FALSE);
}

void openGivenPicture(HWND window, const char* path)
{
    char fullPath[GIVEN_PATH_SIZE] = {};
    char* name = nullptr;
    const DWORD length = GetFullPathNameA(path, GIVEN_PATH_SIZE, fullPath, &name);
    const char* opened = path;
    if (length > 0 && length < GIVEN_PATH_SIZE) {
        opened = fullPath;
        if (name != nullptr && name > fullPath) {
            // The folder, then the name again: a missing folder is the load's failure to report.
            const char kept = *name;
            *name = '\0';
            SetCurrentDirectoryA(fullPath);
            *name = kept;
        }
    }
    openPicture(window, opened);
}

void openDroppedPicture(HWND window, HDROP drop)
{
    char path[GIVEN_PATH_SIZE] = {};
    const UINT files = DragQueryFileA(drop, 0xFFFFFFFF, NULL, 0);
    const UINT length = files > 0 ? DragQueryFileA(drop, 0, path, GIVEN_PATH_SIZE) : 0;
    DragFinish(drop);
    if (length > 0 && length < GIVEN_PATH_SIZE) {
        openGivenPicture(window, path);
    }
}
