// The role decision of a start: installer, saver, preview or configuration. Command lines are
// C strings on every platform, so a NUL inside a view ends the line here too; every scan is
// bounded by the view, so no line, however long or odd, is read past its end.
#include "app/role_decision.h"

#include <algorithm>

namespace vt {

namespace {

// toupper in the "C" locale: only a-z change; bytes >= 0x80 stay as they are.
char UpperAZ(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool IsBlankOrControl(char c) {
    return static_cast<unsigned char>(c) <= 0x20;
}

std::string_view UpToFirstNul(std::string_view s) {
    return s.substr(0, s.find('\0'));
}

// The start of the tail: past the program's path. A quoted path ends at its closing quote
// (or at the end of the line when that quote is missing), a bare one at the first blank or
// control byte.
size_t EndOfProgramPath(std::string_view line) {
    if (!line.empty() && line[0] == '"') {
        const size_t close = line.find('"', 1);
        return close == std::string_view::npos ? line.size() : close + 1;
    }
    const auto it = std::find_if(line.begin(), line.end(), IsBlankOrControl);
    return static_cast<size_t>(it - line.begin());
}

}  // namespace

bool EqualsIgnoreCaseAZ(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](char x, char y) { return UpperAZ(x) == UpperAZ(y); });
}

std::string ArgumentTail(std::string_view commandLine) {
    const std::string_view line = UpToFirstNul(commandLine);
    size_t pos = EndOfProgramPath(line);
    while (pos < line.size() && IsBlankOrControl(line[pos])) ++pos;
    return std::string(line.substr(pos));
}

bool FindInstallerSource(std::string_view exeName, std::string_view commandLine, std::string& source) {
    source.clear();
    if (EqualsIgnoreCaseAZ(exeName, PRODUCT_EXE_NAME)) return false;

    // The test looks at a 255-character copy only: a ".EXE" that does not end inside it is
    // not there as far as the installer is concerned.
    const std::string_view seen = UpToFirstNul(commandLine).substr(0, INSTALLER_TEST_CHARS);
    std::string upper(seen);
    std::transform(upper.begin(), upper.end(), upper.begin(), UpperAZ);

    const size_t found = upper.find(".EXE");
    if (found == std::string::npos) return false;

    // The path is cut from the line as it was typed, not from the upper-cased copy: on a file
    // system that tells case apart, "/home/me/setup.exe" upper-cased names no file at all and
    // the installer could never read itself. Where case is ignored both name the same file.
    const size_t from = seen[0] == '"' ? 1 : 0;
    source = std::string(seen.substr(from, found + 4 - from));  // drops a closing quote and every argument
    return true;
}

void CutArgumentTail(std::string& tail) {
    // The tail is a C string to the code that reads it later: its length ends at a NUL.
    const size_t keep = std::min<size_t>(tail.find('\0'), 2);
    if (tail.size() > keep) tail.resize(keep);
}

RoleChoice DecideRole(std::string_view exeName, std::string_view commandLine, std::string& tail) {
    RoleChoice choice{StartRole::Configuration, {}};
    if (FindInstallerSource(exeName, commandLine, choice.installerSource)) {
        choice.role = StartRole::Installer;
        return choice;
    }
    CutArgumentTail(tail);
    if (EqualsIgnoreCaseAZ(tail, "/s")) {
        choice.role = StartRole::Saver;
    } else if (EqualsIgnoreCaseAZ(tail, "/p")) {
        choice.role = StartRole::Preview;
    }
    return choice;
}

}  // namespace vt
