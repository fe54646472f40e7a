// --cycle SECONDS: the held picture's colour cycling written as an animated PNG (APNG), truecolour,
// with zlib on every platform (Windows' Imaging Component writes no APNG). The first frame is the
// picture as opened and the PNG's own image; each later frame starts where a range steps and holds
// only the band of rows that changed. A picture with nothing to cycle gives a still PNG.
#pragma once

#include "conversion_failure.h"

#include <cstdint>
#include <string>

class IlbmImage;

// Frames at most: beyond them the animation ends early (an hour at 60 steps a second is 216000).
constexpr uint32_t MAX_CYCLE_FRAMES = 10000;
// The shortest frame: browsers show a frame of 10 ms or less for 100 ms, so a step that comes
// sooner is shown 11 ms after the frame before it, as the picture is at that time.
constexpr uint64_t MIN_FRAME_MICROSECONDS = 11000;
// The longest animation --cycle asks for.
constexpr uint64_t MAX_CYCLE_MICROSECONDS = 3600ull * 1000000;

// Writes `duration` microseconds of the record's cycling into output ("-": standard output).
bool writeCycledPng(IlbmImage& image, uint64_t duration, const std::string& output, ConversionFailure& failure);

// "SECONDS" as --cycle takes it: a decimal number above 0 and at most an hour, with at most six
// decimals; false for anything else.
bool parseCycleSeconds(const std::string& text, uint64_t& microseconds);
