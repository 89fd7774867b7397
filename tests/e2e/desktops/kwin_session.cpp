/*
 * Runs kwin from a private copy of its binary, sends it input and reads its screen back. The
 * constructor copies the binary, hands its command line and environment to a DesktopSession, then
 * polls Capture() until a first picture arrives, so Ok() also means that pictures work. Each input
 * event runs a short helper client, while a picture comes as a D-Bus reply with the layout and a
 * pipe with the pixels. These methods use m_desktop unchecked, so they need a constructor that got
 * as far as making it.
 */
#include "kwin_session.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

namespace vt::e2e {

namespace {

constexpr const char* kSocket = "vt-kwin";

}  // namespace

std::string FakeInputPath() { return VT_E2E_FAKE_INPUT; }

KwinSession::KwinSession(int width, int height) {
    const std::string installed = FindOnPath("kwin_wayland");
    if (installed.empty()) {
        m_error = "no kwin_wayland";
        return;
    }
    // mkdtemp fills in the X's in place, so each session has its own folder and the copy keeps its
    // plain name.
    char pattern[] = "/tmp/vt-kwin-XXXXXX";
    if (!mkdtemp(pattern)) {
        m_error = "no folder for the copy of kwin_wayland";
        return;
    }
    // Set before the copying, so that the destructor removes the folder even when the copy fails.
    m_copy = std::filesystem::path(pattern) / "kwin_wayland";
    // A plain copy: the file capabilities stay behind.
    std::error_code ec;
    std::filesystem::copy_file(installed, m_copy, ec);
    if (ec) {
        m_error = "cannot copy kwin_wayland: " + ec.message();
        return;
    }
    DesktopSession::Options options;
    options.compositor = {m_copy.string(), "--virtual", "--width", std::to_string(width), "--height",
                          std::to_string(height), "--socket", kSocket};
    options.environment = {{"KWIN_WAYLAND_NO_PERMISSION_CHECKS", "1"},
                           {"KWIN_SCREENSHOT_NO_PERMISSION_CHECKS", "1"},
                           {"QT_QPA_PLATFORM", "offscreen"}};
    options.socket = kSocket;
    options.busNames = {"org.kde.KWin"};
    m_desktop = std::make_unique<DesktopSession>(options);
    // Its screenshot service comes with the plugins, a little after the name.
    if (m_desktop->Ok() && !WaitUntil([&] { return Capture().has_value(); }, kWindowTimeout, milliseconds{50}))
        m_error = "no picture from org.kde.KWin.ScreenShot2: " + m_desktop->LogTail();
}

KwinSession::~KwinSession() {
    // The session ends before the folder with its binary goes. An empty m_copy means that no
    // folder was made.
    m_desktop.reset();
    std::error_code ec;
    if (!m_copy.empty()) std::filesystem::remove_all(m_copy.parent_path(), ec);
}

bool KwinSession::PressKey(uint32_t code) {
    Process tool = m_desktop->StartClient({FakeInputPath(), "key", std::to_string(code)});
    return tool.WaitExit(kExitTimeout) == 0;
}

bool KwinSession::MovePointer(double dx, double dy) {
    Process tool = m_desktop->StartClient({FakeInputPath(), "move", std::to_string(dx), std::to_string(dy)});
    return tool.WaitExit(kExitTimeout) == 0;
}

std::optional<ScreenPicture> KwinSession::Capture() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return std::nullopt;
    sd_bus* bus = m_desktop->Bus();
    sd_bus_message* call =
        bus::NewCall(bus, "org.kde.KWin", "/org/kde/KWin/ScreenShot2", "org.kde.KWin.ScreenShot2", "CaptureWorkspace");
    std::string why;
    sd_bus_message* reply = nullptr;
    if (call && bus::AppendNoOptions(call) >= 0 && sd_bus_message_append(call, "h", fds[1]) >= 0)
        reply = bus::Call(bus, call, why);
    // The message holds its own duplicate of the write end. Ours must close here, or the loop
    // below would never see the pipe's end.
    close(fds[1]);
    // The reply tells the picture's layout; its bytes come through the pipe.
    uint32_t width = 0, height = 0, stride = 0, format = 0;
    if (reply && sd_bus_message_enter_container(reply, 'a', "{sv}") >= 0) {
        const char* key = nullptr;
        while (sd_bus_message_enter_container(reply, 'e', "sv") > 0) {
            sd_bus_message_read(reply, "s", &key);
            uint32_t* field = !strcmp(key, "width") ? &width : !strcmp(key, "height") ? &height
                              : !strcmp(key, "stride") ? &stride : !strcmp(key, "format") ? &format : nullptr;
            if (field)
                sd_bus_message_read(reply, "v", "u", field);
            else
                sd_bus_message_skip(reply, "v");
            sd_bus_message_exit_container(reply);
        }
    }
    sd_bus_message_unref(reply);
    std::vector<unsigned char> bytes;
    unsigned char chunk[65536];
    // A read error also ends the loop; the size check below then refuses the short picture:
    // 640x480 with stride 2560 needs 1,228,800 bytes.
    for (ssize_t n; (n = read(fds[0], chunk, sizeof chunk)) > 0;) bytes.insert(bytes.end(), chunk, chunk + n);
    close(fds[0]);
    // QImage's 32-bit formats (RGB32 4, ARGB32 5, ARGB32_Premultiplied 6): 0xAARRGGBB words.
    if (!width || !height || stride < width * 4 || bytes.size() < size_t(stride) * height ||
        (format != 4 && format != 5 && format != 6))
        return std::nullopt;
    ScreenPicture picture = RgbPicture(int(width), int(height));
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            uint32_t word;
            // Source rows lie stride bytes apart, picture rows width pixels: with width 640 and
            // stride 2560, x=2, y=1 reads byte 2568 and fills raw[642].
            memcpy(&word, &bytes[size_t(y) * stride + x * 4], 4);
            picture.raw[size_t(y) * width + x] = word & 0xffffff;
        }
    return picture;
}

}  // namespace vt::e2e
