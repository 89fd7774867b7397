// What the contract cases share: the fixtures that make a backend for each case (or skip it
// with the backend's reason), pictures in plain memory, memory bitmaps, and reading the screen
// back through the seam itself, so that every backend is looked at in the same way.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "contract_backend.h"
#include "support/dib_header.h"

namespace vt::contract {

// ---- colours ----

// Colours with every channel 0 or 255 survive any screen format and any way of widening a
// channel again, so a case can compare them exactly on 15-, 16- and 24-bit screens.
constexpr uint32_t BLACK = 0x000000, WHITE = 0xFFFFFF, RED = 0xFF0000, GREEN = 0x00FF00,
                   BLUE = 0x0000FF, YELLOW = 0xFFFF00, CYAN = 0x00FFFF, MAGENTA = 0xFF00FF;
// A pixel read back (0x00RRGGBB) as the pure colour it stands for: each channel's top bit.
uint32_t Tone(uint32_t rgb);
std::vector<uint32_t> Tones(const std::vector<uint32_t>& rgb);

// ---- headers and pictures ----

using test::Header;  // height < 0 is top-down, > 0 bottom-up
// Bytes from one row to the next: width x bytes per pixel rounded up to four.
int DibStride(int width, int bits);

// A 32-bit picture in plain memory, given top row first and stored in the order its header
// declares. The block holds exactly the pixels, so a read past it is caught by the sanitizer.
struct Picture {
    Picture(int width, int height, bool bottomUp, std::initializer_list<uint32_t> topRowFirst);
    Picture(int width, int height, uint32_t fill);  // top-down, one colour
    int width, height;
    std::vector<uint32_t> pixels;  // as stored
    BITMAPINFO info;
};

// ---- memory bitmaps ----

// A memory DC with a DIB section of its own selected into it, freed in the order a program
// frees them: its old bitmap selected back (when it had one), the DC, then the bitmap.
class MemoryBitmap {
public:
    // height < 0: top-down. Fills it with `fill` (32-bit bitmaps only).
    MemoryBitmap(DisplayServices& gdi, int width, int height, int bits = 32, uint32_t fill = 0);
    ~MemoryBitmap();
    MemoryBitmap(const MemoryBitmap&) = delete;
    MemoryBitmap& operator=(const MemoryBitmap&) = delete;

    bool Ok() const { return m_hDC && m_hBitmap && m_pBits; }
    HDC Dc() const { return m_hDC; }
    // A pixel of a 32-bit bitmap at picture coordinates (row 0 at the top), through the
    // pixel pointer.
    uint32_t Pixel(int x, int y) const;
    void SetPixel(int x, int y, uint32_t rgb);
    std::vector<uint32_t> Pixels() const;  // every pixel, top row first
    uint8_t* Bits() const { return static_cast<uint8_t*>(m_pBits); }

private:
    uint32_t* Address(int x, int y) const;

    DisplayServices& m_gdi;
    int m_nWidth, m_nHeight;  // m_nHeight as given: > 0 bottom-up
    int m_nBits;
    HDC m_hDC = nullptr;
    HBITMAP m_hBitmap = nullptr;
    HBITMAP m_hOld = nullptr;
    void* m_pBits = nullptr;
};

// ---- fixtures ----

class ContractFixture : public testing::Test {
protected:
    // Makes the backend with a screen of `depth`; returns why the case cannot run on it
    // (empty when it can).
    std::string Start(const ContractBackendFactory* factory, Clause clause, int depth);
    void TearDown() override;

    ContractBackend& Backend() { return *m_pBackend; }
    DisplayServices& Gdi() { return m_pBackend->Gdi(); }
    WindowServices& Win() { return m_pBackend->Win(); }
    // The display DC, made on first use; deleted after the case.
    HDC Screen();
    int ScreenWidth();
    int ScreenHeight();

    // The screen's rectangle as 0x00RRGGBB pixels, top row first, read with BitBlt into a
    // 32-bit memory bitmap.
    std::vector<uint32_t> ReadScreen(int x, int y, int width, int height);
    // Paints a rectangle of the screen one colour with StretchDIBits.
    void FillScreen(int x, int y, int width, int height, uint32_t rgb);
    // StretchDIBits of the whole of `picture`, unscaled, to (x, y) of `dc` (the screen when
    // nullptr); from (xSrc, ySrc) of the picture, width x height.
    int Put(const Picture& picture, int x, int y, HDC dc = nullptr);
    int PutPart(const Picture& picture, int x, int y, int width, int height, int xSrc, int ySrc,
                HDC dc = nullptr);

private:
    std::unique_ptr<ContractBackend> m_pBackend;
    HDC m_hScreen = nullptr;
};

// Cases that run on each backend's usual screen.
class ContractTest : public ContractFixture,
                     public testing::WithParamInterface<const ContractBackendFactory*> {
protected:
    std::string Begin(Clause clause) { return Start(GetParam(), clause, 0); }
};

// Cases that run on screens of each depth.
class ContractDepthTest
    : public ContractFixture,
      public testing::WithParamInterface<std::tuple<const ContractBackendFactory*, int>> {
protected:
    int Depth() const { return std::get<1>(GetParam()); }
    std::string Begin(Clause clause) { return Start(std::get<0>(GetParam()), clause, Depth()); }
};

// A failing case names its backend rather than the factory's address.
void PrintTo(const ContractBackendFactory* factory, std::ostream* out);

std::string BackendName(const testing::TestParamInfo<const ContractBackendFactory*>& info);
std::string BackendDepthName(
    const testing::TestParamInfo<std::tuple<const ContractBackendFactory*, int>>& info);

}  // namespace vt::contract

// The first line of every case: makes the backend, or skips the case with the reason the
// backend gives for not honouring `clause` (or for having no such screen here).
#define CONTRACT_CASE(clause)                                   \
    do {                                                        \
        const std::string contractWhy_ = Begin(clause);         \
        if (!contractWhy_.empty()) GTEST_SKIP() << contractWhy_; \
    } while (0)

#define CONTRACT_BACKENDS(suite)                                                        \
    INSTANTIATE_TEST_SUITE_P(Backends, suite,                                           \
                             testing::ValuesIn(::vt::contract::ContractBackends()),     \
                             ::vt::contract::BackendName)
