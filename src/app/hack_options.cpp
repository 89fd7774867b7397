/*
 * Turns the command line into a checked HackOptions record and lays that record over the saved
 * settings. Parsing runs in one pass over the arguments, and only then tests which options may
 * stand together, so their order does not matter to that test. Two static tables describe the
 * sliders and switches; the parser, the override step and the help text all read them, and parsed
 * slider positions keep pointers into the first. CheckTargets and ApplyOptions work on a record
 * that ParseHackOptions has already accepted. Problems come back as false plus one line of text,
 * and nothing here prints or exits.
 */
#include "app/hack_options.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>

#include "base/quoted_text.h"

namespace vt::hack {

namespace {

// `text` and spaces up to `width` characters, at least one.
std::string Padded(const std::string& text, size_t width) {
    // A 17-character text such as "  -bump-density N" gets 19 spaces at width 36. One that fills
    // or exceeds the width still gets one space, so it cannot run into the label after it.
    return text + std::string(text.size() < width ? width - text.size() : 1, ' ');
}

// "-name", "--name", "-name=value" and "--name=value" all name the option "name".
struct Argument {
    std::string name;
    // Unset means there was no '=' at all; "-fps=" gives a set but empty value, which an option
    // without a value still refuses.
    std::optional<std::string> inlineValue;
};

// "--delay=5" gives the name "delay" and the value "5". A lone "-", a lone "--" and anything with
// three dashes are no options. "-=5" passes with an empty name, which then matches no option and
// is reported as unknown.
std::optional<Argument> SplitArgument(const std::string& arg) {
    if (arg.size() < 2 || arg[0] != '-') return std::nullopt;
    std::string body = arg.substr(arg[1] == '-' ? 2 : 1);
    if (body.empty() || body[0] == '-') return std::nullopt;
    Argument out;
    // Only the first '=' splits; later ones stay part of the value.
    const size_t eq = body.find('=');
    if (eq == std::string::npos) {
        out.name = body;
    } else {
        out.name = body.substr(0, eq);
        out.inlineValue = body.substr(eq + 1);
    }
    return out;
}

// A whole decimal number least..most of at most `digits` digits (nine at most, which never
// overflow), nothing before or after it.
std::optional<uint32_t> ParseWhole(const std::string& text, uint32_t least, uint32_t most, size_t digits) {
    // The length is checked before any arithmetic, which is what keeps the 32-bit sum from
    // overflowing: nine digits reach at most 999999999. Leading zeros count towards the limit, so
    // "007" fits three digits and reads as 7, while "0007" does not.
    if (text.empty() || text.size() > digits) return std::nullopt;
    uint32_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        // "250" builds up as 2, 25, 250. Signs and spaces never get here, since the digit test
        // above refuses them.
        value = value * 10 + static_cast<uint32_t>(c - '0');
    }
    if (value < least || value > most) return std::nullopt;
    return value;
}

// The pointer goes into the static table, so it stays valid after the parse and can be kept in
// HackOptions::positions. Names must match exactly; there are no abbreviations.
const SliderOption* FindSlider(const std::string& name) {
    for (const SliderOption& s : SliderOptions())
        if (name == s.name) return &s;
    return nullptr;
}

const SwitchOption* FindSwitch(const std::string& name) {
    for (const SwitchOption& s : SwitchOptions())
        if (name == s.name) return &s;
    return nullptr;
}

// The list edits draw nothing, so they take none of the drawing options.
bool ListOptionsFit(const HackOptions& o, std::string& error) {
    // The comma form used throughout sets `error` first and then returns the false after the
    // comma.
    if (o.addToList && o.removeFromList)
        return error = "--add-to-xscreensaver and --remove-from-xscreensaver: use one", false;
    if (o.only && !o.addToList) return error = "--only goes with --add-to-xscreensaver", false;
    // Options are recognised here by their values, not by having been typed: "-delay 0" leaves
    // delayUs at 0 and so does not count as a drawing option.
    const bool drawing = o.target != Target::Default || !o.positions.empty() || o.flagsOn || o.flagsOff || o.fps ||
                         o.delayUs;
    if ((o.addToList || o.removeFromList) && drawing)
        return error = std::string(o.addToList ? "--add-to-xscreensaver" : "--remove-from-xscreensaver") +
                       " takes no drawing option", false;
    // The watcher, its autostart entry and the daemon's list are four jobs: one at a time.
    // The watcher's runs draw the saved settings, so it takes no drawing option either.
    const char* job = nullptr;
    // `job` keeps the first job found, and a second one ends the check with both names in the
    // message. The seconds can stand for "given" because the parser accepts no value below 1.
    for (const auto& [given, name] : {std::pair{o.idleSeconds != 0, "--idle"},
                                      std::pair{o.autostartSeconds != 0, "--add-to-autostart"},
                                      std::pair{o.removeFromAutostart, "--remove-from-autostart"},
                                      std::pair{o.addToList || o.removeFromList, "the daemon's list"}}) {
        if (!given) continue;
        if (job) return error = std::string(job) + " and " + name + ": use one", false;
        job = name;
    }
    // The leading dash tells real option names from "the daemon's list", whose clash with drawing
    // options was already refused above under the exact option's name.
    if (job && job[0] == '-' && drawing) return error = std::string(job) + " takes no drawing option", false;
    if (o.verbose && o.idleSeconds == 0) return error = "--verbose goes with --idle", false;
    return true;
}

}  // namespace

