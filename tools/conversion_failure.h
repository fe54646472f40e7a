// How a conversion failed, and the one line that reports it on standard error, in both forms:
// "brackwen-convert: FILE: <caption>: <text>", then ": <reason>" when the system gave a reason.
// The decoder's boxes keep their caption and text; the converter's own texts are listed here.
#pragma once

#include "decoder_messages.h"

#include <initializer_list>
#include <string>

namespace ConverterText {
const char* const CAPTION = CAPTION_ERROR;
const char* const NO_PICTURE = "This file holds no picture (no BODY chunk after a valid BMHD)!";
const char* const CREATE_FAILED = "Failed to create the output file!";
const char* const WRITE_FAILED = "Failed to write the output file!";
const char* const PLACE_FAILED = "Failed to put the output file in place!";
const char* const STREAM_RESTARTED = "A later picture in the file cannot replace the one already sent to the output!";
const char* const FOLDER_FAILED = "Failed to create the output folder!";
const char* const OUTPUT_IS_INPUT = "The output is the input file!";
// "Its output OUTPUT is also the output of INPUT!", for the input that gives way.
const char* const SHARED_OUTPUT_BEFORE = "Its output ";
const char* const SHARED_OUTPUT_BETWEEN = " is also the output of ";
} // namespace ConverterText

struct ConversionFailure {
    std::string file;    // the file it concerns, as the command line named it ("-": a standard stream)
    std::string box;     // "<caption>: <text>", as a host without a window shows it (box_line.h)
    std::string reason;  // the system's reason (strerror's text), or the PNG library's; may be empty

    bool happened() const { return !box.empty(); }
    // One of the converter's own failures; error is the errno behind it, 0 for none.
    void set(const std::string& concerned, const char* text, int error = 0);
    // The same for a text that names other files: pieces alternate the converter's text and a name,
    // text first; names are escaped as names are, so a Windows path keeps its backslashes.
    void setNaming(const std::string& concerned, std::initializer_list<std::string> pieces);
};

// The line without its newline; bytes of names and reasons outside what a terminal shows are escaped.
std::string failureLine(const ConversionFailure& failure);
