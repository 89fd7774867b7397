// The self-installer: the agreement, then a copy of the running executable into the system
// directory as "Velvet Tide.scr", one message box with the outcome, and the end of the process.
#pragma once

#include <string>

namespace vt {

inline constexpr const char* INSTALL_ABORTED_TEXT = "Velvet Tide v2.33 installation aborted by user.";
inline constexpr const char* INSTALL_COMPLETE_TEXT = "Velvet Tide v2.33 installation complete";
inline constexpr const char* INSTALL_ERROR_TEXT = "Unexpected error during installation";
inline constexpr const char* INSTALL_CAPTION = "Velvet Tide";
inline constexpr const char* INSTALL_ERROR_CAPTION = "Error";

// Copies `source` to `target` byte for byte. The bytes go to a temporary file beside the
// target, which takes the target's place only when every byte was read and written and both
// files closed without error; otherwise the temporary file is removed and an existing target
// stays exactly as it was. True when the target now is the complete copy.
bool CopyInstalledFile(const std::string& source, const std::string& target);

// Shows the agreement; on Accept copies `sourcePath` to `installedPath`; reports the outcome
// in a message box and ends the process with exit code 0. Only Accept installs: Decline,
// Escape, the close box and a dialog that could not open all count as declined.
[[noreturn]] void RunInstaller(const char* sourcePath, const char* installedPath);

}  // namespace vt
