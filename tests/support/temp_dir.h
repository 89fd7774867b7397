// A folder of a test's own under the system's temporary folder, removed with all it holds once
// the test is done, also where the test took its own permissions away.
#pragma once

#include <filesystem>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <system_error>

namespace vt::test {

class TempDir {
public:
    // Named `prefix` and a random tail; made with the usual permissions (so that a child run as
    // an ordinary user can reach it once the test opens it up).
    explicit TempDir(const std::string& prefix = "vt-test") {
        std::random_device seed;
        for (int attempt = 0; attempt < 100; ++attempt) {
            m_path = std::filesystem::temp_directory_path() /
                     (prefix + "-" + std::to_string(seed()) + "-" + std::to_string(seed()));
            // create_directory is false for a name already there: someone else's, try another.
            if (std::filesystem::create_directory(m_path)) return;
        }
        throw std::runtime_error("no fresh temporary folder for " + prefix);
    }
    ~TempDir() {
        // Write and search permission back on every folder first, or an ordinary user could not
        // empty a folder the test made read-only.
        namespace fs = std::filesystem;
        std::error_code ec;
        fs::permissions(m_path, fs::perms::owner_all, fs::perm_options::add, ec);
        for (auto it = fs::recursive_directory_iterator(m_path, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec))
            if (it->is_directory(ec) && !it->is_symlink(ec))
                fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(m_path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    // The path of `name` in the folder, as a string.
    std::string File(const std::string& name) const { return (m_path / name).string(); }

private:
    std::filesystem::path m_path;
};

// Every name in `folder` and its subfolders, relative to it (links are listed, never followed):
// what a test compares to see that nothing was left behind.
inline std::set<std::string> Entries(const std::filesystem::path& folder,
                                     const std::filesystem::path& sub = {}) {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder / sub)) {
        const std::filesystem::path name = sub / e.path().filename();
        names.insert(name.string());
        if (std::filesystem::is_directory(e.symlink_status())) names.merge(Entries(folder, name));
    }
    return names;
}

}  // namespace vt::test
