// The Wayland backend's globals: the registry's compositor, shared memory, shells and seat,
// bound at versions we know; and the outputs, followed as they come and go and as their scale
// changes (a covering role gets one surface per output once the output is described).
#include <algorithm>
#include <cstring>

#include "platform/wayland/wl_state.h"

namespace vt::wl {

namespace {

// The versions this client is written for; a compositor offering less gets what it offers.
constexpr uint32_t COMPOSITOR_VERSION = 4;
constexpr uint32_t SHM_VERSION = 1;
constexpr uint32_t WM_BASE_VERSION = 2;
constexpr uint32_t LAYER_SHELL_VERSION = 4;
constexpr uint32_t SEAT_VERSION = 5;
constexpr uint32_t OUTPUT_VERSION = 3;

template <typename T>
T* Bind(wl_registry* registry, uint32_t name, const wl_interface* interface, uint32_t offered, uint32_t ours) {
    return static_cast<T*>(wl_registry_bind(registry, name, interface, std::min(offered, ours)));
}

// An output's surface follows the output's scale: a new scale is a new pixel size.
void FollowScale(WlOutput& output) {
    if (!output.surface) return;
    WlSurface& surface = *output.surface;
    if (surface.scale == output.scale) return;
    surface.scale = output.scale;
    DrawFrame(surface);
}

void OutputGeometry(void*, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*, const char*, int32_t) {}
// The mode reaches us through the surface's configure (a new logical size), so the output's
// own mode event needs nothing here.
void OutputMode(void*, wl_output*, uint32_t, int32_t, int32_t, int32_t) {}

void OutputDone(void* data, wl_output*) {
    WlOutput& output = *static_cast<WlOutput*>(data);
    WlState& state = *output.state;
    if (CoversOutputs(state.role) && !output.surface && !state.ended) {
        output.surface = MakeOutputSurface(state, output);
        if (!output.surface) return;
    }
    FollowScale(output);
}

void OutputScale(void* data, wl_output*, int32_t factor) {
    static_cast<WlOutput*>(data)->scale = factor > 0 ? factor : 1;
}

// Name and description come only from versions above the one we bind.
const wl_output_listener OUTPUT_LISTENER = {OutputGeometry, OutputMode, OutputDone, OutputScale, nullptr, nullptr};

void AddOutput(WlState& state, uint32_t name, uint32_t version) {
    auto output = std::make_unique<WlOutput>();
    output->state = &state;
    output->name = name;
    output->output = Bind<wl_output>(state.registry, name, &wl_output_interface, version, OUTPUT_VERSION);
    // Before version 2 there is neither scale nor done: the output counts as described at once.
    if (version >= 2) {
        wl_output_add_listener(output->output, &OUTPUT_LISTENER, output.get());
    } else {
        if (CoversOutputs(state.role)) output->surface = MakeOutputSurface(state, *output);
    }
    state.outputs.push_back(std::move(output));
}

void ReleaseOutput(WlOutput& output) {
    if (output.surface) DestroySurface(*output.surface);
    output.surface.reset();
    if (wl_output_get_version(output.output) >= WL_OUTPUT_RELEASE_SINCE_VERSION)
        wl_output_release(output.output);
    else
        wl_output_destroy(output.output);
}

void Ping(void*, xdg_wm_base* base, uint32_t serial) { xdg_wm_base_pong(base, serial); }
const xdg_wm_base_listener WM_BASE_LISTENER = {Ping};

void Global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
    WlState& state = *static_cast<WlState*>(data);
    if (std::strcmp(interface, wl_compositor_interface.name) == 0) {
        state.compositor = Bind<wl_compositor>(registry, name, &wl_compositor_interface, version, COMPOSITOR_VERSION);
    } else if (std::strcmp(interface, wl_shm_interface.name) == 0) {
        state.shm = Bind<wl_shm>(registry, name, &wl_shm_interface, version, SHM_VERSION);
    } else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0) {
        state.wmBase = Bind<xdg_wm_base>(registry, name, &xdg_wm_base_interface, version, WM_BASE_VERSION);
        xdg_wm_base_add_listener(state.wmBase, &WM_BASE_LISTENER, &state);
    } else if (std::strcmp(interface, zwlr_layer_shell_v1_interface.name) == 0) {
        state.layerShell =
            Bind<zwlr_layer_shell_v1>(registry, name, &zwlr_layer_shell_v1_interface, version, LAYER_SHELL_VERSION);
    } else if (std::strcmp(interface, wl_seat_interface.name) == 0) {
        // One seat is enough for a screen saver: the first the compositor names.
        if (!state.seat && state.role != WlRole::Background) {
            state.seat = Bind<wl_seat>(registry, name, &wl_seat_interface, version, SEAT_VERSION);
            ListenToSeat(state);
        }
    } else if (std::strcmp(interface, wl_output_interface.name) == 0) {
        AddOutput(state, name, version);
    }
}

// Only outputs are expected to go during a run; a shell or seat that goes is not followed.
void GlobalRemove(void* data, wl_registry*, uint32_t name) {
    WlState& state = *static_cast<WlState*>(data);
    auto& outputs = state.outputs;
    auto it = std::find_if(outputs.begin(), outputs.end(), [&](const auto& o) { return o->name == name; });
    if (it == outputs.end()) return;
    ReleaseOutput(**it);
    outputs.erase(it);
}

const wl_registry_listener REGISTRY_LISTENER = {Global, GlobalRemove};

}  // namespace

bool CoversOutputs(WlRole role) { return role != WlRole::Window; }

void ListenToRegistry(WlState& state) {
    state.registry = wl_display_get_registry(state.display);
    wl_registry_add_listener(state.registry, &REGISTRY_LISTENER, &state);
}

void ReleaseGlobals(WlState& state) {
    if (state.window) DestroySurface(*state.window);
    state.window.reset();
    for (auto& output : state.outputs) ReleaseOutput(*output);
    state.outputs.clear();
    ReleaseSeat(state);
    if (state.layerShell) {
        if (zwlr_layer_shell_v1_get_version(state.layerShell) >= ZWLR_LAYER_SHELL_V1_DESTROY_SINCE_VERSION)
            zwlr_layer_shell_v1_destroy(state.layerShell);
        else
            wl_proxy_destroy(reinterpret_cast<wl_proxy*>(state.layerShell));
        state.layerShell = nullptr;
    }
    Release(state.wmBase, xdg_wm_base_destroy);
    Release(state.shm, wl_shm_destroy);
    Release(state.compositor, wl_compositor_destroy);
    Release(state.registry, wl_registry_destroy);
}

}  // namespace vt::wl
