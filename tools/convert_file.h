// One file's conversion, the converter's unit of work: decode an ILBM file (or standard input) with
// the viewer's decoder and write its picture, whole or not at all. The failure comes back as a
// value, so a caller converting many files at once can report each against its own file.
#pragma once

#include "conversion_failure.h"
#include "converter_host.h"
#include "output_format.h"

#include <cstdint>
#include <string>

struct FileConversion {
    std::string input;   // "-": standard input
    std::string output;  // "-": standard output
    OutputFormat format = OutputFormat::Ppm;
    bool writeBehind = true;  // large writes on a second thread, for a conversion that has the cores
    TraceTo trace = TraceTo::Nowhere;
    bool aspect = false;  // scale the picture by its pixel aspect (--aspect)
    bool extended = false;  // read every Amiga picture form (--extended)
    bool alpha = false;     // PNG with the picture's transparency as alpha (--alpha)
    uint64_t cycle = 0;   // microseconds of colour cycling as an animated PNG (--cycle); 0: none
};

// Boxes are not printed but returned in failure; with TraceTo::Text the trace is appended to traceText.
bool convertFile(const FileConversion& conversion, ConversionFailure& failure, std::string* traceText = nullptr);
