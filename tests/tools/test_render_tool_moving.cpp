// velvet-tide-render's moving outputs, run as a process on real files: the animated WebP (its
// frames, size and playback rate; lossless frames exactly the raw frames of the same run,
// decoded with libwebp's own demuxer) and the numbered PNGs; both whole or not at all, with
// the refusals the single PNG has.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <png.h>
#include <webp/demux.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "display/frame_buffer.h"
#include "frame_writers.h"
#include "tool_folder.h"

namespace vt::render_tool::test {
namespace {

namespace fs = std::filesystem;

// A decoded animation: its canvas, and each frame as RGBA with the time it ends at.
struct Animation {
    bool ok = false;
    uint32_t width = 0, height = 0, loops = 1;
    std::vector<std::vector<uint8_t>> frames;
    std::vector<int> endsMs;
};

Animation Decode(const std::string& bytes) {
    Animation a;
    WebPData data{reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()};
    WebPAnimDecoderOptions options;
    if (!WebPAnimDecoderOptionsInit(&options)) return a;
    options.color_mode = MODE_RGBA;
    WebPAnimDecoder* decoder = WebPAnimDecoderNew(&data, &options);
    if (!decoder) return a;
    WebPAnimInfo info;
    if (WebPAnimDecoderGetInfo(decoder, &info)) {
        a.ok = true;
        a.width = info.canvas_width;
        a.height = info.canvas_height;
        a.loops = info.loop_count;
        while (WebPAnimDecoderHasMoreFrames(decoder)) {
            uint8_t* rgba;
            int ends;
            if (!WebPAnimDecoderGetNext(decoder, &rgba, &ends)) {
                a.ok = false;
                break;
            }
            a.frames.emplace_back(rgba, rgba + size_t{4} * a.width * a.height);
            a.endsMs.push_back(ends);
        }
    }
    WebPAnimDecoderDelete(decoder);
    return a;
}

// Raw frame `index` of a stream as RGBA, through the tool's own conversion of its PNGs.
std::vector<uint8_t> RawFrameRgba(const std::string& raw, int index, int32_t w, int32_t h, int32_t depth) {
    FrameBuffer fb(w, h, depth, 1);
    const size_t bytes = static_cast<size_t>(fb.m_nPitch) * h;
    std::memcpy(fb.m_pBits, raw.data() + index * bytes, bytes);
    std::vector<uint8_t> rgba, rgb;
    for (int32_t y = 0; y < h; ++y) {
        RowToRgb(fb, y, rgb);
        for (size_t x = 0; x < rgb.size(); x += 3) rgba.insert(rgba.end(), {rgb[x], rgb[x + 1], rgb[x + 2], 0xFF});
    }
    return rgba;
}

class RenderToolMoving : public ToolFolder {
protected:
    RenderToolMoving() : ToolFolder("vt-render-moving") {}

