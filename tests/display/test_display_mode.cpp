// DisplayMode: what it remembers, what it asks the system for, and when it switches back.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "display/display_mode.h"
#include "platform/sim/sim_desktop.h"

namespace vt {
namespace {

using sim::ScreenMode;

// Exactly what the program must hand the system: 148 zero bytes but for the size, the field
// mask and the three values.
void ExpectOnlySizeAndDepth(const DEVMODEA& got, int width, int height, int bits) {
    // Zeroing the whole structure first lets the memcmp below cover members that have no check of
    // their own: anything the program sets beyond the five values filled in here fails there.
    DEVMODEA want;
    std::memset(&want, 0, sizeof want);
    want.dmSize = 148;
    // DM_BITSPERPEL (0x40000), DM_PELSWIDTH (0x80000) and DM_PELSHEIGHT (0x100000) combined; the
    // system takes account only of members whose bit is set.
    want.dmFields = 0x001C0000;
    want.dmBitsPerPel = static_cast<DWORD>(bits);
    want.dmPelsWidth = static_cast<DWORD>(width);
    want.dmPelsHeight = static_cast<DWORD>(height);
    EXPECT_EQ(got.dmSize, 148);
    EXPECT_EQ(got.dmFields, 0x001C0000u);
    EXPECT_EQ(got.dmDisplayFrequency, 0u);
    EXPECT_EQ(std::memcmp(&got, &want, sizeof want), 0) << "a member beyond size and depth is set";
}

// Construction alone measures the desktop, and the current fields start equal to the saved ones.
// The object is still alive when LiveDCs is read, so the DC used for measuring must already be
// released by then.
TEST(DisplayMode, RemembersTheModeAsReportedAndOwnsNoDC) {
    SimDesktop sim({800, 600, 15});
    DisplayMode mode;
    EXPECT_EQ(mode.m_bSwitched, 0);
    EXPECT_EQ(mode.m_nSavedWidth, 800);
    EXPECT_EQ(mode.m_nSavedHeight, 600);
    EXPECT_EQ(mode.m_nSavedBits, 16) << "a 5-5-5 screen reports 16 and is not tested here";
    EXPECT_EQ(mode.m_nWidth, 800);
    EXPECT_EQ(mode.m_nHeight, 600);
    EXPECT_EQ(mode.m_nBits, 16);
    EXPECT_EQ(sim.LiveDCs(), 0);
    EXPECT_EQ(sim.CallCount(Op::GetNearestColor), 0u);
}

TEST(DisplayMode, UntouchedMakesNoCall) {
    SimDesktop sim;
    { DisplayMode mode; }
    // Counted after the inner block, so the destructor has run: without a SetMode before it, it
    // must leave the screen alone.
    EXPECT_EQ(sim.CallCount(Op::ChangeDisplaySettingsA), 0u);
}

// One row of the switch table: the desktop at the start, the modes the simulated system accepts,
// and what SetMode followed by destruction must lead to. The name serves as the test's suffix and
// its printed form.
struct SwitchCase {
    const char* name;
    ScreenMode desktop;
    // Each row includes the desktop's own mode, so that a switch back can be granted.
    std::vector<ScreenMode> accepted;
    int32_t result;          // SetMode(640, 480, 16)
    ScreenMode afterSwitch;  // the mode in force after SetMode
    // False where the mode fields still equal the saved ones after SetMode, through a refusal or
    // because the desktop already had that mode. m_bSwitched is 1 in those rows too, so the flag
    // alone does not decide.
    bool restoreCalls;       // does Restore ask for the saved mode?
    ScreenMode afterRestore;
    friend void PrintTo(const SwitchCase& c, std::ostream* os) { *os << c.name; }
};

class DisplayModeSwitch : public ::testing::TestWithParam<SwitchCase> {};

TEST_P(DisplayModeSwitch, Restores) {
    const SwitchCase& c = GetParam();
    SimDesktop sim(c.desktop);
    sim.SetAcceptedModes(c.accepted);
    {
        DisplayMode mode;
        // Neither 0 nor 1, so the check below also fails if the hook never ran.
        int32_t switchedDuringCall = -1;
        sim.OnCall(Op::ChangeDisplaySettingsA, [&] { switchedDuringCall = mode.m_bSwitched; });
        EXPECT_EQ(mode.SetMode(640, 480, 16), c.result);
        EXPECT_EQ(switchedDuringCall, 1) << "set before the attempt";
        EXPECT_EQ(mode.m_bSwitched, 1) << "whatever its outcome";
        EXPECT_EQ(sim.CurrentMode(), c.afterSwitch);
        ASSERT_EQ(sim.ModeChanges().size(), 1u) << "asked even when the screen has that mode";
        ExpectOnlySizeAndDepth(sim.ModeChanges()[0].mode, 640, 480, 16);
        EXPECT_EQ(sim.ModeChanges()[0].flags, 0u);
        if (c.result == 0) {
            EXPECT_EQ(mode.m_nWidth, mode.m_nSavedWidth) << "a refusal leaves the fields";
            EXPECT_EQ(mode.m_nBits, mode.m_nSavedBits);
        } else {
            EXPECT_EQ(mode.m_nWidth, 640);
            EXPECT_EQ(mode.m_nHeight, 480);
            EXPECT_EQ(mode.m_nBits, 16);
        }
    }  // the destructor restores
    // SetMode accounts for the first entry; a second one can only come from the destructor.
    ASSERT_EQ(sim.ModeChanges().size(), c.restoreCalls ? 2u : 1u);
    if (c.restoreCalls) {
        // A 15-bit desktop was saved as 16, so the way back asks for 16, and the simulated screen
        // answers with its 15-bit mode.
        const int savedBits = c.desktop.bits == 15 ? 16 : c.desktop.bits;
        ExpectOnlySizeAndDepth(sim.ModeChanges()[1].mode, c.desktop.width, c.desktop.height, savedBits);
    }
    EXPECT_EQ(sim.CurrentMode(), c.afterRestore);
}

// DepthOnlyDiffers keeps 640 x 480 and changes only 32 bits to 16, so a restore decided by size
// alone would fail that row.
INSTANTIATE_TEST_SUITE_P(
    Cases, DisplayModeSwitch,
    ::testing::Values(
        SwitchCase{"Refused", {800, 600, 32}, {{800, 600, 32}}, 0, {800, 600, 32}, false, {800, 600, 32}},
        SwitchCase{"SameMode", {640, 480, 16}, {{640, 480, 16}}, -1, {640, 480, 16}, false, {640, 480, 16}},
        SwitchCase{"Switched", {1024, 768, 32}, {{1024, 768, 32}, {640, 480, 16}}, -1, {640, 480, 16},
                   true, {1024, 768, 32}},
        SwitchCase{"FifteenComesBackAs16", {800, 600, 15}, {{800, 600, 15}, {640, 480, 15}}, -1,
                   {640, 480, 15}, true, {800, 600, 15}},
        SwitchCase{"DepthOnlyDiffers", {640, 480, 32}, {{640, 480, 32}, {640, 480, 16}}, -1,
                   {640, 480, 16}, true, {640, 480, 32}}),
    [](const auto& info) { return std::string(info.param.name); });

// The first Restore returns the current fields to the saved values, and the second finds nothing
// to undo. The two counted calls are SetMode's and the first Restore's; the destructor has not run
// yet.
TEST(DisplayMode, ASecondRestoreDoesNothing) {
    SimDesktop sim({1024, 768, 32});
    DisplayMode mode;
    mode.SetMode(640, 480, 16);
    mode.Restore();
    EXPECT_EQ(mode.m_nWidth, 1024);
    EXPECT_EQ(mode.m_nBits, 32);
    mode.Restore();
    EXPECT_EQ(sim.CallCount(Op::ChangeDisplaySettingsA), 2u);
}

// Without a display DC the desktop's mode is unknown; a switch made anyway must still be
// undone, by asking for the system's default mode.
TEST(DisplayMode, AnUnmeasuredDesktopIsRestoredToTheSystemsDefault) {
    SimDesktop sim({1024, 768, 32});
    // Armed before the object exists, because the constructor is what asks for the DC.
    sim.FailNext(Op::CreateDCA);
    {
        DisplayMode mode;
        EXPECT_EQ(mode.m_nSavedWidth, 0);
        EXPECT_EQ(sim.CallCount(Op::GetDeviceCaps), 0u) << "nothing is asked of a missing DC";
        EXPECT_EQ(mode.SetMode(640, 480, 16), -1);
    }
    // SetMode's request and the destructor's. With a saved width of 0 there is no size to ask for,
    // so the second passes a null mode.
    ASSERT_EQ(sim.ModeChanges().size(), 2u);
    EXPECT_TRUE(sim.ModeChanges()[1].nullMode);
    EXPECT_EQ(sim.CurrentMode(), (ScreenMode{1024, 768, 32}));
    EXPECT_TRUE(sim.Faults().empty());
}

TEST(DisplayMode, ARefusedSwitchBackIsSilent) {
    SimDesktop sim({1024, 768, 32});
    {
        DisplayMode mode;
        mode.SetMode(640, 480, 16);
        // Replaced between the switch and the destructor, so the request for 1024 x 768 at 32 bits
        // finds no match.
        sim.SetAcceptedModes({{640, 480, 16}});  // the desktop's mode went away meanwhile
    }
    EXPECT_EQ(sim.ModeChanges().back().result, DISP_CHANGE_BADMODE);
    EXPECT_TRUE(sim.MessageBoxes().empty());
}

}  // namespace
}  // namespace vt
