#include "platform/x11/hack/xscreensaver_list.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace vt::hack {

namespace {

constexpr const char* SPACE = " \t\r";
// How an added entry is laid out: indented, with the "\n" apart, as the daemon's own list is.
const std::string ENTRY_LINE = std::string("\t\t\t\t") + XSCREENSAVER_ENTRY + "\t\t    ";

// One setting: a logical line, which may go on over several lines with a backslash.
struct Setting {
    size_t end;         // after its last newline (or the end of the text)
    std::string key;    // as written, without the spaces around it
    size_t valueBegin;  // after the ':'
    size_t valueEnd;    // before its last line ending ("\n" or "\r\n")
};

// One entry of the programs list.
struct Entry {
    size_t begin;      // where its part of the value starts (after the "\n" before it)
    size_t end;        // after its own "\n", or the end of the value for a last one without
    bool separated;    // whether a "\n" ends it
    std::string clean; // its text without line joins and without the spaces around it
};

std::string Trimmed(std::string_view s) {
    const size_t a = s.find_first_not_of(SPACE);
    if (a == std::string_view::npos) return {};
    const size_t b = s.find_last_not_of(SPACE);
    return std::string(s.substr(a, b - a + 1));
}

// The name a key sets, without the program or class before it ("*programs" is "programs").
std::string Bare(const std::string& key) {
    const size_t at = key.find_last_of("*.");
    return at == std::string::npos ? key : key.substr(at + 1);
}

// Where a line's text ends: before its newline at `end`, and before the '\r' of a CRLF ending.
size_t TextEnd(const std::string& text, size_t begin, size_t end) {
    return end < text.size() && end > begin && text[end - 1] == '\r' ? end - 1 : end;
}

// The line ending to write at `at`: the one of the line `at` is in, or for a last line without
// one the file's last; a file of one line gets "\n". A CRLF file stays CRLF in every line.
std::string LineEndingAt(const std::string& text, size_t at) {
    size_t newline = text.find('\n', std::min(at, text.size()));
    if (newline == std::string::npos) newline = text.rfind('\n');
    if (newline == std::string::npos) return "\n";
    return newline > 0 && text[newline - 1] == '\r' ? "\r\n" : "\n";
}

// `text` with every "\n" that is not part of a "\r\n" written as `ending`.
std::string WithEndings(const std::string& text, const std::string& ending) {
    if (ending == "\n") return text;
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += ending;
        else out += text[i];
    }
    return out;
}

// Whether the line before `end` ends in a backslash that joins the next line to it (an odd
// run of them: "\\" is a backslash itself).
bool GoesOn(const std::string& text, size_t begin, size_t end) {
    size_t n = 0;
    while (end > begin + n && text[end - 1 - n] == '\\') ++n;
    return n % 2 == 1;
}

// The settings of a resource file. `strict`: a line that is no setting, a comment or blank,
// a NUL byte, or a last line that goes on past the end make the text unreadable (false, with
// the reason); otherwise such lines are passed over.
bool ReadSettings(const std::string& text, bool strict, std::vector<Setting>& out, std::string& error) {
    out.clear();
    if (strict && text.find('\0') != std::string::npos) return error = "it holds a NUL byte", false;
    size_t pos = 0;
    int line = 1;
    while (pos < text.size()) {
        const int firstLine = line;
        size_t end = std::min(text.find('\n', pos), text.size());
        const std::string_view first(text.data() + pos, TextEnd(text, pos, end) - pos);
        const size_t lead = first.find_first_not_of(SPACE);
        if (lead != std::string_view::npos && first[lead] != '#' && first[lead] != '!') {
            while (GoesOn(text, pos, TextEnd(text, pos, end))) {
                if (end == text.size()) {
                    if (strict) return error = "its last line goes on past the end of the file", false;
                    break;
                }
                end = std::min(text.find('\n', end + 1), text.size());
                ++line;
            }
            const size_t textEnd = TextEnd(text, pos, end);
            const std::string_view logical(text.data() + pos, textEnd - pos);
            const size_t colon = logical.find(':');
            const std::string key = colon == std::string_view::npos ? "" : Trimmed(logical.substr(0, colon));
            if (key.empty() || key.find_first_of(" \t") != std::string::npos) {
                if (strict) return error = "line " + std::to_string(firstLine) + " is neither a setting nor a comment", false;
            } else {
                out.push_back({std::min(end + 1, text.size()), key, pos + colon + 1, textEnd});
            }
        }
        pos = std::min(end + 1, text.size());
        ++line;
    }
    return true;
}

