// The one place through which the program reaches the platform in force. A backend's main()
// installs its services once; a test installs a simulated desktop for its own duration with
// PlatformScope. Calling Win() or Gdi() with nothing installed is a programming error and
// aborts with a message.
//
// The display mode (velvettide, the XScreenSaver hack) draws beside the seam, not through
// it: each backend runs it itself (hack::RunOnXServer, wl::RunOnCompositor) and is handed the
// plasma as a painter, the engine drawing straight into memory the backend gives (on Wayland
// the portable saver/plasma_painter.h in the compositor's buffers; on X the frames of
// x11/hack in a block shared with the server). There the frame's memory is the screen's, so
// a StretchDIBits would only copy it; the mode has no dialog, no mode switch and no copy of
// the screen for the seam's calls to mean; and a compositor has no root, DC or mode to
// answer them with.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vt {

class WindowServices;
class DisplayServices;

WindowServices& Win();
DisplayServices& Gdi();

// A zero-filled block of `bytes` bytes for a memory frame buffer's pixels, 64-byte aligned:
// from the display services in force (which may keep it where the screen reads it without a
// copy), or from the heap when there are none (the render tool) or they have nothing special.
// Throws std::bad_alloc when there is no memory. Freed with FreeFramePixels, by whichever
// services made it, whatever is installed by then; those must outlive the block.
uint8_t* AllocateFramePixels(size_t bytes);
void FreeFramePixels(uint8_t* pixels);

// Installs both services until destroyed, then puts back whatever was installed before.
class PlatformScope {
public:
    PlatformScope(WindowServices& win, DisplayServices& gdi);
    // Display services alone, for programs that draw but open no window of their own (the
    // benchmarks): the window services stay what they were.
    explicit PlatformScope(DisplayServices& gdi);
    ~PlatformScope();
    PlatformScope(const PlatformScope&) = delete;
    PlatformScope& operator=(const PlatformScope&) = delete;

private:
    WindowServices* m_pPrevWin;
    DisplayServices* m_pPrevGdi;
};

}  // namespace vt
