// What the fault cases share: a 1024x768 desktop whose server offers 640x480 (the mode helper
// runs), settings that let the saver switch to it, a saver started and seen running in that
// mode, and the checks every case ends with: the desktop's mode and picture are back and no
// process of the program (saver or guardian) is left.
#pragma once

#include "e2e_fixture.h"

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace vt::e2e {

using Size = std::pair<int, int>;
constexpr Size kDesktopSize{1024, 768};
constexpr Size kSaverSize{640, 480};
// How long the desktop may take to come back after a fault. The aim is well under a second;
// the margin is for a loaded machine running many cases at once.
constexpr milliseconds kRestoreTimeout{10000};

class FaultTest : public DesktopTest {
protected:
    // The desktop at `depth`, the mode helper running, the settings file asking for the switch.
    void StartDesktop(int depth = 24);
    // "/s", seen covering the screen with plasma at 640x480. Records a fatal failure if not.
    Process StartSwitchedSaver();
    // Polls until the desktop's size and picture are back; a failure naming `after` if not.
    // Says how long after `since` (the fault) the mode was back.
    void ExpectDesktopBack(const std::string& after, Clock::time_point since = Clock::now());
    // The guardians (process ids) that watch a saver on this test's server.
    std::vector<pid_t> Guardians();
    // Every guardian seen so far, and any still there, ends.
    void ExpectGuardiansEnd();

    // A window of the saver's: the covering dialog, found by its caption.
    Window SaverWindow() { return WaitForNamedWindow(kDialogCaption); }
    Size ScreenSize() { return Server().RootSize(); }

    ScreenPicture m_desktop;
    std::vector<pid_t> m_guardiansSeen;

private:
    std::optional<ModeHelper> m_modes;
};

}  // namespace vt::e2e
