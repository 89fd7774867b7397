// Tells what record a saver run was given by what it drew: the last frame a run puts on the
// screen, next to the frame a reference run of RunSaver with a known record draws on a fresh
// desktop. The renderer's process-wide state (generator, frame parity) is set the same for
// both, and both runs see the same clock and end after the same number of frames.
#pragma once

#include <vector>

#include "platform/sim/sim_desktop.h"
#include "render/plasma_engine.h"
#include "saver/run_saver.h"
#include "settings/saver_settings.h"

namespace vt::test {

using Frame = std::vector<uint32_t>;

constexpr uint64_t RUN_POINTER_POLLS = 2;  // the pointer moves on the third poll: two frames
constexpr POINT RUN_POINTER_END = {7, 5};

// Makes the next run on `sim` end after two frames and records its last frame in `last`.
inline void CaptureNextRun(SimDesktop& sim, Frame& last) {
    SetSaverRandState(1);
    g_bFrameParity = false;
    sim.MovePointerAfterCalls(RUN_POINTER_POLLS, RUN_POINTER_END);
    // The pointer is polled right after each frame reaches the screen.
    sim.OnCall(Op::GetCursorPos, [&sim, &last] { last = sim.ScreenSnapshot(); });
}

// The three members the run reads of the configuration dialog, for runs without one.
struct DialogStandIn {
    HWND m_hWnd;
    int32_t m_bSaverMode;
    SaverSettings m_settings;
};

// The last frame RunSaver draws with `settings` on a fresh desktop.
inline Frame ReferenceFrame(const SaverSettings& settings, int32_t saverMode) {
    SimDesktop desktop;
    Frame last;
    CaptureNextRun(desktop, last);
    DialogStandIn dialog{desktop.AddWindow("reference run"), saverMode, settings};
    RunSaver(dialog);
    return last;
}

}  // namespace vt::test
