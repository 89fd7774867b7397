// The common fixture of the end-to-end tests: one private X server, one private home and the
// program under test, with the few actions a user takes (keys, pointer moves, clicks on the
// dialog's controls) and the checks of what the screen shows.
#pragma once

// GoogleTest before Xlib: Xlib's macros (None, Bool, ...) would break its headers.
#include <gtest/gtest.h>

#include "harness.h"

#include <memory>

namespace vt::e2e {

constexpr const char* kDialogCaption = "Velvet Tide 2.33 Settings";
constexpr const char* kHelpCaption = "Velvet Tide v2.33 help";
constexpr const char* kErrorCaption = "Error";

// A control of the configuration dialog, in dialog units (x, y, width, height).
struct DialogUnits {
    int x, y, width, height;
};
// The dialog measures 254 x 138 dialog units; the X11 backend scales the units from its font,
// so a control's place in pixels follows from the window's size.
constexpr int kDialogWidthUnits = 254;
constexpr int kDialogHeightUnits = 138;
constexpr DialogUnits kOkButton{224, 116, 23, 14};
constexpr DialogUnits kTestButton{7, 116, 25, 14};
constexpr DialogUnits kCancelButton{187, 116, 32, 14};
constexpr DialogUnits kHelpButton{156, 116, 26, 14};
constexpr DialogUnits kLowQualityBox{115, 100, 51, 12};
constexpr DialogUnits kDoubleImageBox{51, 100, 59, 12};

class DesktopTest : public ::testing::Test {
protected:
    void TearDown() override;

    // Each of these records a fatal failure when it cannot do its work; callers follow with
    // ASSERT_NO_FATAL_FAILURE or check the result.
    void StartServer(int width, int height, int depth);
    Process StartProgram(const std::vector<std::string>& arguments);
    // The same for another file of the program (a copy under another name).
    Process StartProgramFile(const std::string& program, const std::vector<std::string>& arguments);
    // A variable of the program's environment in place of the private home's (XDG_CONFIG_HOME
    // pointing somewhere odd), for every start from now on.
    void SetProgramVariable(const std::string& name, const std::string& value);
    Window WaitForNamedWindow(const std::string& caption);
    // The exit code within the time-out; a failure and -1 when the process went on running.
    int ExpectExit(Process& process, const std::string& what);

    // xdotool, with a failure when it is missing or refuses.
    void Xdotool(const std::vector<std::string>& arguments);
    void PressKeys(Window window, const std::vector<std::string>& keys);
    void MovePointerBy(int dx, int dy);
    void ClickControl(Window dialog, const DialogUnits& control);

    // The full-screen saver ("/s") into `program`: started, and waited for until the plasma
    // covers the screen (at least 95 % of it differs from `desktop`); that first picture, or
    // none with a failure.
    std::optional<ScreenPicture> StartSaver(Process& program, const ScreenPicture& desktop);
    // How a running saver is told to end: a 1-pixel pointer move, or a key press in its window
    // (which bears the dialog's caption).
    enum class EndBy { POINTER_MOVE, KEY_PRESS };
    // Starts the saver over the desktop as it is, ends it `way`, and expects exit code 0 and
    // the desktop back pixel for pixel.
    void ExpectRunEndsBy(EndBy way);

    ScreenPicture Grab();
    // Grabs until `condition` holds for a picture; that picture, or none after the time-out.
    std::optional<ScreenPicture> WaitForPicture(const std::function<bool(const ScreenPicture&)>& condition,
                                                milliseconds timeout = kScreenTimeout);

    XServer& Server() { return *m_server; }
    TempHome& Home() { return m_home; }

    // The program that StartSaver starts with "/s" (the Windows fixture starts its own).
    virtual Process StartFullScreen() { return StartProgram({"/s"}); }

private:
    std::unique_ptr<XServer> m_server;
    TempHome m_home;
    std::vector<std::pair<std::string, std::string>> m_variables;
    std::optional<ScreenPicture> m_lastPicture;
};

// Share of a grid of points (about 40 x 30, away from the screen's outermost columns) at which
// two pictures of the same size differ.
double ShareDiffering(const ScreenPicture& a, const ScreenPicture& b);
// Number of different pixel values in a picture.
size_t DistinctColours(const ScreenPicture& picture);
// True when the pictures are equal outside the given rectangle.
bool EqualOutside(const ScreenPicture& a, const ScreenPicture& b, const WindowGeometry& hole);

}  // namespace vt::e2e
