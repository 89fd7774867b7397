// The simulated desktop: the one object a test installs as the platform. It is both halves,
// each a file of its own, and owns the log they write to.
//
// Implements:
//   [x] SimLog      (sim_log.h)      every call as a typed record, failure injection, hooks
//   [x] SimDisplay  (sim_display.h)  DisplayServices: screen, modes, DCs, DIB sections, copies
//   [x] SimDialogs  (sim_dialogs.h)  modal dialogs driven by a script, message boxes
//   [x] SimWindows  (sim_windows.h)  WindowServices: process, folders, windows, pointer, keys,
//                                    clock; the dialog operations go on to SimDialogs
//   [x] installed as the platform for its own lifetime, the one before put back afterwards
// Lacks: whatever the four halves' checklists say they lack; nothing of its own.
#pragma once

#include <functional>

#include "platform/platform.h"
#include "platform/sim/sim_dialogs.h"
#include "platform/sim/sim_display.h"
#include "platform/sim/sim_log.h"
#include "platform/sim/sim_windows.h"

namespace vt::sim {

// The bases are built in the order listed: the log first, as every other part writes to it.
class SimDesktop final : public SimLog, public SimDisplay, public SimDialogs, public SimWindows {
public:
    // A desktop in `desktop` mode, filled with the wallpaper, accepting its own mode and
    // 640x480 at 16 bits. Installs itself as the platform until destroyed.
    explicit SimDesktop(ScreenMode desktop = {1024, 768, 32});
    ~SimDesktop() override;
    SimDesktop(const SimDesktop&) = delete;
    SimDesktop& operator=(const SimDesktop&) = delete;

    // A script step that runs `look` inside the innermost modal loop, between two messages.
    void QueueInspect(std::function<void(SimDesktop&)> look);

private:
    PlatformScope m_scope;  // last: installed once everything above is built
};

}  // namespace vt::sim

namespace vt {
using sim::Op;
using sim::SimDesktop;
}
