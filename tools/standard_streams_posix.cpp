// The standard streams on POSIX systems: what fstat says a descriptor is, and stdio for the text.
#include "standard_streams.h"

#include <cstdio>

#include <sys/stat.h>
#include <unistd.h>

namespace {

int descriptorOf(StandardStream stream)
{
    switch (stream) {
    case StandardStream::Input: return 0;
    case StandardStream::Output: return 1;
    case StandardStream::Error: break;
    }
    return 2;
}

} // namespace

bool carriesData(StandardStream stream)
{
    struct stat status;
    if (fstat(descriptorOf(stream), &status) != 0) return false;
    return S_ISREG(status.st_mode) || S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode);
}

bool isTerminal(StandardStream stream)
{
    return isatty(descriptorOf(stream)) != 0;
}

void useBinaryStandardStreams()
{
}

void writeToStandardError(const char* text, size_t size)
{
    std::fwrite(text, 1, size, stderr);
    std::fflush(stderr);
}
