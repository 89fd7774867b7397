// velvet-tide-render's command line, settings file, PNG pixel conversion and all-or-nothing
// output files and picture sequences.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "display/frame_buffer.h"
#include "frame_writers.h"
#include "output_file.h"
#include "picture_sequence.h"
#include "quoted_text.h"
#include "render_options.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"

namespace vt::render_tool {
namespace {

bool Parse(const std::vector<std::string>& args, RenderOptions& o, std::string& error) {
    return ParseRenderOptions(args, o, error);
}

TEST(RenderToolOptions, DefaultsAreTheSaversAt640x480x16) {
    RenderOptions o;
    std::string error;
    ASSERT_TRUE(Parse({}, o, error)) << error;
    // Comparing the bytes covers all nine settings at once. This relies on the record having no
    // padding between its fields.
    EXPECT_EQ(std::memcmp(&o.settings, &DEFAULT_SETTINGS, sizeof o.settings), 0);
    EXPECT_EQ(o.width, 640);
    EXPECT_EQ(o.height, 480);
    EXPECT_EQ(o.depth, 16);
    EXPECT_EQ(o.frames, 100u);
    EXPECT_FALSE(o.scriptedClock);
    EXPECT_EQ(o.setups, 1u);
    EXPECT_TRUE(o.rawPath.empty());
    EXPECT_TRUE(o.pngPath.empty());
    EXPECT_FALSE(o.bench);
}

TEST(RenderToolOptions, ReadsEveryOption) {
    RenderOptions o;
    std::string error;
    // Both spellings are used, "--name value" and "--name=value". A value may itself begin with a
    // dash, as "-3,..." and the lone "-" do. 2147483647 and 4294967295 are the largest signed and
    // unsigned 32-bit numbers, the last ones accepted before the refusals tested below.
    ASSERT_TRUE(Parse({"--values", "-3,2147483647,0,1,26,101,-101,0x10,0x39", "--size", "7x5",
                       "--depth=32", "--frames", "0", "--tick", "4294967295", "--spin", "12",
                       "--setups", "3", "--raw", "-", "--png", "out.png", "--bench"},
                      o, error))
        << error;
    // The nine numbers fill the record in the order of its fields, and hexadecimal is read too:
    // 0x10 arrives as 16.
    const SaverSettings want{-3, 2147483647, {0, 1, 26}, {101, -101, 16}, 0x39};
    EXPECT_EQ(std::memcmp(&o.settings, &want, sizeof want), 0);
    EXPECT_EQ(o.width, 7);
    EXPECT_EQ(o.height, 5);
    EXPECT_EQ(o.depth, 32);
    EXPECT_EQ(o.frames, 0u);
    EXPECT_TRUE(o.scriptedClock);
    EXPECT_EQ(o.tick, 4294967295u);
    EXPECT_EQ(o.spin, 12u);
    EXPECT_EQ(o.setups, 3u);
    EXPECT_EQ(o.rawPath, "-");
    EXPECT_EQ(o.pngPath, "out.png");
    EXPECT_TRUE(o.bench);

    // The same o goes in again, still holding tick 4294967295 from the parse above. The tick of 0
    // afterwards shows that a parse starts from the defaults and not from what o held.
    ASSERT_TRUE(Parse({"--spin", "0"}, o, error));
    EXPECT_TRUE(o.scriptedClock);  // either of the two replaces the clock
    EXPECT_EQ(o.tick, 0u);
    // 16384 is the largest side accepted; 16385 is refused below. Depth 24 is refused together
    // with --png, so this also needs the earlier "out.png" to be gone from o.
    ASSERT_TRUE(Parse({"--size", "16384x1", "--depth", "24", "--raw", "x"}, o, error));
}

// A picture made for people is drawn where every pixel is drawn, unless a depth is given;
// the raw bytes and the timing keep the saver's own depth.
TEST(RenderToolOptions, PicturesDefaultTo32Bits) {
    const struct { std::vector<std::string> args; int32_t depth; } cases[] = {
        {{}, 16},
        {{"--raw", "a.raw"}, 16},
        {{"--bench"}, 16},
        {{"--png", "a.png"}, 32},
        {{"--webp", "a.webp"}, 32},
        {{"--png-sequence", "f%d.png"}, 32},
        {{"--raw", "a.raw", "--png", "a.png"}, 32},
        {{"--depth", "16", "--png", "a.png"}, 16},
        {{"--png", "a.png", "--depth", "15"}, 15},
        {{"--depth", "32", "--raw", "a.raw"}, 32},
    };
    for (const auto& c : cases) {
        RenderOptions o;
        std::string error;
        ASSERT_TRUE(Parse(c.args, o, error)) << error;
        EXPECT_EQ(o.depth, c.depth) << (c.args.empty() ? "no arguments" : c.args.back());
    }
}

// --seconds is the length at the rate the kept frames are played: the frames kept, each
// `every` frames drawn after the one before.
TEST(RenderToolOptions, SecondsAtThePlaybackRate) {
    const struct { std::vector<std::string> args; uint32_t frames; } cases[] = {
        {{"--seconds", "2", "--png", "a.png"}, 120},
        {{"--seconds", "3", "--every", "3", "--webp", "a.webp"}, 180},
        {{"--seconds", "2", "--every", "2", "--fps", "10", "--webp", "a.webp"}, 40},
        {{"--seconds", "0.5", "--every", "2", "--png-sequence", "f%d.png"}, 30},
        {{"--seconds=1.5", "--every", "7", "--raw", "a.raw"}, 91},  // 12.86 frames kept, rounded
        {{"--seconds", "0.017", "--raw", "a.raw"}, 1},
    };
    for (const auto& c : cases) {
        RenderOptions o;
        std::string error;
        ASSERT_TRUE(Parse(c.args, o, error)) << error;
        EXPECT_EQ(o.frames, c.frames) << c.args[1];
    }
    const struct { std::vector<std::string> args; const char* says; } refused[] = {
        {{"--seconds", "2", "--frames", "3"}, "--frames and --seconds both give the length: use one"},
        {{"--frames", "3", "--seconds", "2"}, "--frames and --seconds both give the length: use one"},
        {{"--seconds", "0.004"}, "--seconds 0.004 is less than one frame at 60 frames per second"},
        {{"--seconds", "0.05", "--every", "7", "--raw", "a"}, "--seconds 0.05 is less than one frame at 8.571 frames"},
        {{"--seconds", "0"}, "--seconds needs a length 0.001..100000 seconds"},
        {{"--seconds", "-1"}, "--seconds needs a length"},
        {{"--seconds", "1.0001"}, "--seconds needs a length"},
        {{"--seconds", "100000", "--every", "1000", "--fps", "1000", "--webp", "a"}, "needs more than 2147483647 frames"},
    };
    for (const auto& c : refused) {
        RenderOptions o;
        std::string error;
        EXPECT_FALSE(Parse(c.args, o, error)) << c.args[1];
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
}

TEST(RenderToolOptions, RefusesBadInputWithOneLineNamingIt) {
    struct Case {
        std::vector<std::string> args;
        // Text that the error message has to contain: the option at fault, or the argument as it
        // is quoted.
        const char* named;
    };
    // Several cases sit one step past a limit: 16385 for a side, 2147483648 for a setting,
    // 4294967296 for a tick. A trailing comma after eight values leaves an empty ninth, which is
    // not read as 0. Others pair options that are valid alone but clash, such as two outputs with
    // the same destination.
    const Case cases[] = {
        {{"--colour"}, "--colour"},
        {{"-x"}, "-x"},
        {{"--size", "0x480"}, "--size"},
        {{"--size", "640x16385"}, "--size"},
        {{"--size", "640"}, "--size"},
        {{"--size", "640x480x2"}, "--size"},
        {{"--size", "-640x480"}, "--size"},
        {{"--values", "1,2,3"}, "--values"},
        {{"--values", "1,2,3,4,5,6,7,8,9,10"}, "--values"},
        {{"--values", "1,2,3,4,5,6,7,8,"}, "--values"},
        {{"--values", "1,2,3,4,5,6,7,8,2147483648"}, "--values"},
        {{"--values", "1,2,3,4,5,6,7,8,9 "}, "--values"},
        {{"--frames"}, "--frames"},
        {{"--frames", "-1"}, "--frames"},
        {{"--frames", "ten"}, "--frames"},
        {{"--frames", ""}, "--frames"},
        {{"--depth", "0"}, "--depth"},
        {{"--tick", "4294967296"}, "--tick"},
        {{"--spin", "-2"}, "--spin"},
        {{"--setups", "0"}, "--setups"},
        {{"--raw"}, "--raw"},
        {{"--bench=1"}, "--bench"},
        {{"--values", "1,87,9,1,1,26,19,14,32", "--settings", "f"}, "--settings"},
        {{"--depth", "24", "--png", "x.png"}, "--png"},
        {{"--raw", "-", "--png", "-"}, "standard output"},
        {{"--raw", "same", "--png", "same"}, "same"},
        // A newline or another control character in an argument is shown escaped, so that the
        // message stays one line.
        {{"--frames", "1\n2"}, "'1\\n2'"},
        {{"--no\nsuch"}, "'--no\\nsuch'"},
        {{"--size", "8x8\x1b[2J"}, "'8x8\\x1B[2J'"},
    };
    for (const Case& c : cases) {
        // Fresh for each case, so that a message left by the case before cannot pass for this
        // one's.
        RenderOptions o;
        std::string error;
        EXPECT_FALSE(Parse(c.args, o, error)) << c.args[0];
        EXPECT_NE(error.find(c.named), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
}

using vt::test::WriteBytes;

// A scratch directory of the test's own, removed with everything in it.
class ScratchDir : public vt::test::TempDir {
public:
    ScratchDir() : TempDir("vt-render-test") {}
    // What the directory holds, dangling links included.
    size_t Entries() const {
        // The iterator skips "." and "..", so an empty directory counts 0. A subdirectory counts
        // as one entry and is not entered.
        return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(Path()),
                                                 std::filesystem::directory_iterator()));
    }
};

// A file that cannot be opened gives an empty string, just as an empty file does, so callers
// compare with text that is not empty. Binary mode and appending by count keep null bytes in the
// result.
std::string ReadAll(const std::string& path) {
    std::string s;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
        std::fclose(f);
    }
    return s;
}

TEST(RenderToolSettings, ReadsOverDefaultsRefusesUnreadable) {
    ScratchDir dir;
    // Eight bytes: bump density 5 and movement speed 403; the rest stays the defaults.
    WriteBytes(dir.File("short.ini"), {5, 0, 0, 0, 0x93, 0x01, 0, 0});
    // The options start with the default settings, and LoadSettings lays the file's bytes over
    // them. Eight bytes reach the first two 32-bit fields: 5, then 0x93 + 0x01 * 256 = 147 + 256 =
    // 403.
    RenderOptions o;
    o.settingsPath = dir.File("short.ini");
    std::string error;
    ASSERT_TRUE(LoadSettings(o, error)) << error;
    // Starting from the defaults makes the comparison check the seven fields the file does not
    // reach as well.
    SaverSettings want = DEFAULT_SETTINGS;
    want.bumpDensity = 5;
    want.movementSpeed = 403;
    EXPECT_EQ(std::memcmp(&o.settings, &want, sizeof want), 0);

    // Each refusal names the file and says why; a pipe is never opened, so it cannot wait.
    ASSERT_EQ(mkfifo(dir.File("pipe.ini").c_str(), 0600), 0);
    // An empty name makes dir.File give the directory itself. /dev/zero can be opened but has no
    // end, so it has to be turned down by its kind and not by reading it.
    const struct { std::string path; const char* reason; } bad[] = {
        {dir.File("missing.ini"), "No such file or directory"},
        {dir.File(""), "not a regular file"},
        {dir.File("pipe.ini"), "not a regular file"},
        {"/dev/zero", "not a regular file"},
    };
    for (const auto& b : bad) {
        o.settingsPath = b.path;
        EXPECT_FALSE(LoadSettings(o, error)) << b.path;
        EXPECT_EQ(error, "cannot read settings file '" + b.path + "': " + b.reason);
    }
}

TEST(RenderToolMessages, QuoteArgumentsEscapingControls) {
    // The backslash and the single quote are escaped along with the controls, so the shown text
    // can be read back in one way only. The text with a null in it is built with its length, 5,
    // because a plain literal would end at the null after three characters.
    const struct { std::string text, shown; } cases[] = {
        {"out.png", "'out.png'"},
        {"", "''"},
        {"a\nb", "'a\\nb'"},
        {"tab\there\r", "'tab\\there\\r'"},
        {std::string("nul\0!", 5), "'nul\\x00!'"},
        {"\x1b[31m\x7f", "'\\x1B[31m\\x7F'"},
        {"it's", "'it\\'s'"},
        {"back\\slash", "'back\\\\slash'"},
        {"caf\xc3\xa9", "'caf\xc3\xa9'"},  // UTF-8 stays as it is
    };
    for (const auto& c : cases) EXPECT_EQ(Quoted(c.text), c.shown) << c.shown;
}

TEST(RenderToolPng, WidensEachDepthsFieldsByBitReplication) {
    struct Case {
        int depth;
        uint32_t pixel;
        uint8_t r, g, b;
    };
    // A 5-bit field v widens to (v << 3) | (v >> 2) and a 6-bit one to (v << 2) | (v >> 4), so the
    // largest value becomes 255 and not 248 or 252. 0x8410 holds 16, 32 and 16: 128 + 4 = 0x84,
    // 128 + 2 = 0x82, and 0x84 again. At depth 15 the top bit is no part of a colour, nor is the
    // top byte at depth 32, so 0xFFFF and 0xFF808080 give the same result as without them.
    const Case cases[] = {
        {16, 0xF800, 255, 0, 0},      {16, 0x07E0, 0, 255, 0},      {16, 0x001F, 0, 0, 255},
        {16, 0x8410, 0x84, 0x82, 0x84}, {16, 0xFFFF, 255, 255, 255}, {16, 0x0000, 0, 0, 0},
        {15, 0x7C00, 255, 0, 0},      {15, 0x03E0, 0, 255, 0},      {15, 0x001F, 0, 0, 255},
        {15, 0x4210, 0x84, 0x84, 0x84}, {15, 0xFFFF, 255, 255, 255}, {32, 0x00123456, 0x12, 0x34, 0x56},
        {32, 0xFF808080, 0x80, 0x80, 0x80},
    };
    for (const Case& c : cases) {
        FrameBuffer fb(2, 2, c.depth, 1);
        const size_t bpp = c.depth == 32 ? 4 : 2;
        // Three pixels in is (1, 1) because a row of two pixels takes 4 or 8 bytes, a multiple of
        // four that needs no padding. Copying the first bpp bytes of the 32-bit value takes its
        // low half at the 16-bit depths, which holds on a little-endian machine.
        std::memcpy(fb.m_pBits + 3 * bpp, &c.pixel, bpp);  // pixel (1, 1)
        std::vector<uint8_t> rgb;
        // RowToRgb sizes the vector itself, three bytes for each pixel. The size is asserted
        // before the indexing below: bytes 0 to 2 are the left pixel, which must stay black, and 3
        // to 5 the one set above.
        RowToRgb(fb, 1, rgb);
        ASSERT_EQ(rgb.size(), 6u);
        EXPECT_EQ(rgb[3], c.r) << c.depth << " " << std::hex << c.pixel;
        EXPECT_EQ(rgb[4], c.g) << c.depth << " " << std::hex << c.pixel;
        EXPECT_EQ(rgb[5], c.b) << c.depth << " " << std::hex << c.pixel;
        EXPECT_EQ(rgb[0] | rgb[1] | rgb[2], 0);
    }
}

TEST(RenderToolOutput, AFileAppearsWholeOnCommitOrNotAtAll) {
    ScratchDir dir;
    const std::string target = dir.File("picture.raw");
    std::string error;
    {
        // The inner block matters: out's destructor runs at its end, and that is what discards
        // output that was not committed.
        OutputFile out;
        ASSERT_TRUE(out.Open(target, error)) << error;
        std::fputs("half a picture", out.Stream());
    }  // never committed: nothing is left, not even the temporary file
    EXPECT_EQ(dir.Entries(), 0u);

    WriteBytes(target, {'o', 'l', 'd'});
    {
        OutputFile out;
        ASSERT_TRUE(out.Open(target, error)) << error;
        std::fputs("new", out.Stream());
        // Opening must not truncate the target either, or this would read an empty string even
        // while "new" still waits in the stream's buffer.
        EXPECT_EQ(ReadAll(target), "old");  // untouched until the commit
        ASSERT_TRUE(out.Commit(error)) << error;
    }
    EXPECT_EQ(ReadAll(target), "new");
    // One entry means that the temporary file took the target's name and did not stay beside it.
    EXPECT_EQ(dir.Entries(), 1u);

    OutputFile nowhere;
    // A missing parent folder is reported by Open already, before a caller has written anything.
    EXPECT_FALSE(nowhere.Open(dir.File("no/such/dir.png"), error));
    EXPECT_NE(error.find("no/such/dir.png"), std::string::npos) << error;
}

// Renaming over a device or a pipe would replace the node itself (/dev/null as a regular
// file): those are written in place. A symbolic link keeps pointing at the replaced file.
TEST(RenderToolOutput, WritesIntoPipesAndThroughLinks) {
    ScratchDir dir;
    std::string error;
    const std::string fifo = dir.File("pipe");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const int reader = open(fifo.c_str(), O_RDWR | O_NONBLOCK);  // so that opening to write won't block
    ASSERT_GE(reader, 0);
    {
        OutputFile out;
        ASSERT_TRUE(out.Open(fifo, error)) << error;
        std::fputs("abc", out.Stream());
        ASSERT_TRUE(out.Commit(error)) << error;
    }
    struct stat st;
    ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    char got[8] = {};
    EXPECT_EQ(read(reader, got, sizeof got), 3);
    EXPECT_STREQ(got, "abc");
    close(reader);

    const std::string real = dir.File("real.png"), link = dir.File("link.png");
    WriteBytes(real, {'o', 'l', 'd'});
    ASSERT_EQ(symlink(real.c_str(), link.c_str()), 0);
    {
        OutputFile out;
        ASSERT_TRUE(out.Open(link, error)) << error;
        std::fputs("new", out.Stream());
        ASSERT_TRUE(out.Commit(error)) << error;
    }
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(ReadAll(real), "new");
    EXPECT_EQ(dir.Entries(), 3u);  // pipe, real file, link: no temporary file left

    // A pipe reached through a link that names no path (/dev/stdout on a pipe leads to
    // /proc/self/fd/1, which holds "pipe:[1234]") is written in place as well.
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const std::string byNumber = "/proc/self/fd/" + std::to_string(ends[1]);
    ASSERT_EQ(symlink(byNumber.c_str(), dir.File("out").c_str()), 0);
    for (const std::string& name : {byNumber, dir.File("out")}) {
        OutputFile out;
        ASSERT_TRUE(out.Open(name, error)) << error;
        std::fputs("abc", out.Stream());
        ASSERT_TRUE(out.Commit(error)) << error;
        char piped[8] = {};
        EXPECT_EQ(read(ends[0], piped, sizeof piped), 3) << name;
        EXPECT_STREQ(piped, "abc");
    }
    close(ends[0]);
    close(ends[1]);
    EXPECT_EQ(dir.Entries(), 4u);

    OutputFile directory;
    EXPECT_FALSE(directory.Open(dir.File(""), error));
}

// The renames of a sequence's commit, with the move of one picture made to fail, and hard
// links refused where a file system has none.
class SequenceFaults : public SequenceSteps {
public:
    std::string failingMoveTo;  // the name whose picture cannot take its place
    bool noLinks = false;

