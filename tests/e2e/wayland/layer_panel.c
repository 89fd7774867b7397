// vt-test-panel: a panel for the tests, as swaybar and waybar are one: a bar of one colour on
// the bottom layer of the compositor's first output, anchored to the top edge, HEIGHT rows
// high, reserving them (its exclusive zone). It runs until it is killed.
//
//   vt-test-panel HEIGHT RRGGBB
//
// (Our own because no Debian 12 panel draws on this headless machine: swaybar spins and
// shows nothing.)
#define _GNU_SOURCE
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include "wlr-layer-shell-unstable-v1-client-protocol.h"

// Both listeners get this as their user data. Global fills the first four pointers, main sets the
// rest, and `buffer` stays null until the first usable configure.
struct Panel {
    struct wl_compositor* compositor;
    struct wl_shm* shm;
    struct zwlr_layer_shell_v1* layerShell;
    struct wl_output* output;
    struct wl_surface* surface;
    struct wl_buffer* buffer;
    int height;
    uint32_t colour;
};

// Runs once per advertised global while main waits in its roundtrip. The `!panel->output` test
// keeps the first output, and later ones fall through unbound.
static void Global(void* data, struct wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
    struct Panel* panel = data;
    (void)version;
    if (strcmp(interface, wl_compositor_interface.name) == 0)
        panel->compositor = wl_registry_bind(registry, name, &wl_compositor_interface, 4);
    else if (strcmp(interface, wl_shm_interface.name) == 0)
        panel->shm = wl_registry_bind(registry, name, &wl_shm_interface, 1);
    else if (strcmp(interface, zwlr_layer_shell_v1_interface.name) == 0)
        panel->layerShell = wl_registry_bind(registry, name, &zwlr_layer_shell_v1_interface, 1);
    else if (strcmp(interface, wl_output_interface.name) == 0 && !panel->output)
        panel->output = wl_registry_bind(registry, name, &wl_output_interface, 1);
}

static void GlobalRemove(void* data, struct wl_registry* registry, uint32_t name) {
    (void)data, (void)registry, (void)name;
}

static const struct wl_registry_listener REGISTRY = {Global, GlobalRemove};

// Each configure: a buffer of the width given, all of it the one colour.
static void Configure(void* data, struct zwlr_layer_surface_v1* layer, uint32_t serial, uint32_t width,
                      uint32_t height) {
    struct Panel* panel = data;
    zwlr_layer_surface_v1_ack_configure(layer, serial);
    // A zero size is acknowledged but not drawn: a mapping of no bytes would fail and end the
    // program.
    if (width == 0 || height == 0) return;
    const size_t bytes = (size_t)width * height * 4;
    const int fd = memfd_create("vt-test-panel", MFD_CLOEXEC);
    // A new memfd is empty, so it must get its length before the mapping is written; touching
    // pages past its end would raise SIGBUS.
    if (fd < 0 || ftruncate(fd, (off_t)bytes) != 0) exit(1);
    uint32_t* pixels = mmap(NULL, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (pixels == MAP_FAILED) exit(1);
    // The parsed argument already has the XRGB8888 layout: "ff8000" is 0x00ff8000, and the top
    // byte is ignored.
    for (size_t i = 0; i < bytes / 4; ++i) pixels[i] = panel->colour;
    munmap(pixels, bytes);
    struct wl_shm_pool* pool = wl_shm_create_pool(panel->shm, fd, (int32_t)bytes);
    if (panel->buffer) wl_buffer_destroy(panel->buffer);
    // The stride is four bytes a pixel with no padding, so a row 1280 wide takes 5120 bytes.
    panel->buffer =
        wl_shm_pool_create_buffer(pool, 0, (int32_t)width, (int32_t)height, (int32_t)width * 4, WL_SHM_FORMAT_XRGB8888);
    // The buffer keeps the pool's memory alive in the compositor, and libwayland duplicated the
    // descriptor when the request was made, so both can go now.
    wl_shm_pool_destroy(pool);
    close(fd);
    wl_surface_attach(panel->surface, panel->buffer, 0, 0);
    wl_surface_damage(panel->surface, 0, 0, (int32_t)width, (int32_t)height);
    // Attach and damage are only pending until this commit, which also applies the configure
    // acknowledged above.
    wl_surface_commit(panel->surface);
}

static void Closed(void* data, struct zwlr_layer_surface_v1* layer) {
    (void)data, (void)layer;
    exit(0);
}

static const struct zwlr_layer_surface_v1_listener LAYER = {Configure, Closed};

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: vt-test-panel HEIGHT RRGGBB\n");
        return 2;
    }
    struct Panel panel = {0};
    panel.height = atoi(argv[1]);
    panel.colour = (uint32_t)strtoul(argv[2], NULL, 16);
    struct wl_display* display = wl_display_connect(NULL);
    if (!display) {
        fprintf(stderr, "vt-test-panel: no compositor\n");
        return 1;
    }
    struct wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &REGISTRY, &panel);
    // The roundtrip returns once the compositor has answered the registry request, so a pointer
    // still null afterwards means a missing global.
    wl_display_roundtrip(display);
    if (!panel.compositor || !panel.shm || !panel.layerShell || !panel.output) {
        fprintf(stderr, "vt-test-panel: the compositor lacks what a panel needs\n");
        return 1;
    }
    panel.surface = wl_compositor_create_surface(panel.compositor);
    struct zwlr_layer_surface_v1* layer = zwlr_layer_shell_v1_get_layer_surface(
        panel.layerShell, panel.surface, panel.output, ZWLR_LAYER_SHELL_V1_LAYER_BOTTOM, "vt-test-panel");
    zwlr_layer_surface_v1_add_listener(layer, &LAYER, &panel);
    zwlr_layer_surface_v1_set_anchor(layer, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT |
                                                ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
    // Width 0 leaves the width to the compositor, which the protocol allows only because left and
    // right are both anchored.
    zwlr_layer_surface_v1_set_size(layer, 0, (uint32_t)panel.height);
    zwlr_layer_surface_v1_set_exclusive_zone(layer, panel.height);
    // This first commit must carry no buffer: it asks for the first configure, and Configure then
    // attaches the pixels.
    wl_surface_commit(panel.surface);
    // Dispatch blocks for events and gives -1 once the connection is lost, so a compositor that
    // goes away ends the panel with status 0.
    while (wl_display_dispatch(display) >= 0) {
    }
    return 0;
}
