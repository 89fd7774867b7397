/*
 * Gives the contract cases a backend to work on, pictures to draw and ways to read the result
 * back. Start makes the backend and must return an empty string before anything else here is used.
 * Pictures then go out through StretchDIBits, and the screen comes back through BitBlt into a
 * 32-bit memory bitmap, whose pixels are returned top row first whatever the storage order. Failed
 * calls are recorded as non-fatal test failures, so a case runs on after them. TearDown ends the
 * backend's life.
 */
#include "contract_support.h"

#include <cstring>

namespace vt::contract {

// ---- colours ----

uint32_t Tone(uint32_t rgb) {
    // Keeps just the top bit of each channel, so the small shifts that 15 and 16-bit screens cause
    // do not matter. 0x84827B becomes 0xFFFF00: 0x84 and 0x82 are at least 0x80, 0x7B is not.
    return (rgb & 0x800000 ? 0xFF0000u : 0u) | (rgb & 0x008000 ? 0x00FF00u : 0u) |
           (rgb & 0x000080 ? 0x0000FFu : 0u);
}

std::vector<uint32_t> Tones(const std::vector<uint32_t>& rgb) {
    std::vector<uint32_t> out;
    out.reserve(rgb.size());
    for (uint32_t p : rgb) out.push_back(Tone(p));
    return out;
}

// ---- headers and pictures ----

int DibStride(int width, int bits) { return (width * (bits == 15 ? 16 : bits) + 31) / 32 * 4; }

Picture::Picture(int w, int h, bool bottomUp, std::initializer_list<uint32_t> topRowFirst)
    : width(w), height(h), pixels(topRowFirst), info(Header(w, bottomUp ? h : -h, 32)) {
    // A wrong count is reported, then resized to w x h, so that the row swaps below and a later
    // StretchDIBits stay inside the vector.
    if (pixels.size() != static_cast<size_t>(w) * static_cast<size_t>(h))
        ADD_FAILURE() << "a picture of " << w << " x " << h << " was given " << pixels.size()
                      << " pixels";
    pixels.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
    // Swapping the outer rows inwards reverses their order in place; with h = 3, rows 0 and 2
    // change places and row 1 stays.
    if (bottomUp)  // stored bottom row first
        for (int y = 0; y < h / 2; ++y)
            std::swap_ranges(pixels.begin() + y * w, pixels.begin() + (y + 1) * w,
                             pixels.begin() + (h - 1 - y) * w);
}

Picture::Picture(int w, int h, uint32_t fill)
    : width(w), height(h), pixels(static_cast<size_t>(w) * static_cast<size_t>(h), fill),
      info(Header(w, -h, 32)) {}

// ---- memory bitmaps ----

MemoryBitmap::MemoryBitmap(DisplayServices& gdi, int width, int height, int bits, uint32_t fill)
    : m_gdi(gdi), m_nWidth(width), m_nHeight(height), m_nBits(bits) {
    m_hDC = gdi.CreateCompatibleDC(nullptr);
    const BITMAPINFO info = Header(width, height, bits);
    m_hBitmap = gdi.CreateDIBSection(m_hDC, &info, DIB_RGB_COLORS, &m_pBits, nullptr, 0);
    // The DC's first bitmap is kept, because the destructor has to put it back.
    if (m_hDC && m_hBitmap) m_hOld = gdi.SelectObject(m_hDC, m_hBitmap);
    // SetPixel writes whole 32-bit values, so fill is ignored at other depths.
    if (Ok() && bits == 32)
        for (int y = 0; y < (height < 0 ? -height : height); ++y)
            for (int x = 0; x < width; ++x) SetPixel(x, y, fill);
}

// The order matters: the contract lets DeleteObject refuse a selected bitmap, so the old one goes
// back in first. Each step checks its handle, since the constructor may have stopped halfway.
MemoryBitmap::~MemoryBitmap() {
    if (m_hDC && m_hOld) m_gdi.SelectObject(m_hDC, m_hOld);
    if (m_hDC) m_gdi.DeleteDC(m_hDC);
    if (m_hBitmap) m_gdi.DeleteObject(m_hBitmap);
}

// Here y counts from the top of the picture, and a positive height means that the bottom row is
// stored first. For a 4 x 3 bottom-up bitmap at 32 bits the stride is 16, so (1, 0) lies in stored
// row 2, at byte 2 * 16 + 4 = 36. Adding x steps by uint32_t, so pixel access is for 32-bit
// bitmaps.
uint32_t* MemoryBitmap::Address(int x, int y) const {
    const int rows = m_nHeight < 0 ? -m_nHeight : m_nHeight;
    const int row = m_nHeight > 0 ? rows - 1 - y : y;
    return reinterpret_cast<uint32_t*>(Bits() + static_cast<size_t>(row) * DibStride(m_nWidth, m_nBits)) + x;
}

// The top byte of a 32-bit pixel carries no colour and may hold anything, so it is masked off
// before comparing.
uint32_t MemoryBitmap::Pixel(int x, int y) const { return *Address(x, y) & 0xFFFFFF; }
void MemoryBitmap::SetPixel(int x, int y, uint32_t rgb) { *Address(x, y) = rgb; }

std::vector<uint32_t> MemoryBitmap::Pixels() const {
    std::vector<uint32_t> out;
    const int rows = m_nHeight < 0 ? -m_nHeight : m_nHeight;
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < m_nWidth; ++x) out.push_back(Pixel(x, y));
    return out;
}

