// Start-up on a real desktop: which argument opens what, and a second start while a copy runs.
#include "e2e_fixture.h"

namespace vt::e2e {
namespace {

// One parameter of the two suites below: `name` becomes the suffix of the test's name, `list` is
// handed to StartProgram as the program's arguments.
struct Arguments {
    const char* name;
    std::vector<std::string> list;
};

// gtest takes only letters, digits and underscores in a parameter's name and wants each one unique
// within its suite, so the names are chosen by hand and not built from arguments such as "/p".
std::string NameOf(const ::testing::TestParamInfo<Arguments>& info) { return info.param.name; }

class PreviewStart : public DesktopTest, public ::testing::WithParamInterface<Arguments> {};

// A preview request ends at once: exit code 0, no window at any time, the screen untouched.
TEST_P(PreviewStart, EndsAtOnceWithoutAWindow) {
    // A fatal failure inside a helper returns only from that helper; the macro around the call
    // stops this test too.
    ASSERT_NO_FATAL_FAILURE(StartServer(320, 240, 16));
    const ScreenPicture before = Grab();
    Process program = StartProgram(GetParam().list);
    ASSERT_TRUE(program.Started());
    bool windowSeen = false;
    const bool ended = WaitUntil(
        [&] {
            // The window is looked for before the process is asked whether it runs, so the last
            // round looks once more as well. Once true, windowSeen stays true even if the window
            // has gone by the next round.
            windowSeen = windowSeen || FindWindowNamed(Server().Dpy(), kDialogCaption).has_value();
            return !program.Running();
        },
        kExitTimeout);
    ASSERT_TRUE(ended) << "velvet-tide went on running after a preview request";
    // The wait above has already seen the process end, so no further time is needed to collect its
    // code.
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
TEST_P(DialogStart, OpensTheDialog) {
    ASSERT_NO_FATAL_FAILURE(StartServer(640, 480, 24));
    Process program = StartProgram(GetParam().list);
    ASSERT_TRUE(program.Started());
    const Window dialog = WaitForNamedWindow(kDialogCaption);
    ASSERT_NE(dialog, None);
    ASSERT_NO_FATAL_FAILURE(PressKeys(dialog, {"Escape"}));
    EXPECT_EQ(ExpectExit(program, "Escape"), 0);
}

// "DashS" pins down that only the slash form starts the saver: "-s" has to land in the dialog like
// no argument at all.
INSTANTIATE_TEST_SUITE_P(Start, DialogStart,
                         ::testing::Values(Arguments{"NoArgument", {}}, Arguments{"Configure", {"/c"}},
                                           Arguments{"ConfigureWithOwner", {"/c:4242"}},
                                           Arguments{"DashS", {"-s"}}),
                         NameOf);

struct TwoStarts {
    const char* name;
    std::vector<std::string> first;
    std::vector<std::string> second;
};

class SecondStart : public DesktopTest, public ::testing::WithParamInterface<TwoStarts> {};

// While a copy runs (dialog or saver: both show the dialog's window), a second start ends at
// once with code 0 and leaves the first alone.
TEST_P(SecondStart, EndsAtOnce) {
    ASSERT_NO_FATAL_FAILURE(StartServer(640, 480, 16));
    // Among the starts listed below, {} is the dialog and {"/s"} the saver, so a non-empty list
    // means saver. A new case with another argument would need a different test here.
    const bool firstIsSaver = !GetParam().first.empty();
    const ScreenPicture desktop = Grab();
    Process first = StartProgram(GetParam().first);
    ASSERT_TRUE(first.Started());
    const Window window = WaitForNamedWindow(kDialogCaption);
    ASSERT_NE(window, None);
    if (firstIsSaver) {
        // The window alone does not prove that the saver draws. Waiting until a share of at least
        // 0.95 differs from the desktop leaves room for spots where the plasma happens to match
        // it.
        ASSERT_TRUE(WaitForPicture([&](const ScreenPicture& p) { return ShareDiffering(p, desktop) >= 0.95; }))
            << "the first copy shows no plasma";
    }

    Process second = StartProgram(GetParam().second);
    ASSERT_TRUE(second.Started());
    EXPECT_EQ(ExpectExit(second, "a second start"), 0);
    EXPECT_TRUE(first.Running()) << "the second start ended the first copy";
    // Comparing window ids, not mere presence, also catches a first window that was closed and
    // replaced by another of the same caption. An empty result is unequal to any window and fails
    // too.
    EXPECT_EQ(FindWindowNamed(Server().Dpy(), kDialogCaption), window) << "the first copy's window went away";

    // Each kind is ended in its own way, which shows that the first copy still reacts to input
    // after the second start: one pixel of pointer movement for the saver, Escape for the dialog.
    if (firstIsSaver) {
        ASSERT_NO_FATAL_FAILURE(MovePointerBy(1, 0));
    } else {
        ASSERT_NO_FATAL_FAILURE(PressKeys(window, {"Escape"}));
    }
    EXPECT_EQ(ExpectExit(first, firstIsSaver ? "a pointer move" : "Escape"), 0);
}

// The names read second beside first: "SaverBesideDialog" starts {} and then {"/s"}.
INSTANTIATE_TEST_SUITE_P(Start, SecondStart,
                         ::testing::Values(TwoStarts{"DialogBesideDialog", {}, {}},
                                           TwoStarts{"SaverBesideDialog", {}, {"/s"}},
                                           TwoStarts{"SaverBesideSaver", {"/s"}, {"/s"}},
                                           TwoStarts{"DialogBesideSaver", {"/s"}, {}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vt::e2e
