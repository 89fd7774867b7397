#include "app/autostart_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/quoted_text.h"
#include "platform/replacing_file.h"
#include "platform/xdg_folders.h"

namespace vt::hack {

namespace {

AutostartResult LeftAlone(const std::string& why) { return {2, why + ": left alone"}; }

// One argument of an Exec line: as it is when it holds only plain characters, else in double
// quotes with ", `, $ and \ escaped; and then, as every value of a desktop entry, each
// backslash doubled, and % (a field code) doubled.
std::string ExecArgument(const std::string& arg) {
    bool plain = !arg.empty();
    for (unsigned char c : arg)
        plain &= std::isalnum(c) || std::strchr("/._+,:@=-", c) != nullptr;
    std::string quoted = plain ? arg : "\"";
    if (!plain) {
        for (char c : arg) {
            if (std::strchr("\"`$\\", c)) quoted += '\\';
            quoted += c;
        }
        quoted += '"';
    }
    std::string value;
    for (char c : quoted) {
        if (c == '\\' || c == '%') value += c;
        value += c;
    }
    return value;
}

// mkdir -p of `folder`'s missing parts: the config base private as the XDG rules want it,
// the autostart folder as any other.
bool MakeFolder(const std::string& folder) {
    for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string part = folder.substr(0, slash);
        const mode_t mode = slash == std::string::npos ? 0755 : 0700;
        if (mkdir(part.c_str(), mode) != 0 && errno != EEXIST) return false;
        if (slash == std::string::npos) break;
    }
    struct stat info {};
    return stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

std::string AutostartFolder() {
    // Beside our own folder in the same base, found by the same rules.
    const std::string ours = XdgFolderPath("XDG_CONFIG_HOME", "/.config");
    if (ours.empty()) return {};
    return ours.substr(0, ours.rfind('/')) + "/autostart";
}

std::string AutostartEntryText(const std::string& program, unsigned seconds, std::string& why) {
    if (program.empty() || program[0] != '/') return why = "the program's own path is not known", std::string();
    for (unsigned char c : program)
        if (c < 0x20 || c == 0x7f) return why = "the program's path holds a control character", std::string();
    const std::string count = std::to_string(seconds);
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Velvet Tide screen saver\n"
           "Comment=Shows the Velvet Tide plasma after " + count + " seconds without input\n"
           "Exec=" + ExecArgument(program) + " --idle " + count + "\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

AutostartResult AddToAutostart(const std::string& folder, const std::string& program, unsigned seconds) {
    if (folder.empty()) return LeftAlone("neither XDG_CONFIG_HOME nor HOME names a folder");
    std::string why;
    const std::string text = AutostartEntryText(program, seconds, why);
    if (text.empty()) return LeftAlone(why);
    if (!MakeFolder(folder)) return LeftAlone("cannot make the folder " + Quoted(folder) + ": " + std::strerror(errno));
    const std::string path = folder + "/" + AUTOSTART_FILE_NAME;
    ReplacingFile file(path);
    if (file.IsOpen()) file.Write(text.data(), text.size());  // a short write fails the commit
    if (!file.IsOpen() || !file.Commit())
        return LeftAlone("cannot write " + Quoted(path) + ": " + std::strerror(file.Error() ? file.Error() : EIO));
    return {0, "the login starts the idle watcher (" + std::to_string(seconds) + " s): " + Quoted(path)};
}

AutostartResult RemoveFromAutostart(const std::string& folder) {
    if (folder.empty()) return LeftAlone("neither XDG_CONFIG_HOME nor HOME names a folder");
    const std::string path = folder + "/" + AUTOSTART_FILE_NAME;
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0 && errno == ENOENT) return {0, "no autostart entry " + Quoted(path) + ": nothing to remove"};
    if (S_ISDIR(info.st_mode)) return LeftAlone(Quoted(path) + " is a folder");
    if (unlink(path.c_str()) != 0) return LeftAlone("cannot remove " + Quoted(path) + ": " + std::strerror(errno));
    return {0, "took the autostart entry out: " + Quoted(path)};
}

}  // namespace vt::hack