// ---- fixtures ----

std::string ContractFixture::Start(const ContractBackendFactory* factory, Clause clause, int depth) {
    // The clause is asked about first, so no backend is made for a case that will be skipped. The
    // returned text is the reason to skip.
    if (const char* lacks = factory->Lacks(clause))
        return std::string(factory->Name()) + " lacks this: " + lacks;
    std::string why;
    m_pBackend = factory->Make(depth, &why);
    if (!m_pBackend) return std::string(factory->Name()) + " cannot run this here: " + why;
    return {};
}

void ContractFixture::TearDown() {
    // The DC belongs to the backend, so it has to be deleted before the backend is reset.
    if (m_hScreen) m_pBackend->Gdi().DeleteDC(m_hScreen);
    m_hScreen = nullptr;
    m_pBackend.reset();
}

HDC ContractFixture::Screen() {
    // Opened on first use and then shared by the whole case. After a failure the handle stays
    // null, so the next call tries again.
    if (!m_hScreen) {
        m_hScreen = Gdi().CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
        if (!m_hScreen) ADD_FAILURE() << "CreateDCA(\"DISPLAY\") gave no DC";
    }
    return m_hScreen;
}

int ContractFixture::ScreenWidth() { return Gdi().GetDeviceCaps(Screen(), HORZRES); }
int ContractFixture::ScreenHeight() { return Gdi().GetDeviceCaps(Screen(), VERTRES); }

std::vector<uint32_t> ContractFixture::ReadScreen(int x, int y, int width, int height) {
    // The negative height makes the copy top-down. The fill 0x123456 marks any pixel that BitBlt
    // did not write.
    MemoryBitmap copy(Gdi(), width, -height, 32, 0x123456);
    if (!copy.Ok()) {
        ADD_FAILURE() << "no memory bitmap to read the screen into";
        return {};
    }
    if (!Gdi().BitBlt(copy.Dc(), 0, 0, width, height, Screen(), x, y, SRCCOPY))
        ADD_FAILURE() << "BitBlt from the screen failed";
    return copy.Pixels();
}

void ContractFixture::FillScreen(int x, int y, int width, int height, uint32_t rgb) {
    const Picture fill(width, height, rgb);
    if (Put(fill, x, y) == 0) ADD_FAILURE() << "StretchDIBits to the screen failed";
}

int ContractFixture::Put(const Picture& picture, int x, int y, HDC dc) {
    return PutPart(picture, x, y, picture.width, picture.height, 0, 0, dc);
}

// The same width and height serve as source and target size, so nothing is scaled. A null dc means
// the screen.
int ContractFixture::PutPart(const Picture& picture, int x, int y, int width, int height,
                             int xSrc, int ySrc, HDC dc) {
    return Gdi().StretchDIBits(dc ? dc : Screen(), x, y, width, height, xSrc, ySrc, width, height,
                               picture.pixels.data(), &picture.info, DIB_RGB_COLORS, SRCCOPY);
}

// GoogleTest finds this by argument lookup and prints the backend's name in place of a pointer
// value.
void PrintTo(const ContractBackendFactory* factory, std::ostream* out) { *out << factory->Name(); }

std::string BackendName(const testing::TestParamInfo<const ContractBackendFactory*>& info) {
    return info.param->Name();
}

std::string BackendDepthName(
    const testing::TestParamInfo<std::tuple<const ContractBackendFactory*, int>>& info) {
    return std::string(std::get<0>(info.param)->Name()) + "_depth" +
           std::to_string(std::get<1>(info.param));
}

}  // namespace vt::contract
