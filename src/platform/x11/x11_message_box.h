// The message box: a modal FLTK window with the text, the caption and an OK button, blocking
// until closed.
//
//   implements: MessageBoxA's MB_OK box with CR LF texts, long lines wrapped to the screen,
//               centred over its owner (or the screen), Enter, Escape and the close box as OK;
//               above a running saver (raised, and "above" and "attention" asked of a window
//               manager) with the keyboard focus where no manager gives it; closed by a quit
//               signal
//   lacks:      the other button sets and icons (MB_YESNO, MB_ICONERROR...: every box has OK
//               alone and answers IDOK); a sound
#pragma once

namespace vt {

class X11Dialog;

// Returns when the user closed the box, or when `stop` says so (a quit signal). owner may be
// nullptr. aboveAll: a run covers the screen, and the box must show above it.
void RunMessageBox(const char* text, const char* caption, X11Dialog* owner, bool aboveAll,
                   bool (*stop)());

}  // namespace vt
