// A private Xvfb for one test suite or benchmark: started on a free display number (the server
// picks it and writes it to a pipe, -displayfd), stopped when the object goes. Running() is
// false when Xvfb isn't installed or doesn't start, so that callers can skip.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace vt {

class XvfbServer {
public:
    // `extra` arguments go after the standard ones (e.g. "-extension", "MIT-SHM").
    XvfbServer(int width, int height, int depth, const std::vector<std::string>& extra = {});
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    bool Running() const { return m_pid > 0 && !m_name.empty(); }
    // The display name, ":N".
    const std::string& Name() const { return m_name; }

private:
    pid_t m_pid = -1;
    std::string m_name;
};

}  // namespace vt