    void Clear() {
        fs::remove_all(m_dir);
        fs::create_directory(m_dir);
        fs::permissions(m_dir, fs::perms(0777));
    }
};

TEST_F(RenderToolMoving, WebpFramesSizeRateAndLosslessPixels) {
    struct Case {
        int32_t depth;
        const char* every;
        const char* fps;  // nullptr: the default, 60 / every
        double rate;
        bool lossless;
        size_t frames;    // of the 12 drawn
    };
    const Case cases[] = {
        {16, "1", nullptr, 60, true, 12}, {15, "3", nullptr, 20, true, 4}, {32, "5", "12.5", 12.5, true, 2},
        {32, "2", "25", 25, false, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("depth " + std::to_string(c.depth) + ", every " + c.every);
        std::vector<std::string> args = {"--size", "24x10", "--depth", std::to_string(c.depth), "--frames", "12",
                                         "--every", c.every, "--webp", "a.webp", "--raw", "a.raw"};
        if (c.fps) args.insert(args.end(), {"--fps", c.fps});
        if (c.lossless) args.push_back("--lossless");
        const ToolResult r = Run(args);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const Animation a = Decode(Read("a.webp"));
        ASSERT_TRUE(a.ok);
        EXPECT_EQ(a.width, 24u);
        EXPECT_EQ(a.height, 10u);
        EXPECT_EQ(a.loops, 0u);  // for ever
        ASSERT_EQ(a.frames.size(), c.frames);
        const std::string raw = Read("a.raw");
        ASSERT_EQ(raw.size(), c.frames * 24 * 10 * (c.depth == 32 ? 4 : 2));
        for (size_t j = 0; j < c.frames; ++j) {
            EXPECT_EQ(a.endsMs[j], std::lround((j + 1) * 1000.0 / c.rate)) << j;
            if (c.lossless) {
                EXPECT_TRUE(a.frames[j] == RawFrameRgba(raw, static_cast<int>(j), 24, 10, c.depth)) << j;
            }
        }
        // Consecutive frames differ: the plasma moves, and no frame is kept twice.
        for (size_t j = 1; j < c.frames; ++j) EXPECT_NE(a.frames[j], a.frames[j - 1]) << j;
    }
}

TEST_F(RenderToolMoving, PngSequenceNumberedFromOne) {
    fs::create_directory(m_dir / "seq");
    const ToolResult r = Run({"--size", "8x4", "--depth", "32", "--frames", "7", "--every", "2",
                              "--png-sequence", "seq/f-%03d.png", "--raw", "a.raw"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Entries(), (std::set<std::string>{"a.raw", "seq", "seq/f-001.png", "seq/f-002.png", "seq/f-003.png"}));
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(Read("seq/f-00" + std::to_string(i) + ".png").rfind("\x89PNG", 0), 0u);
    EXPECT_EQ(Read("a.raw").size(), 3u * 8 * 4 * 4);

    // Waiting for their commit, the pictures hold no descriptor each: forty of them are made
    // by a tool that may hold sixteen.
    fs::create_directory(m_dir / "many");
    ToolStart start{{"--size", "4x2", "--frames", "40", "--png-sequence", "many/%d.png"}, m_dir.string(),
                    (m_root / "logs").string()};
    start.openFiles = 16;
    const ToolResult many = RunTool(start);
    ASSERT_EQ(many.exitCode, 0) << many.err;
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir / "many"), fs::directory_iterator()), 40);
    EXPECT_EQ(Read("many/40.png").rfind("\x89PNG", 0), 0u);
}

// The pictures take their places together: a picture that is a link to a file on another
// file system is written there (its temporary file beside it), and when one picture cannot be
// written the pictures before it keep their old contents.
TEST_F(RenderToolMoving, PngSequenceIsWholeOrNotAtAll) {
    // A folder on another file system than the test's own: /dev/shm where there is one.
    char shm[] = "/dev/shm/vt-render-seq-XXXXXX";
    const bool haveShm = mkdtemp(shm) != nullptr;
    struct stat here {}, there {};
    const bool otherDevice = haveShm && stat(m_dir.c_str(), &here) == 0 && stat(shm, &there) == 0 &&
                             here.st_dev != there.st_dev;
    if (haveShm) chmod(shm, 0777);
    const fs::path elsewhere = fs::path(shm) / "f-2.png";
    struct Case {
        const char* name;
        std::function<void()> second;  // makes f-2.png what the case needs
        std::string says;              // empty: the run succeeds
        bool ordinaryUser = false;
    };
    const std::vector<Case> cases = {
        // Replaced, the old picture's mode and (for root, who may give it) owner are kept.
        {"another user's old picture", [&] {
             Write("f-2.png", "old");
             fs::permissions(m_dir / "f-2.png", fs::perms(0640));
             if (geteuid() == 0) {
                 ASSERT_EQ(chown((m_dir / "f-2.png").c_str(), 65534, 65534), 0);
             }
         }, ""},
        {"a link to another file system", [&] {
             std::ofstream(elsewhere) << "old";
             fs::create_symlink(elsewhere, m_dir / "f-2.png");
         }, ""},
        {"a folder", [&] { fs::create_directory(m_dir / "f-2.png"); }, "cannot write 'f-2.png': Is a directory"},
        {"a circle of links", [&] { fs::create_symlink("f-2.png", m_dir / "f-2.png"); },
         "cannot write 'f-2.png': Too many levels of symbolic links"},
        {"a link into a missing folder", [&] { fs::create_symlink("none/f.png", m_dir / "f-2.png"); },
         "cannot write 'f-2.png': No such file or directory"},
        {"read-only", [&] {
             Write("f-2.png", "old");
             fs::permissions(m_dir / "f-2.png", fs::perms(0444));
         }, "cannot write 'f-2.png': Permission denied", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool crossDevice = c.name == std::string("a link to another file system");
        if (crossDevice && !otherDevice) {
            std::printf("no second file system at /dev/shm: the cross-device case is left out\n");
            continue;
        }
        Clear();
        Write("f-1.png", "old");
        fs::permissions(m_dir / "f-1.png", fs::perms(0666));  // the ordinary user's to replace too
        c.second();
        const std::set<std::string> before = Entries();
        const ToolResult r = Run({"--size", "8x4", "--frames", "3", "--png-sequence", "f-%d.png"}, c.ordinaryUser);
        if (c.says.empty()) {
            ASSERT_EQ(r.exitCode, 0) << r.err;
            EXPECT_EQ(Read("f-1.png").rfind("\x89PNG", 0), 0u);
            EXPECT_EQ(Read("f-3.png").rfind("\x89PNG", 0), 0u);
            std::set<std::string> after = before;
            after.insert("f-3.png");
            EXPECT_EQ(Entries(), after);
            if (crossDevice) {
                EXPECT_TRUE(fs::is_symlink(m_dir / "f-2.png"));
                EXPECT_EQ(FileText(elsewhere.string()).rfind("\x89PNG", 0), 0u);
                EXPECT_EQ(std::distance(fs::directory_iterator(shm), fs::directory_iterator()), 1);  // no temporary file there
            } else {
                EXPECT_EQ(Read("f-2.png").rfind("\x89PNG", 0), 0u);
                struct stat st {};
                ASSERT_EQ(stat((m_dir / "f-2.png").c_str(), &st), 0);
                EXPECT_EQ(st.st_mode & 07777, 0640u);
                if (geteuid() == 0) {
                    EXPECT_EQ(st.st_uid, 65534u);
                }
            }
        } else {
            ExpectRefused(r, c.says);
            EXPECT_EQ(Read("f-1.png"), "old");
            EXPECT_EQ(Entries(), before);
        }
    }
    if (haveShm) fs::remove_all(shm);
}

// A picture made with the defaults, as the README's examples and scripts/run.sh make them,
// has no black dot down either side: at 15 and 16 bits the first and last pixel of every odd
// row are never drawn. The plasma itself may pass through black here and there (its colours
// cycle through the whole range), so the clock of the set-up is fixed to one whose pictures
// touch black nowhere down the sides: what is left black there is a pixel never drawn.
TEST_F(RenderToolMoving, DefaultPicturesHaveNoBlackEdgePixel) {
    const struct { std::vector<std::string> args; const char* picture; } cases[] = {
        {{"--tick", "1000", "--spin", "0", "--png", "a.png"}, "a.png"},
        {{"--tick", "1000", "--spin", "0", "--frames", "2", "--png-sequence", "f-%d.png"}, "f-2.png"},
        {{"--tick", "1000", "--spin", "0", "--frames", "2", "--lossless", "--webp", "a.webp"}, "a.webp"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.picture);
        Clear();
        const ToolResult r = Run(c.args);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        // As RGBA, the last frame of an animation.
        std::vector<uint8_t> rgba;
        uint32_t width = 0, height = 0;
        const std::string bytes = Read(c.picture);
        if (std::string(c.picture).ends_with(".webp")) {
            const Animation a = Decode(bytes);
            ASSERT_TRUE(a.ok && !a.frames.empty());
            rgba = a.frames.back(), width = a.width, height = a.height;
        } else {
            png_image image{};
            image.version = PNG_IMAGE_VERSION;
            ASSERT_TRUE(png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()));
            image.format = PNG_FORMAT_RGBA;
            rgba.resize(PNG_IMAGE_SIZE(image));
            ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr));
            width = image.width, height = image.height;
        }
        ASSERT_EQ(width, 640u);
        ASSERT_EQ(height, 480u);
        int black = 0;
        for (uint32_t y = 0; y < height; ++y) {
            for (const uint32_t x : {0u, width - 1}) {
                const uint8_t* p = &rgba[4 * (size_t{y} * width + x)];
                black += p[0] == 0 && p[1] == 0 && p[2] == 0;
            }
        }
        EXPECT_EQ(black, 0);
    }
}

