// Trace lines on standard output, flushed one by one so they interleave correctly with anything
// else that shares the stream; or, per thread, dropped or appended to a text the thread collects.
#include "trace.h"

#include <cstdio>

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <io.h>
#include <windows.h>
#endif

namespace {

thread_local TraceTarget threadTarget = TraceTarget::StandardOutput;
thread_local std::string* threadCollector = nullptr;

// The C runtime on Windows leaves standard output unbuffered when it is a device (a console, NUL)
// and then writes it a character at a time: about 0.4 ms a line under Wine, more than a whole
// picture takes to decode. With a buffer each line goes out in one write, at its flush.
void prepareStandardOutput()
{
#if defined(_WIN32)
    static const bool prepared = std::setvbuf(stdout, nullptr, _IOFBF, 4096) == 0;
    (void)prepared;
#endif
}

// Whether standard output is the null device, where every line goes nowhere: a character device
// that is neither a console nor a serial port. Under Wine each write there is a round trip to its
// server, about 50 us a line and a sixth of a picture's load, so such lines are not written at all.
// Each thread keeps the answer for the handle it found it for (the queries cost round trips too).
bool standardOutputDiscards()
{
#if defined(_WIN32)
    thread_local intptr_t checkedHandle = -1;
    thread_local bool discards = false;
    const intptr_t handle = _get_osfhandle(_fileno(stdout));
    if (handle != checkedHandle) {
        checkedHandle = handle;
        const HANDLE device = reinterpret_cast<HANDLE>(handle);
        DWORD consoleMode = 0;
        DCB portState = {};
        portState.DCBlength = sizeof portState;
        discards = handle != -1 && handle != 0 && GetFileType(device) == FILE_TYPE_CHAR &&
                   GetConsoleMode(device, &consoleMode) == 0 && GetCommState(device, &portState) == 0;
    }
    return discards;
#else
    return false;
#endif
}

void emit(const char* text, const char* value, const char* suffix)
{
    switch (threadTarget) {
    case TraceTarget::Nothing:
        return;
    case TraceTarget::Collector:
        threadCollector->append(text).append(value).append(suffix).push_back('\n');
        return;
    case TraceTarget::StandardOutput:
        if (standardOutputDiscards()) {
            return;
        }
        prepareStandardOutput();
        std::fputs(text, stdout);
        std::fputs(value, stdout);
        std::fputs(suffix, stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
        return;
    }
}

} // namespace

void setThreadTraceTarget(TraceTarget target, std::string* collector)
{
    threadTarget = target == TraceTarget::Collector && collector == nullptr ? TraceTarget::Nothing : target;
    threadCollector = collector;
}

void traceLine(const char* text)
{
    emit(text, "", "");
}

void traceLine(const char* text, const char* value)
{
    emit(text, value, "");
}

void traceLine(const char* text, uint32_t number, const char* suffix)
{
    char digits[16];
    std::snprintf(digits, sizeof digits, "%lu", static_cast<unsigned long>(number));
    emit(text, digits, suffix);
}

void traceEmptyLine()
{
    emit("", "", "");
}