// Each row ties a name to two places: the dialog field that holds the position, and the record
// field that the converted value ends in. The lambdas return references, so ApplyOptions can use
// the same one to read and to write. The table is built at the first call and must not change
// later, as parsed options point into it.
const std::vector<SliderOption>& SliderOptions() {
    using F = SliderFields;
    using R = SaverSettings;
    static const std::vector<SliderOption> options = {
        {"bump-density", "Bump density", &F::m_nSliderBump, [](R& r) -> int32_t& { return r.bumpDensity; }},
        {"movement-speed", "Movement Speed", &F::m_nSliderMovement, [](R& r) -> int32_t& { return r.movementSpeed; }},
        {"red-waves", "Number of waves, red", &F::m_nSliderWavesRed, [](R& r) -> int32_t& { return r.waves[0]; }},
        {"green-waves", "Number of waves, green", &F::m_nSliderWavesGreen, [](R& r) -> int32_t& { return r.waves[1]; }},
        {"blue-waves", "Number of waves, blue", &F::m_nSliderWavesBlue, [](R& r) -> int32_t& { return r.waves[2]; }},
        {"red-speed", "Speed of waves, red", &F::m_nSliderSpeedRed, [](R& r) -> int32_t& { return r.speeds[0]; }},
        {"green-speed", "Speed of waves, green", &F::m_nSliderSpeedGreen, [](R& r) -> int32_t& { return r.speeds[1]; }},
        {"blue-speed", "Speed of waves, blue", &F::m_nSliderSpeedBlue, [](R& r) -> int32_t& { return r.speeds[2]; }},
    };
    return options;
}

// Converts the whole default record to dialog fields and picks this slider's one through the
// member pointer, so the help text follows DEFAULT_SETTINGS by itself.
int32_t SliderOption::DefaultPosition() const { return SettingsToShownFields(DEFAULT_SETTINGS).*field; }

const std::vector<SwitchOption>& SwitchOptions() {
    static const std::vector<SwitchOption> options = {
        {"low-quality", "Low quality", SETTINGS_LOW_QUALITY},
        {"fractal", "Fractal", SETTINGS_FRACTAL},
        {"double-image", "Double Image", SETTINGS_DOUBLE_IMAGE},
    };
    return options;
}

// The longer of the two wins: a delay of 20000 us against a refresh of 16666667 ns gives 20000000
// ns, and a delay of 0 gives the refresh.
int64_t FrameIntervalNs(int64_t refreshNs, uint32_t delayUs) {
    // Widened before multiplying, because in 32 bits any delay above 4294967 us would wrap.
    const int64_t delayNs = int64_t{delayUs} * 1000;
    return delayNs > refreshNs ? delayNs : refreshNs;
}

std::optional<uint32_t> ParseWindowId(const std::string& text) {
    // More than two characters are needed, so a bare "0x" is taken as decimal and fails at its
    // 'x'.
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const std::string digits = hex ? text.substr(2) : text;
    if (digits.empty() || digits.size() > (hex ? 8u : 10u)) return std::nullopt;
    // strtoull itself would skip leading spaces and accept a sign or a second "0x"; testing each
    // character first rules these out.
    for (char c : digits) {
        const bool ok = hex ? std::isxdigit(static_cast<unsigned char>(c)) != 0 : (c >= '0' && c <= '9');
        if (!ok) return std::nullopt;
    }
    errno = 0;
    const unsigned long long value = std::strtoull(digits.c_str(), nullptr, hex ? 16 : 10);
    // Ten decimal digits can reach 9999999999, beyond 32 bits, hence the wider type and this range
    // test. Zero is refused as an id.
    if (errno != 0 || value == 0 || value > 0xFFFFFFFFull) return std::nullopt;
    return static_cast<uint32_t>(value);
}

