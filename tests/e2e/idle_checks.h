// What the idle watcher's end-to-end suites check alike on every desktop, whatever starts the
// watcher there.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <sstream>
#include <string>

#include "harness.h"

namespace vt::e2e {

// What a process wrote into `path`, all of it.
inline std::string WrittenText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// `second`, a watcher started while `first` holds the session, is refused at once with one
// line (its standard error in `secondErrors`); `first` goes on, and SIGINT ends it with 0.
inline void ExpectSecondWatcherRefused(Process& first, Process& second, const std::string& secondErrors) {
    EXPECT_EQ(second.WaitExit(kExitTimeout), std::optional<int>(1));
    EXPECT_EQ(WrittenText(secondErrors), "velvettide: another idle watcher runs in this session\n");
    EXPECT_TRUE(first.Running());
    first.Signal(SIGINT);
    EXPECT_EQ(first.WaitExit(kExitTimeout), std::optional<int>(0));
}

// SIGTERM to `watcher` during its run (its one child): both end, the watcher with 0.
inline void ExpectSigtermEndsWatcherAndRun(Process& watcher) {
    const std::vector<pid_t> runs = ChildrenOf(watcher.Pid());
    ASSERT_EQ(runs.size(), 1u);
    watcher.Signal(SIGTERM);
    EXPECT_EQ(watcher.WaitExit(kExitTimeout), std::optional<int>(0));
    EXPECT_TRUE(WaitUntil([&] { return ProcessEnded(runs[0]); }, kExitTimeout)) << "the run outlived the watcher";
}

}  // namespace vt::e2e
