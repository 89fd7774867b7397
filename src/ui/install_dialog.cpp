#include "ui/install_dialog.h"

#include "ui/dialog_templates.h"
#include "platform/platform.h"

namespace vt {

// The six rules are the MIT licence of the LICENSE file in plain words: a distribution that
// ships the program must not show its users terms that the licence does not make.
const char* const AGREEMENT_TEXT =
    "End User License Agreement:\r\n"
    "Please read the following and agree to it before you install Velvet Tide.\r\n"
    "\r\n"
    "Velvet Tide is free software under the MIT License, by The Velvet Tide developers.\r\n"
    "\r\n"
    "Rules of use:\r\n"
    "1) You may use Velvet Tide for any purpose, free of charge, on any number of computers.\r\n"
    "2) You may copy it, publish it, give it away and sell copies of it.\r\n"
    "3) You may change it and merge it into other work, and pass that on as well.\r\n"
    "4) You may sublicense it and let whoever gets it from you do all of this too.\r\n"
    "5) Every copy, and every substantial part of it, keeps the copyright and licence notice.\r\n"
    "6) It comes without warranty of any kind; its authors are not liable for any damage.\r\n"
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
