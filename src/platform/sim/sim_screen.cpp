// The simulated screen: its pixel store, the modes it can be switched to, what it reports of
// itself, and what a test reads back from it.
//
// Implements: SimDisplay's set-up and inspection, GetDeviceCaps, GetNearestColor and
// ChangeDisplaySettingsA. Lacks: refresh rates, several monitors, flags other than 0 (refused
// with DISP_CHANGE_BADFLAGS), and stored settings (a switch lasts as long as the desktop).
//
// Model choices, so that a test can predict every answer:
// - A mode switch repaints the desktop: the pixel store takes the new size and format and the
//   wallpaper is drawn again (a "switch" to the mode in force changes nothing).
// - GetNearestColor answers as every backend does (platform/common NearestColour), so that a
//   program tells the two 16-bit formats apart: RGB(16, 8, 16) comes back as RGB(8, 0, 8) from
//   a 5-5-5 screen and unchanged from a 5-6-5 one.
#include <algorithm>
#include <stdexcept>

#include "platform/common/pixel_layout.h"
#include "platform/sim/sim_display.h"

namespace vt::sim {

namespace {

constexpr LONG DISP_CHANGE_BADFLAGS = -4;

// A wallpaper in which every channel changes from pixel to pixel, so that a pixel put back in
// the wrong place or the wrong format shows.
uint32_t DefaultWallpaper(int x, int y) {
    const uint32_t r = static_cast<uint32_t>(x * 7 + y * 3) & 0xFF;
    const uint32_t g = static_cast<uint32_t>(x * 3 + y * 11) & 0xFF;
    const uint32_t b = static_cast<uint32_t>(x * 13 + y * 5 + 64) & 0xFF;
    return r << 16 | g << 8 | b;
}

}  // namespace

SimDisplay::SimDisplay(SimLog& log, ScreenMode desktop, std::function<void(int, int)> resized)
    : m_log(log),
      m_resized(std::move(resized)),
      m_desktop(desktop),
      m_mode(desktop),
      m_accepted{desktop, {640, 480, 16}},
      m_wallpaper(DefaultWallpaper),
      m_objects([&log] { return log.NewHandle(); }) {
    // The stock bitmap is one pixel, as the system's default bitmap of a memory DC.
    m_objects.Stock().data.view = PackedView(reinterpret_cast<uint8_t*>(&m_stockPixel), 1, 1, LAYOUT_8888);
    ResizeScreen(desktop);
}

// Nothing to give back to a system: every object is the desktop's own.
SimDisplay::~SimDisplay() = default;

// ---- set-up and inspection ----

void SimDisplay::SetAcceptedModes(std::vector<ScreenMode> modes) { m_accepted = std::move(modes); }

void SimDisplay::SetWallpaper(std::function<uint32_t(int x, int y)> rgb) {
    m_wallpaper = std::move(rgb);
    ResizeScreen(m_mode);
}

uint32_t SimDisplay::ScreenRaw(int x, int y) const {
    const PixelView screen = ScreenView();
    if (x < 0 || y < 0 || x >= screen.format.width || y >= screen.format.rows)
        throw std::out_of_range("ScreenRaw outside the screen");
    return ReadRaw(screen, x, y);
}

uint32_t SimDisplay::ScreenPixel(int x, int y) const {
    return RgbOfPixel(ScreenLayout(m_mode.bits), ScreenRaw(x, y));
}

std::vector<uint32_t> SimDisplay::ScreenSnapshot() const {
    const PixelView screen = ScreenView();
    std::vector<uint32_t> out;
    out.reserve(static_cast<size_t>(m_mode.width) * static_cast<size_t>(m_mode.height));
    for (int y = 0; y < m_mode.height; ++y)
        for (int x = 0; x < m_mode.width; ++x) out.push_back(ReadColour(screen, x, y));
    return out;
}

// ---- the pixel store ----

void SimDisplay::ResizeScreen(ScreenMode mode) {
    const PixelLayout layout = ScreenLayout(mode.bits);
    if (layout.bytesPerPixel == 0 || mode.width <= 0 || mode.height <= 0)
        throw std::invalid_argument("the simulated desktop has no screen mode " +
                                    std::to_string(mode.width) + "x" + std::to_string(mode.height) +
                                    "x" + std::to_string(mode.bits));
    m_mode = mode;
    // Exactly the bytes the pixels take, so that a copy running past the screen is caught by
    // the address sanitizer rather than landing in slack.
    const size_t bytes = static_cast<size_t>(mode.width) * static_cast<size_t>(mode.height) *
                         static_cast<size_t>(layout.bytesPerPixel);
    m_screen.reset(new uint8_t[bytes]());
    const PixelView screen = ScreenView();
    for (int y = 0; y < mode.height; ++y)
        for (int x = 0; x < mode.width; ++x) WriteRaw(screen, x, y, PixelOfRgb(layout, m_wallpaper(x, y)));
}

PixelView SimDisplay::ScreenView() const {
    return PackedView(m_screen.get(), m_mode.width, m_mode.height, ScreenLayout(m_mode.bits));
}

// ---- what the screen says of itself ----

int SimDisplay::GetDeviceCaps(HDC dc, int index) {
    m_log.Record(Op::GetDeviceCaps, dc, index);
    if (!FindDc(dc)) {
        m_log.Fault("GetDeviceCaps on an unknown DC");
        return 0;
    }
    switch (index) {
        case HORZRES: return m_mode.width;
        case VERTRES: return m_mode.height;
        case BITSPIXEL: return m_mode.bits == 15 ? 16 : m_mode.bits;  // both 16-bit formats say 16
        case VREFRESH: return m_nRefreshHz;
        default: return 0;
    }
}

COLORREF SimDisplay::GetNearestColor(HDC dc, COLORREF colour) {
    m_log.Record(Op::GetNearestColor, dc, colour);
    if (!FindDc(dc)) {
        m_log.Fault("GetNearestColor on an unknown DC");
        return 0xFFFFFFFF;  // CLR_INVALID
    }
    return NearestColour(ScreenLayout(m_mode.bits), colour);
}

// ---- display settings ----

// Logged: the requested width, height, bits and fields, then the flags (for nullptr: the flags).
LONG SimDisplay::ChangeDisplaySettingsA(DEVMODEA* mode, DWORD flags) {
    if (mode) m_log.Record(Op::ChangeDisplaySettingsA, mode->dmPelsWidth, mode->dmPelsHeight,
                           mode->dmBitsPerPel, mode->dmFields, flags);
    else m_log.Record(Op::ChangeDisplaySettingsA, flags);
    ModeChange change{};
    if (mode) change.mode = *mode;
    change.nullMode = mode == nullptr;
    change.flags = flags;
    auto answer = [&](LONG result) {
        change.result = result;
        m_modeChanges.push_back(change);
        return result;
    };
    if (m_log.ShouldFail(Op::ChangeDisplaySettingsA)) return answer(DISP_CHANGE_FAILED);
    if (flags != 0) return answer(DISP_CHANGE_BADFLAGS);  // only "for this session" is simulated

    ScreenMode wanted = m_desktop;  // nullptr: back to the desktop's own mode
    if (mode) {
        wanted = m_mode;
        if (mode->dmFields & DM_PELSWIDTH) wanted.width = static_cast<int>(mode->dmPelsWidth);
        if (mode->dmFields & DM_PELSHEIGHT) wanted.height = static_cast<int>(mode->dmPelsHeight);
        if (mode->dmFields & DM_BITSPERPEL) wanted.bits = static_cast<int>(mode->dmBitsPerPel);
    }
    // The system speaks of 16 bits for both 16-bit formats.
    auto matches = [&](const ScreenMode& m) {
        const int reported = m.bits == 15 ? 16 : m.bits;
        return m.width == wanted.width && m.height == wanted.height &&
               (m.bits == wanted.bits || reported == wanted.bits);
    };
    auto found = std::find_if(m_accepted.begin(), m_accepted.end(), matches);
    if (mode && found == m_accepted.end()) return answer(DISP_CHANGE_BADMODE);
    const ScreenMode next = mode ? *found : m_desktop;
    if (!(next == m_mode)) {
        ResizeScreen(next);
        if (m_resized) m_resized(next.width, next.height);
    }
    return answer(DISP_CHANGE_SUCCESSFUL);
}

}  // namespace vt::sim
