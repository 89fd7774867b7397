// The resources of the built Velvet Tide.scr, read back from the file with the system's own
// calls: icon 128 at 32x32 and 16x16 with the shared artwork, the application title, the
// version, and dialogs 102, 130 and 131 byte for byte as DoModal builds them from the
// templates; and the file itself, shipped stripped. The file sits beside this test program.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/common/icon_art.h"
#include "platform/win32/dialog_resource.h"
#include "platform/win32/win32_api.h"
#include "ui/dialog_templates.h"

namespace vt {
namespace {

std::string BesideThisProgram(const char* name) {
    char path[MAX_PATH];
    const ::DWORD n = ::GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string dir(path, n);
    return dir.substr(0, dir.find_last_of('\\') + 1) + name;
}

class ScrResources : public ::testing::Test {
protected:
    void SetUp() override {
        // The trackbars of dialog 102 are common controls.
        ::INITCOMMONCONTROLSEX controls{sizeof controls, ICC_BAR_CLASSES};
        ::InitCommonControlsEx(&controls);
        m_path = BesideThisProgram("Velvet Tide.scr");
        m_module = ::LoadLibraryExA(m_path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(m_module, nullptr) << "cannot open " << m_path;
    }
    void TearDown() override {
        if (m_module) ::FreeLibrary(m_module);
    }

    std::vector<uint8_t> Resource(int id, LPCSTR type) const {
        ::HRSRC found = ::FindResourceA(m_module, MAKEINTRESOURCEA(id), type);
        if (!found) return {};
        const auto* data = static_cast<const uint8_t*>(::LockResource(::LoadResource(m_module, found)));
        return {data, data + ::SizeofResource(m_module, found)};
    }

    std::string m_path;
    ::HMODULE m_module = nullptr;
};

TEST_F(ScrResources, TheTitleIsString57344) {
    char title[64] = {};
    EXPECT_GT(::LoadStringA(m_module, 57344, title, sizeof title), 0);
    EXPECT_STREQ(title, "SCRNSAVE: Velvet Tide 2.33");
}

TEST_F(ScrResources, TheVersionIs2330InUsEnglish) {
    ::DWORD ignored = 0;
    const ::DWORD size = ::GetFileVersionInfoSizeA(m_path.c_str(), &ignored);
    ASSERT_GT(size, 0u);
    std::vector<char> info(size);
    ASSERT_TRUE(::GetFileVersionInfoA(m_path.c_str(), 0, size, info.data()));
    void* value = nullptr;
    ::UINT length = 0;
    ASSERT_TRUE(::VerQueryValueA(info.data(), "\\", &value, &length));
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00020003u);
    EXPECT_EQ(fixed->dwFileVersionLS, 0x00030000u);
    EXPECT_EQ(fixed->dwProductVersionMS, 0x00020003u);
    EXPECT_EQ(fixed->dwProductVersionLS, 0x00030000u);
    ASSERT_TRUE(::VerQueryValueA(info.data(), "\\VarFileInfo\\Translation", &value, &length));
    ASSERT_GE(length, 4u);
    const auto* translation = static_cast<const ::WORD*>(value);
    EXPECT_EQ(translation[0], 0x0409);
    EXPECT_EQ(translation[1], 1200);
    const struct {
        const char* name;
        const char* text;
    } strings[] = {
        {"FileDescription", "Velvet Tide Screen Saver v2.33"},
        {"ProductName", "SCRNSAVE: Velvet Tide 2.33"},
        {"InternalName", "SCRNSAVE: Velvet Tide 2.33"},
        {"FileVersion", "2, 3, 3, 0"},
        {"ProductVersion", "2, 3, 3, 0"},
    };
    for (const auto& s : strings) {
        const std::string key = std::string("\\StringFileInfo\\040904B0\\") + s.name;
        ASSERT_TRUE(::VerQueryValueA(info.data(), key.c_str(), &value, &length)) << s.name;
        EXPECT_STREQ(static_cast<const char*>(value), s.text) << s.name;
    }
}

// Each size of icon 128 is loaded as the system would show it and compared pixel by pixel
// with the artwork the Linux build shows.
TEST_F(ScrResources, Icon128HasTheArtworkAtBothSizes) {
    for (int size : {ICON_ART_BIG, ICON_ART_SMALL}) {
        SCOPED_TRACE(size);
        auto* icon = static_cast<::HICON>(
            ::LoadImageA(m_module, MAKEINTRESOURCEA(128), IMAGE_ICON, size, size, 0));
        ASSERT_NE(icon, nullptr);
        ::ICONINFO parts{};
        ASSERT_TRUE(::GetIconInfo(icon, &parts));
        ::BITMAPINFO header{};
        header.bmiHeader.biSize = sizeof header.bmiHeader;
        header.bmiHeader.biWidth = size;
        header.bmiHeader.biHeight = -size;
        header.bmiHeader.biPlanes = 1;
        header.bmiHeader.biBitCount = 32;
        std::vector<uint32_t> pixels(static_cast<size_t>(size) * size);
        ::HDC dc = ::CreateCompatibleDC(nullptr);
        EXPECT_EQ(::GetDIBits(dc, parts.hbmColor, 0, size, pixels.data(), &header, DIB_RGB_COLORS), size);
        ::DeleteDC(dc);
        std::vector<unsigned char> art(pixels.size() * 4);
        DrawIconArt(size, art.data());
        for (size_t i = 0; i < pixels.size(); ++i) {
            const uint32_t expected = 0xFF000000u | art[i * 4] << 16 | art[i * 4 + 1] << 8 | art[i * 4 + 2];
            ASSERT_EQ(pixels[i], expected) << "pixel " << i % size << ", " << i / size;
        }
        ::DeleteObject(parts.hbmColor);
        ::DeleteObject(parts.hbmMask);
        ::DestroyIcon(icon);
    }
    // The group names exactly the two sizes.
    const std::vector<uint8_t> group = Resource(128, RT_GROUP_ICON);
    ASSERT_EQ(group.size(), 6u + 2 * 14);
    EXPECT_EQ(group[4], 2);
    EXPECT_EQ(group[6], ICON_ART_BIG);
    EXPECT_EQ(group[6 + 14], ICON_ART_SMALL);
}

TEST_F(ScrResources, DialogsAreTheTemplatesThemselves) {
    for (const DialogTemplate* tmpl : {&ConfigDialogTemplate(), &HelpDialogTemplate(), &InstallDialogTemplate()}) {
        SCOPED_TRACE(tmpl->resourceId);
        const std::vector<uint8_t> compiled = Resource(tmpl->resourceId, RT_DIALOG);
        EXPECT_EQ(compiled, EncodeDialogResource(*tmpl));
    }
}

// The compiled dialog is one the system makes: every control of the template is there, with
// its class and text, under its ID.
TEST_F(ScrResources, TheSystemMakesEachDialogWithEveryControl) {
    for (const DialogTemplate* tmpl : {&ConfigDialogTemplate(), &HelpDialogTemplate(), &InstallDialogTemplate()}) {
        SCOPED_TRACE(tmpl->resourceId);
        ::HWND dialog = ::CreateDialogParamA(m_module, MAKEINTRESOURCEA(tmpl->resourceId), nullptr,
                                             [](::HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; }, 0);
        ASSERT_NE(dialog, nullptr);
        char text[256];
        ::GetWindowTextA(dialog, text, sizeof text);
        EXPECT_STREQ(text, tmpl->caption);
        for (const ControlTemplate& control : tmpl->controls) {
            if (control.id == IDC_STATIC) continue;
            ::HWND child = ::GetDlgItem(dialog, control.id);
            ASSERT_NE(child, nullptr) << control.id;
            ::GetWindowTextA(child, text, sizeof text);
            EXPECT_STREQ(text, control.text) << control.id;
            ::GetClassNameA(child, text, sizeof text);
            const char* expected = control.kind == ControlKind::Slider ? TRACKBAR_CLASS_NAME
                                   : control.kind == ControlKind::Edit ? "Edit"
                                   : control.kind == ControlKind::Label ? "Static"
                                                                        : "Button";
            EXPECT_EQ(::lstrcmpiA(text, expected), 0) << control.id << ": " << text;
        }
        ::DestroyWindow(dialog);
    }
}

// Shipped without its symbols and debug information, which would triple its size: no COFF
// symbol table, and no section left of the debug ones (.debug_*, or "/n" names, which point into
// the symbols' string table). The installer's name is the same file.
TEST(ScrFile, IsShippedStripped) {
    const std::string path = BesideThisProgram("Velvet Tide.scr");
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_GT(file.size(), sizeof(::IMAGE_DOS_HEADER)) << path;
    const auto* dos = reinterpret_cast<const ::IMAGE_DOS_HEADER*>(file.data());
    ASSERT_EQ(dos->e_magic, IMAGE_DOS_SIGNATURE);
    ASSERT_LT(static_cast<size_t>(dos->e_lfanew) + sizeof(::IMAGE_NT_HEADERS64), file.size());
    const auto* nt = reinterpret_cast<const ::IMAGE_NT_HEADERS64*>(file.data() + dos->e_lfanew);
    ASSERT_EQ(nt->Signature, IMAGE_NT_SIGNATURE);
    EXPECT_EQ(nt->FileHeader.PointerToSymbolTable, 0u);
    EXPECT_EQ(nt->FileHeader.NumberOfSymbols, 0u);
    const auto* sections = IMAGE_FIRST_SECTION(nt);
    ASSERT_LE(reinterpret_cast<const char*>(sections + nt->FileHeader.NumberOfSections), file.data() + file.size());
    for (int i = 0; i < nt->FileHeader.NumberOfSections; ++i) {
        const std::string name(reinterpret_cast<const char*>(sections[i].Name),
                               strnlen(reinterpret_cast<const char*>(sections[i].Name), IMAGE_SIZEOF_SHORT_NAME));
        EXPECT_FALSE(name.starts_with(".debug") || name.starts_with("/")) << "section " << name;
    }
    std::ifstream setup(BesideThisProgram("VelvetTideSetup.exe"), std::ios::binary);
    EXPECT_EQ(std::vector<char>(std::istreambuf_iterator<char>(setup), std::istreambuf_iterator<char>()), file);
}

}  // namespace
}  // namespace vt