// The one setting of that name; false with the reason when it is there twice.
bool FindSetting(const std::vector<Setting>& settings, const char* name, const Setting*& found, std::string& error) {
    found = nullptr;
    for (const Setting& s : settings) {
        if (Bare(s.key) != name) continue;
        if (found) return error = std::string("it sets ") + name + " twice", false;
        found = &s;
    }
    return true;
}

// The entries of a programs value [begin, end) of `text`.
std::vector<Entry> ReadEntries(const std::string& text, size_t begin, size_t end) {
    std::vector<Entry> entries;
    std::string clean;
    size_t start = begin;
    auto close = [&](size_t at, bool separated) {
        std::string t = Trimmed(clean);
        if (!t.empty()) entries.push_back({start, at, separated, std::move(t)});
        clean.clear();
        start = at;
    };
    for (size_t i = begin; i < end;) {
        if (text[i] == '\\' && i + 1 < end && text[i + 1] == 'n') {
            close(i + 2, true);
            i += 2;
        } else if (text[i] == '\\' && i + 2 < end && text[i + 1] == '\r' && text[i + 2] == '\n') {
            i += 3;  // a line join of a CRLF file
        } else if (text[i] == '\\' && i + 1 < end) {
            if (text[i + 1] != '\n') clean += text.substr(i, 2);  // a line join is nothing
            i += 2;
        } else {
            clean += text[i++];
        }
    }
    close(end, false);
    return entries;
}

// Whether an entry runs velvettide: `[-] [visual:] ["Name"] command`, the command's first
// word being velvettide, by name or by path.
bool NamesUs(const std::string& entry) {
    std::string s = entry;
    auto drop = [&](size_t n) { s = Trimmed(std::string_view(s).substr(std::min(n, s.size()))); };
    if (!s.empty() && s[0] == '-') drop(1);
    const size_t word = s.find_first_of(" \t");
    if (word != std::string::npos && word > 0 && s[word - 1] == ':') drop(word);
    else if (word == std::string::npos && !s.empty() && s.back() == ':') return false;
    if (!s.empty() && s[0] == '"') {
        const size_t quote = s.find('"', 1);
        if (quote == std::string::npos) return false;
        drop(quote + 1);
    }
    const std::string command = s.substr(0, s.find_first_of(" \t"));
    const size_t slash = command.rfind('/');
    return (slash == std::string::npos ? command : command.substr(slash + 1)) == "velvettide";
}

// What goes where in the old text; applied together, in order.
struct Edit {
    size_t begin, end;
    std::string with;
};

std::string Applied(const std::string& text, std::vector<Edit> edits) {
    std::stable_sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) { return a.begin < b.begin; });
    std::string out;
    size_t at = 0;
    for (const Edit& e : edits) {
        out.append(text, at, e.begin - at);
        out += e.with;
        at = e.end;
    }
    out.append(text, at, std::string::npos);
    return out;
}

// The edit that puts the entry after the list's last one, its line ended as `ending`.
Edit Insertion(const std::vector<Entry>& entries, size_t valueEnd, const std::string& ending) {
    const std::string line = "\\" + ending + ENTRY_LINE + "\\n";
    if (entries.empty()) return {valueEnd, valueEnd, line};
    const Entry& last = entries.back();
    if (last.separated) return {last.end, last.end, line};
    return {valueEnd, valueEnd, "\\n" + line};
}

// Appends a line (without its ending) at the end of the file, after a line ending it may lack;
// both ended as the file's lines are.
void Append(const std::string& text, std::vector<Edit>& edits, const std::string& line) {
    const std::string ending = LineEndingAt(text, text.size());
    const bool needsNewline = !text.empty() && text.back() != '\n' &&
                              std::none_of(edits.begin(), edits.end(), [&](const Edit& e) { return e.begin == text.size(); });
    edits.push_back({text.size(), text.size(), (needsNewline ? ending : "") + line + ending});
}

// A setting's value without the blanks around it; empty for none.
std::string ValueOf(const std::string& text, const Setting* s) {
    return s ? Trimmed(std::string_view(text).substr(s->valueBegin, s->valueEnd - s->valueBegin)) : std::string();
}

