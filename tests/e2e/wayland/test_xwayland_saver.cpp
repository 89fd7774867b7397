// velvet-tide as an X client of sway's Xwayland, a Wayland desktop's way of running it: the
// full-screen saver, started directly and from the dialog's Test button, shows plasma on every
// output at once with no message box in the way (Xwayland has no pixels of the screen to give
// back, and cannot switch modes though it says it did); a key or a pointer motion ends the run
// and the outputs show what they showed before. Without any X display the program says so.
#include "e2e_fixture.h"
#include "sway_session.h"

#include <algorithm>
#include <fstream>

namespace vt::e2e {
namespace {

// Two outputs of different sizes, side by side.
const SwaySession::Options kTwoOutputs{.outputs = {{800, 600}, {640, 480}}, .xwayland = true};

// The defaults without "Don't resize screen": the run asks for 640x480.
constexpr SettingsRecord kAsksForAModeSwitch{1, 87, 9, 1, 1, 26, 19, 14, 0};

enum class Start { SAVER, TEST_BUTTON };
enum class Ending { KEY, POINTER_MOTION };

struct RunCase {
    const char* name;
    Start start;
    SettingsRecord settings;
    Ending ending;
};

class XwaylandRun : public ::testing::TestWithParam<RunCase> {
protected:
    void SetUp() override {
        m_sway = std::make_unique<SwaySession>(kTwoOutputs);
        ASSERT_TRUE(m_sway->Ok()) << m_sway->Error();
        m_program = m_sway->CopyForSessionUser(ProgramPath());
        ASSERT_FALSE(m_program.empty()) << "cannot copy " << ProgramPath();
        // In sway's own folder: the session's user may not enter the test's TMPDIR.
        m_home = std::make_unique<TempHome>(m_sway->RuntimeDir());
        WriteFile(m_home->SettingsFile(), SettingsBytes(GetParam().settings));
        m_sway->GiveToSessionUser(m_home->Root());
        m_outputs = m_sway->Outputs();
        ASSERT_EQ(m_outputs.size(), 2u);
    }

    Process Start(const std::vector<std::string>& arguments) {
        std::vector<std::string> argv{m_program};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        Process program = m_sway->StartAsSessionUser(argv, m_home->Environment(m_sway->XDisplay()), StderrPath());
        EXPECT_TRUE(program.Started());
        return program;
    }

