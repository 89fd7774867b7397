/* vt-test-pointer: pointer input for the end-to-end tests on a wlroots compositor, through
 * the wlr virtual-pointer protocol (the headless seat has no pointer of its own, and
 * `swaymsg seat ... cursor` delivers nothing to clients).
 *
 *   vt-test-pointer [-s MS] move DX DY      relative motion, in the compositor's space
 *   vt-test-pointer [-s MS] to X Y          to (X, Y) of the layout: first far up and left,
 *                                           where the compositor stops it at the corner
 *   vt-test-pointer [-s MS] click [BUTTON]  press and release (a Linux button code, 272 = left)
 *
 * The seat gains its pointer only while the virtual device exists, and a client binds its
 * wl_pointer only after it hears of it: so the device is made, MS milliseconds pass
 * (default 200), then the events go out, and MS more pass before the device goes. Exit 0 when
 * the compositor took every request, 1 otherwise. */
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <wayland-client.h>

static struct zwlr_virtual_pointer_manager_v1* manager;

static void on_global(void* data, struct wl_registry* registry, uint32_t name, const char* interface,
                      uint32_t version) {
    (void)data;
    (void)version;
    if (strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0)
        manager = wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1);
}

static void on_global_remove(void* data, struct wl_registry* registry, uint32_t name) {
    (void)data;
    (void)registry;
    (void)name;
}

static const struct wl_registry_listener registry_listener = {on_global, on_global_remove};

static uint32_t now_ms(void) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (uint32_t)(ts.tv_sec * 1000 + ts.tv_nsec / 1000000);
}

/* Lets the compositor and its clients catch up: everything sent is taken first. */
static int settle(struct wl_display* display, long ms) {
    if (wl_display_roundtrip(display) < 0) return -1;
    struct timespec pause = {ms / 1000, (ms % 1000) * 1000000L};
    nanosleep(&pause, NULL);
    return wl_display_roundtrip(display);
}

static int usage(void) {
    fprintf(stderr, "usage: vt-test-pointer [-s MS] move DX DY | to X Y | click [BUTTON]\n");
    return 2;
}

int main(int argc, char** argv) {
    long pause_ms = 200;
    int arg = 1;
    if (arg + 1 < argc && strcmp(argv[arg], "-s") == 0) {
        pause_ms = strtol(argv[arg + 1], NULL, 10);
        arg += 2;
    }
    if (arg >= argc) return usage();
    const char* action = argv[arg++];
    const int is_to = strcmp(action, "to") == 0;
    const int is_move = is_to || strcmp(action, "move") == 0;
    const int is_click = strcmp(action, "click") == 0;
    if ((!is_move && !is_click) || (is_move && arg + 2 != argc) || (is_click && arg + 1 < argc)) return usage();

    struct wl_display* display = wl_display_connect(NULL);
    if (!display) {
        fprintf(stderr, "vt-test-pointer: cannot reach the compositor\n");
        return 1;
    }
    struct wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registry_listener, NULL);
    wl_display_roundtrip(display);
    if (!manager) {
        fprintf(stderr, "vt-test-pointer: the compositor offers no virtual pointer\n");
        wl_display_disconnect(display);
        return 1;
    }
    struct zwlr_virtual_pointer_v1* pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(manager, NULL);
    int failed = settle(display, pause_ms) < 0;
    if (!failed && is_to) {
        zwlr_virtual_pointer_v1_motion(pointer, now_ms(), wl_fixed_from_int(-100000), wl_fixed_from_int(-100000));
        zwlr_virtual_pointer_v1_frame(pointer);
    }
    if (!failed && is_move) {
        zwlr_virtual_pointer_v1_motion(pointer, now_ms(), wl_fixed_from_double(atof(argv[arg])),
                                       wl_fixed_from_double(atof(argv[arg + 1])));
        zwlr_virtual_pointer_v1_frame(pointer);
    } else if (!failed) {
        const uint32_t button = arg < argc ? (uint32_t)strtoul(argv[arg], NULL, 10) : 272;
        zwlr_virtual_pointer_v1_button(pointer, now_ms(), button, WL_POINTER_BUTTON_STATE_PRESSED);
        zwlr_virtual_pointer_v1_frame(pointer);
        failed = settle(display, 50) < 0;
        zwlr_virtual_pointer_v1_button(pointer, now_ms(), button, WL_POINTER_BUTTON_STATE_RELEASED);
        zwlr_virtual_pointer_v1_frame(pointer);
    }
    failed = failed || settle(display, pause_ms) < 0;
    zwlr_virtual_pointer_v1_destroy(pointer);
    zwlr_virtual_pointer_manager_v1_destroy(manager);
    wl_registry_destroy(registry);
    failed = failed || wl_display_roundtrip(display) < 0;
    wl_display_disconnect(display);
    return failed ? 1 : 0;
}
