// What the program writes, and where: only the files it saves, in its own two folders, which
// a start that only reads never makes; and nothing of the toolkit's (FLTK keeps preference
// files in /etc/fltk and ~/.fltk that it would read and rewrite) through the dialog, Test and
// OK. As root, /etc is watched through an overlay in a mount namespace of the test's own, so
// that whatever the program changes there lands in the overlay's upper folder and no other
// process on the machine can add to it; elsewhere /etc is compared before and after. And the
// toolkit's files are never even read.
#include "e2e_fixture.h"

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace vt::e2e {
namespace {

namespace fs = std::filesystem;

// Every name under `root` (links not followed), relative to it, with what marks a change.
std::map<std::string, std::string> Snapshot(const fs::path& root) {
    std::map<std::string, std::string> seen;
    std::error_code error;
    const auto options = fs::directory_options::skip_permission_denied;
    for (auto it = fs::recursive_directory_iterator(root, options, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error)) {
        const fs::file_status status = it->symlink_status(error);
        std::string mark = std::to_string(static_cast<int>(status.type()));
        if (status.type() == fs::file_type::regular) {
            mark += " " + std::to_string(it->file_size(error)) + " " +
                    std::to_string(it->last_write_time(error).time_since_epoch().count());
        }
        seen[fs::relative(it->path(), root, error).string()] = mark;
    }
    return seen;
}

class EtcWatch {
public:
    explicit EtcWatch(const fs::path& scratch) : m_upper(scratch / "upper"), m_work(scratch / "work") {
        fs::create_directories(m_upper);
        fs::create_directories(m_work);
        const std::string options = "lowerdir=/etc,upperdir=" + m_upper.string() + ",workdir=" + m_work.string();
        m_overlay = geteuid() == 0 && unshare(CLONE_NEWNS) == 0 &&
                    mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                    mount("overlay", "/etc", "overlay", 0, options.c_str()) == 0;
        if (!m_overlay) m_before = Snapshot("/etc");
    }
    ~EtcWatch() {
        if (m_overlay) umount2("/etc", MNT_DETACH);
    }
    EtcWatch(const EtcWatch&) = delete;
    EtcWatch& operator=(const EtcWatch&) = delete;

    const char* How() const { return m_overlay ? "through an overlay" : "before and after"; }

    // The names under /etc that were made, changed or removed since the watch began.
    std::vector<std::string> Changes() const {
        std::vector<std::string> changed;
        if (m_overlay) {
            for (const auto& [name, mark] : Snapshot(m_upper)) changed.push_back(name);
            return changed;
        }
        const auto after = Snapshot("/etc");
        for (const auto& [name, mark] : after) {
            const auto old = m_before.find(name);
            if (old == m_before.end() || old->second != mark) changed.push_back(name);
        }
        for (const auto& [name, mark] : m_before)
            if (!after.count(name)) changed.push_back(name + " (removed)");
        return changed;
    }

private:
    fs::path m_upper, m_work;
    bool m_overlay = false;
    std::map<std::string, std::string> m_before;
};

class OwnFiles : public DesktopTest {
protected:
    // Everything under the program's XDG folders, and the toolkit's folder in the home.
    std::set<std::string> Written() {
        std::set<std::string> names;
        for (const fs::path& base : {Home().ConfigHome(), Home().DataHome()})
            for (const auto& [name, mark] : Snapshot(base)) names.insert((base.filename() / name).string());
        if (fs::exists(fs::symlink_status(Home().Root() / ".fltk"))) names.insert("~/.fltk");
        return names;
    }
};

// The saver and a dialog left with Escape read the settings; neither makes a folder.
TEST_F(OwnFiles, StartsThatOnlyReadMakeNoFolder) {
    ASSERT_NO_FATAL_FAILURE(StartServer(640, 480, 24));
    const ScreenPicture desktop = Grab();
    Process saver = StartProgram({"/s"});
    ASSERT_TRUE(saver.Started());
    ASSERT_TRUE(WaitForPicture([&](const ScreenPicture& p) { return ShareDiffering(p, desktop) >= 0.95; }))
        << "the saver drew no plasma";
    ASSERT_NO_FATAL_FAILURE(MovePointerBy(1, 0));
    EXPECT_EQ(ExpectExit(saver, "a pointer move"), 0);

    Process dialog = StartProgram({});
    const Window window = WaitForNamedWindow(kDialogCaption);
    ASSERT_NE(window, None);
    ASSERT_NO_FATAL_FAILURE(PressKeys(window, {"Escape"}));
    EXPECT_EQ(ExpectExit(dialog, "Escape"), 0);
    EXPECT_EQ(Written(), std::set<std::string>{}) << "a start that only read made a folder";
}

// The dialog, its Test run and OK: the settings file is all that is written, in its own
// folder, and nothing changes under /etc.
TEST_F(OwnFiles, DialogTestAndOkWriteOnlyTheSettingsFile) {
    EtcWatch etc(Home().Root() / "etc-watch");
    ASSERT_NO_FATAL_FAILURE(StartServer(800, 600, 24));
    Process program = StartProgram({});
    const Window dialog = WaitForNamedWindow(kDialogCaption);
    ASSERT_NE(dialog, None);
    ASSERT_TRUE(WaitForPicture([&](const ScreenPicture& p) { return p == Grab(); }));
    const ScreenPicture desktop = Grab();
    ASSERT_NO_FATAL_FAILURE(ClickControl(dialog, kTestButton));
    ASSERT_TRUE(WaitForPicture([&](const ScreenPicture& p) { return ShareDiffering(p, desktop) >= 0.95; }))
        << "Test drew no plasma";
    ASSERT_NO_FATAL_FAILURE(MovePointerBy(1, 0));
    ASSERT_TRUE(WaitForPicture([&](const ScreenPicture& p) { return ShareDiffering(p, desktop) < 0.05; }))
        << "the dialog did not come back after Test";
    ASSERT_NO_FATAL_FAILURE(ClickControl(dialog, kOkButton));  // Enter would now be Test again
    EXPECT_EQ(ExpectExit(program, "OK"), 0);

    EXPECT_EQ(Written(), (std::set<std::string>{"config/velvet-tide", "config/velvet-tide/tide2.ini"}));
    EXPECT_EQ(etc.Changes(), std::vector<std::string>{}) << "/etc watched " << etc.How();
}

// Nor are the toolkit's preference files ever read: FIFOs at their names, which would hold a
// reader until some writer came, keep neither a start that ends at once (FLTK reads its
// printer settings as it loads) nor the dialog from starting and ending.
TEST_F(OwnFiles, TheToolkitsPreferenceFilesAreNeverRead) {
    const fs::path folder = Home().Root() / ".fltk" / "fltk.org";
    fs::create_directories(folder);
    for (const char* name : {"printers.prefs", "fltk.prefs"}) ASSERT_EQ(mkfifo((folder / name).c_str(), 0600), 0);
    ASSERT_NO_FATAL_FAILURE(StartServer(640, 480, 24));
    Process preview = StartProgram({"/p"});
    ASSERT_TRUE(preview.Started());
    EXPECT_EQ(ExpectExit(preview, "/p"), 0);
    Process dialog = StartProgram({});
    const Window window = WaitForNamedWindow(kDialogCaption);
    ASSERT_NE(window, None) << "the dialog did not open";
    ASSERT_NO_FATAL_FAILURE(PressKeys(window, {"Escape"}));
    EXPECT_EQ(ExpectExit(dialog, "Escape"), 0);
}

}  // namespace
}  // namespace vt::e2e
