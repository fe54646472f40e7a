// Trace lines on standard output, flushed one by one so they interleave correctly with anything
// else that shares the stream; or, per thread, dropped or appended to a text the thread collects.
#include "trace.h"

#include <cstdio>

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

void emit(const char* text, const char* value, const char* suffix)
{
    switch (threadTarget) {
    case TraceTarget::Nothing:
        return;
    case TraceTarget::Collector:
        threadCollector->append(text).append(value).append(suffix).push_back('\n');
        return;
    case TraceTarget::StandardOutput:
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
