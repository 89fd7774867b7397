// The simulated desktop's dialogs: the script, nested loops, posted messages, the controls'
// messages and message boxes behave as the programs under test rely on.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "platform/sim/sim_desktop.h"

namespace vt {
namespace {

using sim::RunUntilExit;
using sim::ScriptError;
using sim::ScriptExhausted;

// The ids start at 10 to stay clear of IDOK (1) and IDCANCEL (2), on which Recorder closes its
// dialog. The numbers also appear as text in the expected message lists, such as "click 11" and
// "change 13", so changing one here means changing those strings.
constexpr int kSlider = 10;
constexpr int kCheck = 11;
constexpr int kHelpButton = 12;
constexpr int kEdit = 13;
constexpr int kCheck3 = 14;
constexpr DWORD kAuto3State = 0x06;  // BS_AUTO3STATE

// The two check boxes differ in style alone, which is what the clamping and cycling tests compare.
// OK carries BS_DEFPUSHBUTTON, and a queued Enter arrives as a click on it.
const std::array<ControlTemplate, 7> kControls = {{
    {IDOK, ControlKind::PushButton, "OK", 0, 0, 20, 10, WS_CHILD | BS_DEFPUSHBUTTON, 0},
    {IDCANCEL, ControlKind::PushButton, "Cancel", 0, 0, 20, 10, WS_CHILD, 0},
    {kSlider, ControlKind::Slider, "", 0, 0, 20, 10, WS_CHILD | WS_TABSTOP, 0},
    {kCheck, ControlKind::CheckBox, "Check", 0, 0, 20, 10, WS_CHILD | BS_AUTOCHECKBOX, 0},
    {kHelpButton, ControlKind::PushButton, "Help", 0, 0, 20, 10, WS_CHILD, 0},
    {-1, ControlKind::Label, "Label", 0, 0, 20, 10, WS_CHILD, 0},
    {kCheck3, ControlKind::CheckBox, "Three", 0, 0, 20, 10, WS_CHILD | kAuto3State, 0},
}};
const DialogTemplate kMain{102, "Main", 0, 0, 200, 100, "MS Sans Serif", 8, WS_POPUP | WS_CAPTION, 0, kControls};

// There is no OK or Cancel button here, yet Escape still reaches the dialog as a click with id
// IDCANCEL, so Recorder can close this window too.
const std::array<ControlTemplate, 1> kHelpControls = {{
    {kEdit, ControlKind::Edit, "", 0, 0, 100, 100, WS_CHILD | WS_TABSTOP | ES_MULTILINE, 0},
}};
const DialogTemplate kHelp{130, "Help", 0, 0, 100, 100, "MS Sans Serif", 8, WS_POPUP, 0, kHelpControls};

// A dialog that notes every message and what the check box said when its click arrived.
struct Recorder : DialogEvents {
    SimDesktop& sim;
    // Null until the init message arrives. The command handlers need it for GetDlgItem and
    // EndDialog, so an override of OnInitDialogMessage has to call the base version first.
    HWND hwnd = nullptr;
    std::vector<std::string> seen;
    // Optional hook, run after the message is noted and before Recorder closes the dialog. It may
    // open a nested dialog or end the run.
    std::function<void(UINT, int)> onCommand;
    explicit Recorder(SimDesktop& s) : sim(s) {}
    BOOL OnInitDialogMessage(HWND h) override {
        hwnd = h;
        seen.push_back("init");
        return TRUE;
    }
    // Any notification other than BN_CLICKED is noted as a change, so typing into the edit gives
    // "change 13". The hook runs before EndDialog and therefore still finds the dialog and its
    // controls open, even for OK and Cancel.
    void OnCommandMessage(UINT notification, int id) override {
        seen.push_back((notification == BN_CLICKED ? "click " : "change ") + std::to_string(id));
        if (onCommand) onCommand(notification, id);
        if (notification == BN_CLICKED && (id == IDOK || id == IDCANCEL)) sim.EndDialog(hwnd, id);
    }
    void OnPaintMessage() override { seen.push_back("paint"); }
};

// The whole script is queued first because DoModal plays it and returns only once the dialog has
// ended. In the expected list the drag leaves no entry, and of the two paints only the second was
// queued: the first comes before the click without a step asking for it.
TEST(SimDialog, RunsTheScriptInOrderAndReturnsTheEndDialogValue) {
    SimDesktop sim;
    Recorder dlg(sim);
    // Starts at -1 so that a hook that never ran is told apart from a box that read 0, unchecked.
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
        // The caption is "Main" and the search is for "main": titles match without regard to case.
        EXPECT_EQ(s.FindWindowA(nullptr, "main"), s.ActiveDialog());
    });
    sim.QueuePaint();
    sim.QueueEnter();
    EXPECT_EQ(sim.DoModal(kMain, nullptr, dlg), IDOK);
    EXPECT_EQ(checkAtClick, 1) << "an auto check box toggles before its click reaches the dialog";
    EXPECT_EQ(dlg.seen, (std::vector<std::string>{"init", "paint", "click 11", "paint", "click 1"}));
    EXPECT_EQ(sim.ModalDepth(), 0);
    EXPECT_EQ(sim.FindWindowA(nullptr, "Main"), nullptr) << "a closed dialog is no window";
    // The record of a dialog outlives its window, so its result can still be read after DoModal
    // has returned.
    ASSERT_EQ(sim.Dialogs().size(), 1u);
    EXPECT_FALSE(sim.Dialogs()[0].open);
    EXPECT_EQ(sim.Dialogs()[0].result, IDOK);
}

