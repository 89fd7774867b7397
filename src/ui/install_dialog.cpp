#include "ui/install_dialog.h"

#include "ui/dialog_templates.h"
#include "platform/platform.h"

namespace vt {

const char* const AGREEMENT_TEXT =
    "End User License Agreement:\r\n"
    "Please read the following and agree to it before you install Velvet Tide.\r\n"
    "\r\n"
    "Velvet Tide is free to use and to give away, as long as it stays as it is.\r\n"
    "\r\n"
    "Rules of use:\r\n"
    "1) You may use Velvet Tide on as many computers as you like.\r\n"
    "2) You may give copies of the unchanged installer to anyone.\r\n"
    "3) You may not sell Velvet Tide or charge for copying it.\r\n"
    "4) You may not change, take apart or pass off the program as your own.\r\n"
    "5) You may not bundle it with other software without the author's consent.\r\n"
    "6) You use it at your own risk; the author is not liable for any damage.\r\n"
    "\r\n"
    "Press Accept to install the screen saver, or Decline to leave your system as it is.\r\n";

const MessageMapEntry InstallDialog::s_messageMap[] = {
    OnNotify(EN_CHANGE, IDC_AGREEMENT, &InstallDialog::OnTextChange),
    OnNotify(BN_CLICKED, IDC_DECLINE, &InstallDialog::OnDecline),
    OnNotify(BN_CLICKED, IDC_ACCEPT, &InstallDialog::OnAccept),
};

InstallDialog::InstallDialog(Dialog* parent) : Dialog(InstallDialogTemplate(), parent) {}

std::span<const MessageMapEntry> InstallDialog::GetMessageMap() const {
    return s_messageMap;
}

void InstallDialog::DoDataExchange(DataExchange& dx) {
    DDX_Control(dx, IDC_AGREEMENT, m_edit);
    m_edit.SetWindowText(AGREEMENT_TEXT);
    // Posted so that it runs once the dialog is open: the window shows no selection.
    Win().PostMessageA(m_edit.m_hWnd, EM_SETSEL, static_cast<WPARAM>(-1), 1);
}

// The agreement cannot be edited: any change is put back at once (a change made by the
// program sends no notification, so this does not loop).
void InstallDialog::OnTextChange() {
    m_edit.SetWindowText(AGREEMENT_TEXT);
}

void InstallDialog::OnDecline() {
    EndDialog(DECLINED);
}

void InstallDialog::OnAccept() {
    EndDialog(ACCEPTED);
}

}  // namespace vt
