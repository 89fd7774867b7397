// The watcher's role is reached only through handles its program hands it: the variable that
// names them, typed by a user or left over, makes no watcher of an ordinary start, and is gone
// before anything else could see it. (The watcher at work: tests/e2e/win32.)
#include <gtest/gtest.h>

#include <windows.h>

#include <cinttypes>
#include <cstdio>
#include <string>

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

}  // namespace
}  // namespace vt
