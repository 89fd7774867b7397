// velvettide on a Wayland compositor: what the program gives the backend (a painter for each
// size of surface) and the one call that runs it. The backend knows nothing of the plasma;
// the program's main hands it the drawing, so that this folder needs no other of ours.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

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
// reach and $DISPLAY names an X display: the caller goes on as it would without Wayland.
// Otherwise the exit code of the run: 0 when it ended as asked (input, closing), or at once
// with one line on stderr for a second -root on the same compositor; 1 with one line on
// stderr when the compositor named cannot be reached and there is no X display either, when
// what listens there does not answer as a compositor within a few seconds, or when the
// compositor went away or refused what the run needs.
std::optional<int> RunOnCompositor(WlRole role, const WlPainterMaker& makePainter);

}  // namespace vt::wl
