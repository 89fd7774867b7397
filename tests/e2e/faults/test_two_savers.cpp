// Two savers started at the same moment, again and again: both find no window, and the lock
// lets one go on while the other ends at once. The one that runs restores the desktop's mode,
// never taking the other's 640x480 for the desktop's.
#include "fault_fixture.h"

namespace vt::e2e {
namespace {

constexpr int kRounds = 20;

class TwoSavers : public FaultTest {
protected:
    // The last round's saver is gone for the server too: its window and its lock.
    bool LastRunGone() {
        const Atom lock = XInternAtom(Server().Dpy(), "_VELVET_TIDE_SAVER_S0", False);
        return XGetSelectionOwner(Server().Dpy(), lock) == None &&
               !FindWindowNamed(Server().Dpy(), kDialogCaption);
    }
};

TEST_F(TwoSavers, AtOnceOneRunsAndTheModeComesBack) {
    ASSERT_NO_FATAL_FAILURE(StartDesktop(24));
    for (int round = 1; round <= kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_TRUE(WaitUntil([&] { return LastRunGone(); }, kExitTimeout)) << "the last round's saver lingers";
        Process first = StartProgram({"/s"});
        Process second = StartProgram({"/s"});
        ASSERT_TRUE(first.Started() && second.Started());
        ASSERT_TRUE(WaitUntil([&] { return !first.Running() || !second.Running(); }, kExitTimeout))
            << "neither saver ended at once";
        Process& loser = first.Running() ? second : first;
        Process& winner = first.Running() ? first : second;
        EXPECT_EQ(loser.WaitExit(milliseconds{0}), 0) << "the saver that gave way";
        const auto plasma = WaitForPicture([&](const ScreenPicture& p) {
            return Size{p.width, p.height} == kSaverSize && p.RawAt(320, 240) != m_desktop.RawAt(320, 240);
        });
        ASSERT_TRUE(plasma) << "the saver that went on shows no plasma at 640x480";
        for (pid_t guardian : Guardians()) m_guardiansSeen.push_back(guardian);
        ASSERT_NO_FATAL_FAILURE(MovePointerBy(1, 0));
        EXPECT_EQ(ExpectExit(winner, "a pointer move"), 0);
        ExpectDesktopBack("round " + std::to_string(round));
        if (HasFailure()) break;
    }
    ExpectGuardiansEnd();
}

}  // namespace
}  // namespace vt::e2e
