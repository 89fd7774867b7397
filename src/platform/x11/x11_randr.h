// Display modes through XRandR 1.2: the refresh rate of the mode in force, a switch to
// another size on the output in use, and the way back to the mode the session started in.
//
//   implements: the output in use (the primary one, else the first connected one with a
//               CRTC); its refresh rate from the mode's timings (double scan and interlace
//               counted); a switch to a mode the output already offers, at any rotation,
//               the screen grown and shrunk around it under a server grab; the start mode,
//               place, rotation and physical size put back exactly; a guardian process
//               (x11_mode_guardian.h) started before the first switch away from the start
//               mode, told each set-up put on and the return to the start mode, so that the
//               start mode comes back even when the program dies in another one; a switch
//               the server accepts but does not show (Xwayland) refused, the start set-up
//               put back
//   lacks:      changing the depth (X cannot while the server runs: the size switches and
//               the depth stays the server's); making modes (a made-up mode can drive a real
//               monitor out of its range); more than one output switched at once; RandR
//               before 1.2 (the switch is refused)
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <vector>

#include "platform/x11/x11_mode_guardian.h"

namespace vt {

class X11Randr {
public:
    enum class Result { Switched, NoSuchMode, Failed };

    explicit X11Randr(Display* display);
    X11Randr(const X11Randr&) = delete;
    X11Randr& operator=(const X11Randr&) = delete;

    // The server speaks RandR 1.2 or later.
    bool Available() const { return m_bAvailable; }
    // The refresh rate of the mode in force on the output in use, in Hz; 0 when it doesn't
    // say (no RandR, no output, a mode without timings).
    double RefreshHz() const;
    // Shows width x height on the output in use; `rootWidth` x `rootHeight` is the screen now.
    // The first switch remembers the mode in force, and a switch to its size puts it back
    // exactly.
    Result Switch(int width, int height, int rootWidth, int rootHeight);
    // The size the session started in: the size now until the first switch.
    int StartWidth(int rootWidth) const { return m_bSaved ? m_nSavedWidth : rootWidth; }
    int StartHeight(int rootHeight) const { return m_bSaved ? m_nSavedHeight : rootHeight; }

private:
    struct View;
    struct Plan;
    bool FindOutputInUse(View& view) const;
    void SaveStartMode(const View& view, int rootWidth, int rootHeight);
    bool PlanSwitch(const View& view, int width, int height, Plan& plan) const;
    bool ApplySwitch(XRRScreenResources* res, const Plan& plan, int rootWidth, int rootHeight);
    // The CRTC shows width x height now (a server may accept a switch and show none of it).
    bool CrtcShows(RRCrtc crtc, int width, int height) const;

    Display* m_pDisplay;
    Window m_root;
    bool m_bAvailable = false;
    // The mode in force before the first switch, to be put back exactly.
    bool m_bSaved = false;
    RRCrtc m_savedCrtc = 0;
    RRMode m_savedMode = 0;
    int m_nSavedX = 0, m_nSavedY = 0;
    Rotation m_savedRotation = RR_Rotate_0;
    std::vector<RROutput> m_savedOutputs;
    int m_nSavedWidth = 0, m_nSavedHeight = 0, m_nSavedMmWidth = 0, m_nSavedMmHeight = 0;
    // Puts the start mode back should the program die away from it.
    ModeGuardian m_guardian;
};

}  // namespace vt
