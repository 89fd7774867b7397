// How the programs show a text from their command line in a message (the render tool, the
// display mode): every message is one line, so an argument or a file name holding a newline
// (legal on POSIX) must not break it in two, and a terminal must not take a control
// character in it for a command.
#pragma once

#include <string>

namespace vt {

// `text` in single quotes, with control characters, the quote and the backslash written as C
// escapes (\n, \t, \r, \', \\, \xHH); every other byte as it is, so UTF-8 names stay readable.
std::string Quoted(const std::string& text);

}  // namespace vt
