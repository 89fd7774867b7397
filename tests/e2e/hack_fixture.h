// The display mode velvettide on a private Xvfb: started with the test's own environment and
// its standard error kept, on a window the test makes or one of its own, and the pictures
// that tell plasma from what was there before.
#pragma once

#include "e2e_fixture.h"

#include <string>
#include <utility>
#include <vector>

namespace vt::e2e {

// The hack under test, by path (set by the build).
std::string HackPath();

class HackTest : public DesktopTest {
protected:
    // Starts velvettide with `arguments`; XSCREENSAVER_WINDOW as given (empty: none).
    Process StartHack(const std::vector<std::string>& arguments, const std::string& screensaverWindow = "");
    // What the hack wrote on standard error.
    std::string HackErrors() const;

    // A mapped, black window of the given place and size, made by the test.
    Window MakeWindow(const WindowGeometry& where);

private:
    std::string m_strErrors;
};

// Plasma inside `area` of `picture`: most of a grid of points differs from `before` there,
// in more colours than a wallpaper or a blank window has.
bool PlasmaInside(const ScreenPicture& picture, const ScreenPicture& before, const WindowGeometry& area);

}  // namespace vt::e2e
