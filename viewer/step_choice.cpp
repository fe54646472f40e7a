// The names a step through a folder considers and the one it opens: a linear pass over the
// folder's names that keeps the nearest one beyond the name stepped from and the first of all.
#include "step_choice.h"

#include <cstring>
#include <cwchar>

namespace {

const char* const PICTURE_EXTENSIONS[] = {"iff", "ilbm", "lbm", "ham", "ham8", "pic"};

wchar_t asciiLower(wchar_t c)
{
    return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c;
}

bool sameExtension(const wchar_t* extension, const char* wanted)
{
    size_t i = 0;
    for (; wanted[i] != '\0'; ++i) {
        if (asciiLower(extension[i]) != static_cast<wchar_t>(wanted[i])) {
            return false;
        }
    }
    return extension[i] == L'\0';
}

// By character codes, where the order sets two names side by side.
int compareCharacters(const wchar_t* a, const wchar_t* b)
{
    for (; *a != L'\0' && *a == *b; ++a, ++b) {
    }
    if (*a == *b) {
        return 0;
    }
    return static_cast<unsigned long>(*a) < static_cast<unsigned long>(*b) ? -1 : 1;
}

void copyName(wchar_t* to, const wchar_t* name)
{
    std::wmemcpy(to, name, std::wcslen(name) + 1);
}

}  // namespace

NameKind nameKind(const wchar_t* name)
{
    if (name == nullptr || name[0] == L'\0') {
        return NameKind::Other;
    }
    const wchar_t* dot = std::wcsrchr(name, L'.');
    if (dot == nullptr || dot[1] == L'\0') {
        return NameKind::NoExtension;
    }
    for (const char* extension : PICTURE_EXTENSIONS) {
        if (sameExtension(dot + 1, extension)) {
            return NameKind::Picture;
        }
    }
    return NameKind::Other;
}

bool startsWithForm(const unsigned char* bytes, size_t size)
{
    return bytes != nullptr && size >= 4 && std::memcmp(bytes, "FORM", 4) == 0;
}

StepChoice::StepChoice(const wchar_t* steppedFrom, StepDirection stepDirection,
                       NameOrder nameOrder)
    : from(steppedFrom), direction(stepDirection), order(nameOrder)
{
}

// a comes before b in the step's direction.
bool StepChoice::precedes(const wchar_t* a, const wchar_t* b) const
{
    int placed = order(a, b);
    if (placed == 0) {
        placed = compareCharacters(a, b);
    }
    return direction == StepDirection::Next ? placed < 0 : placed > 0;
}

bool StepChoice::nearer(const wchar_t* name) const
{
    return precedes(from, name) && (!hasNearest || precedes(name, nearest));
}

bool StepChoice::nearerFirst(const wchar_t* name) const
{
    return !hasFirst || precedes(name, first);
}

bool StepChoice::improves(const wchar_t* name) const
{
    // A longer name than a folder can list is none of its entries.
    if (name == nullptr || std::wcslen(name) >= FOLDER_ENTRY_NAME_SIZE) {
        return false;
    }
    return nearer(name) || nearerFirst(name);
}

void StepChoice::take(const wchar_t* name)
{
    if (!improves(name)) {
        return;
    }
    if (nearer(name)) {
        copyName(nearest, name);
        hasNearest = true;
    }
    if (nearerFirst(name)) {
        copyName(first, name);
        hasFirst = true;
    }
}

const wchar_t* StepChoice::chosen() const
{
    if (hasNearest) {
        return nearest;
    }
    return hasFirst ? first : nullptr;
}
