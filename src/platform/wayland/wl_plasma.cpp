// The display mode's plasma on a Wayland compositor: the portable painter as the backend's
// painters, and the role the options ask for (wl_hack.h).
#include <cstdlib>
#include <new>

#include "platform/wayland/wl_hack.h"
#include "saver/plasma_painter.h"

namespace vt::wl {

namespace {

class PlasmaSurfacePainter final : public WlFramePainter {
public:
    PlasmaSurfacePainter(int width, int height, const SaverSettings& settings, bool alwaysShowRate)
        : m_painter(width, height, settings, alwaysShowRate) {}
    void Paint(uint32_t* pixels, const uint32_t* previous) override { m_painter.Paint(pixels, previous); }

private:
    PlasmaPainter m_painter;
};

WlRole RoleOf(hack::Target target) {
    switch (target) {
    case hack::Target::Root:
    case hack::Target::FullScreen: return WlRole::Overlay;
    case hack::Target::Background: return WlRole::Background;
    default: return WlRole::Window;
    }
}

// Not a run given an X window: that window is X's to draw in.
bool DrawsOnCompositor(const hack::HackOptions& options) {
    const char* daemonWindow = std::getenv("XSCREENSAVER_WINDOW");
    return options.target != hack::Target::WindowId && !(daemonWindow && *daemonWindow);
}

}  // namespace

std::optional<int> RunPlasmaOnCompositor(const hack::HackOptions& options, const SaverSettings& settings) {
    if (!DrawsOnCompositor(options)) return std::nullopt;
    const WlPainterMaker makePainter = [&](int width, int height) -> std::unique_ptr<WlFramePainter> {
        try {
            return std::make_unique<PlasmaSurfacePainter>(width, height, settings, options.fps);
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
    };
    return RunOnCompositor(RoleOf(options.target), makePainter);
}

}  // namespace vt::wl
