// The window velvettide draws into, and what happens to it: the root window (or the daemon's
// window standing in for it), a window given by id, or a resizable window of our own; its
// size as it changes, and the ways it ends (destroyed, closed, q or Escape in our own).
//
//   implements: -root as XScreenSaver means it (the window $XSCREENSAVER_WINDOW names when
//               set: the daemon covers the real root with it); -window-id; our own window
//               titled "Velvet Tide" with a close box (WM_DELETE_WINDOW); StructureNotify
//               on every target, so that a resize or the window's destruction is seen; X
//               protocol errors recorded silently (a window destroyed under us is the rule,
//               not a fault)
//               windows of any TrueColor visual, and of the screen's default one
//   lacks:      virtual roots of window managers that mark them only with __SWM_VROOT;
//               windows of other colour-mapped visuals (refused with one line)
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <string>

#include "app/hack_options.h"

namespace vt::hack {

class HackWindow {
public:
    explicit HackWindow(Display* display);
    ~HackWindow();
    HackWindow(const HackWindow&) = delete;
    HackWindow& operator=(const HackWindow&) = delete;

    // Takes the window the options and $XSCREENSAVER_WINDOW name, or makes our own. False with
    // one line in `error` when the id is no window (or one we cannot draw in), or when -root
    // and -window-id name different windows.
    bool Open(const HackOptions& options, const char* screensaverWindow, std::string& error);

    Window Id() const { return m_window; }
    Visual* GetVisual() const { return m_pVisual; }
    int Depth() const { return m_nDepth; }
    int Width() const { return m_nWidth; }
    int Height() const { return m_nHeight; }

    // Handles the events that arrived (without waiting); false once the window is gone, was
    // closed, or (our own) got q or Escape.
    bool HandleEvents();
    // An X request failed since the last look (typically the window went away under it).
    bool RequestFailed();
    // The window still exists (asked after a failed request).
    bool StillThere();

private:
    bool Adopt(Window window, std::string& error);
    bool CreateOwn(std::string& error);

    Display* m_pDisplay;
    Window m_window = 0;
    bool m_bOwn = false;
    Visual* m_pVisual = nullptr;
    int m_nDepth = 0;
    int m_nWidth = 0;
    int m_nHeight = 0;
    Atom m_wmDelete = 0;
    bool m_bEnded = false;
};

// The window id in $XSCREENSAVER_WINDOW style text (decimal or 0x hex); 0 when it isn't one.
uint32_t WindowIdOf(const char* text);

}  // namespace vt::hack
