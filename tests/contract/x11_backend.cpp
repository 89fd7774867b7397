// The X11 backend in the contract table, on private Xvfb servers of 160 x 120 pixels, one per
// depth, started on first use and kept for the whole program. The 24-bit server is the one
// FLTK (and so every dialog) talks to; the others serve the display services alone, on a
// connection of their own. Each case gets fresh services, its Windows and system directories
// in a temporary XDG folder of its own, and puts paced to the refresh as in a real run.
#include <FL/Fl.H>
#include <FL/x.H>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <map>

#include "contract_backend.h"
#include "platform/x11/x11_display.h"
#include "platform/x11/x11_windows.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "x11/xvfb_server.h"

namespace vt::contract {
namespace {

constexpr int SCREEN_W = 160, SCREEN_H = 120;
constexpr int FLTK_DEPTH = 24;

XvfbServer& ServerFor(int depth) {
    static std::map<int, std::unique_ptr<XvfbServer>> servers;
    auto& server = servers[depth];
    if (!server) server = std::make_unique<XvfbServer>(SCREEN_W, SCREEN_H, depth);
    return *server;
}

// FLTK keeps one display for the life of the process: opened once, on the 24-bit server.
Display* FltkDisplay(const std::string& name) {
    static Display* display = [&] {
        Display* opened = XOpenDisplay(name.c_str());
        if (opened) fl_open_display(opened);
        return opened;
    }();
    return display;
}

class X11Backend final : public ContractBackend {
public:
    // `display` is FLTK's when `owned` is false; otherwise this backend's own connection.
    X11Backend(const std::string& serverName, Display* display, bool owned)
        : m_serverName(serverName), m_temp("vt-contract"),
          m_config("XDG_CONFIG_HOME", m_temp.File("config")),
          m_data("XDG_DATA_HOME", m_temp.File("data")),
          m_pDisplay(display), m_bOwned(owned) {
        m_pGdi = std::make_unique<X11Display>(display);
        m_pWin = std::make_unique<X11Windows>(display, 0, nullptr);
    }
    ~X11Backend() override {
        m_pWin.reset();
        m_pGdi.reset();
        if (m_pForeign) XCloseDisplay(m_pForeign);  // its windows go with it
        if (m_bOwned) XCloseDisplay(m_pDisplay);
    }

    WindowServices& Win() override { return *m_pWin; }
    DisplayServices& Gdi() override { return *m_pGdi; }

    // Another client's top-level window, named as a window manager would read it.
    void AddForeignWindow(const std::string& title) override {
        if (!m_pForeign) m_pForeign = XOpenDisplay(m_serverName.c_str());
        if (!m_pForeign) return;
        const Window window = XCreateSimpleWindow(m_pForeign, DefaultRootWindow(m_pForeign), 0, 0,
                                                  40, 30, 0, 0, 0);
        XStoreName(m_pForeign, window, title.c_str());
        XMapWindow(m_pForeign, window);
        XSync(m_pForeign, False);
    }

    int64_t PacingPeriodNs() override {
        const double hz = m_pGdi->RefreshRate();
        return hz > 0 ? static_cast<int64_t>(1e9 / hz) : 0;
    }

private:
    std::string m_serverName;
    test::TempDir m_temp;
    test::ScopedEnv m_config, m_data;
    Display* m_pDisplay;
    bool m_bOwned;
    Display* m_pForeign = nullptr;
    std::unique_ptr<X11Display> m_pGdi;
    std::unique_ptr<X11Windows> m_pWin;
};

class X11Factory final : public ContractBackendFactory {
public:
    const char* Name() const override { return "x11"; }
    std::unique_ptr<ContractBackend> Make(int depth, std::string* why) const override {
        if (depth == 0) depth = FLTK_DEPTH;
        XvfbServer& server = ServerFor(depth);
        if (!server.Running()) {
            *why = "Xvfb is not available";
            return nullptr;
        }
        if (depth == FLTK_DEPTH) {
            Display* display = FltkDisplay(server.Name());
            if (!display) {
                *why = "the Xvfb server refused a connection";
                return nullptr;
            }
            return std::make_unique<X11Backend>(server.Name(), display, false);
        }
        Display* display = XOpenDisplay(server.Name().c_str());
        if (!display) {
            *why = "the Xvfb server refused a connection";
            return nullptr;
        }
        return std::make_unique<X11Backend>(server.Name(), display, true);
    }
    const char* Lacks(Clause) const override { return nullptr; }
};

}  // namespace

std::vector<const ContractBackendFactory*> ContractBackends() {
    static const X11Factory x11;
    return {&x11};
}

}  // namespace vt::contract
