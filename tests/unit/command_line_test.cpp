// The picture named on the command line: quoted paths with blanks as Explorer passes them, the
// first of several files, and lines that name nothing or too much.
#include "command_line.h"

#include <gtest/gtest.h>

#include <string>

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

}  // namespace
