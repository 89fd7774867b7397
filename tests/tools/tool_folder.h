// A fixture for running velvet-tide-render as a real process in a scratch folder of its own:
// the output folder, the logs beside it, and the checks every refusal shares.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "support/program_copy.h"
#include "support/temp_dir.h"
#include "tool_process.h"

namespace vt::render_tool::test {

class ToolFolder : public ::testing::Test {
protected:
    explicit ToolFolder(const char* name) : m_temp(name), m_root(m_temp.Path()) {}

    void SetUp() override {
        namespace fs = std::filesystem;
        m_dir = m_root / "out";
        fs::create_directories(m_dir);
        fs::create_directories(m_root / "logs");
        // Reachable and writable by the ordinary user some cases run as.
        fs::permissions(m_root, fs::perms(0755));
        fs::permissions(m_dir, fs::perms(0777));
        fs::permissions(m_root / "logs", fs::perms(0777));
    }

    // As an ordinary user, the tool runs from a copy that user can reach (the build tree may
    // be in a folder only its owner enters).
    // A run still going after `limit` is killed and counts as not ended.
    ToolResult Run(std::vector<std::string> args, bool ordinaryUser = false,
                   std::chrono::seconds limit = std::chrono::seconds(60)) {
        if (ordinaryUser && !m_copy) m_copy = std::make_unique<::vt::test::ProgramCopy>(VT_RENDER_TOOL);
        return RunTool({std::move(args), m_dir.string(), (m_root / "logs").string(), ordinaryUser,
                        ordinaryUser ? m_copy->Path().string() : std::string(VT_RENDER_TOOL), limit});
    }
    void Write(const std::string& name, const std::string& text) { std::ofstream(m_dir / name) << text; }
    std::string Read(const std::string& name) const { return FileText((m_dir / name).string()); }

    // Every name in the output folder and its subfolders (links not followed).
    std::set<std::string> Entries() const { return ::vt::test::Entries(m_dir); }

    // Exit 2 with exactly one line on stderr holding `says`, nothing on stdout.
    static void ExpectRefused(const ToolResult& r, const std::string& says) {
        EXPECT_TRUE(r.ended);
        EXPECT_EQ(r.exitCode, 2) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(r.err.rfind("velvet-tide-render: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(says), std::string::npos) << r.err;
        EXPECT_TRUE(r.out.empty());
    }

    ::vt::test::TempDir m_temp;
    std::unique_ptr<::vt::test::ProgramCopy> m_copy;
    std::filesystem::path m_root, m_dir;
};

}  // namespace vt::render_tool::test
