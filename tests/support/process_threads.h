// How many threads the test's own process runs on right now, and whether the renderer's
// worker threads can be seen at all: what shows a run's choice of threads, not its timing.
#pragma once

#include <filesystem>

#include "base/worker_threads.h"
#include "render/plasma_bands.h"

namespace vt::test {

// The renderer's workers are the only threads a run makes, so more than one means they drew.
inline int ThreadsOfThisProcess() {
    int n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++n;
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
