// The viewer's memory, its placement of large blocks checked under Wine: every block goes to the
// lowest address where it fits, found here granule by granule, until the address space is full, so
// that freed pictures leave whole holes beside one another; a freed block is kept and handed out
// again, and a fresh cleared one is all zeros.
#include "viewer_memory.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr uint64_t GRANULE = 64u << 10;
constexpr uint64_t MIB = 1u << 20;

bool granuleFree(uint64_t address)
{
    void* range = VirtualAlloc(reinterpret_cast<void*>(static_cast<uintptr_t>(address)), GRANULE, MEM_RESERVE,
                               PAGE_NOACCESS);
    if (range != nullptr) {
        VirtualFree(range, 0, MEM_RELEASE);
    }
    return range != nullptr;
}

// The lowest address with bytes free from there, or 0: what Wine reports as reserved may be free,
// so every granule is tried.
uint64_t lowestFit(uint64_t bytes)
{
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    const uint64_t highest = uint64_t{reinterpret_cast<uintptr_t>(system.lpMaximumApplicationAddress)} + 1;
    const uint64_t granules = (bytes + GRANULE - 1) / GRANULE;
    uint64_t run = 0;
    for (uint64_t address = GRANULE; address + GRANULE <= highest; address += GRANULE) {
        run = granuleFree(address) ? run + 1 : 0;
        if (run == granules) {
            return address - (granules - 1) * GRANULE;
        }
    }
    return 0;
}

} // namespace

int main()
{
    ViewerMemory memory;
    int mismatches = 0;
    // Sizes that fill the low ranges first, then must pass over what lies between the higher ones.
    const uint64_t sizes[] = {1000, 590, 340, 16, 20, 5, 40, 1200, 300, 4, 7, 9, 100};
    std::vector<unsigned char*> held;
    for (unsigned turn = 0;; ++turn) {
        const uint64_t bytes = sizes[turn % (sizeof sizes / sizeof sizes[0])] * MIB;
        const uint64_t wanted = lowestFit(bytes);
        unsigned char* block = memory.allocateBuffer(bytes);
        const uint64_t placed = reinterpret_cast<uintptr_t>(block);
        std::printf("%5u MiB: lowest fit %08llx, placed at %08llx\n", static_cast<unsigned>(bytes / MIB),
                    static_cast<unsigned long long>(wanted), static_cast<unsigned long long>(placed));
        if (placed != wanted) {
            std::printf("  not the lowest fit\n");
            ++mismatches;
        }
        if (block == nullptr) {
            break;
        }
        held.push_back(block);
    }
    for (unsigned char* block : held) {
        memory.freeBuffer(block);
    }

    unsigned char* first = memory.allocateBuffer(8 * MIB);
    std::fill(first, first + 8 * MIB, static_cast<unsigned char>(0xAB));
    memory.freeBuffer(first);
    unsigned char* again = memory.allocateBuffer(8 * MIB);
    unsigned char* cleared = memory.allocateClearedBuffer(8 * MIB);
    if (again != first || cleared == nullptr || std::count(cleared, cleared + 8 * MIB, 0) != 8 * MIB) {
        std::printf("the kept block not handed out again, or the cleared block not all zeros\n");
        ++mismatches;
    }
    memory.freeBuffer(again);
    memory.freeBuffer(cleared);
    std::printf("%d of the placements and checks wrong\n", mismatches);
    return mismatches == 0 ? 0 : 1;
}
