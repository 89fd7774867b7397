/* vt-test-fake-input: input for the end-to-end tests on kwin, through its
 * org_kde_kwin_fake_input protocol (offered with KWIN_WAYLAND_NO_PERMISSION_CHECKS=1; the
 * virtual backend's seat has no devices of its own).
 *
 *   vt-test-fake-input key CODE      a key (Linux code, 1 = Escape) pressed and released
 *   vt-test-fake-input move DX DY    relative pointer motion
 *
 * Exit 0 when kwin took every request, 1 otherwise. */
#include "fake-input-client-protocol.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <wayland-client.h>

static struct org_kde_kwin_fake_input* fake;

static void on_global(void* data, struct wl_registry* registry, uint32_t name, const char* interface,
                      uint32_t version) {
    (void)data;
    if (strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0)
        fake = wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, version < 4 ? version : 4);
}

static void on_global_remove(void* data, struct wl_registry* registry, uint32_t name) {
    (void)data;
    (void)registry;
    (void)name;
}

static const struct wl_registry_listener registry_listener = {on_global, on_global_remove};

static int settle(struct wl_display* display) {
    if (wl_display_roundtrip(display) < 0) return -1;
    struct timespec pause = {0, 200 * 1000000L};
    nanosleep(&pause, NULL);
    return wl_display_roundtrip(display);
}

int main(int argc, char** argv) {
    const int key = argc == 3 && strcmp(argv[1], "key") == 0;
    const int move = argc == 4 && strcmp(argv[1], "move") == 0;
    if (!key && !move) {
        fprintf(stderr, "usage: vt-test-fake-input key CODE | move DX DY\n");
        return 2;
    }
    struct wl_display* display = wl_display_connect(NULL);
    if (!display) {
        fprintf(stderr, "vt-test-fake-input: cannot reach the compositor\n");
        return 1;
    }
    struct wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registry_listener, NULL);
    wl_display_roundtrip(display);
    if (!fake || (key && org_kde_kwin_fake_input_get_version(fake) < 4)) {
        fprintf(stderr, "vt-test-fake-input: no org_kde_kwin_fake_input (version 4 for keys)\n");
        return 1;
    }
    org_kde_kwin_fake_input_authenticate(fake, "vt-test-fake-input", "end-to-end tests");
    /* kwin makes the fake device when we authenticate; clients hear of it (and bind their
     * pointer) a little later, so the events wait for them. */
    settle(display);
    if (key) {
        uint32_t code = (uint32_t)strtoul(argv[2], NULL, 10);
        org_kde_kwin_fake_input_keyboard_key(fake, code, 1);
        org_kde_kwin_fake_input_keyboard_key(fake, code, 0);
    } else {
        org_kde_kwin_fake_input_pointer_motion(fake, wl_fixed_from_double(atof(argv[2])),
                                               wl_fixed_from_double(atof(argv[3])));
    }
    int ok = settle(display) >= 0;
    wl_display_disconnect(display);
    return ok ? 0 : 1;
}
