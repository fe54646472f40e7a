// Many files converted at once: worker threads take the files in turn, each file's trace and
// failure line are written whole and in input order on standard error, and a terminal sees a
// progress line there.
#pragma once

#include "convert_file.h"

#include <cstddef>
#include <vector>

struct BatchSettings {
    unsigned jobs = 1;          // files converted at a time
    bool trace = false;         // each file's trace on standard error, whole and in input order
    bool showProgress = false;  // the progress line on standard error
};

// Returns how many files failed; every failure has had its line on standard error.
size_t convertBatch(const std::vector<FileConversion>& files, const BatchSettings& settings);
