// FLTK's global options, set by us before the toolkit looks them up.
//
//   implements: FLTK 1.3's own defaults for every option it has (arrow keys do not move the
//               focus, focus box shown, text drag and drop, tooltips, GTK file dialogs), put in
//               place so that FLTK never reads or writes its preference files
//               and its printer settings, which the library reads the moment it is loaded
//               (before main), kept from it: HOME names no folder while libraries load
//   lacks:      the options a user set in /etc/fltk or ~/.fltk are not honoured: the program
//               keeps to its own files; with HOME unset, the load-time look at the printer
//               settings goes to /etc/fltk/fltk.org/printers.prefs (only root can put a file
//               there), as there is no room to add a variable before the C library is set up
#pragma once

namespace vt {

// FLTK 1.3 reads its options from /etc/fltk/fltk.org/fltk.prefs and
// ~/.fltk/fltk.org/fltk.prefs on the first look at any option (a focus box drawn, a tooltip,
// even Fl::option(opt, value), which reads them all before it sets one), and then writes both
// files back: as root it rewrites a file under /etc, and for any user it makes ~/.fltk. Our
// program writes nothing outside its own two folders, so before any window is made this marks
// the options as read, holding FLTK's own defaults. Idempotent.
void PresetToolkitOptions();

// FLTK 1.3 also holds a preference object for its printer dialog as a static of the library,
// made while the library loads: it reads ~/.fltk/fltk.org/printers.prefs then, before main
// and any call of ours, and a FIFO there would hold the program before its first line. The
// only code that runs before a library's initialisers is the executable's pre-initialisation
// (.preinit_array), so the file that holds this function also puts one there: it makes HOME
// name /dev/null, below which no file can be, and a constructor of the executable gives the
// user's HOME back once every library is set up, before any code of ours looks at it. Nothing
// to call: linking this file in (PresetToolkitOptions does) is enough.

}  // namespace vt