// Both ways out reach Recorder as a click with id IDCANCEL, and EndDialog hands that id back
// through DoModal. Each pass builds its own desktop, so no step or dialog record carries over.
TEST(SimDialog, EscapeAndTheCloseBoxCancel) {
    for (int closeBox = 0; closeBox < 2; ++closeBox) {
        SimDesktop sim;
        Recorder dlg(sim);
        closeBox ? sim.QueueCloseBox() : sim.QueueEscape();
        EXPECT_EQ(sim.DoModal(kMain, nullptr, dlg), IDCANCEL);
    }
}

// The outer dialog is still inside its click handler when the help dialog starts taking steps from
// the same queue. Each step goes to the innermost open dialog: Escape ends the help window alone,
// depth falls from 2 to 1, and Enter then reaches the main one.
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

// With no step left, nothing could ever close the dialog, so DoModal throws instead of waiting.
// The depth of 0 shows that the exception also took the dialog off the modal stack.
TEST(SimDialog, AnEmptyScriptFailsLoudlyAndClosesTheDialog) {
    SimDesktop sim;
    Recorder dlg(sim);
    EXPECT_THROW(sim.DoModal(kMain, nullptr, dlg), ScriptExhausted);
    EXPECT_EQ(sim.ModalDepth(), 0);
}

// In turn: an id no control has, a click on a slider, a drag on a check box, and typing into a
// slider. Queueing happens outside EXPECT_THROW, so a bad step is accepted there and fails only
// when DoModal comes to play it.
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

