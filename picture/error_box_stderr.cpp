// The message box of native builds: "<caption>: <text>" as one line on standard error.
#include "error_box.h"

#include <cstdio>

void showMessageBox(const char* text, const char* caption, BoxIcon)
{
    std::fprintf(stderr, "%s: %s\n", caption, text);
    std::fflush(stderr);
}
