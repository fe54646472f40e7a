// The diagnostic trace on standard output: every line is its text, a newline and a flush.
// Write failures are ignored; a windowed program usually has no standard output at all.
// A thread may send its own lines elsewhere (nowhere, or a text it collects) without touching others'.
#pragma once

#include <cstdint>
#include <string>

void traceLine(const char* text);
void traceLine(const char* text, const char* value);
void traceLine(const char* text, uint32_t number, const char* suffix = "");
void traceEmptyLine();

enum class TraceTarget { StandardOutput, Nothing, Collector };
// Where the calling thread's trace lines go from now on; collector is appended to for Collector.
void setThreadTraceTarget(TraceTarget target, std::string* collector = nullptr);
