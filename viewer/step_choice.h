// Stepping through a folder as plain text handling, with no Windows call in it: which of a
// folder's names a step considers a picture, and which of them it opens next or before the file
// stepped from, in the order of names the caller gives (the viewer gives Explorer's).
#pragma once

#include <cstddef>

// Room for a folder entry's name and its zero, as Windows lists it (MAX_PATH characters).
constexpr size_t FOLDER_ENTRY_NAME_SIZE = 260;

enum class NameKind {
    Picture,      // an extension of Amiga pictures: .iff, .ilbm, .lbm, .ham, .ham8, .pic, any case
    NoExtension,  // a picture when the file starts with FORM
    Other,
};

NameKind nameKind(const wchar_t* name);

// Whether a file's first size bytes start as an IFF file does.
bool startsWithForm(const unsigned char* bytes, size_t size);

// Below 0, 0 or above 0 as a comes before b, beside it or after it.
using NameOrder = int (*)(const wchar_t* a, const wchar_t* b);

enum class StepDirection { Next, Previous };

// The name a step opens, chosen as a folder's names are offered one at a time, in the listing's
// own order. The names that come after the one stepped from (before it, stepping back) give the
// nearest; when there is none, the step wraps around to the first of all (the last). Names that
// the order puts side by side go by their characters, so two names are never the same place, and
// no sort is made: the choice holds even with an order that is not quite consistent. The name
// stepped from need not be in the folder any more: its place is where it would be.
class StepChoice {
public:
    // steppedFrom: the name of the file stepped from, kept by the caller while names are offered.
    StepChoice(const wchar_t* steppedFrom, StepDirection stepDirection, NameOrder nameOrder);

    // Whether taking name would change the choice: a caller's costlier test of the name (reading
    // the file) is needed only then.
    bool improves(const wchar_t* name) const;
    void take(const wchar_t* name);
    // The name to open, or null when no name was taken.
    const wchar_t* chosen() const;

private:
    bool precedes(const wchar_t* a, const wchar_t* b) const;
    bool nearer(const wchar_t* name) const;
    bool nearerFirst(const wchar_t* name) const;

    const wchar_t* from;
    StepDirection direction;
    NameOrder order;
    wchar_t nearest[FOLDER_ENTRY_NAME_SIZE] = {};  // beyond from in the step's direction
    wchar_t first[FOLDER_ENTRY_NAME_SIZE] = {};    // of all, where the step wraps to
    bool hasNearest = false;
    bool hasFirst = false;
};
