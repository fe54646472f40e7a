// Per-test surroundings: a private temporary folder, a change of the current directory that is
// undone on scope exit, and one load run with its trace and message boxes recorded by the record's
// host, from a file or from bytes in memory.
#pragma once

#include "ilbm_builder.h"
#include "ilbm_image.h"
#include "recording_host.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <stdlib.h>
#include <unistd.h>

// The folder lives as long as the object. Copying is deleted because two owners would both remove
// the same folder. path_ stays empty when mkdtemp fails, which is how a caller can tell.
class TempDir {
public:
    TempDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "brackwen-unit-XXXXXX").string();
        // mkdtemp overwrites the six X characters in place and needs a terminated, writable
        // buffer, hence the copy with its own null byte.
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (mkdtemp(buffer.data())) path_ = buffer.data();
    }
    ~TempDir()
    {
        // The error_code overload keeps a failed removal from throwing out of a destructor.
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

class CurrentDirGuard {
public:
    // previous_ is set in the initialiser list, before the body changes the directory. If that
    // change throws, the old directory is still current.
    explicit CurrentDirGuard(const std::string& directory)
        : previous_(std::filesystem::current_path())
    {
        std::filesystem::current_path(directory);
    }
    ~CurrentDirGuard()
    {
        std::error_code ignored;
        std::filesystem::current_path(previous_, ignored);
    }
    CurrentDirGuard(const CurrentDirGuard&) = delete;
    CurrentDirGuard& operator=(const CurrentDirGuard&) = delete;

private:
    std::filesystem::path previous_;
};

// What a picture loaded from memory is called in the trace.
constexpr char MEMORY_PICTURE_NAME[] = "picture.iff";

struct LoadOutcome {
    bool result = false;
    std::string trace;
    std::vector<RecordedBox> boxes;
};

// The recording host a test's record was made with; a test that forgot it fails here. The record
// may be const: its host is not part of it.
inline RecordingHost& recordingHostOf(const IlbmImage& image)
{
    static RecordingHost unrecorded;
    RecordingHost* host = dynamic_cast<RecordingHost*>(&image.host());
    if (host == nullptr) {
        ADD_FAILURE() << "the record was not made with a RecordingHost";
        return unrecorded;
    }
    return *host;
}

// Runs a load with its host's record emptied first, and takes what it recorded.
template <typename Load>
LoadOutcome recordLoad(IlbmImage& image, Load load)
{
    RecordingHost& host = recordingHostOf(image);
    host.clear();
    LoadOutcome outcome;
    outcome.result = load();
    outcome.trace = host.trace;
    outcome.boxes = host.boxes;
    host.clear();
    return outcome;
}

// loadFile on a file.
inline LoadOutcome loadCaptured(IlbmImage& image, const std::string& path)
{
    return recordLoad(image, [&] { return image.loadFile(path.c_str()); });
}

// loadBytes on a picture in memory; name stands for its path in the trace.
inline LoadOutcome loadCaptured(IlbmImage& image, const Bytes& bytes, const char* name = MEMORY_PICTURE_NAME)
{
    return recordLoad(image, [&] { return image.loadBytes(bytes.data(), bytes.size(), name); });
}

// The two ways a test picture reaches the walk: bytes in memory, or a file written for it, where the
// reader has a buffer of its own to refill and a stream to seek.
enum class PictureRoute { Memory, File };

inline const char* routeName(PictureRoute route)
{
    return route == PictureRoute::File ? "from a file" : "from memory";
}

// What the trace calls a picture loaded by route: path for a file, MEMORY_PICTURE_NAME otherwise.
inline std::string tracedName(PictureRoute route, const std::string& path)
{
    return route == PictureRoute::File ? path : MEMORY_PICTURE_NAME;
}

// bytes loaded by route, the file (if any) written at path first.
inline LoadOutcome loadCaptured(IlbmImage& image, const Bytes& bytes, PictureRoute route, const std::string& path)
{
    if (route == PictureRoute::File) return loadCaptured(image, IlbmBuilder::writeFile(path, bytes));
    return loadCaptured(image, bytes);
}

// A final newline adds no empty line, but an empty line between two others is kept: "a\n\nb\n"
// gives "a", "" and "b".
inline std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}
