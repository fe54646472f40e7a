// The list of temporary names: fixed entries in static storage, each name guarded by a version
// that is odd while it is written, so the end reads a name only when it is whole. Only
// async-signal-safe calls on the end's path.
#include "temporary_names.h"

#include "output_file.h"

#include <atomic>
#include <cstring>
#include <ctime>

#include <pthread.h>
#include <signal.h>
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

[[noreturn]] void waitForTheEnd()
{
    for (;;) pause();
}

} // namespace

// No signal is taken on this thread during the step, so the end never waits for a step it has
// interrupted itself; a signal meanwhile goes to another thread or waits for the step's end.
NamingStep::NamingStep()
{
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &previousMask);
    // With the end's store of ending and load of namingSteps, one of the two sees the other: either
    // the end waits for this step, or the step sees the end, backs out and makes nothing.
    namingSteps.fetch_add(1);
    if (ending.load()) {
        namingSteps.fetch_sub(1);
        waitForTheEnd();
    }
}

NamingStep::~NamingStep()
{
    namingSteps.fetch_sub(1);
    pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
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
    // A file being made under a listed name is waited for.
    while (namingSteps.load() != 0) {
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