// Stops at the first problem, leaving `out` with whatever was read before it. --help does not cut
// the parse short: a bad option after it is still an error.
bool ParseHackOptions(const std::vector<std::string>& args, HackOptions& out, std::string& error) {
    out = HackOptions{};
    bool root = false, windowId = false;  // both given: see CheckTargets
    for (size_t i = 0; i < args.size(); ++i) {
        const std::optional<Argument> arg = SplitArgument(args[i]);
        if (!arg) return error = "unexpected argument " + Quoted(args[i]), false;
        const std::string& name = arg->name;
        root |= name == "root";
        windowId |= name == "window-id";
        // The value of an option that takes one: after '=' or the next argument.
        auto value = [&](std::string& into) {
            if (arg->inlineValue) return into = *arg->inlineValue, true;
            if (i + 1 >= args.size()) return error = "-" + name + " needs a value", false;
            // Moves the loop on as well, so the value is not read again as an option. It is taken
            // even when it begins with a dash: "-delay -5" fails as a bad number, not as an
            // unknown option.
            into = args[++i];
            return true;
        };
        auto noValue = [&] {
            if (arg->inlineValue) return error = "-" + name + " takes no value", false;
            return true;
        };

        if (name == "help" || name == "h" || name == "version") {
            if (!noValue()) return false;
            (name == "version" ? out.version : out.help) = true;
        } else if (name == "root") {
            if (!noValue()) return false;
            out.target = Target::Root;
        } else if (name == "background") {
            if (!noValue()) return false;
            out.target = Target::Background;
        } else if (name == "full-screen") {
            if (!noValue()) return false;
            out.target = Target::FullScreen;
        } else if (name == "idle" || name == "add-to-autostart") {
            std::string text;
            if (!value(text)) return false;
            // The range test does the real limiting; six digits leave room for one leading zero
            // before 86400.
            const std::optional<uint32_t> seconds = ParseWhole(text, 1, MAX_IDLE_SECONDS, 6);
            if (!seconds)
                return error = "-" + name + " needs a number of seconds 1.." + std::to_string(MAX_IDLE_SECONDS) +
                               ", got " + Quoted(text), false;
            (name == "idle" ? out.idleSeconds : out.autostartSeconds) = *seconds;
        } else if (name == "remove-from-autostart" || name == "verbose") {
            if (!noValue()) return false;
            (name == "verbose" ? out.verbose : out.removeFromAutostart) = true;
        } else if (name == "window-id") {
            std::string text;
            if (!value(text)) return false;
            const std::optional<uint32_t> id = ParseWindowId(text);
            if (!id) return error = "-window-id needs a window id (decimal or 0x hex), got " + Quoted(text), false;
            out.target = Target::WindowId;
            out.windowId = *id;
        } else if (name == "add-to-xscreensaver" || name == "remove-from-xscreensaver" || name == "only") {
            // The first letter is enough to tell "add-" from "remove-", since "only" has been
            // handled before that test.
            if (!noValue()) return false;
            (name == "only" ? out.only : name[0] == 'a' ? out.addToList : out.removeFromList) = true;
        } else if (name == "fps") {
            if (!noValue()) return false;
            out.fps = true;
        } else if (name == "delay") {
            std::string text;
            if (!value(text)) return false;
            const std::optional<uint32_t> delay = ParseWhole(text, 0, MOST_DELAY_US, 8);
            if (!delay)
                return error = "-delay needs microseconds 0.." + std::to_string(MOST_DELAY_US) + ", got " +
                               Quoted(text), false;
            out.delayUs = *delay;
        } else if (const SliderOption* slider = FindSlider(name)) {
            std::string text;
            if (!value(text)) return false;
            const std::optional<uint32_t> pos = ParseWhole(text, 0, 100, 3);
            if (!pos) return error = "-" + name + " needs a slider position 0..100, got " + Quoted(text), false;
            // A slider given twice is stored twice; ApplyOptions goes through the list in order,
            // so the last position wins.
            out.positions.emplace_back(slider, static_cast<int32_t>(*pos));
        } else if (const SwitchOption* on = FindSwitch(name)) {
            if (!noValue()) return false;
            // A bit is never in both masks: "-fractal -no-fractal" sets it in flagsOn, then moves
            // it to flagsOff, which makes the later option win.
            out.flagsOn |= on->flag;
            out.flagsOff &= ~on->flag;
        } else if (const SwitchOption* off = name.rfind("no-", 0) == 0 ? FindSwitch(name.substr(3)) : nullptr) {
            // Reached only when the name starts with "no-" and the rest is a switch, as
            // "no-fractal" is. Sliders have no such form, so "-no-red-waves" is unknown.
            if (!noValue()) return false;
            out.flagsOff |= off->flag;
            out.flagsOn &= ~off->flag;
        } else {
            return error = "unknown option " + Quoted(args[i]), false;
        }
    }
    // The window id wins whichever of the two came last, and even over a later --background.
    // rootToo keeps the fact that -root was there, for CheckTargets.
    if (root && windowId) out.target = Target::WindowId, out.rootToo = true;
    return ListOptionsFit(out, error);
}

