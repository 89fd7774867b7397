// The role decision from any executable name and command line. The input is the name, a
// newline, then the command line (which may hold anything, NULs and newlines included); an
// input without a newline is a command line under an empty name.
//
// Properties: the installer source is a piece of the command line as it was typed, never
// longer than it or than the 255 characters looked at, and ends at the first ".EXE"; the
// tail is what is left after the program's path and the blanks, cut to two characters; the
// role follows from those alone.
#include <algorithm>
#include <string>
#include <string_view>

#include "app/role_decision.h"
#include "fuzz_check.h"

namespace {

char UpperAZ(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string Upper(std::string_view s) {
    std::string u(s);
    std::transform(u.begin(), u.end(), u.begin(), UpperAZ);
    return u;
}

bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= 0x20; }

void CheckInstallerSource(std::string_view exe, std::string_view line) {
    std::string source = "left over";
    const bool installs = vt::FindInstallerSource(exe, line, source);
    const std::string_view seen = line.substr(0, line.find('\0')).substr(0, vt::INSTALLER_TEST_CHARS);
    const bool product = vt::EqualsIgnoreCaseAZ(exe, vt::PRODUCT_EXE_NAME);
    FUZZ_CHECK(installs == (!product && Upper(seen).find(".EXE") != std::string::npos));
    if (!installs) {
        FUZZ_CHECK(source.empty());
        return;
    }
    FUZZ_CHECK(source.size() <= line.size());
    FUZZ_CHECK(source.size() <= vt::INSTALLER_TEST_CHARS);
    // Cut from the line as typed: after an opening quote, up to and including the first ".EXE".
    const size_t from = seen[0] == '"' ? 1 : 0;
    FUZZ_CHECK(seen.substr(from, source.size()) == source);
    const std::string upper = Upper(source);
    FUZZ_CHECK(upper.size() >= 4 && upper.compare(upper.size() - 4, 4, ".EXE") == 0);
    FUZZ_CHECK(Upper(seen).find(".EXE") + 4 == from + source.size());
}

void CheckTail(std::string_view line) {
    const std::string tail = vt::ArgumentTail(line);
    const std::string_view text = line.substr(0, line.find('\0'));
    FUZZ_CHECK(tail.size() <= text.size());
    FUZZ_CHECK(text.substr(text.size() - tail.size()) == tail);  // a piece of its end
    FUZZ_CHECK(tail.empty() || !IsBlankOrControl(tail[0]));
    FUZZ_CHECK(tail.find('\0') == std::string::npos);
    // What was skipped is the program's path, then blanks; an unquoted path holds no blank,
    // and one blank at least stands between it and a tail.
    const std::string_view skipped = text.substr(0, text.size() - tail.size());
    if (!text.empty() && text[0] != '"' && !tail.empty()) {
        const auto blank = std::find_if(skipped.begin(), skipped.end(), IsBlankOrControl);
        FUZZ_CHECK(blank != skipped.end());
        FUZZ_CHECK(std::all_of(blank, skipped.end(), IsBlankOrControl));
    }

    std::string cut = tail;
    vt::CutArgumentTail(cut);
    FUZZ_CHECK(cut.size() <= 2 && tail.compare(0, cut.size(), cut) == 0);
    std::string again = cut;
    vt::CutArgumentTail(again);
    FUZZ_CHECK(again == cut);
}

void CheckRole(std::string_view exe, std::string_view line) {
    const std::string tail = vt::ArgumentTail(line);
    std::string decided = tail;
    const vt::RoleChoice choice = vt::DecideRole(exe, line, decided);
    std::string source;
    if (vt::FindInstallerSource(exe, line, source)) {
        FUZZ_CHECK(choice.role == vt::StartRole::Installer);
        FUZZ_CHECK(choice.installerSource == source);
        FUZZ_CHECK(choice.installerSource.size() <= line.size());
        FUZZ_CHECK(decided == tail);  // an installer start leaves the tail alone
        return;
    }
    std::string cut = tail;
    vt::CutArgumentTail(cut);
    FUZZ_CHECK(decided == cut);
    FUZZ_CHECK(choice.installerSource.empty());
    const vt::StartRole want = vt::EqualsIgnoreCaseAZ(cut, "/s")   ? vt::StartRole::Saver
                               : vt::EqualsIgnoreCaseAZ(cut, "/p") ? vt::StartRole::Preview
                                                                   : vt::StartRole::Configuration;
    FUZZ_CHECK(choice.role == want);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t newline = input.find('\n');
    const std::string_view exe = newline == std::string_view::npos ? std::string_view() : input.substr(0, newline);
    const std::string_view line = newline == std::string_view::npos ? input : input.substr(newline + 1);

    FUZZ_CHECK(vt::EqualsIgnoreCaseAZ(exe, exe));
    FUZZ_CHECK(vt::EqualsIgnoreCaseAZ(exe, Upper(exe)));
    FUZZ_CHECK(vt::EqualsIgnoreCaseAZ(exe, vt::PRODUCT_EXE_NAME) ==
               vt::EqualsIgnoreCaseAZ(vt::PRODUCT_EXE_NAME, exe));
    CheckInstallerSource(exe, line);
    CheckTail(line);
    CheckRole(exe, line);
    return 0;
}
