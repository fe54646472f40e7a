// A step through the folder of the file last opened or tried: the folder is listed anew at each
// step (files come and go), its pictures are the files Explorer shows there with a picture's name
// or no extension and a FORM at the start, and the one stepped to is opened as a dropped file is.
#include "folder_stepping.h"

#include "given_path.h"
#include "global_records.h"
#include "message_box.h"
#include "open_picture.h"
#include "step_choice.h"

#include <shlwapi.h>

#include <cwchar>
#include <new>

namespace {

static_assert(sizeof(WIN32_FIND_DATAW::cFileName) == FOLDER_ENTRY_NAME_SIZE * sizeof(wchar_t),
              "a listed name fits the choice's storage");

// Explorer's own order of names: without regard to case, runs of digits as numbers.
int explorerOrder(const wchar_t* a, const wchar_t* b)
{
    return StrCmpLogicalW(a, b);
}

// The same in the form Windows takes whole, however long.
bool takePathInFolder(GivenPath& taken, const wchar_t* folder, size_t folderLength,
                      const wchar_t* name)
{
    wchar_t* path = joinedPath(folder, folderLength, name);
    const bool done = path != nullptr && taken.take(path);
    delete[] path;
    return done;
}

// As Explorer shows a folder by default: its files, without folders and hidden files. Protected
// system files are hidden too; a file only marked system is shown.
bool shownAsFile(const WIN32_FIND_DATAW& entry)
{
    return (entry.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN)) == 0;
}

// A file that cannot be read is no picture without an extension to say so.
bool fileStartsWithForm(const wchar_t* folder, size_t folderLength, const wchar_t* name)
{
    GivenPath path;
    if (!takePathInFolder(path, folder, folderLength, name)) {
        return false;
    }
    HANDLE file = CreateFileW(path.wide(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    unsigned char bytes[4];
    DWORD read = 0;
    const bool done = ReadFile(file, bytes, sizeof bytes, &read, NULL) != FALSE;
    CloseHandle(file);
    return done && startsWithForm(bytes, read);
}

// The name of the file stepped from as its folder lists it: one opened by another case or by its
// short name takes its place in the order by its own name. A file that is gone keeps the name it
// was opened by; in a folder that tells names by case, the same name is preferred.
const wchar_t* listedName(const wchar_t* wholePath, const wchar_t* name,
                          wchar_t (&listed)[FOLDER_ENTRY_NAME_SIZE])
{
    if (std::wcspbrk(name, L"*?") != nullptr) {
        return name;  // no file's name: the search would take it as a pattern
    }
    WIN32_FIND_DATAW entry;
    HANDLE search = FindFirstFileW(wholePath, &entry);
    if (search == INVALID_HANDLE_VALUE) {
        return name;
    }
    std::wmemcpy(listed, entry.cFileName, FOLDER_ENTRY_NAME_SIZE);
    while (std::wcscmp(entry.cFileName, name) != 0 && FindNextFileW(search, &entry)) {
    }
    FindClose(search);
    return std::wcscmp(entry.cFileName, name) == 0 ? name : listed;
}

// The path of the file a step opens; null when there is none.
wchar_t* stepTarget(StepDirection direction)
{
    const wchar_t* path = triedPicture.full();
    const wchar_t* name = triedPicture.name();
    const size_t folderLength = static_cast<size_t>(name - path);
    wchar_t listed[FOLDER_ENTRY_NAME_SIZE];
    StepChoice step(listedName(triedPicture.wide(), name, listed), direction, explorerOrder);

    GivenPath pattern;
    if (!takePathInFolder(pattern, path, folderLength, L"*")) {
        return nullptr;
    }
    WIN32_FIND_DATAW entry;
    HANDLE search = FindFirstFileW(pattern.wide(), &entry);
    if (search == INVALID_HANDLE_VALUE) {
        return nullptr;  // the folder is gone or cannot be read: nothing to step to
    }
    do {
        const NameKind kind = nameKind(entry.cFileName);
        // A file's first bytes are read only when it would be the one stepped to.
        if (!shownAsFile(entry) || kind == NameKind::Other || !step.improves(entry.cFileName)) {
            continue;
        }
        if (kind == NameKind::NoExtension &&
            !fileStartsWithForm(path, folderLength, entry.cFileName)) {
            continue;
        }
        step.take(entry.cFileName);
    } while (FindNextFileW(search, &entry));
    FindClose(search);
    return step.chosen() != nullptr ? joinedPath(path, folderLength, step.chosen()) : nullptr;
}

}  // namespace

bool stepThroughFolder(HWND window, WPARAM virtualKey)
{
    if (virtualKey != VK_SPACE && virtualKey != VK_BACK) {
        return false;
    }
    // A box without an owner leaves the window working; a step still waits for it to be answered,
    // so that a held key cannot stack box upon box over a folder of failing files.
    if (!mayOpen(window) || messageBoxUp() || triedPicture.name() == nullptr) {
        return true;
    }
    wchar_t* target =
        stepTarget(virtualKey == VK_SPACE ? StepDirection::Next : StepDirection::Previous);
    if (target != nullptr) {
        openGivenPicture(window, target);
    }
    delete[] target;
    return true;
}
