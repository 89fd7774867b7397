/*
 * Runs the hack against the test's own X server and home folder, gives it a window to draw on, and
 * decides from two pictures whether plasma fills an area. StartHack sends standard error to a file
 * under the home and HackErrors reads that file back, so it tells of the last run started.
 * PlasmaInside needs a picture taken before the run to compare with.
 */
#include "hack_fixture.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unordered_set>

namespace vt::e2e {

std::string HackPath() { return VT_E2E_HACK; }

Process HackTest::StartHack(const std::vector<std::string>& arguments, const std::string& screensaverWindow) {
    EXPECT_TRUE(std::filesystem::exists(HackPath())) << "velvettide is not built: " << HackPath();
    std::vector<std::string> argv{HackPath()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    Process::Options options;
    options.environment = Home().Environment(Server().Name());
    // Set even when empty, so a value inherited from the environment the tests run in never
    // reaches the hack.
    options.environment.emplace_back("XSCREENSAVER_WINDOW", screensaverWindow);
    m_strErrors = (Home().Root() / "hack-stderr.txt").string();
    options.stderrPath = m_strErrors;
    Process process(argv, options);
    EXPECT_TRUE(process.Started()) << "cannot start " << HackPath();
    return process;
}

std::string HackTest::HackErrors() const {
    std::ifstream in(m_strErrors);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

Window HackTest::MakeWindow(const WindowGeometry& where) {
    Display* display = Server().Dpy();
    const int screen = DefaultScreen(display);
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;  // stays where it is put, with or without a manager
    attributes.background_pixel = BlackPixel(display, screen);
    const Window window =
        XCreateWindow(display, RootWindow(display, screen), where.x, where.y, static_cast<unsigned>(where.width),
                      static_cast<unsigned>(where.height), 0, CopyFromParent, InputOutput, CopyFromParent,
                      CWOverrideRedirect | CWBackPixel, &attributes);
    XMapWindow(display, window);
    XSync(display, False);
    return window;
}

bool PlasmaInside(const ScreenPicture& picture, const ScreenPicture& before, const WindowGeometry& area) {
    if (picture.width != before.width || picture.height != before.height) return false;
    int points = 0, differing = 0;
    std::unordered_set<uint32_t> colours;
    for (int gy = 0; gy < 20; ++gy) {
        for (int gx = 0; gx < 20; ++gx) {
            // The columns leave out one pixel at either side: in an area 640 wide, gx 0 to 19
            // gives offsets 1 to 638.
            const int x = area.x + 1 + (area.width - 3) * gx / 19;
            const int y = area.y + (area.height - 1) * gy / 19;
            if (x < 0 || y < 0 || x >= picture.width || y >= picture.height) continue;
            ++points;
            differing += picture.RawAt(x, y) != before.RawAt(x, y);
            colours.insert(picture.RawAt(x, y));
        }
    }
    // With all 400 points on the screen, 380 must differ and show at least 17 colours; an area
    // wholly off the screen gives false.
    return points > 0 && differing * 100 >= points * 95 && colours.size() > 16;
}

}  // namespace vt::e2e
