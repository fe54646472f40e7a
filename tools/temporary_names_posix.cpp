// The list of temporary names: fixed entries in static storage, each name guarded by a version
// that is odd while it is written, so the end reads a name only when it is whole. Only
// async-signal-safe calls on the end's path.
#include "temporary_names.h"

#include "output_file.h"

#include <atomic>
#include <cstring>
#include <ctime>

#include <unistd.h>

namespace {

constexpr size_t NAME_ROOM = 4096;
// More than files are ever converted at once: -j takes at most 1024.
constexpr size_t ENTRIES = 1040;

// Plain arrays in zeroed static storage: nothing runs at start-up, and only the pages of entries
// in use are ever touched.
std::atomic<bool> taken[ENTRIES];
std::atomic<unsigned> versions[ENTRIES];
char names[ENTRIES][NAME_ROOM];
std::atomic<bool> ending{false};
std::atomic<unsigned> namingSteps{0};
thread_local bool namingHere = false;

[[noreturn]] void waitForTheEnd()
{
    for (;;) pause();
}

} // namespace

NamingStep::NamingStep()
{
    // With the end's store of ending and load of namingSteps, one of the two sees the other.
    namingSteps.fetch_add(1);
    namingHere = true;
    if (ending.load()) waitForTheEnd();
}

NamingStep::~NamingStep()
{
    namingHere = false;
    namingSteps.fetch_sub(1);
}

int listTemporaryName(const std::string& name)
{
    if (name.size() >= NAME_ROOM) return -1;
    for (size_t i = 0; i < ENTRIES; ++i) {
        bool free = false;
        if (!taken[i].compare_exchange_strong(free, true)) continue;
        versions[i].fetch_add(1);
        std::memcpy(names[i], name.c_str(), name.size() + 1);
        versions[i].fetch_add(1);
        return static_cast<int>(i);
    }
    return -1;
}

void unlistTemporaryName(int& entry)
{
    if (entry < 0) return;
    versions[entry].fetch_add(1);
    names[entry][0] = '\0';
    versions[entry].fetch_add(1);
    taken[entry].store(false);
    entry = -1;
}

void endLeavingOnlyFinishedOutputs(int status)
{
    if (ending.exchange(true)) waitForTheEnd();
    // A file being made under a listed name is waited for, except by the thread making it, whose
    // name is listed already or whose file is not made yet.
    const unsigned own = namingHere ? 1u : 0u;
    while (namingSteps.load() > own) {
        const timespec pause = {0, 100000};
        nanosleep(&pause, nullptr);
    }
    char name[NAME_ROOM];
    for (size_t i = 0; i < ENTRIES; ++i) {
        if (!taken[i].load()) continue;
        const unsigned before = versions[i].load();
        if (before % 2 != 0) continue;  // being written or cleared: its file is not there
        size_t length = 0;
        for (const volatile char* at = names[i]; length + 1 < NAME_ROOM && at[length] != '\0'; ++length) {
            name[length] = at[length];
        }
        name[length] = '\0';
        std::atomic_thread_fence(std::memory_order_acquire);
        if (versions[i].load() == before && length != 0) unlink(name);
    }
    _exit(status);
}
