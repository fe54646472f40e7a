// The file an output is written into, the converter's one platform part: a temporary file that
// becomes the named output only once it is whole (or, for standard output, an anonymous one that
// is copied out), its space reserved up front, and nothing left behind when it is dropped.
// output_file_posix.cpp implements it for POSIX systems; another platform adds its own file beside.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile() { discard(); }
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Creates the empty file that is to become path; "-" makes an anonymous one for standard output.
    // Only a regular file (or no file yet) may stand under path. False with error() or why set.
    bool create(const std::string& path, std::string& why);
    bool write(const unsigned char* data, size_t size);
    // A hint that the file will hold size bytes, so the system can give it its blocks in one go.
    void reserveSpace(uint64_t size);
    // Empties the file, for a picture that replaces the one begun.
    bool startOver();
    // Puts the whole file in place under its name (not for standard output's file).
    bool putInPlace();
    // Reads the file back from its start (standard output's copy); got is 0 at its end.
    bool rewind();
    bool read(unsigned char* data, size_t size, size_t& got);
    // Drops the file, whatever it holds; nothing remains of it.
    void discard();

    bool isAnonymous() const { return anonymous; }
    // errno of the first step that failed, 0 if none did.
    int error() const { return failure; }

private:
    bool failWith(int error);

    std::string path;           // the output's name
    std::string temporaryPath;  // the file's own name until it is put in place; empty if it has none
    int descriptor = -1;
    bool anonymous = false;
    int failure = 0;
};
