// The command line of velvettide, the XScreenSaver display mode: where to draw, which fields
// of the saved settings to replace, and --help / --version. Pure code, no X: the parsing and
// the overrides are tested without a server.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "settings/saver_settings.h"

namespace vt::hack {

// Where the frames go.
enum class Target {
    Default,   // $XSCREENSAVER_WINDOW when set, else a window of our own
    Root,      // -root
    WindowId,  // -window-id ID
    Background,  // --background: under every window (Wayland's background layer; on X the root)
    FullScreen,  // --full-screen: every output covered above all windows until any input
};

// A slider option: its name, and how a position reaches the record (the dialog's forward
// conversion of that one slider).
struct SliderOption {
    const char* name;   // without the leading dash
    const char* label;  // the dialog's wording, for --help
    int32_t SliderFields::*field;
    int32_t& (*recordField)(SaverSettings&);  // the field of the record the slider sets

    // Where the dialog shows DEFAULT_SETTINGS on this slider.
    int32_t DefaultPosition() const;
};

// The eight sliders in the dialog's order: bump, movement, waves red/green/blue, speeds.
const std::vector<SliderOption>& SliderOptions();

// A switch option: -name sets the flag bit, -no-name clears it.
struct SwitchOption {
    const char* name;
    const char* label;
    int32_t flag;
};
const std::vector<SwitchOption>& SwitchOptions();

struct HackOptions {
    Target target = Target::Default;
    uint32_t windowId = 0;
    bool rootToo = false;  // -root given with -window-id (the target is then the window id)
    // Replaced fields: positions 0..100 by slider, set or cleared flag bits.
    std::vector<std::pair<const SliderOption*, int32_t>> positions;
    int32_t flagsOn = 0;
    int32_t flagsOff = 0;
    bool fps = false;
    bool help = false;
    bool version = false;
    // --add-to-xscreensaver [--only], --remove-from-xscreensaver: edit the daemon's list
    // instead of drawing.
    bool addToList = false;
    bool removeFromList = false;
    bool only = false;
    // --idle SECONDS: the idle watcher, which runs --full-screen after SECONDS without input;
    // --verbose names where its idle time comes from.
    unsigned idleSeconds = 0;
    bool verbose = false;
    // --add-to-autostart SECONDS, --remove-from-autostart: the login's autostart entry that
    // starts the watcher, instead of drawing.
    unsigned autostartSeconds = 0;
    bool removeFromAutostart = false;
};

// The seconds of --idle and --add-to-autostart: one second to a day.
constexpr unsigned MAX_IDLE_SECONDS = 86400;

// Parses the arguments after the program's name. Each option may have one dash or two, and a
// value may follow as the next argument or after '='. A later option wins over an earlier one.
// On a problem: false, and one line naming it (no newline) in `error`.
bool ParseHackOptions(const std::vector<std::string>& args, HackOptions& out, std::string& error);

// -root and -window-id name different windows unless -window-id names the one
// $XSCREENSAVER_WINDOW names (which -root means when it is set, and which the settings
// program's preview sets to the id it passes). False with one line in `error` when both are
// given otherwise: which window was meant cannot be told.
bool CheckTargets(const HackOptions& options, const char* screensaverWindow, std::string& error);

// The record the run draws: `saved` with the options' fields replaced, each slider converted
// as the dialog converts it; fields the options don't name stay exactly as saved.
SaverSettings ApplyOptions(const SaverSettings& saved, const HackOptions& options);

// A window id as XScreenSaver writes it: decimal, or hexadecimal after 0x; 1..0xFFFFFFFF.
std::optional<uint32_t> ParseWindowId(const std::string& text);

std::string UsageText();
const char* VersionText();

}  // namespace vt::hack
