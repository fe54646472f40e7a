// The signals are blocked in every thread and taken by one thread of their own with sigwait, so
// the clean-up runs as ordinary code, under the same lock as the steps that name and rename files.
#include "interruption.h"

#include "output_file.h"

#include <csignal>
#include <thread>

#include <pthread.h>
#include <signal.h>

void watchForInterruptions()
{
    sigset_t watched;
    sigemptyset(&watched);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction current;
        if (sigaction(signal, nullptr, &current) == 0 && current.sa_handler != SIG_IGN) sigaddset(&watched, signal);
    }
    if (sigisemptyset(&watched) || pthread_sigmask(SIG_BLOCK, &watched, nullptr) != 0) return;
    // Threads made from here on inherit the mask, so only this one takes the signals.
    std::thread([watched] {
        int signal = 0;
        while (sigwait(&watched, &signal) != 0) {
        }
        endLeavingOnlyFinishedOutputs(128 + signal);
    }).detach();
}
