// Frame pixel memory: from the heap when no platform is installed (the render tool), from the
// display services when they offer a block of their own, and always handed back to the one
// that made it, even when the platform in force has changed since.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/display_services.h"
#include "platform/platform.h"
#include "platform/sim/sim_desktop.h"

namespace vt {
namespace {

// Display services that answer nothing but frame blocks, which they keep count of.
class BlockMaker : public DisplayServices {
public:
    explicit BlockMaker(bool offers) : m_bOffers(offers) {}
    HDC CreateDCA(const char*, const char*, const char*, const void*) override { return nullptr; }
    int GetDeviceCaps(HDC, int) override { return 0; }
    COLORREF GetNearestColor(HDC, COLORREF c) override { return c; }
    BOOL DeleteDC(HDC) override { return FALSE; }
    HDC CreateCompatibleDC(HDC) override { return nullptr; }
    HBITMAP CreateDIBSection(HDC, const BITMAPINFO*, UINT, void**, void*, DWORD) override { return nullptr; }
    HBITMAP SelectObject(HDC, HBITMAP) override { return nullptr; }
    BOOL DeleteObject(HBITMAP) override { return FALSE; }
    BOOL BitBlt(HDC, int, int, int, int, HDC, int, int, DWORD) override { return FALSE; }
    int StretchDIBits(HDC, int, int, int, int, int, int, int, int, const void*, const BITMAPINFO*,
                      UINT, DWORD) override { return 0; }
    LONG ChangeDisplaySettingsA(DEVMODEA*, DWORD) override { return 0; }
    COLORREF SetTextColor(HDC, COLORREF) override { return 0; }
    int SetBkMode(HDC, int) override { return 0; }
    BOOL TextOutA(HDC, int, int, const char*, int) override { return FALSE; }

    void* AllocFrameBlock(size_t bytes) override {
        if (!m_bOffers) return nullptr;
        m_blocks.emplace_back(bytes, uint8_t{0});
        return m_blocks.back().data();
    }
    void FreeFrameBlock(void* block) override {
        ++m_nFreed;
        for (auto& b : m_blocks)
            if (b.data() == block) b.clear();
    }

    bool m_bOffers;
    std::vector<std::vector<uint8_t>> m_blocks;
    int m_nFreed = 0;
};

bool AllZero(const uint8_t* p, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (p[i] != 0) return false;
    return true;
}

TEST(FramePixels, WithoutAPlatformComeFromTheHeapZeroedAndAligned) {
    uint8_t* pixels = AllocateFramePixels(4097);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(pixels) % 64, 0u);
    EXPECT_TRUE(AllZero(pixels, 4097));
    pixels[4096] = 1;  // the whole block is ours (the sanitizer build checks the bounds)
    FreeFramePixels(pixels);
    FreeFramePixels(nullptr);
}

TEST(FramePixels, TheSimulatedDesktopLeavesItToTheHeap) {
    SimDesktop sim;
    uint8_t* pixels = AllocateFramePixels(100);
    EXPECT_TRUE(AllZero(pixels, 100));
    FreeFramePixels(pixels);
}

TEST(FramePixels, ServicesWithNothingSpecialLeaveItToTheHeap) {
    SimDesktop sim;
    BlockMaker maker(false);
    PlatformScope scope(sim, maker);
    uint8_t* pixels = AllocateFramePixels(100);
    EXPECT_TRUE(AllZero(pixels, 100));
    FreeFramePixels(pixels);
    EXPECT_EQ(maker.m_nFreed, 0);
}

TEST(FramePixels, GoBackToTheServicesThatMadeThem) {
    SimDesktop sim;
    BlockMaker maker(true);
    uint8_t* pixels = nullptr;
    {
        PlatformScope scope(sim, maker);
        pixels = AllocateFramePixels(1000);
    }
    ASSERT_EQ(maker.m_blocks.size(), 1u);
    const uint8_t* block = maker.m_blocks[0].data();
    EXPECT_GE(maker.m_blocks[0].size(), 1000u);
    EXPECT_TRUE(pixels > block && pixels + 1000 <= block + maker.m_blocks[0].size());
    BlockMaker other(true);
    PlatformScope scope(sim, other);
    FreeFramePixels(pixels);
    EXPECT_EQ(maker.m_nFreed, 1);
    EXPECT_EQ(other.m_nFreed, 0);
}

}  // namespace
}  // namespace vt