TEST_F(RenderToolMoving, VersionSaysWhichOne) {
    const ToolResult r = Run({"--version"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "velvet-tide-render (Velvet Tide) 2.33\n");
    EXPECT_TRUE(r.err.empty());
}

// What the single PNG refuses, each moving output refuses too: exit 2, one line, and nothing
// left behind, neither the output nor another one of the run nor a temporary file.
TEST_F(RenderToolMoving, RefusalsLeaveNothingBehind) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string says;
        bool ordinaryUser = false;
        const char* readOnly = nullptr;  // a file made read-only beforehand
    };
    const std::vector<std::string> small = {"--size", "8x8", "--frames", "4", "--raw", "a.raw"};
    auto with = [&](std::vector<std::string> more) {
        more.insert(more.begin(), small.begin(), small.end());
        return more;
    };
    const Case cases[] = {
        {"webp, no such folder", with({"--webp", "none/a.webp"}), "cannot write 'none/a.webp': No such file or directory"},
        {"sequence, no such folder", with({"--png-sequence", "none/%d.png"}), "cannot write 'none/1.png': No such file or directory"},
        {"webp, a folder", with({"--webp", "folder"}), "cannot write 'folder': Is a directory"},
        {"sequence, a folder", with({"--png-sequence", "folder%d"}), "cannot write 'folder2': Is a directory"},
        {"webp, a full device", with({"--webp", "/dev/full"}), "cannot write '/dev/full': No space left on device"},
        {"webp, read-only", with({"--webp", "old.webp"}), "cannot write 'old.webp': Permission denied", true, "old.webp"},
        // The third picture is refused after two were written: neither of them appears.
        {"sequence, read-only", with({"--png-sequence", "f%d.png"}), "cannot write 'f3.png': Permission denied", true, "f3.png"},
        {"webp and png, one file", with({"--png", "x", "--webp", "./x"}), "name the same file"},
        {"webp and raw, a link", with({"--webp", "link"}), "name the same file"},
        {"sequence and png, one file", with({"--png", "f2.png", "--png-sequence", "./f%d.png"}), "name the same file"},
        {"sequence and raw, a link", with({"--png-sequence", "s%d"}), "name the same file"},
        {"a conversion that is no number", with({"--png-sequence", "f%c.png"}), "needs a file name with one number"},
        {"a pattern printf would read more of", with({"--png-sequence", "%d-%s.png"}), "and no other %"},
        {"a width from the arguments", with({"--png-sequence", "%*d.png"}), "and no other %"},
        {"webp at depth 24", {"--depth", "24", "--webp", "a.webp"}, "--webp needs depth 15, 16 or 32"},
        {"no frame kept", {"--frames", "2", "--every", "3", "--webp", "a.webp"}, "keeps no frame"},
        {"--fps out of range", {"--fps", "0", "--webp", "a.webp"}, "--fps needs a rate"},
        {"--fps without --webp", {"--fps", "30", "--png", "a.png"}, "--fps is for --webp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Clear();
        fs::create_directory(m_dir / "folder");
        fs::create_directory(m_dir / "folder2");
        fs::create_symlink("a.raw", m_dir / "link");
        fs::create_symlink("a.raw", m_dir / "s1");
        std::set<std::string> before = Entries();
        if (c.readOnly) {
            Write(c.readOnly, "old");
            fs::permissions(m_dir / c.readOnly, fs::perms(0444));
            before.insert(c.readOnly);
        }
        ExpectRefused(Run(c.args, c.ordinaryUser), c.says);
        EXPECT_EQ(Entries(), before);
        if (c.readOnly) {
            EXPECT_EQ(Read(c.readOnly), "old");
        }
    }
}

// A quit signal half-way through leaves no picture and no temporary file.
TEST_F(RenderToolMoving, AQuitSignalLeavesNoTemporaryFile) {
    for (const char* option : {"--webp", "--png-sequence"}) {
        SCOPED_TRACE(option);
        Clear();
        const std::string target = option == std::string("--webp") ? "a.webp" : "f%04d.png";
        const pid_t pid = StartTool({{"--size", "32x32", "--frames", "2000000000", option, target},
                                     m_dir.string(), (m_root / "logs").string()});
        // The sequence's temporary folder holds pictures; the WebP's temporary file is there.
        ASSERT_TRUE(WaitFor([&] { return Entries().size() >= (target == "a.webp" ? 1u : 3u); }))
            << FileText((m_root / "logs/stderr").string());
        ASSERT_EQ(kill(pid, SIGTERM), 0);
        int status = 0;
        ASSERT_TRUE(WaitForEnd(pid, status));
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
        EXPECT_TRUE(Entries().empty());
    }
}

}  // namespace
}  // namespace vt::render_tool::test
