// A picture named from outside the open dialog (the command line, a drop): its full path as
// Windows holds it, in UTF-16, which opens every file Windows can name, and its form in the ANSI
// code page, with '?' where a character has none, for the trace, the title and the boxes.
#pragma once

#include "windows_gl.h"

class GivenPath {
public:
    GivenPath() = default;
    ~GivenPath();
    GivenPath(const GivenPath&) = delete;
    GivenPath& operator=(const GivenPath&) = delete;

    // Takes path, made absolute; false when memory runs out.
    bool take(const wchar_t* path);
    // The same for a path in the ANSI code page (the open dialog's).
    bool takeAnsi(const char* path);
    // The name to open the file by: beyond MAX_PATH in its \\?\ form, which Windows takes whole.
    const wchar_t* wide() const { return longPath != nullptr ? longPath : widePath; }
    const char* ansi() const { return ansiPath; }
    // The absolute path in its plain form, and the file's name in it (null when it has none).
    const wchar_t* full() const { return widePath; }
    const wchar_t* name() const { return nameStart > 0 ? widePath + nameStart : nullptr; }
    // Makes the file's folder the current directory, as the open dialog does for its choice, so
    // the export writes next to the picture.
    void enterFolder();

private:
    void clear();

    wchar_t* widePath = nullptr;
    wchar_t* longPath = nullptr;  // widePath's \\?\ form when it is MAX_PATH or longer
    char* ansiPath = nullptr;
    size_t nameStart = 0;  // where the file's name starts in widePath
};

// The first headLength characters of head followed by tail, in a new[] buffer; null when memory
// runs out.
wchar_t* joinedPath(const wchar_t* head, size_t headLength, const wchar_t* tail);
