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

// The run for `dialog`, of which it reads only three members: m_hWnd (the configuration
// dialog's window), m_bSaverMode (non-zero for "/s", 0 for the Test button, when the window
// goes back where it was) and m_settings (only SETTINGS_DONT_RESIZE is read here, the
// renderer takes the rest). Any object offering them will do, so the run is built and tested
// below the dialog that calls it.
template <class Dialog>
void RunSaver(Dialog& dialog);

// The run itself, on those three values.
void RunSaverOn(HWND hWnd, int32_t bSaverMode, const SaverSettings& settings);

template <class Dialog>
void RunSaver(Dialog& dialog) {
    RunSaverOn(dialog.m_hWnd, dialog.m_bSaverMode, dialog.m_settings);
}

}  // namespace vt
