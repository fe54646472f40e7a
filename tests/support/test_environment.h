// Per-test surroundings: a private temporary folder, a change of the current directory that is
// undone on scope exit, and one load run with its trace and message boxes captured.
#pragma once

#include "error_box_recorder.h"
#include "ilbm_image.h"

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

struct LoadOutcome {
    bool result = false;
    std::string trace;
    std::vector<RecordedBox> boxes;
};

// Runs loadFile with standard output captured and the box recorder emptied first.
inline LoadOutcome loadCaptured(IlbmImage& image, const std::string& path)
{
    // The recorder is shared, so boxes left by an earlier load would otherwise be counted as this
    // one's.
    errorBoxRecorder::clear();
    testing::internal::CaptureStdout();
    LoadOutcome outcome;
    outcome.result = image.loadFile(path.c_str());
    outcome.trace = testing::internal::GetCapturedStdout();
    outcome.boxes = errorBoxRecorder::boxes();
    return outcome;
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
