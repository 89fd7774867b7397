// Which role a start plays (installer, saver, preview, configuration), decided from the
// executable's name and the command line alone, so that it runs and is tested without any
// window system. The single-instance test needs the desktop and stays with the start-up code.
#pragma once

#include <string>
#include <string_view>

namespace vt {

// The product's own executable name: a start under it never installs.
inline constexpr std::string_view PRODUCT_EXE_NAME = "Velvet Tide";

// How many characters of the command line the installer test looks at (its copy holds 255
// characters and the terminating zero).
inline constexpr size_t INSTALLER_TEST_CHARS = 255;

// _stricmp in the "C" locale: only A-Z/a-z compared without case, every other byte as is.
// Both views are compared whole, lengths included.
bool EqualsIgnoreCaseAZ(std::string_view a, std::string_view b);

// The framework's argument tail (m_lpCmdLine) of a whole command line: skip the program path
// (quoted: up to and including the next '"'; else up to the first byte <= 0x20), then skip
// bytes <= 0x20. The command line is a C string: a NUL inside the view ends it.
std::string ArgumentTail(std::string_view commandLine);

// The installer test: false when exeName equals "Velvet Tide" (case A-Z ignored) or the
// upper-cased copy of the first 255 characters of commandLine holds no ".EXE"; else true and
// `source` = the command line cut right after that ".EXE", without a leading double quote,
// in the case it was written in (the search itself ignores the case of a-z).
// A ".EXE" that does not end within the first 255 characters is not seen. A NUL ends the line.
// `source` is cleared when the result is false.
bool FindInstallerSource(std::string_view exeName, std::string_view commandLine, std::string& source);

// Step 4: the tail keeps at most its first two characters (in place).
void CutArgumentTail(std::string& tail);

enum class StartRole { Installer, Saver, Preview, Configuration };

struct RoleChoice {
    StartRole role;
    std::string installerSource;  // only for StartRole::Installer
};

// Steps 3, 4 and 6 together: the installer test first; otherwise the tail is cut to two
// characters (in place) and "/s" -> Saver, "/p" -> Preview (exit at once), else Configuration.
// The single-instance test (step 5) is the caller's, between the cut and acting on the role.
// On an installer start the tail is left as it was.
RoleChoice DecideRole(std::string_view exeName, std::string_view commandLine, std::string& tail);

}  // namespace vt
