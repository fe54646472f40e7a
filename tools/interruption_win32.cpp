// Ctrl-C on Windows: the console's control handler runs on a thread of its own, so the clean-up
// runs as ordinary code under the same lock as the steps that name and move files. The exit status
// is a POSIX shell's for the signal each event stands for: Ctrl-C and Ctrl-Break 130 (SIGINT), a
// closed console 129 (SIGHUP), a log-off or shutdown 143 (SIGTERM).
#include "interruption.h"

#include "output_file.h"

#include <atomic>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace {

std::atomic<bool> interrupted{false};
std::atomic<bool> progressStanding{false};

constexpr int SIGNAL_HANGUP = 1;
constexpr int SIGNAL_INTERRUPT = 2;
constexpr int SIGNAL_TERMINATE = 15;

BOOL WINAPI onConsoleEvent(DWORD event)
{
    interrupted = true;
    if (progressStanding) {
        DWORD written = 0;
        WriteFile(GetStdHandle(STD_ERROR_HANDLE), "\n", 1, &written, nullptr);
    }
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        endLeavingOnlyFinishedOutputs(128 + SIGNAL_INTERRUPT);
    case CTRL_CLOSE_EVENT:
        endLeavingOnlyFinishedOutputs(128 + SIGNAL_HANGUP);
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        endLeavingOnlyFinishedOutputs(128 + SIGNAL_TERMINATE);
    default:
        interrupted = false;
        return FALSE;
    }
}

} // namespace

void watchForInterruptions()
{
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

void waitIfInterrupted()
{
    while (interrupted) Sleep(INFINITE);
}

void noteProgressLine(bool standing)
{
    progressStanding = standing;
}
