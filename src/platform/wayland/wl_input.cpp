// The Wayland backend's input: the seat's keyboard and pointer. Over the outputs any key
// press, button press or pointer movement ends the run and the pointer is hidden; in the
// window q and Escape end it (read through the keymap the compositor sends, so that q is q
// on every layout). The background role takes no seat at all.
#include <sys/mman.h>
#include <unistd.h>
#include <xkbcommon/xkbcommon.h>

#include <cstring>

#include "platform/wayland/wl_state.h"

namespace vt::wl {

namespace {

// The evdev codes of q and Escape, for a compositor that sends no keymap.
constexpr uint32_t EVDEV_KEY_ESC = 1;
constexpr uint32_t EVDEV_KEY_Q = 16;
// The offset between evdev codes and the keymap's key codes.
constexpr uint32_t XKB_KEYCODE_OFFSET = 8;

bool EndsWindow(const WlState& state, uint32_t key) {
    if (!state.keyState) return key == EVDEV_KEY_ESC || key == EVDEV_KEY_Q;
    const xkb_keysym_t sym = xkb_state_key_get_one_sym(state.keyState, key + XKB_KEYCODE_OFFSET);
    return sym == XKB_KEY_Escape || sym == XKB_KEY_q || sym == XKB_KEY_Q;
}

void FreeKeymap(WlState& state) {
    Release(state.keyState, xkb_state_unref);
    Release(state.keymap, xkb_keymap_unref);
}

void Keymap(void* data, wl_keyboard*, uint32_t format, int32_t fd, uint32_t size) {
    WlState& state = *static_cast<WlState*>(data);
    FreeKeymap(state);
    if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 && size > 0 && state.xkbContext) {
        void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (text != MAP_FAILED) {
            // The text ends in a NUL inside `size`; the length without it.
            state.keymap = xkb_keymap_new_from_buffer(state.xkbContext, static_cast<const char*>(text),
                                                      strnlen(static_cast<const char*>(text), size),
                                                      XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
            munmap(text, size);
        }
        if (state.keymap) state.keyState = xkb_state_new(state.keymap);
    }
    close(fd);
}

void KeyboardEnter(void*, wl_keyboard*, uint32_t, wl_surface*, wl_array*) {}
void KeyboardLeave(void*, wl_keyboard*, uint32_t, wl_surface*) {}

void Key(void* data, wl_keyboard*, uint32_t, uint32_t, uint32_t key, uint32_t pressed) {
    WlState& state = *static_cast<WlState*>(data);
    if (pressed != WL_KEYBOARD_KEY_STATE_PRESSED) return;
    if (state.role == WlRole::Overlay || EndsWindow(state, key)) EndRun(state, 0);
}

void Modifiers(void* data, wl_keyboard*, uint32_t, uint32_t depressed, uint32_t latched, uint32_t locked,
               uint32_t group) {
    WlState& state = *static_cast<WlState*>(data);
    if (state.keyState) xkb_state_update_mask(state.keyState, depressed, latched, locked, 0, 0, group);
}

void RepeatInfo(void*, wl_keyboard*, int32_t, int32_t) {}

const wl_keyboard_listener KEYBOARD_LISTENER = {Keymap, KeyboardEnter, KeyboardLeave, Key, Modifiers, RepeatInfo};

void PointerEnter(void* data, wl_pointer* pointer, uint32_t serial, wl_surface* surface, wl_fixed_t x,
                  wl_fixed_t y) {
    WlState& state = *static_cast<WlState*>(data);
    if (!IsOurSurface(state, surface)) return;
    // Where it entered is where it stands, not a movement: a surface mapped under a still
    // pointer gets an enter too.
    state.pointerKnown = true;
    state.pointerX = wl_fixed_to_double(x);
    state.pointerY = wl_fixed_to_double(y);
    if (state.role == WlRole::Overlay) wl_pointer_set_cursor(pointer, serial, nullptr, 0, 0);
}

void PointerLeave(void* data, wl_pointer*, uint32_t, wl_surface*) {
    static_cast<WlState*>(data)->pointerKnown = false;
}

void Motion(void* data, wl_pointer*, uint32_t, wl_fixed_t x, wl_fixed_t y) {
    WlState& state = *static_cast<WlState*>(data);
    const double nx = wl_fixed_to_double(x), ny = wl_fixed_to_double(y);
    const bool moved = !state.pointerKnown || nx != state.pointerX || ny != state.pointerY;
    state.pointerKnown = true;
    state.pointerX = nx;
    state.pointerY = ny;
    if (moved && state.role == WlRole::Overlay) EndRun(state, 0);
}

void Button(void* data, wl_pointer*, uint32_t, uint32_t, uint32_t, uint32_t pressed) {
    WlState& state = *static_cast<WlState*>(data);
    if (pressed == WL_POINTER_BUTTON_STATE_PRESSED && state.role == WlRole::Overlay) EndRun(state, 0);
}

void Axis(void*, wl_pointer*, uint32_t, uint32_t, wl_fixed_t) {}
void Frame(void*, wl_pointer*) {}
void AxisSource(void*, wl_pointer*, uint32_t) {}
void AxisStop(void*, wl_pointer*, uint32_t, uint32_t) {}
void AxisDiscrete(void*, wl_pointer*, uint32_t, int32_t) {}

const wl_pointer_listener POINTER_LISTENER = {PointerEnter, PointerLeave, Motion,   Button,      Axis,
                                              Frame,        AxisSource,   AxisStop, AxisDiscrete, nullptr};

void Capabilities(void* data, wl_seat* seat, uint32_t caps) {
    WlState& state = *static_cast<WlState*>(data);
    const bool keyboard = caps & WL_SEAT_CAPABILITY_KEYBOARD, pointer = caps & WL_SEAT_CAPABILITY_POINTER;
    if (keyboard && !state.keyboard) {
        state.keyboard = wl_seat_get_keyboard(seat);
        wl_keyboard_add_listener(state.keyboard, &KEYBOARD_LISTENER, &state);
    } else if (!keyboard) {
        Release(state.keyboard, wl_keyboard_destroy);
    }
    if (pointer && !state.pointer) {
        state.pointer = wl_seat_get_pointer(seat);
        wl_pointer_add_listener(state.pointer, &POINTER_LISTENER, &state);
    } else if (!pointer) {
        Release(state.pointer, wl_pointer_destroy);
    }
}

void SeatName(void*, wl_seat*, const char*) {}

const wl_seat_listener SEAT_LISTENER = {Capabilities, SeatName};

}  // namespace

void ListenToSeat(WlState& state) {
    // Only the window tells keys apart (q and Escape end it): the overlay ends on any key and
    // the background takes none, so their keymaps are never compiled.
    if (!state.xkbContext && state.role == WlRole::Window) state.xkbContext = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    wl_seat_add_listener(state.seat, &SEAT_LISTENER, &state);
}

void ReleaseSeat(WlState& state) {
    Release(state.keyboard, wl_keyboard_destroy);
    Release(state.pointer, wl_pointer_destroy);
    Release(state.seat, wl_seat_destroy);
    FreeKeymap(state);
    Release(state.xkbContext, xkb_context_unref);
}

}  // namespace vt::wl
