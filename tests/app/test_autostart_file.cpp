// velvettide --add-to-autostart / --remove-from-autostart: the entry written (valid for
// desktop-file-validate, its Exec line quoted as the desktop-entry rules want), replaced whole,
// removed, and nothing else in the folder touched; where the folder is.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/autostart_file.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace vt::hack {
namespace {

namespace fs = std::filesystem;

// Runs the autostart functions against a scratch folder and judges them by the bytes left on disk,
// the exit code and the message. The fixture derives the folder and entry paths, the tests call
// AddToAutostart or RemoveFromAutostart on them, and Read fetches the result as raw bytes. A file
// that cannot be opened reads as an empty string, so a missing entry shows up as a failed
// comparison. The last test needs no folder: it sets environment variables and checks the path
// that comes back.
std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// desktop-file-validate's verdict on `path`: empty when valid, else what it said (where the
// tool is installed: HaveValidator).
bool HaveValidator() { return std::system("command -v desktop-file-validate >/dev/null 2>&1") == 0; }
std::string Validate(const fs::path& path) {
    // The verdict file lies beside the entry, so it has to be gone again before a test counts the
    // folder's files.
    const std::string out = path.string() + ".verdict";
    const int status = std::system(("desktop-file-validate '" + path.string() + "' >'" + out + "' 2>&1").c_str());
    std::string said = Read(out);
    fs::remove(out);
    // Any output counts as invalid, even with exit status 0, so a mere warning fails too. The
    // prefix keeps the result non-empty when the tool fails silently.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 && said.empty() ? std::string() : "invalid: " + said;
}

class AutostartEntry : public ::testing::Test {
protected:
    vt::test::TempDir m_dir{"vt-autostart"};
    // Members initialise in declaration order and each path builds on the one before, so this
    // order must stay.
    const fs::path m_folder = m_dir.Path() / "config" / "autostart";
    const fs::path m_entry = m_folder / AUTOSTART_FILE_NAME;
};

TEST_F(AutostartEntry, WrittenValidReplacedRemovedNeighbourKept) {
    const AutostartResult made = AddToAutostart(m_folder.string(), "/usr/bin/velvettide", 600);
    ASSERT_EQ(made.exitCode, 0) << made.message;
    EXPECT_EQ(made.message.find('\n'), std::string::npos);
    EXPECT_EQ(Read(m_entry),
              "[Desktop Entry]\n"
              "Type=Application\n"
              "Name=Velvet Tide screen saver\n"
              "Comment=Shows the Velvet Tide plasma after 600 seconds without input\n"
              "Exec=/usr/bin/velvettide --idle 600\n"
              "Terminal=false\n"
              "X-GNOME-Autostart-enabled=true\n");
    if (HaveValidator()) {
        EXPECT_EQ(Validate(m_entry), "");
    }
    // The base folder made for it is private, as the XDG rules want.
    EXPECT_EQ(fs::status(m_folder.parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);

    const std::string neighbour = "[Desktop Entry]\nType=Application\nName=Other\nExec=other\n";
    // The unnamed stream closes at the end of the statement, so the neighbour is fully written
    // before the next call.
    std::ofstream(m_folder / "other.desktop", std::ios::binary) << neighbour;
    ASSERT_EQ(AddToAutostart(m_folder.string(), "/usr/bin/velvettide", 60).exitCode, 0);
    EXPECT_NE(Read(m_entry).find("Exec=/usr/bin/velvettide --idle 60\n"), std::string::npos);
    EXPECT_EQ(std::distance(fs::directory_iterator(m_folder), {}), 2) << "a temporary file was left";

    const AutostartResult removed = RemoveFromAutostart(m_folder.string());
    EXPECT_EQ(removed.exitCode, 0) << removed.message;
    EXPECT_FALSE(fs::exists(m_entry));
    EXPECT_EQ(Read(m_folder / "other.desktop"), neighbour);
    // Removing an absent entry still succeeds; only the message differs.
    const AutostartResult again = RemoveFromAutostart(m_folder.string());
    EXPECT_EQ(again.exitCode, 0);
    EXPECT_NE(again.message.find("nothing to remove"), std::string::npos) << again.message;
}

TEST_F(AutostartEntry, ExecLineQuotesWhatItMust) {
    struct Case {
        const char* program;
        const char* exec;  // the Exec line as the file holds it
    };
    // Two layers of escaping add up: quoting puts a backslash before a quote, dollar or backtick,
    // then the file's string rules double every backslash. One backslash in the path thus becomes
    // two, then four. A percent sign is doubled because a single one starts a field code.
    const Case cases[] = {
        {"/usr/libexec/xscreensaver/velvettide", "Exec=/usr/libexec/xscreensaver/velvettide --idle 5"},
        {"/opt/my tide/velvettide", "Exec=\"/opt/my tide/velvettide\" --idle 5"},
        {"/opt/100%/vt", "Exec=\"/opt/100%%/vt\" --idle 5"},
        {"/opt/a\"b$c`d/vt", "Exec=\"/opt/a\\\\\"b\\\\$c\\\\`d/vt\" --idle 5"},
        {"/opt/back\\slash/vt", "Exec=\"/opt/back\\\\\\\\slash/vt\" --idle 5"},
        {"/home/zoë/bin/vt", "Exec=\"/home/zoë/bin/vt\" --idle 5"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(AddToAutostart(m_folder.string(), c.program, 5).exitCode, 0) << c.program;
        const std::string text = Read(m_entry);
        // The newlines on both sides make this match a whole line, not part of a longer one.
        EXPECT_NE(text.find(std::string("\n") + c.exec + "\n"), std::string::npos) << c.program << "\n" << text;
        if (HaveValidator()) {
            EXPECT_EQ(Validate(m_entry), "") << c.program;
        }
    }
    // A bare name, an empty path and control characters are refused, and the message stays on one
    // line even when the path holds a newline.
    for (const char* refused : {"velvettide", "", "/opt/a\nb/vt", "/opt/\x7f/vt"}) {
        const AutostartResult r = AddToAutostart(m_folder.string(), refused, 5);
        EXPECT_EQ(r.exitCode, 2) << refused;
        EXPECT_EQ(r.message.find('\n'), std::string::npos);
    }
}

TEST_F(AutostartEntry, LeftAloneWhereTheFolderCannotBe) {
    fs::create_directories(m_folder.parent_path());
    // A regular file takes the folder's name, so the folder cannot be made; the call must fail
    // without harming that file.
    std::ofstream(m_folder, std::ios::binary) << "a file where the folder goes";
    const AutostartResult r = AddToAutostart(m_folder.string(), "/usr/bin/velvettide", 5);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.message.find(m_folder.string()), std::string::npos) << r.message;
    EXPECT_EQ(Read(m_folder), "a file where the folder goes");
    EXPECT_EQ(AddToAutostart("", "/usr/bin/velvettide", 5).exitCode, 2);
}

TEST(AutostartFolder, XdgConfigHomeThenHome) {
    struct Case {
        std::optional<std::string> config, home;
        std::string folder;
    };
    // An empty or relative XDG_CONFIG_HOME counts as unset and falls back to HOME; an absolute one
    // works without HOME.
    const Case cases[] = {
        {"/cfg", "/home/u", "/cfg/autostart"},
        {"relative", "/home/u", "/home/u/.config/autostart"},
        {"", "/home/u", "/home/u/.config/autostart"},
        {std::nullopt, "/home/u", "/home/u/.config/autostart"},
        {"/cfg", std::nullopt, "/cfg/autostart"},
    };
    for (const Case& c : cases) {
        // Both variables are set for every row, so the result does not depend on the environment
        // the tests run in.
        vt::test::ScopedEnv config("XDG_CONFIG_HOME", c.config), home("HOME", c.home);
        EXPECT_EQ(AutostartFolder(), c.folder) << c.config.value_or("(unset)");
    }
}

}  // namespace
}  // namespace vt::hack
