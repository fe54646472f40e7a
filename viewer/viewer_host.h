// The viewer's host of the decoder and the export: their boxes are the viewer's MessageBoxA with
// no owner window, the trace goes to standard output, and memory is the viewer's (viewer_memory.h).
#pragma once

#include "viewer_memory.h"

class ViewerHost : public ViewerMemory {
public:
    void showBox(const char* text, const char* caption, BoxIcon icon) override;
};
