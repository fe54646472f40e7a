// Trace lines on standard output, flushed one by one so they interleave correctly with anything
// else that shares the stream.
#include "trace.h"

#include <cstdio>

void traceLine(const char* text)
{
    std::fputs(text, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void traceLine(const char* text, const char* value)
{
    std::fputs(text, stdout);
    std::fputs(value, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void traceLine(const char* text, uint32_t number, const char* suffix)
{
    std::printf("%s%lu%s\n", text, static_cast<unsigned long>(number), suffix);
    std::fflush(stdout);
}

void traceEmptyLine()
{
    std::fputc('\n', stdout);
    std::fflush(stdout);
}
