// The simulated desktop's set-up and tear-down, call log, failure injection and hooks: what
// both halves (sim_windows.cpp, sim_display.cpp) share.
#include "platform/sim/sim_desktop.h"

#include <algorithm>

namespace vt::sim {

int RunUntilExit(const std::function<void()>& body) {
    try {
        body();
    } catch (const ProcessExit& e) {
        return e.code;
    }
    return -1;
}

// ---- set-up, tear-down ----

namespace {
// A wallpaper in which every channel changes from pixel to pixel, so that a pixel put back in
// the wrong place or the wrong format shows.
uint32_t DefaultWallpaper(int x, int y) {
    const uint32_t r = static_cast<uint32_t>(x * 7 + y * 3) & 0xFF;
    const uint32_t g = static_cast<uint32_t>(x * 3 + y * 11) & 0xFF;
    const uint32_t b = static_cast<uint32_t>(x * 13 + y * 5 + 64) & 0xFF;
    return r << 16 | g << 8 | b;
}
}  // namespace

SimDesktop::SimDesktop(ScreenMode desktop)
    : m_desktop(desktop),
      m_mode(desktop),
      m_accepted{desktop, {640, 480, 16}},
      m_wallpaper(DefaultWallpaper),
      m_scope(*this, *this) {
    SetClockSteps(0, 1);
    m_stockHandle = NewHandle();
    m_stockBitmap.view = {reinterpret_cast<uint8_t*>(&m_stockPixel), 1, 1, 4, kFormat8888, false, nullptr};
    ResizeScreen(desktop);
}

// Nothing to give back to a system: every object is the sim's own. The scope member puts
// back the platform that was installed before.
SimDesktop::~SimDesktop() = default;

// ---- call log, failures, hooks ----

void SimDesktop::Log(const std::string& name, const std::string& args) {
    m_log.push_back({name, args});
    auto hook = m_hooks.find(name);
    if (hook != m_hooks.end() && hook->second) {
        auto run = hook->second;  // a copy: the hook may replace itself
        run();
    }
}

bool SimDesktop::ShouldFail(const std::string& op) {
    auto it = m_failures.find(op);
    if (it == m_failures.end() || it->second == 0) return false;
    if (it->second > 0) --it->second;
    return true;
}

void SimDesktop::Fault(const std::string& what) { m_faults.push_back(what); }

uintptr_t SimDesktop::NewHandle() {
    m_nNextHandle += 4;
    return m_nNextHandle;
}

HWND SimDesktop::NewWindowHandle() { return reinterpret_cast<HWND>(NewHandle()); }

void SimDesktop::FailNext(const std::string& op, int count) { m_failures[op] = count; }
void SimDesktop::StopFailing(const std::string& op) { m_failures.erase(op); }
void SimDesktop::OnCall(const std::string& op, std::function<void()> hook) {
    m_hooks[op] = std::move(hook);
}

size_t SimDesktop::FirstCall(const std::string& name, size_t from) const {
    for (size_t i = from; i < m_log.size(); ++i)
        if (m_log[i].name == name) return i;
    return npos;
}

size_t SimDesktop::LastCall(const std::string& name) const {
    for (size_t i = m_log.size(); i-- > 0;)
        if (m_log[i].name == name) return i;
    return npos;
}

size_t SimDesktop::CallCount(const std::string& name) const {
    return static_cast<size_t>(std::count_if(m_log.begin(), m_log.end(),
                                             [&](const CallRecord& c) { return c.name == name; }));
}

}  // namespace vt::sim
