// The signals' handler ends the process through the output files' clean-up, which needs no lock
// and no allocation; the three signals are held off while it runs.
#include "interruption.h"

#include "output_file.h"

#include <atomic>

#include <signal.h>
#include <unistd.h>

namespace {

const int WATCHED[] = {SIGINT, SIGTERM, SIGHUP};

std::atomic<bool> interrupted{false};
std::atomic<bool> progressStanding{false};

void onInterruption(int signal)
{
    interrupted.store(true);
    if (progressStanding.load()) {
        const ssize_t ended = write(2, "\n", 1);
        (void)ended;
    }
    endLeavingOnlyFinishedOutputs(128 + signal);
}

} // namespace

void watchForInterruptions()
{
    struct sigaction action = {};
    action.sa_handler = onInterruption;
    sigemptyset(&action.sa_mask);
    for (const int signal : WATCHED) sigaddset(&action.sa_mask, signal);
    for (const int signal : WATCHED) {
        struct sigaction current;
        if (sigaction(signal, nullptr, &current) == 0 && current.sa_handler != SIG_IGN) {
            sigaction(signal, &action, nullptr);
        }
    }
}

void waitIfInterrupted()
{
    if (!interrupted.load()) return;
    for (;;) pause();
}

void noteProgressLine(bool standing)
{
    progressStanding.store(standing);
}
