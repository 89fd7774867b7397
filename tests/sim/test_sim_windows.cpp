// The simulated desktop's window half: exit, folders, windows, pointer, keys and clock behave
// as the programs under test rely on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sim/sim_desktop.h"

namespace vt {
namespace {

TEST(SimWindows, FoldersCommandLineAndShellAreTheTestsChoice) {
    SimDesktop sim;
    char buffer[250];
    EXPECT_EQ(sim.GetWindowsDirectoryA(buffer, sizeof buffer), 0u) << "unset folders answer 0";
    sim.SetWindowsDirectory("/tmp/win");
    sim.SetSystemDirectory("/tmp/sys");
    // The answer is the length without the terminating null, and "/tmp/win" has 8 characters.
    EXPECT_EQ(sim.GetWindowsDirectoryA(buffer, sizeof buffer), 8u);
    EXPECT_STREQ(buffer, "/tmp/win");
    // The size needed counts the null as well: 8 characters of "/tmp/sys" plus 1 is 9. A caller
    // tells a short buffer by an answer that is not below the size it passed.
    EXPECT_EQ(sim.GetSystemDirectoryA(buffer, 4), 9u) << "too small: the size needed";
    // One arranged failure is used up by one call, so the first call below answers 0 and the
    // second works again.
    sim.FailNext(Op::GetSystemDirectoryA);
    EXPECT_EQ(sim.GetSystemDirectoryA(buffer, sizeof buffer), 0u);
    EXPECT_EQ(sim.GetSystemDirectoryA(buffer, sizeof buffer), 8u);

    sim.SetCommandLine("\"C:\\a b\\x.scr\" /s");
    sim.SetExeName("x");
    EXPECT_STREQ(sim.GetCommandLineA(), "\"C:\\a b\\x.scr\" /s");
    EXPECT_EQ(sim.GetExeName(), "x");
    sim.ShellExecuteA(nullptr, nullptr, "http://example.org/", "", "", SW_HIDE);
    ASSERT_EQ(sim.ShellExecutes().size(), 1u);
    // A null verb is logged as an absent value, which keeps it apart from an empty string.
    EXPECT_FALSE(sim.ShellExecutes()[0].verb.has_value());
    EXPECT_EQ(sim.ShellExecutes()[0].file, "http://example.org/");
}

TEST(SimWindows, WindowsMoveAndKeepTheirTopmostState) {
    SimDesktop sim;
    // The rectangle is left, top, right, bottom, so this window is 100 wide and 200 high.
    // SetWindowPos below takes a width and a height instead.
    HWND w = sim.AddWindow("Other", {10, 20, 110, 220});
    EXPECT_EQ(sim.FindWindowA(nullptr, "Other"), w);
    RECT r{};
    ASSERT_TRUE(sim.GetWindowRect(w, &r));
    EXPECT_EQ(r.left, 10);
    sim.SetWindowPos(w, HWND_TOPMOST, -1000, -1000, 7000, 5000, 0);
    EXPECT_TRUE(sim.IsTopmost(w));
    r = sim.WindowRect(w);
    EXPECT_EQ(r.left, -1000);
    // Top plus height: -1000 + 5000 = 4000.
    EXPECT_EQ(r.bottom, 4000);
    sim.SetWindowPos(w, HWND_NOTOPMOST, 10, 20, 100, 200, 0);
    EXPECT_FALSE(sim.IsTopmost(w));
    sim.RemoveWindow(w);
    EXPECT_EQ(sim.FindWindowA(nullptr, "Other"), nullptr);
}

TEST(SimWindows, PointerKeysAndClockFollowTheirScripts) {
    SimDesktop sim;
    sim.SetCursorPos({5, 6});
    // The script counts calls: two more still see x = 5, and the third sees 6.
    sim.MovePointerAfterCalls(2, {6, 6});
    POINT p{};
    for (int call = 1; call <= 3; ++call) {
        sim.GetCursorPos(&p);
        EXPECT_EQ(p.x, call <= 2 ? 5 : 6) << "call " << call;
    }

    // Queued ahead of 'A' on purpose: the WM_KEYDOWN filter has to pass over it and still find the
    // key behind it.
    sim.QueueSysKeyDown('X');
    // The 1 holds the key back for one poll, so the first peek finds nothing and the second gets
    // it.
    sim.QueueKeyDown('A', 1);
    MSG msg{};
    EXPECT_FALSE(sim.PeekMessageA(&msg, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE)) << "not yet";
    EXPECT_TRUE(sim.PeekMessageA(&msg, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE));
    EXPECT_EQ(msg.wParam, WPARAM{'A'});
    EXPECT_FALSE(sim.PeekMessageA(&msg, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE));
    EXPECT_EQ(sim.PendingMessages(), 1u) << "the sys-key stays queued";

    // A key is for the window that has the keyboard (here the last one added), not any other.
    const HWND other = sim.AddWindow("other", RECT{0, 0, 10, 10});
    const HWND focused = sim.AddWindow("focused", RECT{0, 0, 10, 10});
    sim.QueueKeyDown('B');
    // The refused peek must leave 'B' in the queue, or the next one would have nothing to find.
    EXPECT_FALSE(sim.PeekMessageA(&msg, other, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE));
    EXPECT_TRUE(sim.PeekMessageA(&msg, focused, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, focused);

    // 0xFFFFFFFE + 3 is 0x100000001, of which a 32-bit DWORD keeps 1.
    sim.SetClockSteps(0xFFFFFFFE, 3);
    EXPECT_EQ(sim.GetTickCount(), 0xFFFFFFFEu);
    EXPECT_EQ(sim.GetTickCount(), 1u) << "wraps around";
    // The function gets the number of earlier GetTickCount calls, those under the old clock
    // included: two so far, so it answers 2 * 10 = 20.
    sim.SetClock([](uint64_t n) { return static_cast<DWORD>(n * 10); });
    EXPECT_EQ(sim.GetTickCount(), 20u);
}

}  // namespace
}  // namespace vt
