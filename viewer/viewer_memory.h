// The viewer's memory, the 32-bit address space's rule: large blocks placed at the lowest address
// where they fit (block_placement_win32.cpp), so that a freed picture leaves one whole hole beside
// the GL's mappings, and the two large blocks freed last kept for the next allocations of about
// their size (the next picture's body and picture), whose pages are then already touched. Boxes
// and trace stay the base host's; the viewer's own host adds its box (viewer_host.h).
#pragma once

#include "decoder_host.h"

#include <atomic>
#include <cstddef>

class ViewerMemory : public DecoderHost {
public:
    ViewerMemory() = default;
    // The kept blocks go back, and blocks freed from now on go straight back too.
    ~ViewerMemory() override;

    void* allocate(size_t bytes, bool cleared) override;
    void release(void* block) override;

private:
    static constexpr unsigned KEPT_BLOCKS = 2;

    void lock();
    void unlock();
    // A kept block of at least wanted bytes and at most twice that, the smallest such, or null.
    void* take(size_t wanted);
    // Keeps a freed large block; returns the one it displaces (or the block itself once closed).
    void* keep(void* freed, size_t freedSize);
    // Gives back every kept block; with close, also every block freed from now on.
    void drop(bool close);
    // A fresh large block, placed; when there is no room, again without the kept blocks.
    void* allocateFresh(size_t bytes, bool cleared);

    std::atomic_flag busy = ATOMIC_FLAG_INIT;
    void* kept[KEPT_BLOCKS] = {nullptr, nullptr};  // kept[0] freed last
    size_t keptSize[KEPT_BLOCKS] = {0, 0};
    bool closed = false;
};
