// Records every showMessageBox call of the decoder and the palette export for the unit tests.
#include "error_box_recorder.h"

namespace {

std::vector<RecordedBox>& recorded()
{
    static std::vector<RecordedBox> boxes;
    return boxes;
}

}  // namespace

void showMessageBox(const char* text, const char* caption, BoxIcon icon)
{
    recorded().push_back({text ? text : "", caption ? caption : "", icon});
}

namespace errorBoxRecorder {

void clear() { recorded().clear(); }

const std::vector<RecordedBox>& boxes() { return recorded(); }

}  // namespace errorBoxRecorder
