/*
 * Supplies the fixed text of the help window in two halves, between which HelpDialog::SetHelpText
 * inserts the installed file's path. Lines end in \r\n because a multi-line edit control needs
 * both characters to break a line.
 */
#include "ui/help_texts.h"

namespace vt {

// Paragraphs are indented by four blanks, steps by eight, the command by twelve. Each
// paragraph is one line; the edit control wraps it.
const char* const ABOUT_TEXT =
    "About Velvet Tide:\r\n"
    "    This is the second version of Velvet Tide. The first one left a lot of room for "
    "improvement, and it needed a separate DOS program to draw its graphics; this one does "
    "everything itself.\r\n"
    "    Velvet Tide needs no extra graphics libraries such as DirectX, OpenGL or WinG, and no "
    "MFC run-time files: Windows 95 or later is all it asks for. The screen saver is one "
    "self-contained file.\r\n"
    "    Since version 2.10 it runs at 640x480 in high colour by default, so that it is fast on "
    "more computers. When that mode is not available, or when \"don't resize screen\" is "
    "chosen, it uses the current screen mode instead. It is tuned for 15/16-bit high colour "
    "and 32-bit true colour, and it is fastest at 15/16 bits. After 5 seconds it shows the "
    "frame rate at the bottom left of the screen for 1 second.\r\n"
    "\r\n"
    "Uninstallation instructions:\r\n"
    "    This is how to remove the screen saver from your disk:\r\n"
    "        1) Exit Velvet Tide config\r\n"
    "        2) Click \"Start\", \"Run...\"\r\n"
    "        3) Type exactly:\r\n"
    "            command.com /c del \"";

// The leading quote closes the one that ends ABOUT_TEXT, so the two must change together. With the
// path C:\My Files\a.scr the command reads del "C:\My Files\a.scr", and the quotes keep a path
// with blanks in one piece.
const char* const DISCLAIMER_TEXT =
    "\"\r\n"
    "\r\n"
    "Disclaimer:\r\n"
    "    The author takes no responsibility for any harm or damage that this program may "
    "cause, directly or indirectly. Use it at your own risk.\r\n"
    "\r\n"
    "\r\n";

}  // namespace vt
