// A dialog described once, as data: every backend builds its real window from this (Win32: an
// in-memory DLGTEMPLATEEX; X11: FLTK widgets; the simulated desktop: control state).
// Positions and sizes are in dialog units, as in a resource script.
#pragma once

#include <span>

#include "platform/win_types.h"

namespace vt {

enum class ControlKind {
    PushButton,  // BS_PUSHBUTTON or BS_DEFPUSHBUTTON (the default button, Enter)
    Label,       // static text, SS_CENTER / SS_RIGHT
    Slider,      // trackbar, range 0..100
    CheckBox,    // BS_AUTOCHECKBOX: toggles itself before BN_CLICKED reaches the dialog
    Edit,        // edit control; ES_MULTILINE for the read-only texts
};

struct ControlTemplate {
    int id;  // -1 for a label without ID (IDC_STATIC)
    ControlKind kind;
    const char* text;
    int x, y, cx, cy;
    DWORD style;
    DWORD exStyle;
};

struct DialogTemplate {
    int resourceId;  // 102, 130 or 131
    const char* caption;
    int x, y, cx, cy;
    const char* fontName;
    int fontPointSize;
    DWORD style;
    DWORD exStyle;
    std::span<const ControlTemplate> controls;  // template order == tab order
};

}  // namespace vt
