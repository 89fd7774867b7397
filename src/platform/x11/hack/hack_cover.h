// velvettide --full-screen on X without a daemon: a window of our own over the whole screen,
// above every other, that any input ends (XScreenSaver's -root draws on the root under the
// other windows, which only a daemon's covering window makes a screen saver).
//
//   implements: one override-redirect window of the root's size (under RandR the root spans
//               every output, so every output is covered), raised, the keyboard and the
//               pointer grabbed (tried again for a while when another client holds them: a
//               menu open at the idle moment) and the pointer hidden; any key, button or
//               pointer movement ends it, as does the window's destruction; a root that
//               changes size (an output added) is followed; the window goes with the process
//               (however it ends), and the server shows what lay under it again
//   lacks:      per-output windows (one covers all); a screen lock (nothing is asked to end)
#pragma once

#include <X11/Xlib.h>

#include <string>

namespace vt::hack {

class HackCover {
public:
    explicit HackCover(Display* display);
    ~HackCover();
    HackCover(const HackCover&) = delete;
    HackCover& operator=(const HackCover&) = delete;

    // Makes, maps and raises the window and takes the input. False with one line in `error`
    // when the window cannot be made or the input cannot be had (another client keeps it).
    bool Open(std::string& error);

    Window Id() const { return m_window; }
    Visual* GetVisual() const { return DefaultVisual(m_pDisplay, DefaultScreen(m_pDisplay)); }
    int Depth() const { return DefaultDepth(m_pDisplay, DefaultScreen(m_pDisplay)); }
    int Width() const { return m_nWidth; }
    int Height() const { return m_nHeight; }

    // Handles the events that arrived (without waiting); false once input came or the
    // window is gone.
    bool HandleEvents();

private:
    bool Grab();

    Display* m_pDisplay;
    Window m_window = 0;
    Cursor m_cursor = 0;
    int m_nWidth = 0;
    int m_nHeight = 0;
    bool m_bEnded = false;
};

}  // namespace vt::hack
