// The full-screen saver: switches the display (unless the user forbade it), keeps a copy of
// the screen, covers it with the dialog's window and draws plasma frames until a key is
// pressed or the pointer moves; then puts the screen back, moves the window and restores the
// display mode. Returns once the mode is restored; every way out (an exception included)
// frees the run's objects and restores the mode.
#pragma once

#include <cstdint>

#include "platform/win_types.h"
#include "settings/saver_settings.h"

namespace vt {

// hWnd: the configuration dialog's window. bSaverMode: non-zero for "/s", 0 for the Test
// button (then the window goes back where it was). settings: the dialog's record; only
// SETTINGS_DONT_RESIZE is read here, the renderer takes the rest.
void RunSaver(HWND hWnd, int32_t bSaverMode, const SaverSettings& settings);

}  // namespace vt
