// velvet-tide-render run as a process on real files: what its outputs keep of the files they
// replace, what it refuses (exit 2, one line that says why) and that no way out, a quit signal
// included, leaves a temporary file behind.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tool_folder.h"

namespace vt::render_tool::test {
namespace {

namespace fs = std::filesystem;

constexpr size_t RAW_8X8_BYTES = 8 * 8 * 2;  // depth 16
const char PNG_SIGNATURE[] = "\x89PNG\r\n\x1a\n";

class RenderToolRun : public ToolFolder {
protected:
    RenderToolRun() : ToolFolder("vt-render-run") {}

    char m_drain[65536];  // what a full pipe held, read away between cases

    fs::perms Mode(const std::string& name) const { return fs::status(m_dir / name).permissions() & fs::perms::mask; }
    size_t TempFiles() const {
        const auto names = Entries();
        return std::count_if(names.begin(), names.end(),
                             [](const std::string& n) { return n.find(".tmp-") != std::string::npos; });
    }
};

const std::vector<std::string> SMALL = {"--size", "8x8", "--depth", "16", "--frames", "1"};

std::vector<std::string> With(std::vector<std::string> args) {
    args.insert(args.begin(), SMALL.begin(), SMALL.end());
    return args;
}

TEST_F(RenderToolRun, OutputsKeepTheirModeNewOnesTheDefault) {
    std::vector<unsigned> modes = {0600u, 0640u, 0755u, 0604u};
    // Root may write a read-only file, so the tool replaces it for root, as an open for
    // writing would write into it; it stays read-only.
    if (geteuid() == 0) modes.push_back(0444u);
    for (const unsigned mode : modes) {
        Write("a.raw", "old");
        Write("a.png", "old");
        fs::permissions(m_dir / "a.raw", fs::perms(mode));
        fs::permissions(m_dir / "a.png", fs::perms(mode));
        const ToolResult r = Run(With({"--raw", "a.raw", "--png", "a.png"}));
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(Mode("a.raw"), fs::perms(mode)) << std::oct << mode;
        EXPECT_EQ(Mode("a.png"), fs::perms(mode)) << std::oct << mode;
        EXPECT_EQ(Read("a.raw").size(), RAW_8X8_BYTES);
        EXPECT_EQ(Read("a.png").rfind(PNG_SIGNATURE, 0), 0u);
    }
    ASSERT_EQ(Run(With({"--raw", "new.raw"})).exitCode, 0);
    EXPECT_EQ(Mode("new.raw"), fs::perms(0644));  // umask 022
    EXPECT_EQ(TempFiles(), 0u);
}

// As an ordinary user: root may write any file. Either output read-only stops both.
TEST_F(RenderToolRun, LeavesAReadOnlyTargetAloneWithExit2) {
    for (const char* locked : {"a.raw", "a.png"}) {
        SCOPED_TRACE(locked);
        fs::remove_all(m_dir);
        fs::create_directory(m_dir);
        fs::permissions(m_dir, fs::perms(0777));
        Write(locked, "old");
        fs::permissions(m_dir / locked, fs::perms(0444));
        ExpectRefused(Run(With({"--raw", "a.raw", "--png", "a.png"}), true),
                      "cannot write '" + std::string(locked) + "': Permission denied");
        EXPECT_EQ(Read(locked), "old");
        EXPECT_EQ(Mode(locked), fs::perms(0444));
        EXPECT_EQ(Entries(), std::set<std::string>{locked});
    }
}

TEST_F(RenderToolRun, WritesThroughALinkEvenToANewFile) {
    struct Case {
        const char* name;
        std::string held;  // what the link "pic.png" holds
        bool exists;       // the named file exists beforehand
        const char* named;
    };
    const Case cases[] = {
        {"to an existing file", "real.png", true, "real.png"},
        {"dangling, relative", "real.png", false, "real.png"},
        {"dangling, absolute", (m_dir / "sub" / "real.png").string(), false, "sub/real.png"},
        {"dangling, into a subfolder", "sub/real.png", false, "sub/real.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(m_dir);
        fs::create_directories(m_dir / "sub");
        if (c.exists) Write(c.named, "old");
        fs::create_symlink(c.held, m_dir / "pic.png");
        const ToolResult r = Run(With({"--png", "pic.png"}));
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_TRUE(fs::is_symlink(m_dir / "pic.png"));
        EXPECT_EQ(Read(c.named).rfind(PNG_SIGNATURE, 0), 0u);
        EXPECT_EQ(TempFiles(), 0u);
    }
}

TEST_F(RenderToolRun, RefusesTwoOutputsThatNameOneFile) {
    struct Case {
        const char* name;
        bool exists;  // "same" exists beforehand
        const char* raw;
        const char* png;
    };
    const Case cases[] = {
        {"through .. (new)", false, "x/../same", "./same"},
        {"through .. (old)", true, "x/../same", "./same"},
        {"doubled slash", false, "x//../same", "same"},
        {"a link to the other (old)", true, "link", "same"},
        {"a dangling link to the other", false, "link", "same"},
        {"a hard link", true, "hard", "same"},
        {"by absolute name", false, "same", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(m_dir);
        fs::create_directories(m_dir / "x");
        fs::permissions(m_dir, fs::perms(0777));
        if (c.exists) Write("same", "old");
        fs::create_symlink("same", m_dir / "link");
        if (c.exists) fs::create_hard_link(m_dir / "same", m_dir / "hard");
        const std::set<std::string> before = Entries();
        const std::string png = c.png ? c.png : (m_dir / "same").string();
        ExpectRefused(Run(With({"--raw", c.raw, "--png", png})), "name the same file");
        if (c.exists) {
            EXPECT_EQ(Read("same"), "old");
        }
        EXPECT_EQ(Entries(), before);
    }
    // Two names in one folder are two files.
    ASSERT_EQ(Run(With({"--raw", "x/../one", "--png", "./two"})).exitCode, 0);
    EXPECT_EQ(Read("one").size(), RAW_8X8_BYTES);
}

TEST_F(RenderToolRun, EachRefusalIsOneLineThatSaysWhy) {
    fs::create_directory(m_dir / "folder");
    ASSERT_EQ(mkfifo((m_dir / "pipe.ini").c_str(), 0600), 0);
    struct Case {
        std::vector<std::string> args;
        std::string says;
    };
    const Case cases[] = {
        {With({"--raw", "missing/a.raw"}), "cannot write 'missing/a.raw': No such file or directory"},
        {With({"--png", "folder"}), "cannot write 'folder': Is a directory"},
        {With({"--raw", "a.raw", "--png", "folder/"}), "cannot write 'folder/': Is a directory"},
        {With({"--settings", "pipe.ini", "--raw", "a.raw"}), "cannot read settings file 'pipe.ini': not a regular file"},
        {With({"--settings", "none.ini"}), "cannot read settings file 'none.ini': No such file or directory"},
        {With({"--raw", "new\nline/a.raw"}), "cannot write 'new\\nline/a.raw': No such file or directory"},
        {With({"--png", "bell\a/a.png"}), "cannot write 'bell\\x07/a.png': No such file or directory"},
        // Written into a device in place: the failure shows as the picture is written, once.
        {{"--size", "512x512", "--frames", "1", "--png", "/dev/full"}, "cannot write '/dev/full': No space left on device"},
        {{"--size", "512x512", "--frames", "1", "--raw", "/dev/full"}, "cannot write '/dev/full': No space left on device"},
        {With({"--raw", "a.raw", "--png", "/dev/full"}), "cannot write '/dev/full': No space left on device"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        ExpectRefused(Run(c.args), c.says);
        EXPECT_EQ(Entries(), (std::set<std::string>{"folder", "pipe.ini"}));
    }
}

// A pipe that no one reads is a file that cannot be opened: refused at once, never waited
// for, as for the settings file; a picture of a sequence is never a pipe. Each run is given
// far less than a wait in open() would take, so that a lost non-blocking open fails the case
// instead of holding the suite.
TEST_F(RenderToolRun, APipeNoOneReadsIsRefusedAtOnce) {
    ASSERT_EQ(mkfifo((m_dir / "pipe").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo((m_dir / "f2.png").c_str(), 0600), 0);
    fs::create_symlink("pipe", m_dir / "link");
    const struct { std::vector<std::string> args; std::string says; } cases[] = {
        {With({"--webp", "pipe"}), "cannot write 'pipe': no one reads the pipe"},
        {With({"--png", "pipe"}), "cannot write 'pipe': no one reads the pipe"},
        {With({"--raw", "pipe"}), "cannot write 'pipe': no one reads the pipe"},
        {With({"--raw", "a.raw", "--every", "1", "--png", "link"}), "cannot write 'link': no one reads the pipe"},
        {{"--size", "8x8", "--frames", "3", "--png-sequence", "f%d.png"}, "cannot write 'f2.png': not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.says);
        ExpectRefused(Run(c.args, false, std::chrono::seconds(20)), c.says);
        EXPECT_EQ(Entries(), (std::set<std::string>{"f2.png", "link", "pipe"}));
    }
}

// A quit signal in the middle of a long run, or while an output waits for a pipe's reader to
// read, ends the tool as the signal would (the parent sees the signal) and leaves no temporary
// file; a file it was to replace is as it was.
TEST_F(RenderToolRun, AQuitSignalLeavesNoTemporaryFile) {
    ASSERT_EQ(mkfifo((m_dir / "pipe").c_str(), 0600), 0);
    // A reader that never reads: once the pipe is full, every write waits.
    const int reader = open((m_dir / "pipe").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    const int capacity = fcntl(reader, F_GETPIPE_SZ);
    const auto full = [&] {
        int queued = 0;
        return ioctl(reader, FIONREAD, &queued) == 0 && queued >= capacity;
    };
    const struct { int sig; bool toPipe; } cases[] = {
        {SIGINT, false}, {SIGTERM, false}, {SIGHUP, false}, {SIGPIPE, false}, {SIGTERM, true}, {SIGINT, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(strsignal(c.sig)) + (c.toPipe ? ", waiting for a pipe" : ""));
        Write("a.raw", "old");
        std::vector<std::string> args = {"--size", "64x48", "--frames", "2000000000", "--raw", "a.raw", "--png", "a.png"};
        // To the pipe, the raw frames one after another; the picture that would replace a.raw
        // waits in its temporary file meanwhile.
        if (c.toPipe) args = {"--size", "64x48", "--frames", "2000000000", "--every", "1", "--raw", "pipe", "--png", "a.raw"};
        const pid_t pid = StartTool({args, m_dir.string(), (m_root / "logs").string()});
        const size_t temps = c.toPipe ? 1 : 2;
        ASSERT_TRUE(WaitFor([&] { return TempFiles() == temps && (!c.toPipe || full()); }))
            << FileText((m_root / "logs/stderr").string());
        ASSERT_EQ(kill(pid, c.sig), 0);
        int status = 0;
        ASSERT_TRUE(WaitForEnd(pid, status));
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.sig) << status;
        EXPECT_EQ(Entries(), (std::set<std::string>{"a.raw", "pipe"}));
        EXPECT_EQ(Read("a.raw"), "old");
        while (read(reader, m_drain, sizeof m_drain) > 0) {
        }
    }
    close(reader);
}

}  // namespace
}  // namespace vt::render_tool::test
