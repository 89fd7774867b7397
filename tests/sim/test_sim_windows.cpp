// The simulated desktop's window half: the dialog script, posted messages, message boxes,
// exit, folders, windows, pointer, keys and clock behave as the programs under test rely on.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/sim/sim_desktop.h"

namespace vt {
namespace {

using sim::ProcessExit;
using sim::RunUntilExit;
using sim::ScriptError;
using sim::ScriptExhausted;

constexpr int kSlider = 10;
constexpr int kCheck = 11;
constexpr int kHelpButton = 12;
constexpr int kEdit = 13;

const std::array<ControlTemplate, 6> kControls = {{
    {IDOK, ControlKind::PushButton, "OK", 0, 0, 20, 10, WS_CHILD | BS_DEFPUSHBUTTON, 0},
    {IDCANCEL, ControlKind::PushButton, "Cancel", 0, 0, 20, 10, WS_CHILD, 0},
    {kSlider, ControlKind::Slider, "", 0, 0, 20, 10, WS_CHILD | WS_TABSTOP, 0},
    {kCheck, ControlKind::CheckBox, "Check", 0, 0, 20, 10, WS_CHILD | BS_AUTOCHECKBOX, 0},
    {kHelpButton, ControlKind::PushButton, "Help", 0, 0, 20, 10, WS_CHILD, 0},
    {-1, ControlKind::Label, "Label", 0, 0, 20, 10, WS_CHILD, 0},
}};
const DialogTemplate kMain{102, "Main", 0, 0, 200, 100, "MS Sans Serif", 8, WS_POPUP | WS_CAPTION, 0, kControls};

const std::array<ControlTemplate, 1> kHelpControls = {{
    {kEdit, ControlKind::Edit, "", 0, 0, 100, 100, WS_CHILD | WS_TABSTOP | ES_MULTILINE, 0},
}};
const DialogTemplate kHelp{130, "Help", 0, 0, 100, 100, "MS Sans Serif", 8, WS_POPUP, 0, kHelpControls};

// A dialog that notes every message and what the check box said when its click arrived.
struct Recorder : DialogEvents {
    SimDesktop& sim;
    HWND hwnd = nullptr;
    std::vector<std::string> seen;
    std::function<void(UINT, int)> onCommand;
    explicit Recorder(SimDesktop& s) : sim(s) {}
    BOOL OnInitDialogMessage(HWND h) override {
        hwnd = h;
        seen.push_back("init");
        return TRUE;
    }
    void OnCommandMessage(UINT notification, int id) override {
        seen.push_back((notification == BN_CLICKED ? "click " : "change ") + std::to_string(id));
        if (onCommand) onCommand(notification, id);
        if (notification == BN_CLICKED && (id == IDOK || id == IDCANCEL)) sim.EndDialog(hwnd, id);
    }
    void OnPaintMessage() override { seen.push_back("paint"); }
};

TEST(SimDialog, RunsTheScriptInOrderAndReturnsTheEndDialogValue) {
    SimDesktop sim;
    Recorder dlg(sim);
    int checkAtClick = -1;
    dlg.onCommand = [&](UINT, int id) {
        if (id == kCheck) checkAtClick = static_cast<int>(sim.SendMessageA(sim.GetDlgItem(dlg.hwnd, kCheck), BM_GETCHECK, 0, 0));
    };
    sim.QueueDrag(kSlider, 150);
    sim.QueueClick(kCheck);
    sim.QueueInspect([&](SimDesktop& s) {
        EXPECT_EQ(s.SliderPos(kSlider), 100);  // clamped
        EXPECT_EQ(s.CheckState(kCheck), 1);
        EXPECT_EQ(s.WindowCaption(s.ActiveDialog()), "Main");
        EXPECT_EQ(s.FindWindowA(nullptr, "main"), s.ActiveDialog());
    });
    sim.QueuePaint();
    sim.QueueEnter();
    EXPECT_EQ(sim.DoModal(kMain, nullptr, dlg), IDOK);
    EXPECT_EQ(checkAtClick, 1) << "an auto check box toggles before its click reaches the dialog";
    EXPECT_EQ(dlg.seen, (std::vector<std::string>{"init", "paint", "click 11", "paint", "click 1"}));
    EXPECT_EQ(sim.ModalDepth(), 0);
    EXPECT_EQ(sim.FindWindowA(nullptr, "Main"), nullptr) << "a closed dialog is no window";
    ASSERT_EQ(sim.Dialogs().size(), 1u);
    EXPECT_FALSE(sim.Dialogs()[0].open);
    EXPECT_EQ(sim.Dialogs()[0].result, IDOK);
}

TEST(SimDialog, EscapeAndTheCloseBoxCancel) {
    for (int closeBox = 0; closeBox < 2; ++closeBox) {
        SimDesktop sim;
        Recorder dlg(sim);
        closeBox ? sim.QueueCloseBox() : sim.QueueEscape();
        EXPECT_EQ(sim.DoModal(kMain, nullptr, dlg), IDCANCEL);
    }
}

TEST(SimDialog, NestedDialogsShareOneScript) {
    SimDesktop sim;
    Recorder outer(sim), inner(sim);
    intptr_t innerResult = 0;
    outer.onCommand = [&](UINT, int id) {
        if (id == kHelpButton) innerResult = sim.DoModal(kHelp, nullptr, inner);
    };
    sim.QueueClick(kHelpButton);
    sim.QueueInspect([](SimDesktop& s) { EXPECT_EQ(s.ModalDepth(), 2); });
    sim.QueueEscape();  // closes the help window
    sim.QueueInspect([](SimDesktop& s) { EXPECT_EQ(s.ModalDepth(), 1); });
    sim.QueueEnter();  // closes the main one
    EXPECT_EQ(sim.DoModal(kMain, nullptr, outer), IDOK);
    EXPECT_EQ(innerResult, IDCANCEL);
}

TEST(SimDialog, AnEmptyScriptFailsLoudlyAndClosesTheDialog) {
    SimDesktop sim;
    Recorder dlg(sim);
    EXPECT_THROW(sim.DoModal(kMain, nullptr, dlg), ScriptExhausted);
    EXPECT_EQ(sim.ModalDepth(), 0);
}

TEST(SimDialog, StepsThatCannotBeDoneAreErrors) {
    const std::vector<std::function<void(SimDesktop&)>> steps = {
        [](SimDesktop& s) { s.QueueClick(999); },
        [](SimDesktop& s) { s.QueueClick(kSlider); },
        [](SimDesktop& s) { s.QueueDrag(kCheck, 5); },
        [](SimDesktop& s) { s.QueueType(kSlider, "x"); },
    };
    for (const auto& queue : steps) {
        SimDesktop sim;
        Recorder dlg(sim);
        queue(sim);
        EXPECT_THROW(sim.DoModal(kMain, nullptr, dlg), ScriptError);
    }
}

TEST(SimDialog, ExitInsideAHandlerEndsTheRunAndClosesEveryDialog) {
    SimDesktop sim;
    Recorder outer(sim), inner(sim);
    outer.onCommand = [&](UINT, int id) {
        if (id == kHelpButton) sim.DoModal(kHelp, nullptr, inner);
    };
    inner.onCommand = [&](UINT, int) { sim.exit(0); };
    sim.QueueClick(kHelpButton);
    sim.QueueType(kEdit, "x");
    EXPECT_EQ(RunUntilExit([&] { sim.DoModal(kMain, nullptr, outer); }), 0);
    EXPECT_EQ(sim.ExitCode(), 0);
    EXPECT_EQ(sim.ModalDepth(), 0);
    EXPECT_EQ(RunUntilExit([] {}), -1);
}

// The help window's pattern: text set from the program (no EN_CHANGE), a posted EM_SETSEL
// that runs after the focus selected everything, a typed change restored by the handler.
struct HelpLike : Recorder {
    using Recorder::Recorder;
    bool post = true;
    BOOL OnInitDialogMessage(HWND h) override {
        Recorder::OnInitDialogMessage(h);
        HWND edit = sim.GetDlgItem(h, kEdit);
        sim.SetWindowTextA(edit, "help text");
        if (post) sim.PostMessageA(edit, EM_SETSEL, static_cast<WPARAM>(-1), 1);
        else sim.SendMessageA(edit, EM_SETSEL, static_cast<WPARAM>(-1), 1);
        return TRUE;
    }
    void OnCommandMessage(UINT notification, int id) override {
        Recorder::OnCommandMessage(notification, id);
        if (notification == EN_CHANGE) sim.SetWindowTextA(sim.GetDlgItem(hwnd, kEdit), "help text");
    }
};

TEST(SimDialog, PostedSelectionRunsAfterTheFocusSelectsTheEdit) {
    for (bool post : {true, false}) {
        SimDesktop sim;
        HelpLike dlg(sim);
        dlg.post = post;
        sim.QueueInspect([&](SimDesktop& s) {
            EXPECT_EQ(s.HasSelection(kEdit), !post) << (post ? "posted" : "sent");
            EXPECT_EQ(s.ControlText(kEdit), "help text");
        });
        sim.QueueType(kEdit, "typed");
        sim.QueueInspect([](SimDesktop& s) { EXPECT_EQ(s.ControlText(kEdit), "help text"); });
        sim.QueueEscape();
        sim.DoModal(kHelp, nullptr, dlg);
        // One EN_CHANGE for the typing, none for the program's own SetWindowTextA calls.
        EXPECT_EQ(std::count(dlg.seen.begin(), dlg.seen.end(), "change 13"), 1);
    }
}

TEST(SimDialog, SlidersAndCheckBoxesAnswerTheirMessages) {
    SimDesktop sim;
    Recorder dlg(sim);
    sim.QueueInspect([&](SimDesktop& s) {
        HWND slider = s.GetDlgItem(dlg.hwnd, kSlider), check = s.GetDlgItem(dlg.hwnd, kCheck);
        for (auto [in, out] : {std::pair{-5, 0}, {42, 42}, {101, 100}}) {
            s.SendMessageA(slider, TBM_SETPOS, TRUE, in);
            EXPECT_EQ(s.SendMessageA(slider, TBM_GETPOS, 0, 0), out);
        }
        s.SendMessageA(check, BM_SETCHECK, 1, 0);
        EXPECT_EQ(s.SendMessageA(check, BM_GETCHECK, 0, 0), 1);
        HICON icon = s.LoadIconA(128);
        s.SendMessageA(dlg.hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
        EXPECT_EQ(s.Dialogs().back().bigIcon, icon);
        EXPECT_EQ(s.Dialogs().back().smallIcon, nullptr);
    });
    sim.QueueEscape();
    sim.DoModal(kMain, nullptr, dlg);
}

TEST(SimWindows, MessageBoxesAreRecordedAndAnsweredWithoutScriptSteps) {
    SimDesktop sim;
    EXPECT_EQ(sim.MessageBoxA(nullptr, "Could not blit", nullptr, MB_OK), IDOK);
    ASSERT_EQ(sim.MessageBoxes().size(), 1u);
    EXPECT_EQ(sim.MessageBoxes()[0].text, "Could not blit");
    EXPECT_FALSE(sim.MessageBoxes()[0].caption.has_value());
    EXPECT_EQ(sim.ScriptStepsLeft(), 0u);
}

TEST(SimWindows, FoldersCommandLineAndShellAreTheTestsChoice) {
    SimDesktop sim;
    char buffer[250];
    EXPECT_EQ(sim.GetWindowsDirectoryA(buffer, sizeof buffer), 0u) << "unset folders answer 0";
    sim.SetWindowsDirectory("/tmp/win");
    sim.SetSystemDirectory("/tmp/sys");
    EXPECT_EQ(sim.GetWindowsDirectoryA(buffer, sizeof buffer), 8u);
    EXPECT_STREQ(buffer, "/tmp/win");
    EXPECT_EQ(sim.GetSystemDirectoryA(buffer, 4), 9u) << "too small: the size needed";
    sim.FailNext("GetSystemDirectoryA");
    EXPECT_EQ(sim.GetSystemDirectoryA(buffer, sizeof buffer), 0u);
    EXPECT_EQ(sim.GetSystemDirectoryA(buffer, sizeof buffer), 8u);

    sim.SetCommandLine("\"C:\\a b\\x.scr\" /s");
    sim.SetExeName("x");
    EXPECT_STREQ(sim.GetCommandLineA(), "\"C:\\a b\\x.scr\" /s");
    EXPECT_EQ(sim.GetExeName(), "x");
    sim.ShellExecuteA(nullptr, nullptr, "http://example.org/", "", "", SW_HIDE);
    ASSERT_EQ(sim.ShellExecutes().size(), 1u);
    EXPECT_FALSE(sim.ShellExecutes()[0].verb.has_value());
    EXPECT_EQ(sim.ShellExecutes()[0].file, "http://example.org/");
}

TEST(SimWindows, WindowsMoveAndKeepTheirTopmostState) {
    SimDesktop sim;
    HWND w = sim.AddWindow("Other", {10, 20, 110, 220});
    EXPECT_EQ(sim.FindWindowA(nullptr, "Other"), w);
    RECT r{};
    ASSERT_TRUE(sim.GetWindowRect(w, &r));
    EXPECT_EQ(r.left, 10);
    sim.SetWindowPos(w, HWND_TOPMOST, -1000, -1000, 7000, 5000, 0);
    EXPECT_TRUE(sim.IsTopmost(w));
    r = sim.WindowRect(w);
    EXPECT_EQ(r.left, -1000);
    EXPECT_EQ(r.bottom, 4000);
    sim.SetWindowPos(w, HWND_NOTOPMOST, 10, 20, 100, 200, 0);
    EXPECT_FALSE(sim.IsTopmost(w));
    sim.RemoveWindow(w);
    EXPECT_EQ(sim.FindWindowA(nullptr, "Other"), nullptr);
}

TEST(SimWindows, PointerKeysAndClockFollowTheirScripts) {
    SimDesktop sim;
    sim.SetCursorPos({5, 6});
    sim.MovePointerAfterCalls(2, {6, 6});
    POINT p{};
    for (int call = 1; call <= 3; ++call) {
        sim.GetCursorPos(&p);
        EXPECT_EQ(p.x, call <= 2 ? 5 : 6) << "call " << call;
    }

    sim.QueueSysKeyDown('X');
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
    EXPECT_FALSE(sim.PeekMessageA(&msg, other, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE));
    EXPECT_TRUE(sim.PeekMessageA(&msg, focused, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, focused);

    sim.SetClockSteps(0xFFFFFFFE, 3);
    EXPECT_EQ(sim.GetTickCount(), 0xFFFFFFFEu);
    EXPECT_EQ(sim.GetTickCount(), 1u) << "wraps around";
    sim.SetClock([](uint64_t n) { return static_cast<DWORD>(n * 10); });
    EXPECT_EQ(sim.GetTickCount(), 20u);
}

TEST(SimWindows, HooksRunAtTheStartOfACallAndMayThrow) {
    SimDesktop sim;
    sim.OnCall("GetCursorPos", [] { throw std::runtime_error("pulled the plug"); });
    POINT p{};
    EXPECT_THROW(sim.GetCursorPos(&p), std::runtime_error);
    EXPECT_EQ(sim.CallCount("GetCursorPos"), 1u);
    sim.OnCall("GetCursorPos", {});
    EXPECT_TRUE(sim.GetCursorPos(&p));
}

}  // namespace
}  // namespace vt
