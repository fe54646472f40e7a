// The unit tests' message box: every call is recorded instead of shown, so a test can assert the
// exact text, caption and icon, and that one failure showed exactly one box.
#pragma once

#include "error_box.h"

#include <string>
#include <vector>

struct RecordedBox {
    std::string text;
    std::string caption;
    BoxIcon icon;
};

namespace errorBoxRecorder {

void clear();
const std::vector<RecordedBox>& boxes();

}  // namespace errorBoxRecorder
