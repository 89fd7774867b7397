// The display mode's entry in XScreenSaver's list of hacks, as text: what `velvettide
// --add-to-xscreensaver` and `--remove-from-xscreensaver` do to the user's ~/.xscreensaver.
// Pure text work, no file and no X, so that every case is tested on strings.
//
// The file is the daemon's resource format: "name: value" settings, comments after '#' or '!',
// and a backslash at the end of a line going on with the next. The `programs` value is the
// list itself, one entry per "\n" (the two characters), each `[-] [visual:] ["Name"] command`.
// `mode: one` with `selected: N` makes the daemon run only entry N (counted from 0, disabled
// ones too) of the list it merges from the user's and its own; the user's come first, so the
// user's own index is the daemon's.
//
// Only the settings named are rewritten; every other byte of the file stays as it was.
//
// Implements: settings over several lines, comments, keys with a program or class before them
//   ("*programs"), entries with a visual, a name or a leading '-', the entry by path, an
//   entry without its "\n" at the end of the list, a file without its last newline, a file
//   with CRLF line endings (every line written ends as the file's lines end).
// Lacks: Xrm's "#include" lines, which are passed over as comments (the settings program never
//   writes one).
#pragma once

#include <optional>
#include <string>

namespace vt::hack {

// The entry added: the name the settings program shows, and the command.
inline constexpr const char* XSCREENSAVER_ENTRY = "\"Velvet Tide\"  velvettide --root";

struct ListChange {
    std::string text;      // the file's new text
    bool changed = false;  // whether it differs from the old one
    int index = -1;        // where the entry stands in the list (added: the entry's index)
};

// Puts the entry into `userText`'s programs list unless one naming velvettide is there. A
// file without a list (or no file: nullopt) starts from the programs list of `defaultsText`,
// the daemon's own defaults file, so that no hack the user had is lost. With `only`, also
// `mode: one` and `selected:` the entry. False with one line in `error` when `userText` is
// not in the daemon's format.
bool AddToXScreenSaverList(const std::optional<std::string>& userText, const std::string& defaultsText,
                           bool only, ListChange& out, std::string& error);

// Takes every entry naming velvettide out of the list. A `selected:` index after them moves
// down with the hack it names; one that named the entry under `mode: one` leaves the daemon
// in its default random mode. False with one line in `error` for a text not in the format.
bool RemoveFromXScreenSaverList(const std::string& userText, ListChange& out, std::string& error);

}  // namespace vt::hack
