// GNOME's mutter 43 headless for the end-to-end tests: `mutter --headless --virtual-monitor
// WxH --wayland --no-x11` in a session bus of its own (DesktopSession); input through an
// org.gnome.Mutter.RemoteDesktop session held open from the start (the seat has no devices
// before one exists, and devices made together with an event reach a client as an enter with
// the key already down); pictures of its monitor through org.gnome.Mutter.ScreenCast and
// pipewire (pipewire and wireplumber started on the same bus, read with gst-launch-1.0).
#pragma once

#include "desktop_session.h"
#include "screen_picture.h"

#include <optional>

namespace vt::e2e {

class MutterSession {
public:
    MutterSession(int width, int height);
    ~MutterSession();

    bool Ok() const { return m_desktop.Ok(); }
    const std::string& Error() const { return m_desktop.Error(); }
    DesktopSession& Desktop() { return m_desktop; }

    // A key (evdev code, 1 = Escape) pressed and released / relative pointer motion, through
    // the remote-desktop session. True when mutter took them.
    bool PressKey(uint32_t code);
    bool MovePointer(double dx, double dy);

    // The monitor's pixels (0x00RRGGBB) through the screen cast; none when it cannot be had.
    std::optional<ScreenPicture> Capture();

private:
    bool StartRemoteDesktop();
    bool StartScreenCast();

    int m_width, m_height;
    DesktopSession m_desktop;
    Process m_pipewire, m_wireplumber;
    std::string m_remoteSession;  // object path
    std::string m_castSession;    // the screen cast of the picture being taken
    uint32_t m_node = 0;          // and its pipewire node
};

}  // namespace vt::e2e
