// The Wayland backend's surfaces and their roles: a layer surface per output (overlay with
// exclusive keyboard, or a wallpaper on the bottom layer with no input), a full-screen window
// per output where the compositor has no layer-shell, or the one resizable window. Each
// configure gives the size the next frame is drawn at.
#include "platform/wayland/wl_state.h"

namespace vt::wl {

namespace {

constexpr const char* TITLE = "Velvet Tide";
constexpr const char* APP_ID = "velvettide";
constexpr const char* LAYER_NAMESPACE = "velvettide";
// Our own window's size until the compositor picks one (as the X11 window's).
constexpr int WINDOW_WIDTH = 800;
constexpr int WINDOW_HEIGHT = 600;

// A configure's size is drawn at once; the first configure starts the frames.
void Configured(WlSurface& surface, int width, int height) {
    surface.width = width;
    surface.height = height;
    surface.configured = true;
    // At once: the compositor may hold its own picture until a buffer of the new size comes.
    // (A frame callback still on its way is replaced, so the loop stays one.)
    DrawFrame(surface);
}

// The output is gone or the compositor will not show the surface any more.
void SurfaceClosed(WlSurface& surface) {
    WlState& state = *surface.state;
    if (!surface.output) return EndRun(state, 0);  // our window was closed
    WlOutput& output = *surface.output;
    DestroySurface(surface);
    output.surface.reset();
}

void LayerConfigure(void* data, zwlr_layer_surface_v1* layer, uint32_t serial, uint32_t width, uint32_t height) {
    WlSurface& surface = *static_cast<WlSurface*>(data);
    zwlr_layer_surface_v1_ack_configure(layer, serial);
    Configured(surface, static_cast<int>(width), static_cast<int>(height));
}

void LayerClosed(void* data, zwlr_layer_surface_v1*) { SurfaceClosed(*static_cast<WlSurface*>(data)); }

const zwlr_layer_surface_v1_listener LAYER_LISTENER = {LayerConfigure, LayerClosed};

// The toplevel's configure comes first with the size; the xdg_surface's after it with the
// serial that makes the state current. The size waits in `pending...` until then.
void ToplevelConfigure(void* data, xdg_toplevel*, int32_t width, int32_t height, wl_array*) {
    WlSurface& surface = *static_cast<WlSurface*>(data);
    // Zero: ours to choose; we keep what we have (or our window's first size).
    surface.pendingWidth = width > 0 ? width : (surface.width > 0 ? surface.width : WINDOW_WIDTH);
    surface.pendingHeight = height > 0 ? height : (surface.height > 0 ? surface.height : WINDOW_HEIGHT);
}

void ToplevelClose(void* data, xdg_toplevel*) { EndRun(*static_cast<WlSurface*>(data)->state, 0); }

// Bounds and capabilities come only from versions above the one we bind.
const xdg_toplevel_listener TOPLEVEL_LISTENER = {ToplevelConfigure, ToplevelClose, nullptr, nullptr};

void XdgSurfaceConfigure(void* data, xdg_surface* xdgSurface, uint32_t serial) {
    WlSurface& surface = *static_cast<WlSurface*>(data);
    xdg_surface_ack_configure(xdgSurface, serial);
    Configured(surface, surface.pendingWidth, surface.pendingHeight);
}

const xdg_surface_listener XDG_SURFACE_LISTENER = {XdgSurfaceConfigure};

// Our window takes the scale of the output it enters, so that it too is drawn in real pixels.
// (An output's own surfaces follow their output's scale: wl_globals.cpp.)
void SurfaceEnter(void* data, wl_surface*, wl_output* entered) {
    WlSurface& surface = *static_cast<WlSurface*>(data);
    if (surface.output) return;
    for (const auto& output : surface.state->outputs) {
        if (output->output != entered || output->scale == surface.scale) continue;
        surface.scale = output->scale;
        DrawFrame(surface);
    }
}

void SurfaceLeave(void*, wl_surface*, wl_output*) {}

const wl_surface_listener SURFACE_LISTENER = {SurfaceEnter, SurfaceLeave};

std::unique_ptr<WlSurface> NewSurface(WlState& state, WlOutput* output) {
    auto surface = std::make_unique<WlSurface>();
    surface->state = &state;
    surface->output = output;
    surface->scale = output ? output->scale : 1;
    surface->surface = wl_compositor_create_surface(state.compositor);
    wl_surface_add_listener(surface->surface, &SURFACE_LISTENER, surface.get());
    surface->pendingWidth = WINDOW_WIDTH;
    surface->pendingHeight = WINDOW_HEIGHT;
    return surface;
}

void MakeToplevel(WlSurface& surface, WlOutput* fullScreenOn) {
    WlState& state = *surface.state;
    surface.xdgSurface = xdg_wm_base_get_xdg_surface(state.wmBase, surface.surface);
    xdg_surface_add_listener(surface.xdgSurface, &XDG_SURFACE_LISTENER, &surface);
    surface.toplevel = xdg_surface_get_toplevel(surface.xdgSurface);
    xdg_toplevel_add_listener(surface.toplevel, &TOPLEVEL_LISTENER, &surface);
    xdg_toplevel_set_title(surface.toplevel, TITLE);
    xdg_toplevel_set_app_id(surface.toplevel, APP_ID);
    if (fullScreenOn) xdg_toplevel_set_fullscreen(surface.toplevel, fullScreenOn->output);
}

}  // namespace

std::unique_ptr<WlSurface> MakeOutputSurface(WlState& state, WlOutput& output) {
    std::unique_ptr<WlSurface> surface = NewSurface(state, &output);
    if (state.layerShell) {
        const bool overlay = state.role == WlRole::Overlay;
        // The wallpaper on the bottom layer, not the background one: a desktop's own wallpaper
        // program (swaybg, in Debian's stock sway config) holds the background layer, and
        // there the surface made first is the one shown. The bottom layer is above it and
        // below every window.
        surface->layer = zwlr_layer_shell_v1_get_layer_surface(
            state.layerShell, surface->surface, output.output,
            overlay ? ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY : ZWLR_LAYER_SHELL_V1_LAYER_BOTTOM, LAYER_NAMESPACE);
        zwlr_layer_surface_v1_add_listener(surface->layer, &LAYER_LISTENER, surface.get());
        zwlr_layer_surface_v1_set_anchor(surface->layer,
                                         ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                                             ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
        zwlr_layer_surface_v1_set_size(surface->layer, 0, 0);
        // The overlay (-1) over panels and their reserved zones too, to the output's very
        // edges. The wallpaper (0) keeps clear of the zones panels reserve: a panel on the
        // bottom layer too (swaybar) stays in sight whichever of the two the compositor
        // stacks higher.
        zwlr_layer_surface_v1_set_exclusive_zone(surface->layer, overlay ? -1 : 0);
        zwlr_layer_surface_v1_set_keyboard_interactivity(
            surface->layer, overlay ? ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_EXCLUSIVE
                                    : ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_NONE);
        if (!overlay) {
            // The background takes no pointer either: an empty input region.
            wl_region* none = wl_compositor_create_region(state.compositor);
            wl_surface_set_input_region(surface->surface, none);
            wl_region_destroy(none);
        }
    } else {
        MakeToplevel(*surface, &output);
    }
    wl_surface_commit(surface->surface);  // no buffer: asks for the first configure
    return surface;
}

std::unique_ptr<WlSurface> MakeWindow(WlState& state) {
    std::unique_ptr<WlSurface> surface = NewSurface(state, nullptr);
    MakeToplevel(*surface, nullptr);
    wl_surface_commit(surface->surface);
    return surface;
}

void DestroySurface(WlSurface& surface) {
    ReleaseBuffers(surface);
    Release(surface.layer, zwlr_layer_surface_v1_destroy);
    Release(surface.toplevel, xdg_toplevel_destroy);
    Release(surface.xdgSurface, xdg_surface_destroy);
    Release(surface.surface, wl_surface_destroy);
}

bool IsOurSurface(const WlState& state, const wl_surface* surface) {
    if (!surface) return false;
    if (state.window && state.window->surface == surface) return true;
    for (const auto& output : state.outputs)
        if (output->surface && output->surface->surface == surface) return true;
    return false;
}

}  // namespace vt::wl