// Sets a setting's value, keeping its key and the spaces after the colon; a missing one is
// added at the end as the settings program writes it.
void SetValue(const std::string& text, const Setting* s, const char* name, const std::string& value,
              std::vector<Edit>& edits) {
    if (s == nullptr) {
        Append(text, edits, std::string(name) + ":" + (std::string_view(name).size() < 7 ? "\t\t" : "\t") + value);
        return;
    }
    if (ValueOf(text, s) == value) return;
    const size_t from = std::min(text.find_first_not_of(" \t", s->valueBegin), s->valueEnd);
    edits.push_back({from, s->valueEnd, value});
}

struct UserFile {
    std::vector<Setting> settings;
    const Setting* programs = nullptr;
    const Setting* mode = nullptr;
    const Setting* selected = nullptr;
};

bool ReadUserFile(const std::string& text, UserFile& f, std::string& error) {
    return ReadSettings(text, true, f.settings, error) && FindSetting(f.settings, "programs", f.programs, error) &&
           FindSetting(f.settings, "mode", f.mode, error) && FindSetting(f.settings, "selected", f.selected, error);
}

}  // namespace

bool AddToXScreenSaverList(const std::optional<std::string>& userText, const std::string& defaultsText,
                           bool only, ListChange& out, std::string& error) {
    const std::string text = userText.value_or("");
    UserFile f;
    if (!ReadUserFile(text, f, error)) return false;
    std::vector<Edit> edits;
    int index = -1;
    if (f.programs) {
        const std::vector<Entry> entries = ReadEntries(text, f.programs->valueBegin, f.programs->valueEnd);
        for (size_t i = 0; i < entries.size() && index < 0; ++i)
            if (NamesUs(entries[i].clean)) index = static_cast<int>(i);
        if (index < 0) {
            index = static_cast<int>(entries.size());
            edits.push_back(Insertion(entries, f.programs->valueEnd, LineEndingAt(text, f.programs->valueEnd)));
        }
    } else {
        // The daemon's own list, as it is written there, with the entry after it.
        std::vector<Setting> defaults;
        std::string ignored;
        ReadSettings(defaultsText, false, defaults, ignored);
        const Setting* list = nullptr;
        for (const Setting& s : defaults)
            if (!list && Bare(s.key) == "programs") list = &s;
        const std::string ending = LineEndingAt(text, text.size());
        std::string value;
        if (list) value = WithEndings(defaultsText.substr(list->valueBegin, list->valueEnd - list->valueBegin), ending);
        const std::vector<Entry> entries = ReadEntries(value, 0, value.size());
        index = static_cast<int>(entries.size());
        value = Applied(value, {Insertion(entries, value.size(), ending)});
        Append(text, edits, "programs:" + value);
    }
    if (only) {
        SetValue(text, f.mode, "mode", "one", edits);
        SetValue(text, f.selected, "selected", std::to_string(index), edits);
    }
    out.text = Applied(text, edits);
    out.changed = !userText || out.text != text;
    out.index = index;
    return true;
}

bool RemoveFromXScreenSaverList(const std::string& userText, ListChange& out, std::string& error) {
    UserFile f;
    if (!ReadUserFile(userText, f, error)) return false;
    out = {userText, false, -1};
    if (!f.programs) return true;
    const std::vector<Entry> entries = ReadEntries(userText, f.programs->valueBegin, f.programs->valueEnd);
    std::vector<Edit> edits;
    std::vector<int> removed;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (!NamesUs(entries[i].clean)) continue;
        edits.push_back({entries[i].begin, entries[i].end, ""});
        removed.push_back(static_cast<int>(i));
    }
    if (removed.empty()) return true;
    out.index = removed.front();
    const std::string selectedText = ValueOf(userText, f.selected);
    char* end = nullptr;
    const long selected = selectedText.empty() ? -1 : std::strtol(selectedText.c_str(), &end, 10);
    if (f.selected && end && *end == '\0' && selected >= 0) {
        if (std::find(removed.begin(), removed.end(), selected) != removed.end()) {
            if (ValueOf(userText, f.mode) == "one") SetValue(userText, f.mode, "mode", "random", edits);
        } else {
            const long before = std::count_if(removed.begin(), removed.end(), [&](int r) { return r < selected; });
            if (before > 0) SetValue(userText, f.selected, "selected", std::to_string(selected - before), edits);
        }
    }
    out.text = Applied(userText, edits);
    out.changed = out.text != userText;
    return true;
}

}  // namespace vt::hack