bool CheckTargets(const HackOptions& options, const char* screensaverWindow, std::string& error) {
    // xscreensaver-settings runs its preview as the programs line (--root) plus --window-id of
    // its pane, with $XSCREENSAVER_WINDOW naming the pane too: then both name one window.
    const bool oneWindow = screensaverWindow && ParseWindowId(screensaverWindow) == options.windowId;
    // The ids are compared as numbers, so "0x2A" and "42" name the same window. A variable that is
    // unset or does not parse equals no id, and the pair is then refused.
    if (options.rootToo && !oneWindow) return error = "-root and -window-id exclude each other: give one of them", false;
    return true;
}

// Starts from a full copy, so whatever no option names passes through unchanged.
SaverSettings ApplyOptions(const SaverSettings& saved, const HackOptions& options) {
    SaverSettings out = saved;
    for (const auto& [slider, position] : options.positions) {
        // The dialog's own forward conversion, of this one slider: the other fields of the
        // converted record are not used, so values the dialog would clamp stay as saved.
        SliderFields fields = SettingsToShownFields(saved);
        // Each round begins again from `saved`, sets one position, converts the whole record and
        // takes back one field. "-red-waves 40" therefore changes waves[0] alone, and earlier
        // rounds survive because they live in `out`.
        fields.*(slider->field) = position;
        SaverSettings converted = FieldsToSettings(fields);
        slider->recordField(out) = slider->recordField(converted);
    }
    // Bits in neither mask keep their saved state. Clearing comes last, but the order decides
    // nothing while the parser keeps the masks apart.
    out.flags = (out.flags | options.flagsOn) & ~options.flagsOff;
    return out;
}

std::string UsageText() {
    std::string text =
        "usage: velvettide [-root | --background | -window-id ID] [options]\n"
        "       velvettide --full-screen [options]\n"
        "       velvettide --idle SECONDS [--verbose]\n"
        "       velvettide --add-to-autostart SECONDS | --remove-from-autostart\n"
        "       velvettide --add-to-xscreensaver [--only] | --remove-from-xscreensaver\n"
        "       velvettide --help | --version\n"
        "Draws the Velvet Tide plasma for XScreenSaver: on the root window (-root; the\n"
        "window $XSCREENSAVER_WINDOW names stands in for it when set), into the window ID\n"
        "(-window-id, decimal or 0x hex), else into $XSCREENSAVER_WINDOW, else into a\n"
        "window of its own that q or Escape ends. It starts from the settings the Velvet\n"
        "Tide dialog saved; each option below replaces one of them. Options take one dash\n"
        "or two. On Wayland ($WAYLAND_DISPLAY) -root covers every output above all\n"
        "windows until a key, a button or the pointer moves, and --background draws\n"
        "below them; on X --background is -root.\n"
        "Sliders (positions 0..100, converted as the dialog converts them):\n";
    // Slider and switch lines come from the tables, so a new row shows up here without an edit;
    // the other options are written out by hand and need one.
    for (const SliderOption& s : SliderOptions())
        text += Padded("  -" + std::string(s.name) + " N", 36) + s.label + " (dialog's default " +
                std::to_string(s.DefaultPosition()) + ")\n";
    text += "Switches:\n";
    for (const SwitchOption& s : SwitchOptions())
        text += Padded("  -" + std::string(s.name) + ", -no-" + s.name, 36) + s.label + "\n";
    text += Padded("  -fps", 36) + "keeps the frame rate shown\n";
    // The continuation lines are indented by the same 36 columns that Padded fills, which keeps
    // the descriptions in one column.
    text += Padded("  -delay MICROSECONDS", 36) + "at least this long from frame to frame\n" +
            std::string(36, ' ') + "(default 0: every refresh; fewer frames\n" + std::string(36, ' ') +
            "are slower movement)\n";
    text += "--full-screen covers every output above all windows until a key, a button or\n"
            "the pointer moves (on Wayland it is -root). --idle SECONDS stays resident and\n"
            "runs --full-screen after SECONDS without input, again after each run, as long\n"
            "as the session lasts, honouring what keeps the screen awake (a player's idle\n"
            "inhibit or screen-saver reset); --verbose names where the idle time comes from.\n"
            "--add-to-autostart SECONDS makes the login start --idle SECONDS (an entry in\n"
            "$XDG_CONFIG_HOME/autostart); --remove-from-autostart takes it out again.\n";
    text += "--add-to-xscreensaver puts \"Velvet Tide\" into the daemon's list, ~/.xscreensaver\n"
            "(--only: as the one it runs); --remove-from-xscreensaver takes it out again.\n";
    return text;
}

// Ends with its own newline, as the usage text does, unlike the error lines, which carry none.
const char* VersionText() { return "velvettide (Velvet Tide) 2.33\n"; }

}  // namespace vt::hack
