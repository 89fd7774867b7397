/*
 * Holds the layouts of the three dialogs as constant tables: shared style sets first, then one
 * control list per dialog, then the templates that join a list to a caption, size, font and window
 * style. The accessors at the end hand these out by reference to the dialog constructors. Control
 * ids tie the tables to the code, since message maps and data exchange find controls by id and not
 * by position.
 */
#include "ui/dialog_templates.h"

namespace vt {

namespace {

constexpr DWORD CHILD = WS_CHILD | WS_VISIBLE;
constexpr DWORD BUTTON = CHILD | WS_TABSTOP | BS_PUSHBUTTON;
// The default button is the one Enter presses while no other push button has the focus.
constexpr DWORD DEFAULT_BUTTON = CHILD | WS_TABSTOP | BS_DEFPUSHBUTTON;
// Labels share the id IDC_STATIC, so they can't be looked up singly. SS_CENTERIMAGE centres the
// one line of text vertically, which keeps it level with the slider beside it.
constexpr DWORD CENTRED_LABEL = CHILD | SS_CENTER | SS_CENTERIMAGE | WS_GROUP;
constexpr DWORD RIGHT_LABEL = CHILD | SS_RIGHT | SS_CENTERIMAGE | WS_GROUP;
constexpr DWORD SLIDER = CHILD | WS_TABSTOP | TBS_BOTH | TBS_NOTICKS;
// An automatic check box toggles itself before it sends BN_CLICKED, so a click handler that calls
// UpdateData(TRUE) already reads the new state.
constexpr DWORD CHECK_BOX = CHILD | WS_TABSTOP | BS_AUTOCHECKBOX;

using K = ControlKind;

// Template order is the keyboard's tab order.
constexpr ControlTemplate CONFIG_CONTROLS[] = {
    {IDOK, K::PushButton, "OK", 224, 116, 23, 14, DEFAULT_BUTTON, WS_EX_CLIENTEDGE},
    {IDC_TEST, K::PushButton, "Test", 7, 116, 25, 14, BUTTON, WS_EX_CLIENTEDGE},
    {IDC_STATIC, K::Label, "Number of waves (1-26)", 7, 7, 125, 14, CENTRED_LABEL, 0},
    {IDC_STATIC, K::Label, "Speed of waves", 132, 7, 115, 14, CENTRED_LABEL, 0},
    {IDC_STATIC, K::Label, "Red ", 7, 21, 22, 17, RIGHT_LABEL, 0},
    {IDC_STATIC, K::Label, "Green ", 7, 38, 22, 17, RIGHT_LABEL, 0},
    {IDC_STATIC, K::Label, "Blue ", 7, 55, 22, 16, RIGHT_LABEL, 0},
    {IDC_SLIDER_WAVES_RED, K::Slider, "", 29, 21, 104, 17, SLIDER, 0},
    {IDC_SLIDER_WAVES_GREEN, K::Slider, "", 29, 38, 104, 17, SLIDER, 0},
    {IDC_SLIDER_WAVES_BLUE, K::Slider, "", 29, 55, 104, 16, SLIDER, 0},
    {IDC_SLIDER_SPEED_RED, K::Slider, "", 139, 21, 108, 17, SLIDER, 0},
    {IDC_SLIDER_SPEED_GREEN, K::Slider, "", 139, 38, 108, 17, SLIDER, 0},
    {IDC_SLIDER_SPEED_BLUE, K::Slider, "", 139, 55, 108, 16, SLIDER, 0},
    {IDC_STATIC, K::Label, "Bump density ", 7, 71, 63, 14, RIGHT_LABEL, 0},
    {IDC_STATIC, K::Label, "Movement Speed ", 7, 85, 63, 15, RIGHT_LABEL, 0},
    {IDC_SLIDER_BUMP, K::Slider, "", 70, 71, 177, 14, SLIDER, 0},
    {IDC_SLIDER_MOVEMENT, K::Slider, "", 70, 86, 177, 15, SLIDER, 0},
    {IDC_LOW_QUALITY, K::CheckBox, "Low quality", 115, 100, 51, 12, CHECK_BOX, 0},
    {IDC_CANCEL, K::PushButton, "Cancel", 187, 116, 32, 14, BUTTON, WS_EX_CLIENTEDGE},
    {IDC_FRACTAL, K::CheckBox, "Fractal", 7, 100, 37, 12, CHECK_BOX, 0},
    {IDC_HELP_BUTTON, K::PushButton, "Help", 156, 116, 26, 14, BUTTON, WS_EX_CLIENTEDGE},
    {IDC_DOUBLE_IMAGE, K::CheckBox, "Double Image", 51, 100, 59, 12, CHECK_BOX, 0},
    {IDC_DONT_RESIZE, K::CheckBox, "Don't resize screen", 172, 100, 75, 12, CHECK_BOX, 0},
    {IDC_VISIT_HOMEPAGE, K::PushButton, "Visit Homepage", 37, 116, 68, 14, BUTTON, WS_EX_CLIENTEDGE},
};

// The edit fills the whole window; it wraps at word boundaries (no horizontal scrolling).
constexpr ControlTemplate HELP_CONTROLS[] = {
    {IDC_HELP_TEXT, K::Edit, "", 0, 0, 326, 210,
     CHILD | WS_BORDER | WS_VSCROLL | WS_TABSTOP | ES_MULTILINE | ES_AUTOVSCROLL, 0},
};

// Accept comes first, so the focus starts there and Enter installs.
constexpr ControlTemplate INSTALL_CONTROLS[] = {
    {IDC_ACCEPT, K::PushButton, "Accept", 204, 178, 50, 14, BUTTON, 0},
    {IDC_DECLINE, K::PushButton, "Decline", 143, 178, 50, 14, BUTTON, 0},
    {IDC_AGREEMENT, K::Edit, "", 7, 7, 247, 164,
     CHILD | WS_TABSTOP | ES_MULTILINE | WS_VSCROLL | WS_BORDER, 0},
};

// DS_SETFONT marks a template that names its font, as all three below do with a face and a size.
constexpr DWORD MODAL_FRAME = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;

// Controls must stay inside 254 by 138: the OK button ends at 224 + 23 = 247 across, leaving a
// margin of 7, and at 116 + 14 = 130 down, leaving 8. WS_EX_APPWINDOW gives this window a taskbar
// button.
constexpr DialogTemplate CONFIG_TEMPLATE = {
    IDD_CONFIG_DIALOG, CONFIG_DIALOG_CAPTION, 0, 0, 254, 138, "MS Sans Serif", 8,
    MODAL_FRAME | WS_VISIBLE, WS_EX_APPWINDOW, CONFIG_CONTROLS};

constexpr DialogTemplate HELP_TEMPLATE = {
    IDD_HELP_DIALOG, "Velvet Tide v2.33 help", 0, 0, 326, 210, "MS Sans Serif", 8,
    MODAL_FRAME, 0, HELP_CONTROLS};

// The margin is 7 on the right and at the bottom: Accept ends at 204 + 50 = 254 of 261 and at 178
// + 14 = 192 of 199.
constexpr DialogTemplate INSTALL_TEMPLATE = {
    IDD_INSTALL_DIALOG, "Installing Velvet Tide", 0, 0, 261, 199, "MS Sans Serif", 8,
    MODAL_FRAME, 0, INSTALL_CONTROLS};

}  // namespace

// Dialog keeps a reference to its template, not a copy, so these must return objects that live as
// long as the program, as the constants above do.
const DialogTemplate& ConfigDialogTemplate() { return CONFIG_TEMPLATE; }
const DialogTemplate& HelpDialogTemplate() { return HELP_TEMPLATE; }
const DialogTemplate& InstallDialogTemplate() { return INSTALL_TEMPLATE; }

}  // namespace vt
