// velvettide's command line: where it draws, the fields it replaces (each slider converted as
// the dialog converts it, everything else left as saved), and the one-line complaints.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "app/hack_options.h"

namespace vt::hack {
namespace {

// Argument lists go through ParseHackOptions into a HackOptions, and the tests check either its
// fields or what ApplyOptions and CheckTargets make of them. Parse serves the lists that must be
// accepted: a refusal fails the test and prints the parser's own complaint. It uses EXPECT_TRUE
// because gtest's ASSERT macros can't be used in a function that returns a value, so after a
// refusal the caller still gets whatever the parser left in out. Lists that must be refused call
// ParseHackOptions directly. The last tests check the help text and default positions against the
// option tables.
HackOptions Parse(const std::vector<std::string>& args) {
    HackOptions out;
    std::string error;
    EXPECT_TRUE(ParseHackOptions(args, out, error)) << error;
    return out;
}

// Target options replace one another, so the last on the line decides: -root then -background
// gives Background, and the reverse gives Root. Ids may be decimal or hexadecimal with either case
// of the prefix, so 0X2A is 42, and they reach up to the largest 32-bit value, 4294967295.
TEST(HackTarget, RootWindowIdOrDefault) {
    struct Case {
        std::vector<std::string> args;
        Target target;
        uint32_t id;
    };
    const Case cases[] = {
        {{}, Target::Default, 0},
        {{"-root"}, Target::Root, 0},
        {{"--root"}, Target::Root, 0},
        {{"-window-id", "4242"}, Target::WindowId, 4242},
        {{"-window-id", "0x1a00003"}, Target::WindowId, 0x1a00003},
        {{"--window-id=0X2A"}, Target::WindowId, 42},
        {{"-window-id", "5", "-window-id", "7"}, Target::WindowId, 7},  // the later one wins
        {{"-root", "--root"}, Target::Root, 0},
        {{"-window-id", "4294967295"}, Target::WindowId, 0xFFFFFFFFu},
        {{"--background"}, Target::Background, 0},
        {{"-root", "-background"}, Target::Background, 0},
        {{"--background", "-root"}, Target::Root, 0},
    };
    for (const Case& c : cases) {
        const HackOptions o = Parse(c.args);
        EXPECT_EQ(o.target, c.target) << ::testing::PrintToString(c.args);
        // The id column means something only for WindowId rows; the 0 in the other rows is filler
        // and is not compared.
        if (c.target == Target::WindowId) {
            EXPECT_EQ(o.windowId, c.id) << ::testing::PrintToString(c.args);
        }
    }
}

// A record no dialog could write, so that every field left alone shows it was left alone.
constexpr SaverSettings ODD = {30, 88, {100, 0, 7}, {0, 200, 50}, 0x7FFF0002};

// The rows pin three conversions with whole-number division. Bump density and the waves are
// position / 4 + 1, so 3 gives 1, 4 gives 2 and 100 gives 26. Movement speed is position * 4 + 3,
// so 21 gives 87. The colour speeds are position + 1, so 25 gives 26. A repeated slider takes its
// last position: red waves 0 then 8 gives 8 / 4 + 1 = 3.
TEST(HackOverrides, SlidersConvertAsTheDialogDoes) {
    struct Case {
        std::vector<std::string> args;
        SaverSettings expected;
    };
    const Case cases[] = {
        {{}, ODD},
        {{"-bump-density", "0"}, {1, 88, {100, 0, 7}, {0, 200, 50}, 0x7FFF0002}},
        {{"-bump-density", "3"}, {1, 88, {100, 0, 7}, {0, 200, 50}, 0x7FFF0002}},
        {{"-bump-density", "4"}, {2, 88, {100, 0, 7}, {0, 200, 50}, 0x7FFF0002}},
        {{"--bump-density=100"}, {26, 88, {100, 0, 7}, {0, 200, 50}, 0x7FFF0002}},
        {{"-movement-speed", "0"}, {30, 3, {100, 0, 7}, {0, 200, 50}, 0x7FFF0002}},
        {{"-movement-speed", "21"}, {30, 87, {100, 0, 7}, {0, 200, 50}, 0x7FFF0002}},
        {{"-movement-speed", "100"}, {30, 403, {100, 0, 7}, {0, 200, 50}, 0x7FFF0002}},
        {{"-red-waves", "34"}, {30, 88, {9, 0, 7}, {0, 200, 50}, 0x7FFF0002}},
        {{"-green-waves", "99"}, {30, 88, {100, 25, 7}, {0, 200, 50}, 0x7FFF0002}},
        {{"-blue-waves", "100"}, {30, 88, {100, 0, 26}, {0, 200, 50}, 0x7FFF0002}},
        {{"-red-speed", "0"}, {30, 88, {100, 0, 7}, {1, 200, 50}, 0x7FFF0002}},
        {{"-green-speed", "100"}, {30, 88, {100, 0, 7}, {0, 101, 50}, 0x7FFF0002}},
        {{"-blue-speed", "25"}, {30, 88, {100, 0, 7}, {0, 200, 26}, 0x7FFF0002}},
        {{"-red-waves", "0", "-red-waves", "8"}, {30, 88, {3, 0, 7}, {0, 200, 50}, 0x7FFF0002}},
    };
    for (const Case& c : cases) {
        // The saved record is the starting point and the parsed options are laid over it, so an
        // empty argument list must give ODD back unchanged.
        const SaverSettings got = ApplyOptions(ODD, Parse(c.args));
        const std::string args = ::testing::PrintToString(c.args);
        EXPECT_EQ(got.bumpDensity, c.expected.bumpDensity) << args;
        EXPECT_EQ(got.movementSpeed, c.expected.movementSpeed) << args;
        // Index 0 is red, 1 green and 2 blue. Checking all three shows that a colour's option
        // reaches its own element and leaves its neighbours alone.
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(got.waves[i], c.expected.waves[i]) << args << " waves " << i;
            EXPECT_EQ(got.speeds[i], c.expected.speeds[i]) << args << " speeds " << i;
        }
        EXPECT_EQ(got.flags, c.expected.flags) << args;
    }
}

// The bits are 0x1 for low quality, 0x8 for fractal and 0x10 for double image. Clearing fractal in
// 0x39 leaves 0x31, and setting it in 0x20 gives 0x28. The 0x20 bit belongs to none of the three
// and must survive. When a switch and its -no- form both appear, the later one holds.
TEST(HackOverrides, SwitchesSetOrClearOnlyTheirBit) {
    struct Case {
        std::vector<std::string> args;
        int32_t saved;
        int32_t expected;
    };
    const Case cases[] = {
        {{"-low-quality"}, 0x20, 0x21},
        {{"-fractal"}, 0x20, 0x28},
        {{"--double-image"}, 0x20, 0x30},
        {{"-no-low-quality"}, 0x7FFFFFFF, 0x7FFFFFFE},
        {{"-no-fractal"}, 0x39, 0x31},
        {{"--no-double-image"}, 0x39, 0x29},
        {{"-fractal", "-no-fractal"}, 0x20, 0x20},
        {{"-no-fractal", "-fractal"}, 0x20, 0x28},
        // The record allows both, as a saved file may hold them; the dialog's interlock is the
        // dialog's.
        {{"-low-quality", "-double-image"}, 0, 0x11},
    };
    for (const Case& c : cases) {
        // Only flags are compared here, so the other fields just need some valid start.
        SaverSettings saved = DEFAULT_SETTINGS;
        saved.flags = c.saved;
        EXPECT_EQ(ApplyOptions(saved, Parse(c.args)).flags, c.expected) << ::testing::PrintToString(c.args);
    }
}

TEST(HackOptions, FpsHelpAndVersion) {
    EXPECT_TRUE(Parse({"-fps"}).fps);
    EXPECT_FALSE(Parse({}).fps);
    EXPECT_TRUE(Parse({"--help"}).help);
    EXPECT_TRUE(Parse({"-h"}).help);
    EXPECT_TRUE(Parse({"--version"}).version);
    // Asking for the version is accepted beside a drawing option, not refused as a conflict.
    EXPECT_TRUE(Parse({"-root", "--version"}).version);
}

TEST(HackOptions, IdleWatcherAndAutostart) {
    struct Case {
        std::vector<std::string> args;
        // Zero stands for "not asked for". It can't be confused with a real request, because the
        // parser refuses 0 seconds.
        unsigned idle, autostart;
        bool remove, verbose;
    };
    const Case cases[] = {
        {{"--idle", "600"}, 600, 0, false, false},
        {{"-idle=1", "--verbose"}, 1, 0, false, true},
        {{"--idle", "86400"}, 86400, 0, false, false},
        {{"--idle", "5", "--idle", "7"}, 7, 0, false, false},
        {{"--add-to-autostart", "300"}, 0, 300, false, false},
        {{"--remove-from-autostart"}, 0, 0, true, false},
    };
    for (const Case& c : cases) {
        const HackOptions o = Parse(c.args);
        EXPECT_EQ(o.idleSeconds, c.idle) << ::testing::PrintToString(c.args);
        EXPECT_EQ(o.autostartSeconds, c.autostart) << ::testing::PrintToString(c.args);
        EXPECT_EQ(o.removeFromAutostart, c.remove) << ::testing::PrintToString(c.args);
        EXPECT_EQ(o.verbose, c.verbose) << ::testing::PrintToString(c.args);
        // None of the watcher and autostart options may pick a drawing target as a side effect.
        EXPECT_EQ(o.target, Target::Default);
    }
    EXPECT_EQ(Parse({"--full-screen"}).target, Target::FullScreen);
    EXPECT_EQ(Parse({"-root", "--full-screen"}).target, Target::FullScreen);
}

TEST(HackOptions, BadInputIsOneLineNamingIt) {
    struct Case {
        std::vector<std::string> args;
        // Quoted text is the offending argument or value as typed. Unquoted text is the option's
        // name, for a value that is missing or not wanted, or part of the message about a
        // conflict. The search is for a substring, so "-background" matches whether the message
        // writes one dash or two.
        const char* named;  // what the line must mention
    };
    // Several rows sit just past a limit accepted elsewhere: 101 for a slider, 86401 seconds, and
    // 4294967296, which is also tried as 0x100000000. A leading zero is refused too, though 0100
    // would otherwise read as 100, which is in range.
    const Case cases[] = {
        {{"-colour"}, "'-colour'"},
        {{"--"}, "'--'"},
        {{"velvet"}, "'velvet'"},
        {{"---root"}, "'---root'"},
        {{"-bump-density"}, "-bump-density"},
        {{"-bump-density", "101"}, "'101'"},
        {{"-red-speed", "-1"}, "'-1'"},
        {{"-blue-waves", "ten"}, "'ten'"},
        {{"-blue-waves", ""}, "''"},
        {{"-green-speed=5x"}, "'5x'"},
        {{"-movement-speed", "0100"}, "'0100'"},
        {{"-window-id"}, "-window-id"},
        {{"-window-id", "0"}, "'0'"},
        {{"-window-id", "0x"}, "'0x'"},
        {{"-window-id", "0xZZ"}, "'0xZZ'"},
        {{"-window-id", "0x100000000"}, "'0x100000000'"},
        {{"-window-id", "4294967296"}, "'4294967296'"},
        {{"-window-id", "-5"}, "'-5'"},
        {{"-fps=1"}, "-fps"},
        {{"-root=yes"}, "-root"},
        {{"--background=yes"}, "-background"},
        {{"-fractal=0"}, "-fractal"},
        {{"-no-fps"}, "'-no-fps'"},
        {{"-no-root"}, "'-no-root'"},
        // A newline or another control character in an argument is shown escaped, on the line.
        {{"-col\nour"}, "'-col\\nour'"},
        {{"velvet\n\ttide"}, "'velvet\\n\\ttide'"},
        {{"-bump-density", "1\n0"}, "'1\\n0'"},
        {{"-window-id", "0x1\n"}, "'0x1\\n'"},
        {{"-red-waves=\x1b[2J"}, "'\\x1B[2J'"},
        // The watcher's seconds: one to a day, a whole number.
        {{"--idle"}, "-idle"},
        {{"--idle", "0"}, "'0'"},
        {{"--idle", "86401"}, "'86401'"},
        {{"--idle", "1000000"}, "'1000000'"},
        {{"--idle", "5s"}, "'5s'"},
        {{"--idle", "-5"}, "'-5'"},
        {{"--add-to-autostart", ""}, "''"},
        {{"--remove-from-autostart=1"}, "-remove-from-autostart"},
        {{"--full-screen=1"}, "-full-screen"},
        // One job at a time; the watcher's runs draw the saved settings.
        {{"--idle", "5", "--add-to-autostart", "5"}, "use one"},
        {{"--add-to-autostart", "5", "--remove-from-autostart"}, "use one"},
        {{"--idle", "5", "--add-to-xscreensaver"}, "use one"},
        {{"--idle", "5", "-root"}, "--idle takes no drawing option"},
        {{"--add-to-autostart", "5", "-fps"}, "--add-to-autostart takes no drawing option"},
        {{"--verbose"}, "--verbose goes with --idle"},
    };
    for (const Case& c : cases) {
        HackOptions out;
        // A fresh string for each row keeps an earlier row's complaint from satisfying the search.
        std::string error;
        EXPECT_FALSE(ParseHackOptions(c.args, out, error)) << ::testing::PrintToString(c.args);
        EXPECT_NE(error.find(c.named), std::string::npos) << error;
        // This also rules out a newline at the end of the message, so whoever prints it must add
        // one.
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
}

// -root and -window-id together name one window only when it is the one $XSCREENSAVER_WINDOW
// names, as in the settings program's preview (its programs line's --root, its pane's
// --window-id and the same id in the variable); otherwise which one was meant cannot be told.
TEST(HackTarget, RootWithWindowIdOnlyWhenBothNameOneWindow) {
    struct Case {
        std::vector<std::string> args;
        // A null pointer means the variable is unset, and "" means it is set but empty; neither
        // can vouch for the pair.
        const char* screensaverWindow;
        bool accepted;
    };
    const Case cases[] = {
        {{"-root", "-window-id", "7"}, nullptr, false},
        {{"--window-id=7", "--root"}, nullptr, false},
        {{"-root", "-window-id", "7"}, "0x8", false},
        {{"-root", "-window-id", "7"}, "", false},
        {{"--root", "--window-id", "0x200EE5"}, "0x200EE5", true},
        {{"-window-id", "7", "-root"}, "7", true},
        {{"-window-id", "7"}, nullptr, true},
        {{"-window-id", "7"}, "0x8", true},
        {{"-root"}, "0x8", true},
    };
    for (const Case& c : cases) {
        // The null case needs its own text, since appending a null char pointer to a std::string
        // is undefined.
        SCOPED_TRACE(::testing::PrintToString(c.args) + " XSCREENSAVER_WINDOW=" +
                     (c.screensaverWindow ? c.screensaverWindow : "(unset)"));
        // Parsing accepts the pair in either order; the conflict is found only by CheckTargets.
        // That takes the variable's value as a parameter, so the test needn't touch the
        // environment.
        const HackOptions o = Parse(c.args);
        std::string error;
        EXPECT_EQ(CheckTargets(o, c.screensaverWindow, error), c.accepted);
        if (c.accepted) {
            EXPECT_EQ(error, "");
            // With both options given, the explicit id must remain the target even when -root
            // comes last, unlike the usual rule that the later target wins.
            if (o.rootToo) {
                EXPECT_EQ(o.target, Target::WindowId);
            }
        } else {
            EXPECT_NE(error.find("-root and -window-id exclude each other"), std::string::npos) << error;
            EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        }
    }
}

// --help names every option, each slider with the position the dialog shows for the default
// settings, in lines that fit a terminal. (The texts looked for start as strings: GCC 12 warns
// of an overlapping copy, falsely, where a literal is put before a temporary string.)
TEST(HackOptions, HelpListsEveryOptionWithinEightyColumns) {
    const std::string usage = UsageText();
    for (const SliderOption& s : SliderOptions()) {
        EXPECT_NE(usage.find(std::string("-") + s.name + " N"), std::string::npos) << s.name;
        // The closing bracket matters: without it, "default 2" would also be found in "default 21"
        // or "default 25".
        EXPECT_NE(usage.find("default " + std::to_string(s.DefaultPosition()) + ")"), std::string::npos);
    }
    for (const SwitchOption& s : SwitchOptions())
        EXPECT_NE(usage.find(std::string("-") + s.name + ", -no-" + s.name), std::string::npos) << s.name;
    for (const char* other : {"-root", "--background", "-window-id ID", "-fps", "--help", "--version", "--full-screen",
                              "--idle SECONDS", "--verbose", "--add-to-autostart SECONDS", "--remove-from-autostart"})
        EXPECT_NE(usage.find(other), std::string::npos) << other;
    std::istringstream lines(usage);
    // getline drops the newline, so a line may hold exactly 80 characters of text.
    for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;
}

// Comparing whole vectors pins the order and number of the sliders as well as the values. These
// are positions, not stored values: by the conversions above, 21 stands for movement speed 87 and
// 34 for red waves 9.
TEST(HackOptions, DefaultPositionsAreTheDialogsFirstOpening) {
    std::vector<int32_t> positions;
    for (const SliderOption& s : SliderOptions()) positions.push_back(s.DefaultPosition());
    // bump, movement, waves red, green, blue, speeds red, green, blue
    EXPECT_EQ(positions, (std::vector<int32_t>{2, 21, 34, 2, 2, 25, 18, 13}));
}

}  // namespace
}  // namespace vt::hack
