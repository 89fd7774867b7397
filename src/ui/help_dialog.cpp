#include "ui/help_dialog.h"

#include "ui/dialog_templates.h"
#include "platform/platform.h"
#include "ui/help_texts.h"

namespace vt {

const MessageMapEntry HelpDialog::s_messageMap[] = {
    OnNotify(EN_CHANGE, IDC_HELP_TEXT, &HelpDialog::OnTextChange),
};

HelpDialog::HelpDialog(Dialog* parent) : Dialog(HelpDialogTemplate(), parent) {}

void HelpDialog::SetHelpText(const char* installedPath) {
    m_text = std::string(ABOUT_TEXT) + (installedPath ? installedPath : "") + DISCLAIMER_TEXT;
}

std::span<const MessageMapEntry> HelpDialog::GetMessageMap() const {
    return s_messageMap;
}

// Runs as the window opens and again when Enter closes it.
void HelpDialog::DoDataExchange(DataExchange& dx) {
    DDX_Control(dx, IDC_HELP_TEXT, m_edit);
    m_edit.SetWindowText(m_text.c_str());
    // Posted, not sent: it must run after the dialog has put the focus in the edit (which
    // selects everything), so that the window opens with nothing selected.
    Win().PostMessageA(m_edit.m_hWnd, EM_SETSEL, static_cast<WPARAM>(-1), 1);
}

// Whatever the user typed, deleted or pasted is undone. Setting the text from the program
// sends no change notification, so this does not loop.
void HelpDialog::OnTextChange() {
    m_edit.SetWindowText(m_text.c_str());
}

}  // namespace vt
