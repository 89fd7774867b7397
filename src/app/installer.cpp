// The copy is the one place where the installer can do harm: opening the target with "wb"
// and copying into it would empty an installed saver before the first byte of the new one is
// read, and a read or write failing half-way would leave a truncated .scr behind while the
// user is told all went well. So the copy goes through a ReplacingFile, which takes the
// target's place only when it is known to be complete.
#include "app/installer.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "ui/install_dialog.h"
#include "platform/window_services.h"
#include "platform/platform.h"
#include "platform/replacing_file.h"
#include "platform/win_types.h"

namespace vt {

namespace {

constexpr size_t COPY_BLOCK = 64 * 1024;

// Copies until the end of `in`; false on any read or write error.
bool CopyBytes(std::FILE* in, std::FILE* out) {
    std::vector<char> block(COPY_BLOCK);
    for (;;) {
        const size_t got = std::fread(block.data(), 1, block.size(), in);
        if (got > 0 && std::fwrite(block.data(), 1, got, out) != got) return false;
        if (got < block.size()) return std::ferror(in) == 0 && std::feof(in) != 0;
    }
}

}  // namespace

bool CopyInstalledFile(const std::string& source, const std::string& target) {
    if (target.empty()) return false;  // no system directory: nowhere that is the user's
    std::FILE* in = std::fopen(source.c_str(), "rb");
    if (in == nullptr) return false;
    // A link at the installed name gives way to the copy: written through, it would put a
    // program (and its execute bits) into whatever file the link names.
    ReplacingFile out(target, ReplaceRules{.replaceLink = true});
#ifndef _WIN32
    // The installed copy is a program: it gets the permissions of the file it was copied
    // from, execute bits included, whatever the old copy had.
    struct stat st;
    if (out.IsOpen() && fstat(fileno(in), &st) == 0) fchmod(fileno(out.Stream()), st.st_mode & 0777);
#endif
    bool ok = out.IsOpen() && CopyBytes(in, out.Stream());
    ok = std::fclose(in) == 0 && ok;
    return ok && out.Commit();
}

void RunInstaller(const char* sourcePath, const char* installedPath) {
    InstallDialog dialog(nullptr);
    const intptr_t result = dialog.DoModal();
    // Accept alone installs. Escape and the close box end the dialog with IDCANCEL (2), which
    // a test for "not 0" would take for consent; a user who closes the agreement has not
    // agreed to it. A dialog that could not open (-1) has not been agreed to either.
    if (result != InstallDialog::ACCEPTED) {
        Win().MessageBoxA(nullptr, INSTALL_ABORTED_TEXT, INSTALL_CAPTION, MB_OK);
    } else if (installedPath[0] != 0 && Win().MakeFolderFor(installedPath) &&
               CopyInstalledFile(sourcePath, installedPath)) {
        Win().MessageBoxA(nullptr, INSTALL_COMPLETE_TEXT, INSTALL_CAPTION, MB_OK);
    } else {
        Win().MessageBoxA(nullptr, INSTALL_ERROR_TEXT, INSTALL_ERROR_CAPTION, MB_OK);
    }
    Win().exit(0);
    std::abort();  // not reached: the compiler cannot see through the virtual call's [[noreturn]]
}

}  // namespace vt
