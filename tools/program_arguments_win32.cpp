// The command line on Windows: CommandLineToArgvW splits the wide command line as the C runtime
// would, each argument becomes UTF-8, and patterns are matched with FindFirstFileW, as the
// programs of Windows' own tools expand them. Matches are checked against the long name again,
// since FindFirstFileW also matches 8.3 short names ("*.iff" would take "picture.iffy").
#include "program_arguments.h"

#include "utf8_path.h"

#include <algorithm>
#include <cerrno>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <shellapi.h>

namespace {

std::string utf8Of(const wchar_t* wide)
{
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1) return std::string();
    std::string text(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide, -1, &text[0], size, nullptr, nullptr);
    text.resize(static_cast<size_t>(size) - 1);
    return text;
}

wchar_t folded(wchar_t c)
{
    return static_cast<wchar_t>(reinterpret_cast<uintptr_t>(CharUpperW(reinterpret_cast<LPWSTR>(static_cast<uintptr_t>(c)))));
}

// * any run of characters, ? any one, letter case ignored, as Windows matches names.
bool matches(const wchar_t* pattern, const wchar_t* name)
{
    if (*pattern == L'\0') return *name == L'\0';
    if (*pattern == L'*') {
        for (const wchar_t* rest = name;; ++rest) {
            if (matches(pattern + 1, rest)) return true;
            if (*rest == L'\0') return false;
        }
    }
    if (*name == L'\0') return false;
    return (*pattern == L'?' || folded(*pattern) == folded(*name)) && matches(pattern + 1, name + 1);
}

// Where an operand's last part begins: after its last separator or its drive's colon.
size_t lastPartOf(const std::wstring& operand)
{
    const size_t separator = operand.find_last_of(L"\\/:");
    return separator == std::wstring::npos ? 0 : separator + 1;
}

// The operand's matches: files only, not folders or hidden and system files, as the viewer's
// step through a folder takes them.
std::vector<std::string> matchesOf(const std::string& operand)
{
    const std::wstring wide = pathOf(operand).wstring();
    const size_t part = lastPartOf(wide);
    const std::wstring pattern = wide.substr(part);
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW(wide.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return {};
    const DWORD skipped = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    do {
        if ((found.dwFileAttributes & skipped) == 0 && matches(pattern.c_str(), found.cFileName)) {
            names.push_back(found.cFileName);
        }
    } while (FindNextFileW(search, &found));
    FindClose(search);
    std::sort(names.begin(), names.end(), [](const std::wstring& a, const std::wstring& b) {
        return CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_LESS_THAN;
    });
    std::vector<std::string> expanded;
    const std::wstring folder = wide.substr(0, part);
    for (const std::wstring& name : names) expanded.push_back(utf8Of((folder + name).c_str()));
    return expanded;
}

bool isPattern(const std::string& operand)
{
    const std::wstring wide = pathOf(operand).wstring();
    return operand != "-" && wide.find_first_of(L"*?", lastPartOf(wide)) != std::wstring::npos;
}

} // namespace

std::vector<std::string> programArguments(int, char**)
{
    std::vector<std::string> arguments;
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr) return arguments;
    for (int i = 1; i < count; ++i) arguments.push_back(utf8Of(wide[i]));
    LocalFree(wide);
    return arguments;
}

void expandPatterns(std::vector<std::string>& operands)
{
    std::vector<std::string> expanded;
    for (const std::string& operand : operands) {
        const std::vector<std::string> found = isPattern(operand) ? matchesOf(operand) : std::vector<std::string>();
        if (found.empty()) {
            expanded.push_back(operand);
        } else {
            expanded.insert(expanded.end(), found.begin(), found.end());
        }
    }
    operands.swap(expanded);
}

int openingError(const std::string& operand, int error)
{
    return error != 0 && isPattern(operand) ? ENOENT : error;
}
