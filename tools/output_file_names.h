// Where the output file's system calls put their files, the same on every platform: defined in
// output_file.cpp, used by output_file_posix.cpp and output_file_win32.cpp alone.
#pragma once

#include <string>

// The name a file has beside path until it is put in place: fresh for each process and attempt.
std::string nameBeside(const std::string& path, unsigned long process, unsigned attempt);
