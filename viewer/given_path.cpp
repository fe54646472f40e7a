// The full UTF-16 path of a picture given from outside, its ANSI form and its folder. Memory comes
// from new (nothrow): a path may be as long as Windows allows, far beyond any fixed buffer.
#include "given_path.h"

#include <cwchar>
#include <new>

namespace {

// The ANSI form: without best-fit mapping, so a character with no equivalent shows as '?' and
// never as a look-alike that names another file.
char* ansiForm(const wchar_t* path)
{
    const DWORD flags = GetACP() == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
    const int size = WideCharToMultiByte(CP_ACP, flags, path, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 0) {
        return nullptr;
    }
    char* text = new (std::nothrow) char[static_cast<size_t>(size)];
    if (text != nullptr &&
        WideCharToMultiByte(CP_ACP, flags, path, -1, text, size, nullptr, nullptr) != size) {
        delete[] text;
        return nullptr;
    }
    return text;
}

// Beyond MAX_PATH a name is passed on in its \\?\ form, which takes it whole.
wchar_t* extendedForm(const wchar_t* path)
{
    const bool unc = path[0] == L'\\' && path[1] == L'\\';
    const wchar_t* prefix = unc ? L"\\\\?\\UNC" : L"\\\\?\\";
    const wchar_t* rest = unc ? path + 1 : path;
    return joinedPath(prefix, std::wcslen(prefix), rest);
}

// On a drive only: a short name that comes back in the \\?\ form loses the prefix.
void enterByShortName(const wchar_t* folder)
{
    if (folder[0] == L'\\') {
        return;
    }
    wchar_t* extended = extendedForm(folder);
    const DWORD size = extended != nullptr ? GetShortPathNameW(extended, nullptr, 0) : 0;
    wchar_t* shortName = size > 0 ? new (std::nothrow) wchar_t[size] : nullptr;
    if (shortName != nullptr) {
        const DWORD length = GetShortPathNameW(extended, shortName, size);
        const size_t prefix = std::wcsncmp(shortName, L"\\\\?\\", 4) == 0 ? 4 : 0;
        if (length > 0 && length < size && length - prefix < MAX_PATH) {
            SetCurrentDirectoryW(shortName + prefix);
        }
    }
    delete[] shortName;
    delete[] extended;
}

}  // namespace

wchar_t* joinedPath(const wchar_t* head, size_t headLength, const wchar_t* tail)
{
    const size_t tailLength = std::wcslen(tail);
    wchar_t* joined = new (std::nothrow) wchar_t[headLength + tailLength + 1];
    if (joined != nullptr) {
        std::wmemcpy(joined, head, headLength);
        std::wmemcpy(joined + headLength, tail, tailLength + 1);
    }
    return joined;
}

GivenPath::~GivenPath()
{
    clear();
}

void GivenPath::clear()
{
    delete[] widePath;
    delete[] ansiPath;
    delete[] longPath;
    widePath = nullptr;
    ansiPath = nullptr;
    longPath = nullptr;
    nameStart = 0;
}

bool GivenPath::take(const wchar_t* path)
{
    clear();
    // The size asked first includes the zero; a path that cannot be made absolute is kept as it
    // came, and opening it reports the failure.
    const DWORD size = GetFullPathNameW(path, 0, nullptr, nullptr);
    const size_t given = std::wcslen(path) + 1;
    const size_t length = size > given ? size : given;
    widePath = new (std::nothrow) wchar_t[length];
    if (widePath == nullptr) {
        return false;
    }
    wchar_t* name = nullptr;
    const DWORD written = size > 0 ? GetFullPathNameW(path, size, widePath, &name) : 0;
    if (written == 0 || written >= size) {
        std::wmemcpy(widePath, path, std::wcslen(path) + 1);
        name = nullptr;
    }
    if (name != nullptr && name > widePath) {
        nameStart = static_cast<size_t>(name - widePath);
    }
    if (std::wcslen(widePath) >= MAX_PATH) {
        longPath = extendedForm(widePath);
        if (longPath == nullptr) {
            return false;
        }
    }
    ansiPath = ansiForm(widePath);
    return ansiPath != nullptr;
}

bool GivenPath::takeAnsi(const char* path)
{
    clear();
    const int size = MultiByteToWideChar(CP_ACP, 0, path, -1, nullptr, 0);
    wchar_t* wide = size > 0 ? new (std::nothrow) wchar_t[static_cast<size_t>(size)] : nullptr;
    const bool converted =
        wide != nullptr && MultiByteToWideChar(CP_ACP, 0, path, -1, wide, size) == size;
    const bool taken = converted && take(wide);
    delete[] wide;
    return taken;
}

void GivenPath::enterFolder()
{
    if (widePath == nullptr || nameStart == 0) {
        return;
    }
    // The folder, then the name again: a missing folder is the load's failure to report.
    const wchar_t kept = widePath[nameStart];
    widePath[nameStart] = L'\0';
    // A current directory holds MAX_PATH characters with its backslash and zero, so 258 before
    // them. A longer folder is entered by its short name where the volume keeps short names; the
    // export does not need it, as it names its folder itself.
    if (nameStart < MAX_PATH) {
        SetCurrentDirectoryW(widePath);
    } else {
        enterByShortName(widePath);
    }
    widePath[nameStart] = kept;
}
