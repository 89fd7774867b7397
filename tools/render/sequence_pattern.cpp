/*
 * Splits a printf-like file name around its single number conversion, and later joins the pieces
 * again with a picture's number padded to the wanted width.
 */
#include "sequence_pattern.h"

#include "quoted_text.h"

namespace vt::render_tool {

bool ParseSequencePattern(const std::string& text, SequencePattern& out, std::string& error) {
    const std::string needs = "--png-sequence needs a file name with one number in it, as %d or "
                              "%04d (frame-%04d.png), and no other %, got " + Quoted(text);
    const size_t at = text.find('%');
    if (at == std::string::npos) return error = needs, false;
    size_t i = at + 1;
    SequencePattern p;
    if (i < text.size() && text[i] == '0') {
        p.zeros = true;
        ++i;
    }
    // At most three digits are read, so the width cannot overflow, and a third one is refused
    // below. In "%04d" the first 0 is the flag and the width is 4.
    const size_t digits = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9' && i - digits < 3) p.width = p.width * 10 + (text[i++] - '0');
    if (i - digits > 2 || i >= text.size() || (text[i] != 'd' && text[i] != 'i' && text[i] != 'u'))
        return error = needs, false;
    p.before = text.substr(0, at);
    p.after = text.substr(i + 1);
    if (p.after.find('%') != std::string::npos) return error = needs, false;
    if (p.after.find('/') != std::string::npos)
        return error = "--png-sequence: the number goes in the file's name, not a folder's, got " + Quoted(text), false;
    out = p;
    return true;
}

std::string SequenceName(const SequencePattern& pattern, uint32_t number) {
    std::string digits = std::to_string(number);
    // The width is a minimum: with "%04d", 7 becomes "0007" and 12345 stays whole. Without this
    // test the unsigned subtraction would wrap.
    if (digits.size() < static_cast<size_t>(pattern.width))
        digits.insert(0, pattern.width - digits.size(), pattern.zeros ? '0' : ' ');
    return pattern.before + digits + pattern.after;
}

}  // namespace vt::render_tool
