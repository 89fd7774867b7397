// The running file on a POSIX system (what it does and lacks: running_file.h).
#include "platform/running_file.h"

#include <unistd.h>

#include <climits>
#include <string_view>

namespace vt {

std::string RunningFile(const char* fallback) {
    char path[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return fallback ? fallback : "velvet-tide";
    std::string file(path, static_cast<size_t>(n));
    // A file replaced while it runs (installed over itself) is reported with this mark.
    constexpr std::string_view DELETED = " (deleted)";
    if (file.ends_with(DELETED)) file.resize(file.size() - DELETED.size());
    return file;
}

}  // namespace vt
