// The simulated desktop's assembly: the halves wired to each other and installed as the
// platform.
//
// Implements: SimDesktop. Lacks: nothing of its own.
#include "platform/sim/sim_desktop.h"

namespace vt::sim {

// Each half is handed the parts built before it (the bases are built in the order listed), never
// the desktop itself, which is not complete until the last of them is.
SimDesktop::SimDesktop(ScreenMode desktop)
    : SimLog(),
      // A switch to a smaller screen pushes windows back in: the window half is built after the
      // display half, and the display only calls this once a test has the desktop in hand.
      SimDisplay(static_cast<SimLog&>(*this), desktop,
                 [this](int width, int height) { KeepWindowsOnScreen(width, height); }),
      SimDialogs(static_cast<SimLog&>(*this)),
      SimWindows(static_cast<SimLog&>(*this), static_cast<SimDisplay&>(*this), static_cast<SimDialogs&>(*this)),
      m_scope(static_cast<SimWindows&>(*this), static_cast<SimDisplay&>(*this)) {}

// The scope member puts back the platform that was installed before.
SimDesktop::~SimDesktop() = default;

void SimDesktop::QueueInspect(std::function<void(SimDesktop&)> look) {
    QueueLook([this, look = std::move(look)] { look(*this); });
}

}  // namespace vt::sim
