// Moving a zoomed picture that is larger than the client area: its offset from the centred place,
// kept within the picture's own edges, and the offset after an arrow key, a drag or a zoom, as
// plain arithmetic with no Windows or GL call in it (view_window.cpp and scene_drawing.cpp apply
// it), so that native tests run it directly.
#pragma once

#include <cstdint>

// How far the picture lies from its centred place, in client pixels, x to the right and y upwards
// (the GL's directions). Zero is the centred picture as it is drawn with no pan at all.
struct PanOffset {
    int32_t x;
    int32_t y;
};

inline bool operator==(PanOffset a, PanOffset b)
{
    return a.x == b.x && a.y == b.y;
}

inline bool operator!=(PanOffset a, PanOffset b)
{
    return !(a == b);
}

// What a pan is kept within: the client area and the zoomed picture.
struct PanScene {
    int32_t clientWidth;
    int32_t clientHeight;
    int32_t scaledWidth;
    int32_t scaledHeight;
};

// The offsets one axis allows: at most the picture's border reaches the client area's border, so
// `lowest` puts the picture's right (or top) edge on the client's and `highest` its left (or
// bottom) edge. Both are 0 when the picture fits the axis: a picture that fits stays centred.
struct PanRange {
    int32_t lowest;
    int32_t highest;
};

PanRange panRange(int32_t client, int32_t scaled);
PanOffset clampPan(PanOffset offset, const PanScene& scene);

// Virtual-key codes of the arrow keys (VK_LEFT, VK_UP, VK_RIGHT, VK_DOWN).
constexpr uintptr_t KEY_LEFT = 0x25;
constexpr uintptr_t KEY_UP = 0x26;
constexpr uintptr_t KEY_RIGHT = 0x27;
constexpr uintptr_t KEY_DOWN = 0x28;

// An eighth of a client area's side, to the nearest pixel, at least one.
int32_t panStep(int32_t client);

// An arrow key moves the view over the picture by an eighth of the client area that way (the
// picture moves the other way), as a scroll bar's arrow does; toEdge (Ctrl) goes on to the
// picture's edge on that side. Any other key leaves the offset as it is.
PanOffset panAfterKey(PanOffset offset, uintptr_t virtualKey, bool toEdge, const PanScene& scene);

// The offset after a zoom that changed the zoom and, through the window's fit, perhaps the client
// area: the picture point under the client area's centre stays there, to the nearest pixel, as
// far as the edges allow. An axis that is centred stays centred, so a picture nobody moved is
// drawn exactly as without a pan.
PanOffset panAfterZoom(PanOffset offset, const PanScene& before, int32_t zoomBefore,
                       const PanScene& after, int32_t zoomAfter);

// A drag with the left button: the picture follows the pointer, so the picture point grabbed stays
// under it as far as the edges allow. Pointer positions are client coordinates (y downwards).
struct PanDrag {
    bool active;
    int32_t anchorX;         // pointer and offset the drag measures from
    int32_t anchorY;
    PanOffset anchorOffset;
    int32_t lastX;           // pointer at the last move
    int32_t lastY;
    PanOffset lastOffset;    // offset that move left

    void begin(int32_t x, int32_t y, PanOffset offset);
    // The offset for the pointer at (x, y). When something else (a zoom, a reset, a resize) has
    // moved the picture since the last move, the drag goes on from there.
    PanOffset moveTo(int32_t x, int32_t y, PanOffset current, const PanScene& scene);
    void end();
};
