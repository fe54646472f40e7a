// The converter's standard streams as its platform has them: whether one is a file or a pipe (where
// a picture may come from or go to unnamed) or a terminal, binary mode, and text on standard error,
// which a Windows console shows whole whatever its code page. standard_streams_posix.cpp and
// standard_streams_win32.cpp make the system calls.
#pragma once

#include <cstddef>
#include <string>

enum class StandardStream { Input, Output, Error };

// A regular file, a pipe or a socket: a stream a picture's bytes can travel. A terminal, the null
// device or another device is none.
bool carriesData(StandardStream stream);
bool isTerminal(StandardStream stream);
// No line-end translation on any stream; the trace and the failure lines end in a line feed alone.
void useBinaryStandardStreams();
// Writes text (UTF-8) to standard error at once; a failure to write is ignored, as the trace's are.
void writeToStandardError(const char* text, size_t size);
inline void writeToStandardError(const std::string& text)
{
    writeToStandardError(text.data(), text.size());
}
