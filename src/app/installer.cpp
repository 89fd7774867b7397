// The copy is the one place where the installer can do harm: opening the target with "wb"
// and copying into it would empty an installed saver before the first byte of the new one is
// read, and a read or write failing half-way would leave a truncated .scr behind while the
// user is told all went well. So the copy is made beside the target and put in its place only
// when it is known to be complete.
#include "app/installer.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/install_dialog.h"
#include "app/window_services.h"
#include "platform/platform.h"
#include "platform/win_types.h"

namespace vt {

namespace {

constexpr size_t COPY_BLOCK = 64 * 1024;

bool FileExists(const std::string& path) {
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        std::fclose(f);
        return true;
    }
    return false;
}

// Opens a new file beside `target` for writing, never one that exists already (a left-over of
// an earlier attempt is simply passed over).
std::FILE* OpenTempBeside(const std::string& target, std::string& tempPath) {
    constexpr int ATTEMPTS = 100;
    for (int attempt = 0; attempt < ATTEMPTS; ++attempt) {
        const std::string name = target + ".part" + std::to_string(attempt);
#ifdef _WIN32
        if (FileExists(name)) continue;  // the old msvcrt.dll knows no "x" mode
        std::FILE* f = std::fopen(name.c_str(), "wb");
#else
        std::FILE* f = std::fopen(name.c_str(), "wbx");
#endif
        if (f != nullptr) {
            tempPath = name;
            return f;
        }
        if (!FileExists(name)) return nullptr;  // the directory refuses us or is missing
    }
    return nullptr;
}

// Copies until the end of `in`; false on any read or write error.
bool CopyBytes(std::FILE* in, std::FILE* out) {
    std::vector<char> block(COPY_BLOCK);
    for (;;) {
        const size_t got = std::fread(block.data(), 1, block.size(), in);
        if (got > 0 && std::fwrite(block.data(), 1, got, out) != got) return false;
        if (got < block.size()) return std::ferror(in) == 0 && std::feof(in) != 0;
    }
}

// Puts the finished copy in the target's place.
bool ReplaceWith(const std::string& tempPath, const std::string& target) {
#ifdef _WIN32
    // Windows' rename refuses an existing target: move the old file aside first, so that a
    // failing second rename can still put it back.
    if (std::rename(tempPath.c_str(), target.c_str()) == 0) return true;
    const std::string aside = tempPath + ".old";
    if (std::rename(target.c_str(), aside.c_str()) != 0) return false;
    if (std::rename(tempPath.c_str(), target.c_str()) != 0) {
        std::rename(aside.c_str(), target.c_str());
        return false;
    }
    std::remove(aside.c_str());
    return true;
#else
    return std::rename(tempPath.c_str(), target.c_str()) == 0;  // atomic on POSIX
#endif
}

}  // namespace

bool CopyInstalledFile(const std::string& source, const std::string& target) {
    std::FILE* in = std::fopen(source.c_str(), "rb");
    if (in == nullptr) return false;
    std::string tempPath;
    std::FILE* out = OpenTempBeside(target, tempPath);
    if (out == nullptr) {
        std::fclose(in);
        return false;
    }
    bool ok = CopyBytes(in, out);
    ok = std::fclose(in) == 0 && ok;
    ok = std::fclose(out) == 0 && ok;  // a full disk may only show up here
    if (ok) ok = ReplaceWith(tempPath, target);
    if (!ok) std::remove(tempPath.c_str());
    return ok;
}

void RunInstaller(const char* sourcePath, const char* installedPath) {
    InstallDialog dialog(nullptr);
    const intptr_t result = dialog.DoModal();
    // Accept alone installs. Escape and the close box end the dialog with IDCANCEL (2), which
    // a test for "not 0" would take for consent; a user who closes the agreement has not
    // agreed to it. A dialog that could not open (-1) has not been agreed to either.
    if (result != InstallDialog::ACCEPTED) {
        Win().MessageBoxA(nullptr, INSTALL_ABORTED_TEXT, INSTALL_CAPTION, MB_OK);
    } else if (CopyInstalledFile(sourcePath, installedPath)) {
        Win().MessageBoxA(nullptr, INSTALL_COMPLETE_TEXT, INSTALL_CAPTION, MB_OK);
    } else {
        Win().MessageBoxA(nullptr, INSTALL_ERROR_TEXT, INSTALL_ERROR_CAPTION, MB_OK);
    }
    Win().exit(0);
    std::abort();  // not reached: the compiler cannot see through the virtual call's [[noreturn]]
}

}  // namespace vt
