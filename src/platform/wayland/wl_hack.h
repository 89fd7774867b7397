// velvettide on a Wayland compositor: the one call that runs the display mode there, as
// hack::RunOnXServer runs it on an X server (hack_run.h), and beneath it the run of any
// drawing (a painter for each size of surface). The backend's run knows nothing of the
// plasma: only wl_plasma.cpp hands it the portable painter.
//
//   implements: -root as one overlay-layer surface per output (wlr-layer-shell), anchored to
//               every edge over panels too, exclusive keyboard, the pointer hidden over it;
//               --background as one background-layer surface per output with no input;
//               the window role as a resizable xdg-shell window titled "Velvet Tide" (q,
//               Escape, closing); where there is no layer-shell, -root as one full-screen
//               xdg-shell window per output; outputs that come and go, their scale (each
//               output at its real pixel size, the window at its output's) and their modes
//               (a new configure) followed; shared-memory XRGB8888 buffers the painter draws
//               into directly, two per surface; frames paced by the compositor's frame
//               callbacks, in one place (DrawFrame, wl_buffers.cpp); the compositor going
//               away (exit 1, one line)
//   lacks:      fractional scales (drawn at the output's integer scale, which the compositor
//               scales down); a window across outputs of two scales (it takes the scale of
//               the output it entered last) or whose output's scale changes under it;
//               --background without layer-shell (refused, one line); a cursor of our own
//               in the window role; touch and tablet input (they end nothing)
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "app/hack_options.h"
#include "settings/saver_settings.h"

namespace vt::wl {

// Where the frames go.
enum class WlRole {
    Window,      // a resizable window titled "Velvet Tide": q, Escape or closing it end the run
    Overlay,     // every output covered above all windows; any input ends the run
    Background,  // every output's desktop background, below all windows, no input of its own
};

// Draws the frames of one surface size. A surface whose size changes gets a new painter, so a
// painter starts afresh (a new set-up) and never sees two sizes.
class WlFramePainter {
public:
    virtual ~WlFramePainter() = default;
    // Draws the next frame into `pixels`: XRGB8888 (0x00RRGGBB words), top row first, rows
    // exactly width x 4 bytes apart, of the size the painter was made for. `previous` holds
    // this painter's last frame (another buffer of the same size; null for the first), for
    // a painter that redraws only part of each frame.
    virtual void Paint(uint32_t* pixels, const uint32_t* previous) = 0;
};

// Makes the painter of a surface of width x height pixels (real pixels: a scaled output's own
// size, not its logical one); null when it cannot be had (no memory), which ends the run.
using WlPainterMaker = std::function<std::unique_ptr<WlFramePainter>(int width, int height)>;

// Runs on the compositor $WAYLAND_DISPLAY names (a name or a path; unset or empty: none, so
// that a plain X session never guesses "wayland-0"). Nothing when there is no compositor to
// reach: the caller goes on as it would without Wayland. Otherwise the exit code of the run:
// 0 when it ended as asked (input, closing), 1 with one line on stderr when the compositor
// went away or refused what the run needs.
std::optional<int> RunOnCompositor(WlRole role, const WlPainterMaker& makePainter);

// Draws `settings` in the role the options' target asks for (-root: an overlay, --background,
// otherwise a window), as RunOnCompositor; nothing, too, when the run was given an X window
// (-window-id, or $XSCREENSAVER_WINDOW: the daemon's), which is X's to draw in.
std::optional<int> RunPlasmaOnCompositor(const hack::HackOptions& options, const SaverSettings& settings);

}  // namespace vt::wl
