// The watcher's role is reached only through handles its program hands it: the variable that
// names them, typed by a user or left over, makes no watcher of an ordinary start, and is gone
// before anything else could see it. What the watcher makes of its program's lines and of the
// screen once the program has gone. (The watcher at work: tests/e2e/win32.)
#include <gtest/gtest.h>

#include <windows.h>

#include <cinttypes>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/win32/win32_mode_watcher.h"

namespace vt {
namespace {

constexpr const char* kVariable = "VELVET_TIDE_MODE_WATCHER";

std::string Names(HANDLE pipe, HANDLE process) {
    char text[64];
    std::snprintf(text, sizeof text, "%" PRIxPTR ":%" PRIxPTR, reinterpret_cast<uintptr_t>(pipe),
                  reinterpret_cast<uintptr_t>(process));
    return text;
}

TEST(Win32ModeWatcher, OnlyHandedHandlesMakeAWatcher) {
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, nullptr, 0));
    HANDLE closed = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    CloseHandle(closed);
    const struct {
        const char* name;
        std::string value;
    } cases[] = {
        {"words", "watch please"},
        {"handles this process was never given", Names(closed, closed)},
        {"a pipe and this very process", Names(readEnd, GetCurrentProcess())},
        {"a pipe twice", Names(readEnd, readEnd)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(SetEnvironmentVariableA(kVariable, c.value.c_str()));
        EXPECT_FALSE(RunAsModeWatcherIfAsked().has_value()) << "an ordinary start became a watcher";
        EXPECT_EQ(GetEnvironmentVariableA(kVariable, nullptr, 0), 0u) << "the variable would reach the next start";
    }
    CloseHandle(readEnd);
    CloseHandle(writeEnd);
}

// The program (process 7) switched the 800x600x32 desktop to 640x480x16; the lines it wrote
// before its pipe broke, and the screen once it had gone. The desktop's mode goes back only
// when the program went without "restored" and the screen still has the program's size.
TEST(Win32ModeWatcher, PutsBackOnlyWhatTheProgramLeftSwitched) {
    const ScreenMode desktop{800, 600, 32, 60};
    const std::vector<std::string> introduced{"desktop 7 800 600 32 60", "target 640 480 16"};
    auto with = [&](std::vector<std::string> more) {
        std::vector<std::string> lines = introduced;
        lines.insert(lines.end(), more.begin(), more.end());
        return lines;
    };
    const struct {
        const char* name;
        std::vector<std::string> lines;
        ScreenMode now;
        bool putsBack;
    } cases[] = {
        {"went switched", introduced, {640, 480, 32, 60}, true},
        {"went switched, the screen shown at another depth", introduced, {640, 480, 16, 60}, true},
        {"said restored; the user chose 640x480 since", with({"restored"}), {640, 480, 32, 60}, false},
        {"said restored, then more", with({"restored", "target 640 480 16"}), {640, 480, 32, 60}, false},
        {"the user chose the same width, another height", introduced, {640, 400, 32, 60}, false},
        {"the user chose the same height, another width", introduced, {720, 480, 32, 60}, false},
        {"back at the desktop's", introduced, {800, 600, 32, 60}, false},
        {"the last mode put on counts", with({"target 320 240 16"}), {640, 480, 32, 60}, false},
        {"the last mode put on, still in force", with({"target 320 240 16"}), {320, 240, 32, 60}, true},
        {"never said a mode", {"desktop 7 800 600 32 60"}, {640, 480, 32, 60}, false},
        {"another process named first", {"desktop 8 800 600 32 60", "target 640 480 16"}, {640, 480, 32, 60}, false},
        {"not introduced", {"target 640 480 16", "desktop 7 800 600 32 60"}, {640, 480, 32, 60}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WatcherHearing hearing(7);
        for (const std::string& line : c.lines)
            if (!hearing.Hear(line)) break;
        const auto mode = hearing.ModeToPutBack(c.now);
        ASSERT_EQ(mode.has_value(), c.putsBack);
        if (mode) {
            EXPECT_TRUE(SameScreenMode(*mode, desktop));
            EXPECT_EQ(mode->frequency, desktop.frequency);
        }
    }
}

}  // namespace
}  // namespace vt
