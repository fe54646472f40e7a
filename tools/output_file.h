// The file an output is written into: a temporary file that becomes the named output only once it
// is whole, its space reserved up front, nothing left behind when it is dropped or the process is
// stopped; or, for standard output and any output that is no regular file (a pipe, a device), that
// stream itself, written in place. Its steps are the same on every platform (output_file.cpp);
// output_file_posix.cpp and _win32.cpp make the system calls.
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

    // Creates the empty file that is to become path, or opens the stream path names in place: "-"
    // is standard output, and so is anything else that is no regular file or folder. An output
    // that is a symbolic link is written through to its target, which keeps its mode. False with
    // error() set.
    bool create(const std::string& path);
    bool write(const unsigned char* data, size_t size);
    // A hint that the file will hold size bytes, so the system can give it its blocks in one go.
    void reserveSpace(uint64_t size);
    // Empties the file, for a picture that replaces the one begun; a stream can start over only
    // while nothing has been written to it, and refusedToStartOver() says so otherwise.
    bool startOver();
    // Puts the whole file in place under its name; a stream is closed.
    bool putInPlace();
    // Drops the file, whatever it holds; nothing remains of it (what a stream was sent stays sent).
    void discard();

    bool isStream() const { return inPlace; }
    bool refusedToStartOver() const { return restartRefused; }
    // errno of the first step that failed, 0 if none did.
    int error() const { return failure; }

private:
    // What stands under the output's name: what create decides by, and what a file that replaces
    // it takes over where the system keeps it (POSIX's owner, group and permission bits).
    struct Found {
        enum Kind { nothing, file, folder, stream } kind = nothing;
        int descriptor = -1;  // a stream the process holds open already: standard output, or a name for one
        unsigned long owner = 0;
        unsigned long group = 0;
        unsigned mode = 0;
    };

    bool failWith(int error);
    // True for 0; otherwise the error is kept as failWith keeps it.
    bool succeeded(int error);

    // The system calls, one implementation per platform. Those that can fail return 0 or the
    // errno of what failed (never 0 then), and leave keeping it to the steps.

    // Sets target to the file the output's name stands for and says what stands there.
    int findTarget(const std::string& path, Found& found);
    // Opens the stream found for writing where it stands; found.descriptor 1 is standard output.
    int openInPlace(const Found& found);
    int createBeside();
    void takeOver(const Found& replaced);
    // Gives an unnamed file its name (or a fresh one beside the target when it replaces a file).
    int linkInPlace();
    int writeSome(const unsigned char* data, size_t size, size_t& done);
    int seekToStart();
    int makeEmpty();
    void allocate(uint64_t size);
    int closeFile();
    // Moves the file from its temporary name, where it has one, over the target; the name leaves
    // the list.
    int moveInPlace();
    // Removes the file under its temporary name and takes the name off the list.
    void removeTemporary();

    std::string target;         // the file the output's name stands for, through any links
    std::string temporaryPath;  // the file's own name until it is put in place; empty if it has none
    int listed = -1;            // temporaryPath's entry in the list a stopped run clears
    int descriptor = -1;
    bool inPlace = false;       // a stream written where it stands
    uint64_t written = 0;       // bytes the stream was sent
    bool restartRefused = false;
    bool unnamed = false;       // made without a name (O_TMPFILE), linked into place when whole
    bool replacing = false;     // a file stood under the name when this one was made
    int failure = 0;
};

// Ends the process at once with status: every unfinished output file goes, finished outputs stay.
// Safe to call from a signal handler on any thread at any moment; never returns.
[[noreturn]] void endLeavingOnlyFinishedOutputs(int status);
