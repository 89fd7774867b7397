// An output of the render tool that is either complete or absent: the bytes go to a temporary
// file in the target's directory, which replaces the target only when everything was written
// and closed. "-" writes to standard output instead, and an existing target that is not a
// regular file (a device such as /dev/null, a pipe) is written directly.
#pragma once

#include <cstdio>
#include <string>

namespace vt::render_tool {

class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();  // removes the temporary file unless committed
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Creates the temporary file (or takes standard output for "-"). False with a one-line
    // reason in `error` when the target's directory cannot take it.
    bool Open(const std::string& path, std::string& error);
    std::FILE* Stream() const { return m_pFile; }
    // Flushes and closes, then renames over the target. False with a reason on any failure;
    // the temporary file is then gone and the target untouched.
    bool Commit(std::string& error);

private:
    void Discard();

    std::string m_strPath;
    std::string m_strTarget;    // the file the temporary one replaces (symbolic links resolved)
    std::string m_strTempPath;  // empty for standard output and direct writes
    bool m_bDirect = false;     // writing straight into a device or pipe
    std::FILE* m_pFile = nullptr;
};

}  // namespace vt::render_tool
