// The picture named on the command line: quoted paths with blanks as Explorer passes them, the
// first of several files, lines that name nothing or too much, the program's own name skipped in
// the whole line, and wide lines with names outside any ANSI code page and of any length.
#include "command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(CommandLine, FirstPath)
{
    struct Case {
        const char* name;
        const char* commandLine;
        bool found;
        const char* path;
    };
    const Case cases[] = {
        {"no argument", "", false, ""},
        {"blanks only", "  \t ", false, ""},
        {"empty quotes", "\"\"", false, ""},
        {"plain path", "C:\\Pictures\\Boing.iff", true, "C:\\Pictures\\Boing.iff"},
        {"leading blanks", "   pic.iff", true, "pic.iff"},
        {"trailing blanks", "pic.iff  ", true, "pic.iff"},
        {"quoted with blanks", "\"C:\\My Pictures\\Old Boing.iff\"", true,
         "C:\\My Pictures\\Old Boing.iff"},
        {"first of several", "\"C:\\a b\\one.iff\" C:\\two.iff \"C:\\c d\\three.iff\"", true,
         "C:\\a b\\one.iff"},
        {"unquoted first of several", "one.iff\ttwo.iff", true, "one.iff"},
        {"quote never closed", "\"C:\\My Pictures\\open.iff", true, "C:\\My Pictures\\open.iff"},
        {"Wine path from a shell", "/home/user/Amiga Pics/x.lbm", true, "/home/user/Amiga"},
        {"Wine path quoted", "\"/home/user/Amiga Pics/x.lbm\"", true,
         "/home/user/Amiga Pics/x.lbm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        char path[64];
        path[0] = 'x';
        EXPECT_EQ(firstCommandLinePath(c.commandLine, path, sizeof path), c.found);
        EXPECT_EQ(std::string(path), c.path);
    }
}

TEST(CommandLine, PathMustFitWithItsZero)
{
    char path[8];
    EXPECT_TRUE(firstCommandLinePath("\"1234567\"", path, sizeof path));
    EXPECT_EQ(std::string(path), "1234567");
    EXPECT_FALSE(firstCommandLinePath("\"12345678\"", path, sizeof path));
    EXPECT_EQ(std::string(path), "");
    EXPECT_FALSE(firstCommandLinePath(nullptr, path, sizeof path));
    EXPECT_EQ(std::string(path), "");
    EXPECT_FALSE(firstCommandLinePath("pic.iff", nullptr, 0));
}

TEST(CommandLine, SkipsTheProgramName)
{
    struct Case {
        const char* name;
        const char* commandLine;
        const char* rest;
    };
    const Case cases[] = {
        {"quoted program with blanks", "\"C:\\Program Files\\brackwen.exe\" \"a b.iff\"",
         " \"a b.iff\""},
        {"plain program", "brackwen.exe pic.iff", " pic.iff"},
        {"program alone", "brackwen.exe", ""},
        {"quote never closed", "\"C:\\brackwen.exe pic.iff", ""},
        {"nothing", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(std::string(skipFirstArgument(c.commandLine)), c.rest);
    }
    EXPECT_EQ(skipFirstArgument(static_cast<const char*>(nullptr)), nullptr);
}

// The whole line's length is always room enough, so no name is too long to be passed on.
TEST(CommandLine, WideNamesOfAnyLength)
{
    const std::wstring japanese = L"C:\\\u5199\u771f\\\u5199\u771f.iff";
    const std::wstring line = L"\"C:\\brackwen.exe\" \"" + japanese + L"\" other.iff";
    const wchar_t* rest = skipFirstArgument(line.c_str());
    std::vector<wchar_t> path(line.size() + 1);
    ASSERT_TRUE(firstCommandLinePath(rest, path.data(), path.size()));
    EXPECT_TRUE(japanese == path.data());

    const std::wstring longName = L"C:\\" + std::wstring(1100, L'n') + L".iff";
    const std::wstring longLine = L"brackwen.exe " + longName;
    rest = skipFirstArgument(longLine.c_str());
    path.assign(longLine.size() + 1, L'x');
    ASSERT_TRUE(firstCommandLinePath(rest, path.data(), path.size()));
    EXPECT_TRUE(longName == path.data());
}

}  // namespace

// The mode switches before the path turn their modes on; the path is then found after them as ever.
TEST(CommandLine, ModeSwitches)
{
    struct Case {
        const char* name;
        const char* arguments;
        bool aspect;
        bool cycle;
        bool extended;
        const char* path;
    };
    const Case cases[] = {
        {"no switch", " pic.iff", false, false, false, "pic.iff"},
        {"switch then path", " --aspect pic.iff", true, false, false, "pic.iff"},
        {"switch then quoted path", " --aspect \"a b.iff\"", true, false, false, "a b.iff"},
        {"switch twice", "--aspect\t--aspect pic.iff", true, false, false, "pic.iff"},
        {"switch alone", " --aspect", true, false, false, ""},
        {"every switch", " --extended --cycle --aspect pic.iff", true, true, true, "pic.iff"},
        {"extended alone", " --extended pic.iff", false, false, true, "pic.iff"},
        {"cycle alone", " --cycle pic.iff", false, true, false, "pic.iff"},
        {"quoted switch is a path", " \"--aspect\" pic.iff", false, false, false, "--aspect"},
        {"quoted switch ends the switches", " --cycle \"--extended\"", false, true, false, "--extended"},
        {"longer word is a path", " --aspects pic.iff", false, false, false, "--aspects"},
        {"shorter word is a path", " --aspec pic.iff", false, false, false, "--aspec"},
        {"prefix of another switch", " --ext pic.iff", false, false, false, "--ext"},
        {"switch after the path is ignored", " pic.iff --aspect", false, false, false, "pic.iff"},
        {"nothing", "", false, false, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ViewerSwitches switches;
        const char* rest = skipViewerSwitches(c.arguments, switches);
        EXPECT_EQ(switches.aspect, c.aspect);
        EXPECT_EQ(switches.cycle, c.cycle);
        EXPECT_EQ(switches.extended, c.extended);
        char path[64];
        firstCommandLinePath(rest, path, sizeof path);
        EXPECT_EQ(std::string(path), c.path);
    }
    ViewerSwitches switches;
    EXPECT_EQ(skipViewerSwitches(static_cast<const char*>(nullptr), switches), nullptr);
    EXPECT_FALSE(switches.aspect);
    const wchar_t* wideRest = skipViewerSwitches(L" --aspect \x5199\x771F.iff", switches);
    EXPECT_TRUE(switches.aspect);
    EXPECT_EQ(std::wstring(wideRest), L" \x5199\x771F.iff");
}
