// A copy of a program in a folder of its own that any user can reach, for a test that runs it
// as another user: the build tree may sit in a folder only its owner can enter (a home of mode
// 0700, /root), from where that user could not even start it. The copy needs nothing beside
// it (the libraries it links are the system's); it goes with its folder when the test is done.
#pragma once

#include <filesystem>
#include <string>

#include "support/temp_dir.h"

namespace vt::test {

class ProgramCopy {
public:
    explicit ProgramCopy(const std::filesystem::path& program) : m_dir("vt-program") {
        namespace fs = std::filesystem;
        const fs::perms open = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec;
        fs::permissions(m_dir.Path(), open);
        m_path = m_dir.Path() / program.filename();
        fs::copy_file(program, m_path);
        fs::permissions(m_path, open);
    }

    const std::filesystem::path& Path() const { return m_path; }

private:
    TempDir m_dir;
    std::filesystem::path m_path;
};

}  // namespace vt::test
