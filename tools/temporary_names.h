// The names this process's unfinished output files have on disk, kept where a signal handler can
// read them without a lock or an allocation, so that a stopped run can remove them all. Making a
// file under a listed name happens inside a NamingStep, which the end waits for, so no file can
// appear behind the clean-up's back.
#pragma once

#include <string>

#include <signal.h>

class NamingStep {
public:
    // Never returns once the process is ending: the end is on its way.
    NamingStep();
    ~NamingStep();
    NamingStep(const NamingStep&) = delete;
    NamingStep& operator=(const NamingStep&) = delete;

private:
    sigset_t previousMask;
};

// Lists name before its file is made; returns the entry, or -1 when the name cannot be listed
// (longer than any path, or more files under way than a run ever has), which leaves it unguarded.
int listTemporaryName(const std::string& name);
// Takes the entry off the list once its file has been renamed or removed; entry becomes -1.
void unlistTemporaryName(int& entry);
