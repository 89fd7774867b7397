// FLTK's global options, set by us before the toolkit looks them up.
//
//   implements: FLTK 1.3's own defaults for every option it has (arrow keys do not move the
//               focus, focus box shown, text drag and drop, tooltips, GTK file dialogs), put in
//               place so that FLTK never reads or writes its preference files
//   lacks:      the options a user set in /etc/fltk or ~/.fltk are not honoured: the program
//               keeps to its own files
#pragma once

namespace vt {

// FLTK 1.3 reads its options from /etc/fltk/fltk.org/fltk.prefs and
// ~/.fltk/fltk.org/fltk.prefs on the first look at any option (a focus box drawn, a tooltip,
// even Fl::option(opt, value), which reads them all before it sets one), and then writes both
// files back: as root it rewrites a file under /etc, and for any user it makes ~/.fltk. Our
// program writes nothing outside its own two folders, so before any window is made this marks
// the options as read, holding FLTK's own defaults. Idempotent.
void PresetToolkitOptions();

}  // namespace vt
