#include "fault_fixture.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

namespace vt::e2e {

void FaultTest::StartDesktop(int depth) {
    ASSERT_NO_FATAL_FAILURE(StartServer(kDesktopSize.first, kDesktopSize.second, depth));
    m_modes.emplace(Server().Name());
    ASSERT_TRUE(m_modes->Ready()) << "vt-test-add-modes did not add the modes (" << AddModesPath() << ")";
    SettingsRecord settings = kDefaultSettings;
    settings[8] = 0;  // "Don't resize screen" off: the run switches to 640x480
    WriteFile(Home().SettingsFile(), SettingsBytes(settings));
    m_desktop = Grab();
}

Process FaultTest::StartSwitchedSaver() {
    Process saver = StartProgram({"/s"});
    if (!saver.Started()) {
        ADD_FAILURE() << "cannot start the saver";
        return saver;
    }
    const auto plasma = WaitForPicture([&](const ScreenPicture& p) {
        if (Size{p.width, p.height} != kSaverSize) return false;
        int differing = 0, points = 0;
        for (int y = 0; y < p.height; y += 16)
            for (int x = 1; x < p.width - 1; x += 16, ++points) differing += p.RawAt(x, y) != m_desktop.RawAt(x, y);
        return differing >= points * 95 / 100;
    });
    if (!plasma) ADD_FAILURE() << "no plasma at 640x480; the screen is " << ScreenSize().first << "x" << ScreenSize().second;
    // The guardian is forked before the switch but takes its own name a moment later, once it
    // has left the saver's process group and session: on a loaded machine that moment can
    // come after the first frame.
    WaitUntil(
        [&] {
            for (pid_t guardian : Guardians())
                if (std::find(m_guardiansSeen.begin(), m_guardiansSeen.end(), guardian) == m_guardiansSeen.end())
                    m_guardiansSeen.push_back(guardian);
            return !m_guardiansSeen.empty();
        },
        kWindowTimeout, milliseconds{10});
    return saver;
}

void FaultTest::ExpectDesktopBack(const std::string& after, Clock::time_point since) {
    const bool sized = WaitUntil([&] { return ScreenSize() == kDesktopSize; }, kRestoreTimeout, milliseconds{5});
    const auto took = std::chrono::duration_cast<milliseconds>(Clock::now() - since).count();
    EXPECT_TRUE(sized) << "after " << after << " the screen stays at " << ScreenSize().first << "x"
                       << ScreenSize().second;
    if (sized) std::cout << "the desktop's mode was back " << took << " ms after " << after << "\n";
    EXPECT_TRUE(WaitForPicture([&](const ScreenPicture& p) { return p == m_desktop; }, kRestoreTimeout))
        << "after " << after << " the desktop's picture did not come back";
}

// A guardian is a copy of the saver's process under a name of its own; its environment is
// the saver's, so the test's display tells this test's guardians from any other's.
std::vector<pid_t> FaultTest::Guardians() {
    std::vector<pid_t> found;
    const std::string display = "DISPLAY=" + Server().Name();
    DIR* proc = opendir("/proc");
    if (!proc) return found;
    while (const dirent* entry = readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (pid <= 0 || *end) continue;
        const std::string base = std::string("/proc/") + entry->d_name;
        if (ReadProcText(base + "/comm") != "vt-guardian\n" || ProcessEnded(static_cast<pid_t>(pid))) continue;
        const std::string environment = ReadProcText(base + "/environ");
        for (size_t at = 0; at < environment.size(); at = environment.find('\0', at) + 1) {
            if (environment.compare(at, display.size() + 1, display + '\0') == 0) {
                found.push_back(static_cast<pid_t>(pid));
                break;
            }
            if (environment.find('\0', at) == std::string::npos) break;
        }
    }
    closedir(proc);
    return found;
}

void FaultTest::ExpectGuardiansEnd() {
    std::vector<pid_t> all = m_guardiansSeen;
    for (pid_t pid : Guardians())
        if (std::find(all.begin(), all.end(), pid) == all.end()) all.push_back(pid);
    for (pid_t pid : all)
        EXPECT_TRUE(WaitUntil([&] { return ProcessEnded(pid); }, kExitTimeout)) << "guardian " << pid << " goes on running";
}

}  // namespace vt::e2e
