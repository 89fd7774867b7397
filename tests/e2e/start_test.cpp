// Start-up on a real desktop: which argument opens what, and a second start while a copy runs.
#include "e2e_fixture.h"

namespace vt::e2e {
namespace {

struct Arguments {
    const char* name;
    std::vector<std::string> list;
};

std::string NameOf(const ::testing::TestParamInfo<Arguments>& info) { return info.param.name; }

class PreviewStart : public DesktopTest, public ::testing::WithParamInterface<Arguments> {};

// A preview request ends at once: exit code 0, no window at any time, the screen untouched.
TEST_P(PreviewStart, EndsAtOnceWithoutAWindow) {
    ASSERT_NO_FATAL_FAILURE(StartServer(320, 240, 16));
    const ScreenPicture before = Grab();
    Process program = StartProgram(GetParam().list);
    ASSERT_TRUE(program.Started());
    bool windowSeen = false;
    const bool ended = WaitUntil(
        [&] {
            windowSeen = windowSeen || FindWindowNamed(Server().Dpy(), kDialogCaption).has_value();
            return !program.Running();
        },
        kExitTimeout);
    ASSERT_TRUE(ended) << "velvet-tide went on running after a preview request";
    EXPECT_EQ(program.WaitExit(milliseconds{0}), 0);
    EXPECT_FALSE(windowSeen) << "a preview request opened the dialog";
    EXPECT_EQ(Grab(), before) << "a preview request changed the screen";
    EXPECT_FALSE(std::filesystem::exists(Home().SettingsFile()));
}

INSTANTIATE_TEST_SUITE_P(Start, PreviewStart,
                         ::testing::Values(Arguments{"Lower", {"/p"}}, Arguments{"Upper", {"/P"}},
                                           Arguments{"WithWindowNumber", {"/p", "12345"}}),
                         NameOf);

class DialogStart : public DesktopTest, public ::testing::WithParamInterface<Arguments> {};

// Anything that is neither /s nor /p opens the configuration dialog.
TEST_P(DialogStart, OpensTheConfigurationDialog) {
    ASSERT_NO_FATAL_FAILURE(StartServer(640, 480, 24));
    Process program = StartProgram(GetParam().list);
    ASSERT_TRUE(program.Started());
    const Window dialog = WaitForNamedWindow(kDialogCaption);
    ASSERT_NE(dialog, None);
    ASSERT_NO_FATAL_FAILURE(PressKeys(dialog, {"Escape"}));
    EXPECT_EQ(ExpectExit(program, "Escape"), 0);
}

INSTANTIATE_TEST_SUITE_P(Start, DialogStart,
                         ::testing::Values(Arguments{"NoArgument", {}}, Arguments{"Configure", {"/c"}},
                                           Arguments{"ConfigureWithOwner", {"/c:4242"}},
                                           Arguments{"DashS", {"-s"}}),
                         NameOf);

class SecondStart : public DesktopTest, public ::testing::WithParamInterface<Arguments> {};

// While the dialog is open a second start ends at once with code 0 and leaves the first alone.
TEST_P(SecondStart, EndsAtOnceWhileTheDialogIsOpen) {
    ASSERT_NO_FATAL_FAILURE(StartServer(640, 480, 16));
    Process first = StartProgram({});
    ASSERT_TRUE(first.Started());
    const Window dialog = WaitForNamedWindow(kDialogCaption);
    ASSERT_NE(dialog, None);

    Process second = StartProgram(GetParam().list);
    EXPECT_EQ(ExpectExit(second, "a second start"), 0);
    EXPECT_TRUE(first.Running()) << "the second start ended the first copy";
    EXPECT_EQ(FindWindowNamed(Server().Dpy(), kDialogCaption), dialog) << "the first copy's dialog went away";

    ASSERT_NO_FATAL_FAILURE(PressKeys(dialog, {"Escape"}));
    EXPECT_EQ(ExpectExit(first, "Escape"), 0);
}

INSTANTIATE_TEST_SUITE_P(Start, SecondStart,
                         ::testing::Values(Arguments{"Configuration", {}}, Arguments{"Saver", {"/s"}}),
                         NameOf);

}  // namespace
}  // namespace vt::e2e
