// The dialog base's side of a real modal dialog: what the Win32 services deliver to it
// (WM_INITDIALOG, WM_COMMAND from the controls, from Enter, Escape and the close box, WM_PAINT,
// WM_QUERYDRAGICON), what they keep from it (an EN_CHANGE the program caused itself), and how
// a C++ exception out of a handler gets past the system's frames. Run under Wine.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <vector>

#include "platform/win32/win32_api.h"
#include "platform/win32/win32_windows.h"

namespace vt {
namespace {

constexpr int ID_EDIT = 100, ID_BUTTON = 101;

constexpr ControlTemplate CONTROLS[] = {
    {ID_BUTTON, ControlKind::PushButton, "Go", 10, 40, 40, 14, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0},
    {ID_EDIT, ControlKind::Edit, "", 10, 10, 100, 24,
     WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_MULTILINE, 0},
};
constexpr DialogTemplate TEMPLATE = {900, "Win32 dialog test", 0, 0, 140, 70, "MS Sans Serif", 8,
                                     WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | WS_VISIBLE,
                                     0, CONTROLS};

struct Command {
    UINT notification;
    int id;
    bool operator==(const Command&) const = default;
};

// Records what arrives and lets each test say what happens when the dialog opens and when a
// command arrives.
class Events : public DialogEvents {
public:
    explicit Events(Win32Windows& win) : m_win(win) {}
    BOOL OnInitDialogMessage(HWND hwnd) override {
        m_hWnd = hwnd;
        if (onInit) onInit();
        return TRUE;
    }
    // The notifications the dialog base acts on; the others (EN_UPDATE, focus) are left out.
    void OnCommandMessage(UINT notification, int id) override {
        if (notification != BN_CLICKED && notification != EN_CHANGE) return;
        commands.push_back({notification, id});
        if (onCommand) onCommand(notification, id);
    }
    void OnPaintMessage() override {
        ++paints;
        m_win.DefaultPaint(m_hWnd);
        if (paints == 1 && onFirstPaint) onFirstPaint();
    }
    HICON OnQueryDragIconMessage() override { return dragIcon; }

    HWND m_hWnd = nullptr;
    std::function<void()> onInit;
    std::function<void()> onFirstPaint;
    std::function<void(UINT, int)> onCommand;
    std::vector<Command> commands;
    int paints = 0;
    HICON dragIcon = nullptr;

private:
    Win32Windows& m_win;
};

class Win32Dialogs : public ::testing::Test {
protected:
    ::HWND Item(int id) { return ::GetDlgItem(win32::ToWin(events.m_hWnd), id); }
    // Ends the dialog on the first command that is not an EN_CHANGE, with `result`.
    void EndOnCommand(intptr_t result) {
        events.onCommand = [this, result](UINT notification, int) {
            if (notification != EN_CHANGE) win.EndDialog(events.m_hWnd, result);
        };
    }

    Win32Windows win;
    Events events{win};
};

// The window is painted once shown; a click on its button then ends it with EndDialog's value.
TEST_F(Win32Dialogs, PaintedThenAClickEndsItWithEndDialogsValue) {
    events.onInit = [&] { EXPECT_NE(win.GetDlgItem(events.m_hWnd, ID_EDIT), nullptr); };
    events.onFirstPaint = [&] { ::PostMessageA(Item(ID_BUTTON), BM_CLICK, 0, 0); };
    EndOnCommand(42);
    EXPECT_EQ(win.DoModal(TEMPLATE, nullptr, events), 42);
    EXPECT_EQ(events.commands, (std::vector<Command>{{BN_CLICKED, ID_BUTTON}}));
    EXPECT_EQ(events.paints, 1);
}

// The keys and the close box arrive as the commands the dialog base expects.
TEST_F(Win32Dialogs, EnterEscapeAndTheCloseBoxAreCommands) {
    const struct {
        const char* name;
        std::function<void(::HWND dialog, ::HWND focus)> act;
        Command expected;
    } cases[] = {
        {"Enter", [](::HWND, ::HWND focus) { ::PostMessageA(focus, WM_KEYDOWN, VK_RETURN, 0); }, {BN_CLICKED, ID_BUTTON}},
        {"Escape", [](::HWND, ::HWND focus) { ::PostMessageA(focus, WM_KEYDOWN, VK_ESCAPE, 0); }, {BN_CLICKED, IDCANCEL}},
        {"close box", [](::HWND dialog, ::HWND) { ::PostMessageA(dialog, WM_CLOSE, 0, 0); }, {BN_CLICKED, IDCANCEL}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Events caseEvents(win);
        caseEvents.onInit = [&] {
            ::SetFocus(::GetDlgItem(win32::ToWin(caseEvents.m_hWnd), ID_BUTTON));
            c.act(win32::ToWin(caseEvents.m_hWnd), ::GetFocus());
        };
        caseEvents.onCommand = [&](UINT notification, int) {
            if (notification != EN_CHANGE) win.EndDialog(caseEvents.m_hWnd, 7);
        };
        EXPECT_EQ(win.DoModal(TEMPLATE, nullptr, caseEvents), 7);
        ASSERT_FALSE(caseEvents.commands.empty());
        EXPECT_EQ(caseEvents.commands.back(), c.expected);
    }
}

// Text the program puts into an edit is not a change by the user; typing is.
TEST_F(Win32Dialogs, OnlyTheUsersEditsAreChanges) {
    events.onInit = [&] {
        win.SetWindowTextA(win.GetDlgItem(events.m_hWnd, ID_EDIT), "set by the program");
        ::PostMessageA(Item(ID_EDIT), WM_CHAR, 'x', 1);
        ::PostMessageA(Item(ID_BUTTON), BM_CLICK, 0, 0);
    };
    EndOnCommand(1);
    EXPECT_EQ(win.DoModal(TEMPLATE, nullptr, events), 1);
    EXPECT_EQ(events.commands, (std::vector<Command>{{EN_CHANGE, ID_EDIT}, {BN_CLICKED, ID_BUTTON}}));
}

TEST_F(Win32Dialogs, TheDragIconIsTheDialogsAnswer) {
    ::HICON icon = ::LoadIconA(nullptr, IDI_APPLICATION);
    events.dragIcon = win32::FromWin(icon);
    events.onInit = [&] {
        EXPECT_EQ(::SendMessageA(win32::ToWin(events.m_hWnd), WM_QUERYDRAGICON, 0, 0),
                  reinterpret_cast<LRESULT>(icon));
        win.EndDialog(events.m_hWnd, 3);
    };
    EXPECT_EQ(win.DoModal(TEMPLATE, nullptr, events), 3);
}

// A handler's exception ends the dialog and comes out of DoModal; the window is gone.
TEST_F(Win32Dialogs, AnExceptionFromAHandlerComesOutOfDoModal) {
    events.onInit = [&] { ::PostMessageA(Item(ID_BUTTON), BM_CLICK, 0, 0); };
    events.onCommand = [](UINT, int) { throw std::runtime_error("from the handler"); };
    EXPECT_THROW(win.DoModal(TEMPLATE, nullptr, events), std::runtime_error);
    EXPECT_FALSE(::IsWindow(win32::ToWin(events.m_hWnd)));
}

TEST_F(Win32Dialogs, TopmostHandlesAreTheSystems) {
    EXPECT_EQ(win32::ToWin(HWND_TOPMOST), reinterpret_cast<::HWND>(-1));
    EXPECT_EQ(win32::ToWin(HWND_NOTOPMOST), reinterpret_cast<::HWND>(-2));
}

}  // namespace
}  // namespace vt
