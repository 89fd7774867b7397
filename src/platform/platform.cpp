#include "platform/platform.h"

#include <cstdio>
#include <cstdlib>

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


PlatformScope::PlatformScope(WindowServices& win, DisplayServices& gdi)
    : m_pPrevWin(g_pWin), m_pPrevGdi(g_pGdi) {
    g_pWin = &win;
    g_pGdi = &gdi;
}

PlatformScope::~PlatformScope() {
    g_pWin = m_pPrevWin;
    g_pGdi = m_pPrevGdi;
}

}  // namespace vt
