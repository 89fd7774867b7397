// How the render tool shows a text from its command line in a message: every message is one
// line, so a file name holding a newline (legal on POSIX) must not break it in two, and a
// terminal must not take a control character in it for a command.
#pragma once

#include <string>

namespace vt::render_tool {

// `text` in single quotes, with control characters, the quote and the backslash written as C
// escapes (\n, \t, \r, \', \\, \xHH); every other byte as it is, so UTF-8 names stay readable.
std::string Quoted(const std::string& text);

}  // namespace vt::render_tool
