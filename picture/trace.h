// The diagnostic trace on standard output: every line is its text, a newline and a flush.
// Write failures are ignored; a windowed program usually has no standard output at all.
#pragma once

#include <cstdint>

void traceLine(const char* text);
void traceLine(const char* text, const char* value);
void traceLine(const char* text, uint32_t number, const char* suffix = "");
void traceEmptyLine();