    int Link(const std::string& from, const std::string& to) override {
        return noLinks ? EPERM : SequenceSteps::Link(from, to);
    }
    int Rename(const std::string& from, const std::string& to) override {
        const bool move = !from.ends_with("-old") && !failingMoveTo.empty() && to.ends_with("/" + failingMoveTo);
        return move ? EIO : SequenceSteps::Rename(from, to);
    }
};

// The pictures take their places together: when one cannot, those already moved are taken
// back, each old file where it was and each new one gone, also where the old files had to
// step aside for want of hard links.
TEST(RenderToolSequence, PicturesTakeTheirPlacesAllOrNone) {
    const struct {
        const char* name;
        bool firstOld;  // f-1.png exists beforehand (f-2.png always does, f-3.png never)
        bool noLinks;
        bool secondFails;
    } cases[] = {
        {"all move", true, false, false},
        {"all move, no hard links", true, true, false},
        {"the second cannot move", true, false, true},
        {"the second cannot move, no hard links", true, true, true},
        {"the second cannot move, the first new", false, false, true},
    };
    FrameBuffer fb(4, 2, 32, 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        if (c.firstOld) WriteBytes(dir.File("f-1.png"), {'o', 'n', 'e'});
        WriteBytes(dir.File("f-2.png"), {'t', 'w', 'o'});
        SequenceFaults steps;
        steps.noLinks = c.noLinks;
        if (c.secondFails) steps.failingMoveTo = "f-2.png";
        std::string error;
        {
            PictureSequence sequence(&steps);
            ASSERT_TRUE(sequence.Open(dir.File("f-%d.png"), error)) << error;
            for (int i = 0; i < 3; ++i) ASSERT_TRUE(sequence.Add(fb, error)) << error;
            EXPECT_EQ(sequence.Commit(error), !c.secondFails);
        }
        if (!c.secondFails) {
            for (const char* name : {"f-1.png", "f-2.png", "f-3.png"})
                EXPECT_EQ(ReadAll(dir.File(name)).rfind("\x89PNG", 0), 0u) << name;
            EXPECT_EQ(dir.Entries(), 3u);
            continue;
        }
        EXPECT_EQ(error, "cannot write '" + dir.File("f-2.png") + "': Input/output error");
        EXPECT_EQ(ReadAll(dir.File("f-1.png")), c.firstOld ? "one" : "");
        EXPECT_EQ(ReadAll(dir.File("f-2.png")), "two");
        EXPECT_EQ(dir.Entries(), c.firstOld ? 2u : 1u);  // nor a temporary file, nor a second name
    }
}

}  // namespace
}  // namespace vt::render_tool
