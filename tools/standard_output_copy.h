// Standard output gets a picture only once it is whole: the finished file, built in an anonymous
// temporary file, is copied there in one go, so a failure sends nothing.
#pragma once

#include "output_file.h"

// False with the errno of the failed read or write in error.
bool copyToStandardOutput(OutputFile& file, int& error);
