// KDE's kwin 5.27 for the end-to-end tests: `kwin_wayland --virtual --width W --height H` in a
// session bus of its own (DesktopSession). The installed binary carries file capabilities,
// which exec refuses in a sandbox, so a copy without them runs (still named kwin_wayland).
// With KWIN_WAYLAND_NO_PERMISSION_CHECKS=1 it offers org_kde_kwin_fake_input (input, through
// vt-test-fake-input) and with KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1 its
// org.kde.KWin.ScreenShot2 gives pictures of the workspace.
#pragma once

#include "desktop_session.h"
#include "screen_picture.h"

#include <memory>
#include <optional>

namespace vt::e2e {

class KwinSession {
public:
    KwinSession(int width, int height);
    ~KwinSession();

    bool Ok() const { return m_desktop && m_desktop->Ok() && m_error.empty(); }
    std::string Error() const { return !m_error.empty() ? m_error : m_desktop ? m_desktop->Error() : ""; }
    DesktopSession& Desktop() { return *m_desktop; }

    // A key (Linux code, 1 = Escape) pressed and released / relative pointer motion.
    bool PressKey(uint32_t code);
    bool MovePointer(double dx, double dy);

    // The workspace's pixels (0x00RRGGBB); none when kwin gives none.
    std::optional<ScreenPicture> Capture();

private:
    std::string m_error;
    std::filesystem::path m_copy;  // the copy of kwin_wayland, in a folder of its own
    std::unique_ptr<DesktopSession> m_desktop;
};

// Path of vt-test-fake-input, set by the build.
std::string FakeInputPath();

}  // namespace vt::e2e
