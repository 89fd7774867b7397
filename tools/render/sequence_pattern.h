// The name pattern of a numbered picture sequence, as in printf: "frame-%04d.png". The tool
// never hands the pattern to printf: it is read here into the text before and after one
// integer conversion, so that a pattern can never make printf read an argument it was not
// given (%s, %n, a second %d, a width from *).
#pragma once

#include <cstdint>
#include <string>

namespace vt::render_tool {

struct SequencePattern {
    std::string before;  // the folder part and the start of the name
    std::string after;   // the rest of the name: no '/' in it
    int width = 0;       // the least number of digits
    bool zeros = false;  // padded with zeros, not spaces
};

// Accepts exactly one conversion %d, %i or %u with an optional 0 flag and a width of at most
// two digits, in the file's name (not a folder's), and no other '%'. False with one line in
// `error` (the pattern quoted) otherwise.
bool ParseSequencePattern(const std::string& text, SequencePattern& out, std::string& error);

// The name of picture `number`, as printf would have written it.
std::string SequenceName(const SequencePattern& pattern, uint32_t number);

}  // namespace vt::render_tool
