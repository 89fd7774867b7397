// The window services where Windows answers a case that a caller may meet: directory buffers
// of every size, FindWindowA in any case, and the states of an auto check box.
#include <algorithm>
#include <string>
#include <vector>

#include "contract_support.h"

namespace vt::contract {
namespace {

class ContractWindows : public ContractTest {};

// ---- directory buffers ----

enum class Folder { Windows, System };

UINT AskFor(WindowServices& win, Folder folder, char* buffer, UINT size) {
    return folder == Folder::Windows ? win.GetWindowsDirectoryA(buffer, size)
                                     : win.GetSystemDirectoryA(buffer, size);
}

// Windows' rule for both folders: a buffer that holds the path and its terminator gets both,
// and the length without the terminator comes back; for a shorter one the size needed,
// terminator included, comes back (Windows writes nothing then; the caller never reads it, so
// what the buffer holds then is not part of the rule). Nothing past `size` is ever written.
TEST_P(ContractWindows, DirectoryBuffersOfEverySize) {
    CONTRACT_CASE(Clause::DirectoryBuffers);
    for (Folder folder : {Folder::Windows, Folder::System}) {
        SCOPED_TRACE(folder == Folder::Windows ? "GetWindowsDirectoryA" : "GetSystemDirectoryA");
        char full[250];
        const UINT length = AskFor(Win(), folder, full, sizeof full);
        ASSERT_GT(length, 0u);
        ASSERT_LT(length, sizeof full);
        const std::string path(full);
        EXPECT_EQ(path.size(), length) << "the length without the terminator";
        EXPECT_NE(path.back(), PATH_SEPARATOR) << "no closing separator";

        struct Size {
            const char* what;
            UINT size;
            bool fits;
        };
        const Size sizes[] = {
            {"one byte", 1, false},
            {"one short of the terminator", length, false},
            {"exactly the path and its terminator", length + 1, true},
            {"room to spare", length + 40, true},
        };
        for (const Size& s : sizes) {
            SCOPED_TRACE(s.what);
            std::vector<char> buffer(length + 48, '#');
            const UINT answer = AskFor(Win(), folder, buffer.data(), s.size);
            if (s.fits) {
                EXPECT_EQ(answer, length);
                EXPECT_EQ(std::string(buffer.data()), path);
            } else {
                EXPECT_EQ(answer, length + 1) << "the size needed, terminator included";
            }
            const size_t untouched = s.fits ? std::max<size_t>(s.size, length + 1) : s.size;
            EXPECT_EQ(std::string(buffer.begin() + untouched, buffer.end()),
                      std::string(buffer.size() - untouched, '#'))
                << "nothing written past what the call may use";
        }
        EXPECT_EQ(AskFor(Win(), folder, nullptr, 0), length + 1) << "no buffer: the size needed";
    }
}

// ---- FindWindowA ----

TEST_P(ContractWindows, FindWindowIgnoresCase) {
    CONTRACT_CASE(Clause::FindWindowByTitle);
    Backend().AddForeignWindow("Velvet Tide Setup");
    Backend().AddForeignWindow("Another Window");
    HWND found = Win().FindWindowA(nullptr, "Velvet Tide Setup");
    EXPECT_NE(found, nullptr);
    EXPECT_EQ(Win().FindWindowA(nullptr, "VELVET TIDE SETUP"), found);
    EXPECT_EQ(Win().FindWindowA(nullptr, "velvet tide setup"), found);
    EXPECT_EQ(Win().FindWindowA(nullptr, "vELVET tIDE sETUP"), found);
    EXPECT_NE(Win().FindWindowA(nullptr, "another window"), nullptr);
    EXPECT_NE(Win().FindWindowA(nullptr, "another window"), found);
    for (const char* unknown : {"Velvet Tide Setu", "Velvet Tide Setup ", "Velvet Tide Setup2",
                                "Velvet-Tide Setup", "No Such Window"})
        EXPECT_EQ(Win().FindWindowA(nullptr, unknown), nullptr) << '"' << unknown << '"';
}

// ---- check states ----

constexpr int IDC_CHECK = 1001;
constexpr ControlTemplate CHECK_CONTROLS[] = {
    {IDC_CHECK, ControlKind::CheckBox, "Fractal", 7, 7, 60, 10,
     WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0},
    {IDOK, ControlKind::PushButton, "OK", 7, 24, 50, 14,
     WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0},
};
constexpr DialogTemplate CHECK_DIALOG = {
    999, "Check states", 0, 0, 80, 45, "MS Sans Serif", 8,
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, 0, CHECK_CONTROLS};

// Sets states on the check box as the dialog opens, reads each back, and ends the dialog
// before it is ever shown, so no user is needed on any backend.
class CheckStateDialog : public DialogEvents {
public:
    CheckStateDialog(WindowServices& win, std::vector<WPARAM> states)
        : m_win(win), m_states(std::move(states)) {}

    BOOL OnInitDialogMessage(HWND hwnd) override {
        HWND box = m_win.GetDlgItem(hwnd, IDC_CHECK);
        if (box) {
            m_read.push_back(m_win.SendMessageA(box, BM_GETCHECK, 0, 0));
            for (WPARAM state : m_states) {
                m_win.SendMessageA(box, BM_SETCHECK, state, 0);
                m_read.push_back(m_win.SendMessageA(box, BM_GETCHECK, 0, 0));
            }
        }
        m_win.EndDialog(hwnd, box ? IDOK : IDCANCEL);
        return TRUE;
    }
    void OnCommandMessage(UINT notification, int id) override { m_commands.push_back({notification, id}); }
    void OnPaintMessage() override {}

    std::vector<LRESULT> m_read;  // the state before any set, then after each
    std::vector<std::pair<UINT, int>> m_commands;

private:
    WindowServices& m_win;
    std::vector<WPARAM> m_states;
};

TEST_P(ContractWindows, AnAutoCheckBoxHasTwoStates) {
    CONTRACT_CASE(Clause::CheckStates);
    // BST_INDETERMINATE (2) is a state of three-state boxes only: a two-state box shows it as
    // checked, and says so when asked.
    CheckStateDialog dialog(Win(), {1, 0, 2, 0, 1, 2});
    EXPECT_EQ(Win().DoModal(CHECK_DIALOG, nullptr, dialog), IDOK) << "the check box was there";
    EXPECT_EQ(dialog.m_read, (std::vector<LRESULT>{0, 1, 0, 1, 0, 1, 1}));
    EXPECT_TRUE(dialog.m_commands.empty()) << "BM_SETCHECK notifies nobody";
}

CONTRACT_BACKENDS(ContractWindows);

}  // namespace
}  // namespace vt::contract