    std::string StderrPath() const { return (m_home->Root() / "stderr.txt").string(); }
    std::string Stderr() const {
        std::ifstream in(StderrPath());
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Every output as it is now, once two pictures in a row agree (a window drawn in full).
    std::vector<ScreenPicture> SteadyOutputs() {
        std::vector<ScreenPicture> pictures;
        for (const OutputInfo& output : m_outputs) {
            std::optional<ScreenPicture> last;
            auto steady = m_sway->WaitForCapture(output.name, [&](const ScreenPicture& p) {
                const bool same = last && p == *last;
                last = p;
                return same;
            });
            EXPECT_TRUE(steady) << output.name << " never holds still";
            pictures.push_back(steady ? std::move(*steady) : ScreenPicture{});
        }
        return pictures;
    }

    // Moving plasma over the whole of every output, at the output's full size: each differs
    // almost everywhere from what it showed before and changes from one picture to the next.
    void ExpectPlasmaEverywhere(const std::vector<ScreenPicture>& before) {
        for (size_t i = 0; i < m_outputs.size(); ++i) {
            const std::string& name = m_outputs[i].name;
            // The covering window may show a plain colour before its first frame: every colour
            // of the plasma comes from the frame's table, and a calm frame uses only a stretch
            // of it, so ask for variety, not for many colours.
            auto covered = m_sway->WaitForCapture(name, [&](const ScreenPicture& p) {
                return p.width == before[i].width && p.height == before[i].height &&
                       ShareDiffering(p, before[i]) >= 0.95 && DistinctColours(p) > 16;
            });
            ASSERT_TRUE(covered) << "no plasma over " << name << "; stderr: " << Stderr();
            EXPECT_TRUE(m_sway->WaitForCapture(name, [&](const ScreenPicture& p) { return p.raw != covered->raw; }))
                << "the plasma on " << name << " does not move";
        }
    }

    void EndTheRun() {
        if (GetParam().ending == Ending::KEY)
            ASSERT_TRUE(m_sway->PressKey("space"));
        else
            ASSERT_TRUE(m_sway->MovePointer(3, 2));
    }

    // Each output shows what it showed before, except inside `hole` (layout coordinates).
    void ExpectAsBefore(const std::vector<ScreenPicture>& before, const WindowGeometry& hole = {}) {
        for (size_t i = 0; i < m_outputs.size(); ++i) {
            const WindowGeometry local{hole.x - m_outputs[i].x, hole.y - m_outputs[i].y, hole.width, hole.height};
            EXPECT_TRUE(m_sway->WaitForCapture(m_outputs[i].name,
                                               [&](const ScreenPicture& p) { return EqualOutside(p, before[i], local); }))
                << m_outputs[i].name << " does not show what it showed before the run";
        }
    }

    std::unique_ptr<SwaySession> m_sway;
    std::unique_ptr<TempHome> m_home;
    std::string m_program;
    std::vector<OutputInfo> m_outputs;
};

TEST_P(XwaylandRun, CoversAllOutputs) {
    if (GetParam().start == Start::SAVER) {
        const std::vector<ScreenPicture> desktop = SteadyOutputs();
        Process program = Start({"/s"});
        ASSERT_NO_FATAL_FAILURE(ExpectPlasmaEverywhere(desktop));
        ASSERT_NO_FATAL_FAILURE(EndTheRun());
        const auto code = program.WaitExit(kExitTimeout);
        ASSERT_TRUE(code) << "the run did not end";
        EXPECT_EQ(*code, 0);
        ExpectAsBefore(desktop);
    } else {
        Process program = Start({});
        std::optional<WindowGeometry> dialog;
        ASSERT_TRUE(WaitUntil([&] { return (dialog = m_sway->FindWindow(kDialogCaption)).has_value(); }, kWindowTimeout))
            << "no dialog; stderr: " << Stderr();
        const std::vector<ScreenPicture> withDialog = SteadyOutputs();
        const double scaleX = static_cast<double>(dialog->width) / kDialogWidthUnits;
        const double scaleY = static_cast<double>(dialog->height) / kDialogHeightUnits;
        ASSERT_TRUE(m_sway->MovePointerTo(dialog->x + static_cast<int>((kTestButton.x + kTestButton.width / 2.0) * scaleX),
                                          dialog->y + static_cast<int>((kTestButton.y + kTestButton.height / 2.0) * scaleY)));
        ASSERT_TRUE(m_sway->Click());
        ASSERT_NO_FATAL_FAILURE(ExpectPlasmaEverywhere(withDialog));
        ASSERT_NO_FATAL_FAILURE(EndTheRun());
        // The dialog goes on, back in its place (its focus may now be on the button).
        EXPECT_TRUE(WaitUntil([&] { return m_sway->FindWindow(kDialogCaption) == dialog; }, kWindowTimeout))
            << "the dialog did not come back to its place";
        ExpectAsBefore(withDialog, *dialog);
        EXPECT_TRUE(program.Running());
    }
    EXPECT_EQ(Stderr(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Runs, XwaylandRun,
    ::testing::Values(RunCase{"SaverKey", Start::SAVER, kDefaultSettings, Ending::KEY},
                      RunCase{"SaverNoModePointer", Start::SAVER, kAsksForAModeSwitch, Ending::POINTER_MOTION},
                      RunCase{"TestButtonKey", Start::TEST_BUTTON, kDefaultSettings, Ending::KEY}),
    [](const ::testing::TestParamInfo<RunCase>& info) { return std::string(info.param.name); });

// A Wayland desktop without Xwayland: no X display at all, for the dialog as for the saver.
TEST(NoXDisplay, SaysSoInOneLine) {
    SwaySession sway({.outputs = {{640, 480}}, .xwayland = false});
    ASSERT_TRUE(sway.Ok()) << sway.Error();
    TempHome home;
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{}, std::vector<std::string>{"/s"}}) {
        std::vector<std::string> argv{ProgramPath()};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        Process::Options options;
        options.environment = home.Environment("");
        for (const auto& variable : sway.ClientEnvironment()) options.environment.push_back(variable);
        options.stderrPath = (home.Root() / "stderr.txt").string();
        Process program(argv, options);
        ASSERT_TRUE(program.Started());
        const auto code = program.WaitExit(kExitTimeout);
        ASSERT_TRUE(code) << "it went on without a display";
        EXPECT_TRUE(*code > 0 && *code < 128) << "exit " << *code;
        const auto text = ReadFile(home.Root() / "stderr.txt");
        ASSERT_TRUE(text);
        const std::string said(text->begin(), text->end());
        EXPECT_EQ(said.rfind("velvet-tide: no X display", 0), 0u) << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        EXPECT_EQ(said.back(), '\n');
    }
}

}  // namespace
}  // namespace vt::e2e
