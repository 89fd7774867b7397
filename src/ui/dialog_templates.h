// The program's three dialogs as data: configuration (102), help (130) and installer (131).
// Every backend builds its real window from these, through DoModal's argument.
#pragma once

#include "platform/dialog_template.h"

namespace vt {

// The configuration dialog's caption; start-up's single-instance test looks for a top-level
// window with this title, so the two must be the same string.
inline constexpr const char* CONFIG_DIALOG_CAPTION = "Velvet Tide 2.33 Settings";

constexpr int IDD_CONFIG_DIALOG = 102;
constexpr int IDD_HELP_DIALOG = 130;
constexpr int IDD_INSTALL_DIALOG = 131;

// Controls of the configuration dialog.
constexpr int IDC_TEST = 1000;
constexpr int IDC_SLIDER_WAVES_RED = 1003;
constexpr int IDC_SLIDER_WAVES_GREEN = 1004;
constexpr int IDC_SLIDER_WAVES_BLUE = 1005;
constexpr int IDC_SLIDER_SPEED_RED = 1006;
constexpr int IDC_SLIDER_SPEED_GREEN = 1007;
constexpr int IDC_SLIDER_SPEED_BLUE = 1008;
constexpr int IDC_SLIDER_BUMP = 1009;
constexpr int IDC_SLIDER_MOVEMENT = 1010;
constexpr int IDC_LOW_QUALITY = 1014;
constexpr int IDC_CANCEL = 1015;
constexpr int IDC_FRACTAL = 1017;
constexpr int IDC_HELP_BUTTON = 1018;
constexpr int IDC_DOUBLE_IMAGE = 1022;
constexpr int IDC_DONT_RESIZE = 1027;
constexpr int IDC_VISIT_HOMEPAGE = 1028;
// The help window's text.
constexpr int IDC_HELP_TEXT = 1021;
// The installer's buttons and agreement.
constexpr int IDC_DECLINE = 1024;
constexpr int IDC_ACCEPT = 1025;
constexpr int IDC_AGREEMENT = 1026;
// A label without an ID.
constexpr int IDC_STATIC = -1;

const DialogTemplate& ConfigDialogTemplate();
const DialogTemplate& HelpDialogTemplate();
const DialogTemplate& InstallDialogTemplate();

}  // namespace vt
