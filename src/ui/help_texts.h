// The help window's text, in two pieces with the installed file's path between them: the
// about text ends inside the delete command's opening quote, the disclaimer starts with its
// closing quote. Lines end with CR LF, as an edit control wants them.
#pragma once

namespace vt {

extern const char* const ABOUT_TEXT;
extern const char* const DISCLAIMER_TEXT;

}  // namespace vt
