// How many threads the test's own process runs on right now, and whether the renderer's
// worker threads can be seen at all: what shows a run's choice of threads, not its timing.
#pragma once

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <tlhelp32.h>
#else
#include <filesystem>
#endif

#include "base/worker_threads.h"
#include "render/plasma_bands.h"

namespace vt::test {

// The threads of this process: the renderer's workers are the only ones a run makes, so more
// than there were before it means they drew.
inline int ThreadsOfThisProcess() {
    int n = 0;
#ifdef _WIN32
    const HANDLE all = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (all == INVALID_HANDLE_VALUE) return 0;
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    const DWORD self = GetCurrentProcessId();
    for (BOOL more = Thread32First(all, &entry); more; more = Thread32Next(all, &entry))
        n += entry.th32OwnerProcessID == self;
    CloseHandle(all);
#else
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++n;
#endif
    return n;
}

// Whether a frame that is to be shared out would be: more than one usable core, or
// VT_RENDER_THREADS forcing a count.
inline bool WorkersCanBeSeen() { return UsableCores() > 1 || plasma_rows::ForcedRowThreads() > 0; }

// Whether a frame is drawn on the workers when the run chose `threaded`: VT_RENDER_THREADS
// decides instead where it is set.
inline bool WorkersExpected(bool threaded) {
    const int32_t forced = plasma_rows::ForcedRowThreads();
    return forced ? forced > 1 : threaded;
}

}  // namespace vt::test
