// The Win32 backend in the contract table: the real Windows calls, under Wine in the tests.
// The screen is the one the program runs on (Windows cannot show a second depth beside it), so
// a case asks for the depth the screen has, and is skipped for the others. The program is built
// twice, for a 24-bit and a 16-bit screen (VT_CONTRACT_SCREEN: "w24", "w16", its name in the
// table), and CTest gives each its screen. Each case gets fresh services and the system's own
// Windows and system directories.
#include "contract_backend.h"
#include "platform/win32/win32_api.h"
#include "platform/win32/win32_display.h"
#include "platform/win32/win32_windows.h"

#include <vector>

namespace vt::contract {
namespace {

// The depth of the screen as the program measures it: 15 and 16 told apart by the nearest
// colour of a 5-5-5 green, true colour as 24.
int ScreenDepth() {
    ::HDC screen = ::CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    if (!screen) return 0;
    int bits = ::GetDeviceCaps(screen, BITSPIXEL);
    if (bits == 16 && ::GetNearestColor(screen, 0x00100810) != 0x00100810) bits = 15;
    if (bits == 32) bits = 24;
    ::DeleteDC(screen);
    return bits;
}

// Wine's ntdll says so by exporting its version.
bool UnderWine() {
    const ::HMODULE ntdll = ::GetModuleHandleA("ntdll.dll");
    return ntdll && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

class Win32Backend final : public ContractBackend {
public:
    ~Win32Backend() override {
        for (::HWND window : m_foreign) ::DestroyWindow(window);
    }
    WindowServices& Win() override { return m_win; }
    DisplayServices& Gdi() override { return m_gdi; }

    // A window of the desktop's own class (any top-level window will do for FindWindowA).
    void AddForeignWindow(const std::string& title) override {
        ::HWND window = ::CreateWindowExA(0, "STATIC", title.c_str(), WS_POPUP | WS_VISIBLE, 0, 0,
                                          40, 30, nullptr, nullptr, ::GetModuleHandleA(nullptr), nullptr);
        if (window) m_foreign.push_back(window);
    }

    int64_t PacingPeriodNs() override { return m_gdi.RefreshPeriodNs(); }

private:
    Win32Display m_gdi;
    Win32Windows m_win;
    std::vector<::HWND> m_foreign;
};

class Win32Factory final : public ContractBackendFactory {
public:
    const char* Name() const override { return VT_CONTRACT_SCREEN; }
    std::unique_ptr<ContractBackend> Make(int depth, std::string* why) const override {
        const int screen = ScreenDepth();
        if (depth != 0 && depth != screen) {
            *why = "the screen here is " + std::to_string(screen) + "-bit (one depth at a time)";
            return nullptr;
        }
        return std::make_unique<Win32Backend>();
    }
    // The backend only forwards, so what it lacks is what the system under it lacks: nothing
    // on Windows; under Wine two answers of its own.
    const char* Lacks(Clause clause) const override {
        if (!UnderWine()) return nullptr;
        switch (clause) {
            case Clause::DeleteSelectedBitmap:
                return "under Wine, DeleteObject of a selected bitmap succeeds and frees it once "
                       "it is selected out (Windows refuses it)";
            default: return nullptr;
        }
    }
};

}  // namespace

std::vector<const ContractBackendFactory*> ContractBackends() {
    static const Win32Factory win32;
    return {&win32};
}

}  // namespace vt::contract
