// The tests' host of the decoder: every box and trace line is recorded instead of shown, so a test
// can assert the exact text, caption and icon, that one failure showed exactly one box, and the
// trace line by line; a limit per host drives the allocation failures without using the memory. Its
// memory is malloc's, or another host's (the viewer's, say) that it is given.
#pragma once

#include "decoder_host.h"

#include <string>
#include <vector>

struct RecordedBox {
    std::string text;
    std::string caption;
    BoxIcon icon;
};

class RecordingHost : public DecoderHost {
public:
    RecordingHost() = default;
    explicit RecordingHost(uint64_t limit) : DecoderHost(limit) {}
    // Blocks come from memory's allocate and go back through its release; the limit stays this host's.
    explicit RecordingHost(DecoderHost& memory) : memorySource(&memory) {}

    void showBox(const char* text, const char* caption, BoxIcon icon) override
    {
        boxes.push_back({text != nullptr ? text : "", caption != nullptr ? caption : "", icon});
    }
    void writeTraceLine(const char* line) override { trace.append(line).push_back('\n'); }
    void* allocate(size_t bytes, bool cleared) override
    {
        return memorySource != nullptr ? memorySource->allocate(bytes, cleared) : DecoderHost::allocate(bytes, cleared);
    }
    void release(void* block) override
    {
        if (memorySource != nullptr) {
            memorySource->release(block);
        } else {
            DecoderHost::release(block);
        }
    }

    // Forgets what was recorded (not the limit or its refusals).
    void clear()
    {
        boxes.clear();
        trace.clear();
    }

    std::vector<RecordedBox> boxes;
    std::string trace;  // every line with its newline, as standard output would hold it

private:
    DecoderHost* memorySource = nullptr;
};