// The typed text raises a change in the help dialog, whose hook calls exit while two DoModal calls
// are still running. Neither dialog gets an EndDialog, so the depth of 0 proves that exit itself
// closed both. RunUntilExit returns the exit code, or -1 when the callable simply returns, as the
// empty one does.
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
    // Chooses between the posted and the sent form of the same message, so that the test can show
    // the order matters.
    bool post = true;
    BOOL OnInitDialogMessage(HWND h) override {
        Recorder::OnInitDialogMessage(h);
        HWND edit = sim.GetDlgItem(h, kEdit);
        sim.SetWindowTextA(edit, "help text");
        // A start of -1 removes the selection. The sent form acts at once, before the focus
        // reaches the edit and selects its text, so its effect is lost. The posted form waits for
        // the message loop, which runs after that.
        if (post) sim.PostMessageA(edit, EM_SETSEL, static_cast<WPARAM>(-1), 1);
        else sim.SendMessageA(edit, EM_SETSEL, static_cast<WPARAM>(-1), 1);
        return TRUE;
    }
    void OnCommandMessage(UINT notification, int id) override {
        Recorder::OnCommandMessage(notification, id);
        // This relies on SetWindowTextA raising no EN_CHANGE. If it did, the handler would call
        // itself again without end.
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
        // No range is set, so the slider works with its default of 0 to 100: -5 is stored as 0, 42
        // stays, and 101 becomes 100.
        for (auto [in, out] : {std::pair{-5, 0}, {42, 42}, {101, 100}}) {
            s.SendMessageA(slider, TBM_SETPOS, TRUE, in);
            EXPECT_EQ(s.SendMessageA(slider, TBM_GETPOS, 0, 0), out);
        }
        s.SendMessageA(check, BM_SETCHECK, 1, 0);
        EXPECT_EQ(s.SendMessageA(check, BM_GETCHECK, 0, 0), 1);
        HICON icon = s.LoadIconA(128);
        s.SendMessageA(dlg.hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
        EXPECT_EQ(s.Dialogs().back().bigIcon, icon);
        // ICON_BIG must fill the big slot alone, so the small one stays null.
        EXPECT_EQ(s.Dialogs().back().smallIcon, nullptr);
    });
    sim.QueueEscape();
    sim.DoModal(kMain, nullptr, dlg);
}

// BM_SETCHECK stores no more than the box's style allows, as Windows does: a two-state box
// holds 1 for anything above it, a three-state box 2 (indeterminate).
TEST(SimDialog, CheckStatesAreClampedToWhatTheStyleAllows) {
    struct Case {
        int id;
        WPARAM set;
        LRESULT stored;
    };
    // Setting 2 on the two-state box tells clamping from masking: keeping the lowest bit would
    // give 0, while the expected value is 1. Likewise 7 on the three-state box must give 2, not 3.
    // All cases share one dialog, and each set overwrites the state left by the one before.
    const Case cases[] = {
        {kCheck, 0, 0},  {kCheck, 1, 1},  {kCheck, 2, 1},  {kCheck, 7, 1},
        {kCheck3, 0, 0}, {kCheck3, 1, 1}, {kCheck3, 2, 2}, {kCheck3, 7, 2},
    };
    SimDesktop sim;
    Recorder dlg(sim);
    sim.QueueInspect([&](SimDesktop& s) {
        for (const Case& c : cases) {
            HWND box = s.GetDlgItem(dlg.hwnd, c.id);
            s.SendMessageA(box, BM_SETCHECK, c.set, 0);
            EXPECT_EQ(s.SendMessageA(box, BM_GETCHECK, 0, 0), c.stored) << "box " << c.id << ", set " << c.set;
        }
    });
    sim.QueueEscape();
    sim.DoModal(kMain, nullptr, dlg);
}

// A click moves an auto three-state box on through indeterminate and back to clear.
TEST(SimDialog, ClicksCycleAThreeStateBox) {
    SimDesktop sim;
    Recorder dlg(sim);
    std::vector<int> seen;
    for (int i = 0; i < 3; ++i) {
        sim.QueueClick(kCheck3);
        // Looks after every single click, as the final state, 0, is also the starting one and
        // would hide a box that never moved.
        sim.QueueInspect([&](SimDesktop& s) { seen.push_back(s.CheckState(kCheck3)); });
    }
    sim.QueueEscape();
    sim.DoModal(kMain, nullptr, dlg);
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 0}));
}

TEST(SimWindows, MessageBoxesAreRecordedAndAnswered) {
    SimDesktop sim;
    // Answered at once, with no dialog open and no step queued for it.
    EXPECT_EQ(sim.MessageBoxA(nullptr, "Could not blit", nullptr, MB_OK), IDOK);
    ASSERT_EQ(sim.MessageBoxes().size(), 1u);
    EXPECT_EQ(sim.MessageBoxes()[0].text, "Could not blit");
    // A null caption is recorded as absent, which keeps it distinct from an empty string.
    EXPECT_FALSE(sim.MessageBoxes()[0].caption.has_value());
    EXPECT_EQ(sim.ScriptStepsLeft(), 0u);
}

}  // namespace
}  // namespace vt
