#include "platform/platform.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/display_services.h"

namespace vt {

namespace {
WindowServices* g_pWin = nullptr;
DisplayServices* g_pGdi = nullptr;

[[noreturn]] void NoPlatform(const char* which) {
    std::fprintf(stderr, "velvet-tide: %s used with no platform installed\n", which);
    std::abort();
}
}  // namespace

WindowServices& Win() {
    if (!g_pWin) NoPlatform("window services");
    return *g_pWin;
}

DisplayServices& Gdi() {
    if (!g_pGdi) NoPlatform("display services");
    return *g_pGdi;
}


namespace {
// Each frame block starts with a record of who made it, so it goes back to the same maker;
// the pixels follow, one cache line in, so that rows start on a vector boundary.
struct FrameBlockHeader {
    DisplayServices* maker;  // nullptr: the heap
    void* block;             // what the maker returned
};
constexpr size_t FRAME_BLOCK_HEADER = 64;
static_assert(sizeof(FrameBlockHeader) <= FRAME_BLOCK_HEADER);
}  // namespace

uint8_t* AllocateFramePixels(size_t bytes) {
    if (bytes > SIZE_MAX - 2 * FRAME_BLOCK_HEADER) throw std::bad_alloc();
    const size_t total = bytes + FRAME_BLOCK_HEADER;
    FrameBlockHeader header{g_pGdi, nullptr};
    uint8_t* start = nullptr;
    if (g_pGdi) {
        header.block = g_pGdi->AllocFrameBlock(total);
        start = static_cast<uint8_t*>(header.block);
    }
    if (!start) {
        header.maker = nullptr;
        header.block = ::operator new(total, std::align_val_t{FRAME_BLOCK_HEADER});
        start = static_cast<uint8_t*>(header.block);
        std::memset(start, 0, total);
    }
    std::memcpy(start, &header, sizeof header);
    return start + FRAME_BLOCK_HEADER;
}

void FreeFramePixels(uint8_t* pixels) {
    if (!pixels) return;
    FrameBlockHeader header;
    std::memcpy(&header, pixels - FRAME_BLOCK_HEADER, sizeof header);
    if (header.maker)
        header.maker->FreeFrameBlock(header.block);
    else
        ::operator delete(header.block, std::align_val_t{FRAME_BLOCK_HEADER});
}

PlatformScope::PlatformScope(WindowServices& win, DisplayServices& gdi)
    : m_pPrevWin(g_pWin), m_pPrevGdi(g_pGdi) {
    g_pWin = &win;
    g_pGdi = &gdi;
}

PlatformScope::PlatformScope(DisplayServices& gdi) : m_pPrevWin(g_pWin), m_pPrevGdi(g_pGdi) {
    g_pGdi = &gdi;
}

PlatformScope::~PlatformScope() {
    g_pWin = m_pPrevWin;
    g_pGdi = m_pPrevGdi;
}

}  // namespace vt
