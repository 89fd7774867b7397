/*
 * Plays the user of the saver on a private X server and judges the result from pictures of the
 * screen. StartServer has to succeed first, because the window, input and picture helpers use the
 * server without checking for it. Program starts go through StartProgramFile, which builds the
 * environment from the private home, the server's name and the variables set so far. Grab,
 * WaitForPicture and the time-out paths store what they saw in m_lastPicture, and TearDown writes
 * that picture out when the test has failed.
 */
#include "e2e_fixture.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <unordered_set>

namespace vt::e2e {

void DesktopTest::TearDown() {
    // Keep the last picture of a failed test for whoever reads the failure, in the build
    // tree: wherever the test was started from, the checkout stays as it was.
    if (HasFailure() && m_lastPicture) {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "." + info->name();
        // Parameterized tests have slashes in their names, which would be read as folders:
        // "Sizes/DesktopTest" with "Run/0" becomes "Sizes_DesktopTest.Run_0.png".
        for (char& c : name)
            if (c == '/') c = '_';
        const std::filesystem::path folder = VT_E2E_FAILURES_DIR;
        // The error_code overload keeps a folder that cannot be made from throwing out of
        // TearDown. The path is printed only if the picture was written.
        std::error_code failed;
        std::filesystem::create_directories(folder, failed);
        std::string error;
        const std::string path = (folder / (name + ".png")).string();
        if (WritePng(*m_lastPicture, path, &error))
            std::cerr << "last screen picture: " << std::filesystem::absolute(path) << "\n";
    }
}

std::optional<ScreenPicture> DesktopTest::StartSaver(Process& program, const ScreenPicture& desktop) {
    program = StartFullScreen();
    if (!program.Started()) return std::nullopt;
    // At least 1140 of the 1200 grid points must differ, which leaves room for plasma that happens
    // to match the desktop's colour. ShareDiffering answers 1.0 for pictures of unequal size, so a
    // changed screen size also ends this wait.
    auto plasma = WaitForPicture([&](const ScreenPicture& p) { return ShareDiffering(p, desktop) >= 0.95; });
    if (!plasma) ADD_FAILURE() << "the screen never filled with plasma";
    return plasma;
}

void DesktopTest::ExpectRunEndsBy(EndBy way) {
    // Taken before the saver starts, since it serves twice: to recognise the plasma and to check
    // the restored screen.
    const ScreenPicture desktop = Grab();
    Process program;
    ASSERT_TRUE(StartSaver(program, desktop));
    if (way == EndBy::POINTER_MOVE) {
        ASSERT_NO_FATAL_FAILURE(MovePointerBy(1, 0));
        EXPECT_EQ(ExpectExit(program, "a 1-pixel pointer move"), 0);
    } else {
        const auto window = FindWindowNamed(Server().Dpy(), kDialogCaption);
        ASSERT_TRUE(window) << "the saver's window has not the dialog's caption";
        ASSERT_NO_FATAL_FAILURE(PressKeys(*window, {"a"}));
        EXPECT_EQ(ExpectExit(program, "a key press"), 0);
    }
    // The process may be gone before the screen is repainted, so this waits for the picture
    // instead of grabbing once. Every pixel must match.
    EXPECT_TRUE(WaitForPicture([&](const ScreenPicture& p) { return p == desktop; }))
        << "the desktop did not come back as it was";
}

void DesktopTest::StartServer(int width, int height, int depth) {
    ASSERT_FALSE(FindOnPath("xdotool").empty())
        << "xdotool is not installed (package xdotool); the end-to-end tests need it";
    m_server = std::make_unique<XServer>(width, height, depth);
    ASSERT_TRUE(m_server->Ok()) << m_server->Error();
    m_server->PaintWallpaper();
}

Process DesktopTest::StartProgram(const std::vector<std::string>& arguments) {
    return StartProgramFile(ProgramPath(), arguments);
}

Process DesktopTest::StartProgramFile(const std::string& program, const std::vector<std::string>& arguments) {
    // EXPECT rather than ASSERT, because GoogleTest's ASSERT macros return without a value and so
    // need a void function. Callers check Started() on the returned process.
    EXPECT_TRUE(std::filesystem::exists(program)) << "velvet-tide is not built: " << program;
    if (!m_server) return Process{};
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    Process::Options options;
    options.environment = m_home.Environment(m_server->Name());
    for (const auto& [name, value] : m_variables) {
        // The old entry goes first, so that a name is never listed twice. If a test sets the same
        // variable twice, the later value wins.
        std::erase_if(options.environment, [&](const auto& variable) { return variable.first == name; });
        options.environment.emplace_back(name, value);
    }
    // Under the address sanitizer: keep third-party libraries' at-exit caches out of the
    // leak report, which would otherwise turn every exit code into a failure.
    const char* lsan = std::getenv("LSAN_OPTIONS");
    // Options already set outside are kept in front: "verbosity=1" becomes
    // "verbosity=1:suppressions=...:print_suppressions=0". An empty value is treated like a
    // missing one, which avoids a leading colon.
    options.environment.emplace_back("LSAN_OPTIONS", std::string(lsan && *lsan ? std::string(lsan) + ":" : "") +
                                                         "suppressions=" VT_E2E_LSAN_SUPPRESSIONS
                                                         ":print_suppressions=0");
    Process process(argv, options);
    EXPECT_TRUE(process.Started()) << "cannot start " << program;
    return process;
}

void DesktopTest::SetProgramVariable(const std::string& name, const std::string& value) {
    m_variables.emplace_back(name, value);
}

Window DesktopTest::WaitForNamedWindow(const std::string& caption) {
    const auto window = WaitForWindow(m_server->Dpy(), caption, kWindowTimeout);
    if (!window) {
        m_lastPicture = m_server->Grab();
        ADD_FAILURE() << "no window \"" << caption << "\" appeared within " << kWindowTimeout.count() << " ms";
        return None;
    }
    return *window;
}

int DesktopTest::ExpectExit(Process& process, const std::string& what) {
    const auto code = process.WaitExit(kExitTimeout);
    if (!code) {
        m_lastPicture = m_server->Grab();
        ADD_FAILURE() << "velvet-tide did not end within " << kExitTimeout.count() << " ms after " << what;
        // Exit statuses run from 0 to 255, so -1 cannot be mistaken for one and the caller's own
        // comparison fails as well.
        return -1;
    }
    return *code;
}

void DesktopTest::Xdotool(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv{"xdotool"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const int code = RunTool(argv, m_server->Name());
    // 127 is the usual status for a command that was not found. It is tested first so that a
    // missing tool gets its own message.
    ASSERT_NE(code, 127) << "xdotool is not installed (package xdotool)";
    ASSERT_EQ(code, 0) << "xdotool " << arguments.at(0) << " failed";
}

void DesktopTest::PressKeys(Window window, const std::vector<std::string>& keys) {
    // Without a window argument xdotool sends keys to whichever window has the focus, so the focus
    // must be in place before the keys go out.
    ASSERT_TRUE(FocusWindow(m_server->Dpy(), window)) << "cannot give the keyboard focus to window " << window;
    std::vector<std::string> arguments{"key", "--clearmodifiers"};
    arguments.insert(arguments.end(), keys.begin(), keys.end());
    Xdotool(arguments);
}

void DesktopTest::MovePointerBy(int dx, int dy) {
    // The "--" ends the options, otherwise a negative distance such as -1 would be read as one.
    Xdotool({"mousemove_relative", "--", std::to_string(dx), std::to_string(dy)});
}

void DesktopTest::ClickControl(Window dialog, const DialogUnits& control) {
    const auto geometry = GeometryOf(m_server->Dpy(), dialog);
    ASSERT_TRUE(geometry) << "the dialog window went away";
    const double scaleX = static_cast<double>(geometry->width) / kDialogWidthUnits;
    const double scaleY = static_cast<double>(geometry->height) / kDialogHeightUnits;
    // Aims at the control's centre. The OK button's centre is at 224 + 23 / 2 = 235.5 units, so in
    // a dialog 508 pixels wide (scale 2) the click lands 471 pixels from the window's left edge.
    const int x = geometry->x + static_cast<int>(std::lround((control.x + control.width / 2.0) * scaleX));
    const int y = geometry->y + static_cast<int>(std::lround((control.y + control.height / 2.0) * scaleY));
    // With --sync xdotool waits for the pointer to move, so the click that follows is not made at
    // the old place.
    Xdotool({"mousemove", "--sync", std::to_string(x), std::to_string(y)});
    Xdotool({"click", "1"});
}

ScreenPicture DesktopTest::Grab() {
    auto picture = m_server->Grab();
    EXPECT_TRUE(picture) << "XGetImage of the root failed";
    if (picture) m_lastPicture = picture;
    return picture ? *picture : ScreenPicture{};
}

std::optional<ScreenPicture> DesktopTest::WaitForPicture(const std::function<bool(const ScreenPicture&)>& condition,
                                                         milliseconds timeout) {
    std::optional<ScreenPicture> match;
    WaitUntil(
        [&] {
            auto picture = m_server->Grab();
            if (!picture) return false;
            // Stored before the condition is tried, so that after a time-out the picture kept is
            // the last one that was turned down. A grab that fails is simply tried again at the
            // next poll.
            m_lastPicture = picture;
            if (!condition(*picture)) return false;
            match = std::move(picture);
            return true;
        },
        timeout, milliseconds{10});
    return match;
}

double ShareDiffering(const ScreenPicture& a, const ScreenPicture& b) {
    if (a.width != b.width || a.height != b.height || a.width < 4 || a.height < 4) return 1.0;
    int points = 0, differing = 0;
    for (int gy = 0; gy < 30; ++gy) {
        for (int gx = 0; gx < 40; ++gx) {
            // Columns run from 1 to width - 2 and rows from 0 to height - 1: on a 640 x 480
            // screen, 1 to 638 and 0 to 479.
            const int x = 1 + (a.width - 3) * gx / 39;
            const int y = (a.height - 1) * gy / 29;
            ++points;
            differing += a.RawAt(x, y) != b.RawAt(x, y);
        }
    }
    return static_cast<double>(differing) / points;
}

size_t DistinctColours(const ScreenPicture& picture) {
    return std::unordered_set<uint32_t>(picture.raw.begin(), picture.raw.end()).size();
}

bool EqualOutside(const ScreenPicture& a, const ScreenPicture& b, const WindowGeometry& hole) {
    if (a.width != b.width || a.height != b.height) return false;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            // The far edges are exclusive: a hole at x 10 with width 5 covers columns 10 to 14.
            const bool inside =
                x >= hole.x && x < hole.x + hole.width && y >= hole.y && y < hole.y + hole.height;
            if (!inside && a.RawAt(x, y) != b.RawAt(x, y)) return false;
        }
    return true;
}

}  // namespace vt::e2e
