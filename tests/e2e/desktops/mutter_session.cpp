/*
 * Starts a headless mutter, sends it input over D-Bus and takes pictures of its monitor through a
 * screen cast. The constructor opens one remote-desktop session, whose object path PressKey() and
 * MovePointer() use for as long as the object lives. Capture() instead makes a new cast for each
 * picture: StartScreenCast() leaves the cast's path and its pipewire node in members, a gst-launch
 * client writes one frame from that node to a file, and the cast is stopped before the file is
 * read.
 */
#include "mutter_session.h"

#include <fstream>
#include <iterator>

namespace vt::e2e {

namespace {

constexpr const char* kSocket = "vt-mutter";
constexpr const char* kRemoteDesktop = "org.gnome.Mutter.RemoteDesktop";
constexpr const char* kScreenCast = "org.gnome.Mutter.ScreenCast";

DesktopSession::Options MutterOptions(int width, int height) {
    DesktopSession::Options options;
    options.compositor = {"mutter", "--headless", "--virtual-monitor", std::to_string(width) + "x" + std::to_string(height),
                          "--wayland", "--no-x11", "--wayland-display", kSocket};
    options.socket = kSocket;
    // All three names are waited for, so the constructor can call the remote desktop at once and
    // Capture() the screen cast.
    options.busNames = {"org.gnome.Mutter.IdleMonitor", kRemoteDesktop, kScreenCast};
    return options;
}

// An object path out of a reply whose one value is one.
std::string ReadPath(sd_bus_message* reply) {
    // Takes over the reply, null included, and gives "" for a failed call. The path points into
    // the message, so it is copied before the unref.
    const char* path = nullptr;
    std::string result = reply && sd_bus_message_read(reply, "o", &path) >= 0 && path ? path : "";
    sd_bus_message_unref(reply);
    return result;
}

// Stores the stream's node id in the uint32_t given at registration, which is m_node. Returning 0
// lets other handlers see the signal too.
int OnStreamAdded(sd_bus_message* signal, void* data, sd_bus_error*) {
    sd_bus_message_read(signal, "u", static_cast<uint32_t*>(data));
    return 0;
}

}  // namespace

MutterSession::MutterSession(int width, int height)
    : m_width(width), m_height(height), m_desktop(MutterOptions(width, height)) {
    if (!m_desktop.Ok()) return;
    if (!StartRemoteDesktop()) m_desktop.Fail("no remote-desktop session: " + m_desktop.LogTail());
}

MutterSession::~MutterSession() = default;

// CreateSession only gives the session's object path; Start on that path makes it active. The path
// stays in m_remoteSession for the input calls.
bool MutterSession::StartRemoteDesktop() {
    std::string why;
    sd_bus* bus = m_desktop.Bus();
    m_remoteSession = ReadPath(bus::Call(
        bus, bus::NewCall(bus, kRemoteDesktop, "/org/gnome/Mutter/RemoteDesktop", kRemoteDesktop, "CreateSession"), why));
    if (m_remoteSession.empty()) return false;
    sd_bus_message* reply = bus::Call(
        bus, bus::NewCall(bus, kRemoteDesktop, m_remoteSession.c_str(), "org.gnome.Mutter.RemoteDesktop.Session", "Start"),
        why);
    // The pointer is only compared with null after this, never followed.
    sd_bus_message_unref(reply);
    return reply != nullptr;
}

bool MutterSession::PressKey(uint32_t code) {
    sd_bus* bus = m_desktop.Bus();
    // 1 presses and 0 releases, each with a reply awaited, so the order holds. An int because
    // sd-bus reads a "b" argument as one. If the press fails, no release is sent.
    for (int pressed : {1, 0}) {
        sd_bus_message* call = bus::NewCall(bus, kRemoteDesktop, m_remoteSession.c_str(),
                                            "org.gnome.Mutter.RemoteDesktop.Session", "NotifyKeyboardKeycode");
        if (!call || sd_bus_message_append(call, "ub", code, pressed) < 0) return false;
        std::string why;
        sd_bus_message* reply = bus::Call(bus, call, why);
        if (!reply) return false;
        sd_bus_message_unref(reply);
    }
    return true;
}

bool MutterSession::MovePointer(double dx, double dy) {
    sd_bus* bus = m_desktop.Bus();
    sd_bus_message* call = bus::NewCall(bus, kRemoteDesktop, m_remoteSession.c_str(),
                                        "org.gnome.Mutter.RemoteDesktop.Session", "NotifyPointerMotionRelative");
    if (!call || sd_bus_message_append(call, "dd", dx, dy) < 0) return false;
    std::string why;
    sd_bus_message* reply = bus::Call(bus, call, why);
    sd_bus_message_unref(reply);
    return reply != nullptr;
}

bool MutterSession::StartScreenCast() {
    // The two daemons start with the first picture and serve the later ones.
    if (!m_pipewire.Started()) {
        m_pipewire = m_desktop.StartClient({"pipewire"}, {}, (m_desktop.RuntimeDir() / "pipewire.log").string());
        // The socket has to exist before wireplumber starts, as it connects to pipewire as a
        // client.
        if (!WaitUntil([&] { return std::filesystem::exists(m_desktop.RuntimeDir() / "pipewire-0"); }, kWindowTimeout))
            return false;
        m_wireplumber =
            m_desktop.StartClient({"wireplumber"}, {}, (m_desktop.RuntimeDir() / "wireplumber.log").string());
    }
    // 0 stands for no node yet. Without this reset the wait below would end at once with the
    // previous picture's node.
    m_node = 0;
    std::string why;
    sd_bus* bus = m_desktop.Bus();
    sd_bus_message* call = bus::NewCall(bus, kScreenCast, "/org/gnome/Mutter/ScreenCast", kScreenCast, "CreateSession");
    if (!call || bus::AppendNoOptions(call) < 0) return false;
    const std::string session = ReadPath(bus::Call(bus, call, why));
    if (session.empty()) return false;
    call = bus::NewCall(bus, kScreenCast, session.c_str(), "org.gnome.Mutter.ScreenCast.Session", "RecordMonitor");
    if (!call || sd_bus_message_append(call, "s", "Meta-0") < 0 || bus::AppendNoOptions(call) < 0) return false;
    const std::string stream = ReadPath(bus::Call(bus, call, why));
    if (stream.empty()) return false;
    sd_bus_slot* slot = nullptr;
    // The match is in place before Start, because the signal may arrive as soon as the stream
    // starts and would be missed by a later one.
    sd_bus_match_signal(bus, &slot, kScreenCast, stream.c_str(), "org.gnome.Mutter.ScreenCast.Stream",
                        "PipeWireStreamAdded", OnStreamAdded, &m_node);
    sd_bus_message* reply =
        bus::Call(bus, bus::NewCall(bus, kScreenCast, session.c_str(), "org.gnome.Mutter.ScreenCast.Session", "Start"), why);
    sd_bus_message_unref(reply);
    const bool added = reply && WaitUntil([&] {
        m_desktop.ProcessBus();
        // Sleeps only when ProcessBus() brought no node, for at most 20,000 microseconds (20 ms),
        // so that the overall timeout is still checked.
        if (!m_node) sd_bus_wait(bus, 20'000);
        return m_node != 0;
    }, kWindowTimeout);
    // Dropping the slot ends the match, so no later signal writes to m_node.
    sd_bus_slot_unref(slot);
    m_castSession = session;
    return added;
}

std::optional<ScreenPicture> MutterSession::Capture() {
    if (!StartScreenCast()) return std::nullopt;
    const std::string file = (m_desktop.RuntimeDir() / "frame.rgb").string();
    // A frame left from an earlier picture must not pass for this one if gst-launch writes
    // nothing.
    std::filesystem::remove(file);
    // A stream of its own for each picture: mutter sends a stream's first frame at once, and
    // later ones only when the screen changes.
    Process gst = m_desktop.StartClient(
        {"gst-launch-1.0", "-q", "pipewiresrc", "path=" + std::to_string(m_node), "num-buffers=1", "!", "videoconvert",
         "!", "video/x-raw,format=RGB", "!", "multifilesink", "location=" + file},
        {}, (m_desktop.RuntimeDir() / "gst.log").string());
    const bool read = gst.WaitExit(kScreenTimeout) == 0;
    std::string why;
    // The cast is stopped whether or not the frame was read, so casts don't pile up over repeated
    // pictures. A failed Stop is ignored, since the frame's result is already known.
    sd_bus_message_unref(bus::Call(m_desktop.Bus(),
                                   bus::NewCall(m_desktop.Bus(), kScreenCast, m_castSession.c_str(),
                                                "org.gnome.Mutter.ScreenCast.Session", "Stop"),
                                   why));
    if (!read) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Three bytes a pixel with no row padding: 640x480 gives 921,600. The size must match exactly,
    // so a short, padded or empty file gives no picture.
    const size_t size = size_t(m_width) * m_height * 3;
    if (bytes.size() != size) return std::nullopt;
    return PictureOfRgbBytes(m_width, m_height, bytes.data());
}

}  // namespace vt::e2e
