// Stepping through a folder: which names count as pictures (the extensions in any case, names
// without one that the file's FORM decides), and which name a step opens from folders listed in no
// particular order: the neighbours, past the ends, from a name no longer there, among names the
// order sets side by side, and none at all. The order stands in for the viewer's: case-blind.
#include "step_choice.h"

#include <gtest/gtest.h>

#include <cwctype>
#include <string>
#include <vector>

namespace {

TEST(StepChoice, NameKinds)
{
    struct Case {
        const wchar_t* name;
        NameKind kind;
    };
    const Case cases[] = {
        {L"boing.iff", NameKind::Picture},
        {L"BOING.IFF", NameKind::Picture},
        {L"Venus.Ilbm", NameKind::Picture},
        {L"deluxe.lbm", NameKind::Picture},
        {L"sunset.HAM", NameKind::Picture},
        {L"sunset.ham8", NameKind::Picture},
        {L"title.Pic", NameKind::Picture},
        {L"old.pic.iff", NameKind::Picture},  // the last extension counts
        {L".iff", NameKind::Picture},
        {L"boing.iff.bak", NameKind::Other},
        {L"boing.if", NameKind::Other},
        {L"boing.ifff", NameKind::Other},
        {L"boing.ham6", NameKind::Other},
        {L"boing.ham88", NameKind::Other},
        {L"notes.txt", NameKind::Other},
        {L"\u5199\u771f.iff", NameKind::Picture},
        {L"boing.\u0130ff", NameKind::Other},  // a dotted capital I is no i
        {L"BOING", NameKind::NoExtension},
        {L"trailing dot.", NameKind::NoExtension},
        {L"", NameKind::Other},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "name " << testing::PrintToString(std::wstring(c.name)));
        EXPECT_EQ(nameKind(c.name), c.kind);
    }
    EXPECT_EQ(nameKind(nullptr), NameKind::Other);
}

TEST(StepChoice, FormStart)
{
    const unsigned char form[] = {'F', 'O', 'R', 'M', 0, 0, 0, 4};
    const unsigned char lower[] = {'f', 'o', 'r', 'm'};
    const unsigned char list[] = {'L', 'I', 'S', 'T'};
    EXPECT_TRUE(startsWithForm(form, sizeof form));
    EXPECT_TRUE(startsWithForm(form, 4));
    EXPECT_FALSE(startsWithForm(form, 3));  // a file of three bytes
    EXPECT_FALSE(startsWithForm(form, 0));
    EXPECT_FALSE(startsWithForm(lower, sizeof lower));
    EXPECT_FALSE(startsWithForm(list, sizeof list));
    EXPECT_FALSE(startsWithForm(nullptr, 4));
}

int caseBlindOrder(const wchar_t* a, const wchar_t* b)
{
    for (; *a != L'\0' && std::towlower(*a) == std::towlower(*b); ++a, ++b) {
    }
    return static_cast<int>(std::towlower(*a)) - static_cast<int>(std::towlower(*b));
}

int noOrder(const wchar_t*, const wchar_t*)
{
    return 0;
}

const wchar_t* const NONE = L"(none)";

std::wstring choose(const std::vector<const wchar_t*>& folder, const wchar_t* from,
                    StepDirection direction, NameOrder order)
{
    StepChoice step(from, direction, order);
    for (const wchar_t* name : folder) {
        step.take(name);
    }
    return step.chosen() != nullptr ? step.chosen() : NONE;
}

TEST(StepChoice, Steps)
{
    const StepDirection next = StepDirection::Next;
    const StepDirection back = StepDirection::Previous;
    // Listed as a folder lists them: in no order.
    const std::vector<const wchar_t*> three = {L"c.iff", L"A.iff", L"b.iff"};
    const std::vector<const wchar_t*> sideBySide = {L"b.iff", L"a.iff", L"B.iff"};
    struct Case {
        const char* name;
        std::vector<const wchar_t*> folder;
        const wchar_t* from;
        StepDirection direction;
        const wchar_t* expected;
        NameOrder order;
    };
    const Case cases[] = {
        {"next", three, L"A.iff", next, L"b.iff", caseBlindOrder},
        {"previous", three, L"c.iff", back, L"b.iff", caseBlindOrder},
        {"past the end", three, L"c.iff", next, L"A.iff", caseBlindOrder},
        {"past the start", three, L"A.iff", back, L"c.iff", caseBlindOrder},
        {"from a name gone, next", {L"c.iff", L"a.iff"}, L"b.iff", next, L"c.iff", caseBlindOrder},
        {"from a name gone, previous", {L"c.iff", L"a.iff"}, L"b.iff", back, L"a.iff",
         caseBlindOrder},
        {"from a name gone past the end", {L"c.iff", L"a.iff"}, L"d.iff", next, L"a.iff",
         caseBlindOrder},
        {"from a name gone before the start", {L"c.iff", L"a.iff"}, L"0.iff", back, L"c.iff",
         caseBlindOrder},
        {"itself alone", {L"a.iff"}, L"a.iff", next, L"a.iff", caseBlindOrder},
        {"itself alone, back", {L"a.iff"}, L"a.iff", back, L"a.iff", caseBlindOrder},
        {"one other", {L"a.iff"}, L"gone.iff", back, L"a.iff", caseBlindOrder},
        {"empty folder", {}, L"a.iff", next, NONE, caseBlindOrder},
        // Names the order sets side by side go by their characters: B before b.
        {"side by side, next", sideBySide, L"B.iff", next, L"b.iff", caseBlindOrder},
        {"side by side, on", sideBySide, L"b.iff", next, L"a.iff", caseBlindOrder},
        {"side by side, back", sideBySide, L"b.iff", back, L"B.iff", caseBlindOrder},
        {"side by side, back again", sideBySide, L"B.iff", back, L"a.iff", caseBlindOrder},
        {"no order at all", sideBySide, L"B.iff", next, L"a.iff", noOrder},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(choose(c.folder, c.from, c.direction, c.order), c.expected);
    }
}

// The caller tests a file's contents only for a name that would change the choice.
TEST(StepChoice, ImprovesOnlyWhenNearer)
{
    StepChoice step(L"b", StepDirection::Next, caseBlindOrder);
    EXPECT_TRUE(step.improves(L"a"));  // the first of all, so far
    step.take(L"a");
    EXPECT_FALSE(step.improves(L"a"));
    EXPECT_FALSE(step.improves(L"b"));  // after a, and not beyond b
    EXPECT_TRUE(step.improves(L"d"));
    step.take(L"d");
    EXPECT_FALSE(step.improves(L"e"));
    EXPECT_TRUE(step.improves(L"c"));
    step.take(L"c");
    EXPECT_EQ(std::wstring(step.chosen()), L"c");
}

TEST(StepChoice, NameLongerThanAFolderListsIsNeverTaken)
{
    const std::wstring tooLong(FOLDER_ENTRY_NAME_SIZE, L'a');
    const std::wstring longest(FOLDER_ENTRY_NAME_SIZE - 1, L'a');
    StepChoice step(L"0", StepDirection::Next, caseBlindOrder);
    EXPECT_FALSE(step.improves(tooLong.c_str()));
    step.take(tooLong.c_str());
    EXPECT_EQ(step.chosen(), nullptr);
    step.take(longest.c_str());
    EXPECT_EQ(std::wstring(step.chosen()), longest);
    EXPECT_FALSE(step.improves(nullptr));
}

}  // namespace
