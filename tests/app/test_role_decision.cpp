// The start role from the executable's name and the command line: the argument tail, the
// installer test with its 255-character window, the two-character cut and the switches.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "app/role_decision.h"

namespace vt {
namespace {

using namespace std::string_literals;

const std::string INSTALLED = "\"C:\\WINDOWS\\SYSTEM\\Velvet Tide.scr\"";

TEST(EqualsIgnoreCaseAZ, FoldsOnlyTheLettersAToZ) {
    const struct { std::string a, b; bool equal; } cases[] = {
        {"/s", "/S", true},
        {"Velvet Tide", "vELVET tIDE", true},
        {"", "", true},
        {"/s", "/s ", false},
        {"/s", "/p", false},
        {"[", "{", false},        // 0x5B and 0x7B differ by the case bit but are no letters
        {"@", "`", false},
        {"\xE9", "\xC9", false},  // Latin-1 e-acute and E-acute: no letters in the "C" locale
        {"a\0b"s, "A\0B"s, true},
        {"a\0b"s, "a\0c"s, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EqualsIgnoreCaseAZ(c.a, c.b), c.equal) << '"' << c.a << "\" vs \"" << c.b << '"';
    }
}

TEST(ArgumentTail, SkipsTheProgramPathAndTheBlanksBehindIt) {
    const struct { std::string line, tail; } cases[] = {
        {INSTALLED + " /s", "/s"},
        {"C:\\WINDOWS\\VELVET~1.SCR /s", "/s"},
        {"C:\\WINDOWS\\VELVET~1.SCR /p 1234", "/p 1234"},
        {INSTALLED, ""},
        {"C:\\x.scr", ""},
        {"C:\\x.scr   ", ""},
        {INSTALLED + "/s", "/s"},                // nothing needed between the quote and the tail
        {"C:\\x.scr\t\t/s 123", "/s 123"},
        {"C:\\x.scr \t \r\n /c:123", "/c:123"},
        {"C:\\x.scr\x01/s", "/s"},               // any control byte ends an unquoted path
        {"   /s", "/s"},                          // a blank first: the path is empty
        {"\"C:\\no closing quote /s", ""},       // the open quote runs to the end of the line
        {"\"\" /s", "/s"},
        {"C:\\caf\xE9.scr /s", "/s"},            // bytes above 0x7F are part of the path
        {"C:\\x.scr /s\0junk"s, "/s"},           // the line ends at a NUL
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(ArgumentTail(c.line), c.tail) << c.line;
}

TEST(CutArgumentTail, KeepsAtMostTwoCharacters) {
    const struct { std::string in, out; } cases[] = {
        {"", ""}, {"/", "/"}, {"/s", "/s"}, {"/sx", "/s"}, {"/p 1234", "/p"}, {"/\0s"s, "/"},
    };
    for (const auto& c : cases) {
        std::string tail = c.in;
        CutArgumentTail(tail);
        EXPECT_EQ(tail, c.out) << c.in;
    }
}

struct InstallerCase {
    std::string exe, line;
    bool installer;
    std::string source;
};

void ExpectInstallerTest(const InstallerCase& c) {
    std::string source = "stale";
    EXPECT_EQ(FindInstallerSource(c.exe, c.line, source), c.installer) << c.exe << " | " << c.line;
    EXPECT_EQ(source, c.installer ? c.source : "") << c.exe << " | " << c.line;
}

TEST(FindInstallerSource, NamesAndPaths) {
    const InstallerCase cases[] = {
        {"setup", "\"C:\\Downloads\\setup.exe\" /x", true, "C:\\Downloads\\setup.exe"},
        {"setup", "C:\\Downloads\\setup.exe /s", true, "C:\\Downloads\\setup.exe"},
        {"vt233", "\"C:\\My Files\\vt233.ExE\"", true, "C:\\My Files\\vt233.ExE"},
        {"a", "C:\\A.EXEC /s", true, "C:\\A.EXE"},                    // cut right after ".EXE"
        {"setup", "\"C:\\my.exe.files\\setup.exe\" /s", true, "C:\\my.exe"},  // first occurrence
        {"Velvet Tide", "C:\\WINDOWS\\SYSTEM\\VELVET~1.SCR /s x.exe", false, ""},
        {"vt", "C:\\VT.SCR /s x.exe", true, "C:\\VT.SCR /s x.exe"},  // anywhere in the line counts
        {"caf\xE9", "C:\\caf\xE9.exe", true, "C:\\caf\xE9.exe"},      // as written; only a-z ignore case
        {"\"", "\".exe", true, ".exe"},
        // The product's own name, in any case, never installs.
        {"Velvet Tide", "\"C:\\Downloads\\Velvet Tide.exe\"", false, ""},
        {"velvet tide", "\"C:\\Downloads\\velvet tide.exe\"", false, ""},
        {"VELVET TIDE", "C:\\VELVET TIDE.EXE", false, ""},
        {"vElVeT tIdE", "C:\\x.exe", false, ""},
        {"Velvet Tide ", "C:\\x.exe", true, "C:\\x.exe"},             // not the same name
        {"Velvet", "C:\\x.exe", true, "C:\\x.exe"},
        // No ".EXE" anywhere: started without the extension, or as the installed .scr.
        {"setup", "C:\\Downloads\\setup /s", false, ""},
        {"setup", "C:\\Downloads\\setup.ex /s", false, ""},
        {"setup", "C:\\Downloads\\setup.e xe", false, ""},
        {"setup", "", false, ""},
        {"setup", "C:\\a\0.exe"s, false, ""},                          // the line ends at a NUL
    };
    for (const auto& c : cases) ExpectInstallerTest(c);
}

// The test sees a 255-character copy: a ".EXE" counts only if it ends within it.
TEST(FindInstallerSource, LongLinesAreSeenThrough255Characters) {
    auto lineWithExeAt = [](size_t at, size_t total) {
        std::string line(at, 'a');
        line += ".exe";
        line.resize(total, 'b');
        return line;
    };
    auto sourceFor = [](size_t at) { return std::string(at, 'a') + ".exe"; };
    const InstallerCase cases[] = {
        {"x", lineWithExeAt(100, 300), true, sourceFor(100)},
        {"x", lineWithExeAt(250, 300), true, sourceFor(250)},
        {"x", lineWithExeAt(251, 300), true, sourceFor(251)},  // last letter is character 255
        {"x", lineWithExeAt(252, 300), false, ""},             // the final 'E' is cut off
        {"x", lineWithExeAt(256, 300), false, ""},
        {"x", lineWithExeAt(5000, 10000), false, ""},
        {"x", lineWithExeAt(0, 10000), true, ".exe"},
        {"x", std::string(10000, '\xFF'), false, ""},
    };
    for (const auto& c : cases) ExpectInstallerTest(c);
}

struct RoleCase {
    std::string tail;
    StartRole role;
    std::string cutTail;
};

TEST(DecideRole, TheFirstTwoCharactersOfTheTailChooseTheRole) {
    const RoleCase cases[] = {
        {"/s", StartRole::Saver, "/s"},          {"/S", StartRole::Saver, "/S"},
        {"/s 123", StartRole::Saver, "/s"},      {"/sx", StartRole::Saver, "/s"},
        {"/p", StartRole::Preview, "/p"},        {"/P", StartRole::Preview, "/P"},
        {"/p 1234", StartRole::Preview, "/p"},
        {"/c", StartRole::Configuration, "/c"},  {"/c:123", StartRole::Configuration, "/c"},
        {"/a", StartRole::Configuration, "/a"},  {"-s", StartRole::Configuration, "-s"},
        {"s", StartRole::Configuration, "s"},    {"/", StartRole::Configuration, "/"},
        {"", StartRole::Configuration, ""},      {"/ s", StartRole::Configuration, "/ "},
    };
    for (const std::string& path : {INSTALLED, "C:\\WINDOWS\\SYSTEM\\VELVET~1.SCR"s}) {
        for (const auto& c : cases) {
            const std::string line = path + " \t" + c.tail;
            std::string tail = ArgumentTail(line);
            const RoleChoice choice = DecideRole("Velvet Tide", line, tail);
            EXPECT_EQ(choice.role, c.role) << line;
            EXPECT_EQ(tail, c.cutTail) << line;
            EXPECT_EQ(choice.installerSource, "") << line;
        }
    }
}

TEST(DecideRole, BlankTailsOpenTheConfiguration) {
    for (const std::string& line : {INSTALLED, INSTALLED + "   ", INSTALLED + "\t\t", "C:\\vt.scr \r\n"s}) {
        std::string tail = ArgumentTail(line);
        EXPECT_EQ(DecideRole("Velvet Tide", line, tail).role, StartRole::Configuration) << line;
        EXPECT_EQ(tail, "");
    }
}

TEST(DecideRole, AnInstallerStartBeatsEverySwitch) {
    for (const char* sw : {"/s", "/p", "/c", ""}) {
        const std::string line = "\"C:\\Temp\\install.exe\" "s + sw;
        std::string tail = ArgumentTail(line);
        const RoleChoice choice = DecideRole("install", line, tail);
        EXPECT_EQ(choice.role, StartRole::Installer) << line;
        EXPECT_EQ(choice.installerSource, "C:\\Temp\\install.exe");
        EXPECT_EQ(tail, sw);  // left alone: the installer never looks at it
    }
}

TEST(DecideRole, WithoutAnInstallerStartTheSwitchDecides) {
    const struct { std::string exe, line; StartRole role; } cases[] = {
        // The product's name skips the installer test even for an .exe.
        {"Velvet Tide", "\"C:\\Downloads\\Velvet Tide.exe\" /s", StartRole::Saver},
        {"VELVET TIDE", "C:\\VELVET~1.EXE /p", StartRole::Preview},
        // Another name, but no ".EXE" in the line (started without the extension).
        {"setup", "C:\\Downloads\\setup /s", StartRole::Saver},
        {"setup", "C:\\Downloads\\setup", StartRole::Configuration},
    };
    for (const auto& c : cases) {
        std::string tail = ArgumentTail(c.line);
        EXPECT_EQ(DecideRole(c.exe, c.line, tail).role, c.role) << c.line;
    }
}

}  // namespace
}  // namespace vt
