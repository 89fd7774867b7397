// A dialog template as Windows reads it: the DLGTEMPLATEEX bytes of one of our templates
// (platform/dialog_template.h). The same bytes serve twice: DoModal hands them to
// DialogBoxIndirectParamA, and the build writes them into the program's resources as dialogs
// 102, 130 and 131, so the dialog on screen and the one in the file are one and the same.
// Portable code (no windows.h): the build also runs it on the build machine.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/dialog_template.h"

namespace vt {

// Window classes of the controls, as the template names them: the predefined ones by their
// ordinals, the trackbar by its class name.
constexpr uint16_t DIALOG_CLASS_BUTTON = 0x0080;
constexpr uint16_t DIALOG_CLASS_EDIT = 0x0081;
constexpr uint16_t DIALOG_CLASS_STATIC = 0x0082;
inline constexpr const char* TRACKBAR_CLASS_NAME = "msctls_trackbar32";

// The DLGTEMPLATEEX of `tmpl`, little-endian, starting on a DWORD boundary. Texts are taken as
// Latin-1 (the templates' texts are plain ASCII).
std::vector<uint8_t> EncodeDialogResource(const DialogTemplate& tmpl);

}  // namespace vt
