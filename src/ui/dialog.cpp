/*
 * Runs a dialog through the window services: DoModal passes them the template, the owner window
 * and this object, and the events come back through the methods ending in Message, which hand them
 * to virtual methods a derived dialog can override. The window handle is stored when the init
 * message arrives, and the later calls work on it. Field values move both ways through one
 * DoDataExchange, with UpdateData setting the direction.
 */
#include "ui/dialog.h"

#include "ui/win_app.h"
#include "platform/platform.h"

namespace vt {

BOOL EditControl::SetWindowText(const char* text) {
    return Win().SetWindowTextA(m_hWnd, text);
}

Dialog::Dialog(const DialogTemplate& tmpl, Dialog* parent) : m_template(tmpl), m_pParentWnd(parent) {}

Dialog::~Dialog() = default;

intptr_t Dialog::DoModal() {
    const intptr_t result = Win().DoModal(m_template, OwnerWindow(), *this);
    // The window is gone once the modal run returns, so the handle is cleared rather than left
    // pointing at a destroyed window.
    m_hWnd = nullptr;
    return result;
}

void Dialog::EndDialog(intptr_t result) {
    Win().EndDialog(m_hWnd, result);
}

BOOL Dialog::UpdateData(BOOL saveAndValidate) {
    DataExchange dx{this, saveAndValidate};
    DoDataExchange(dx);
    return TRUE;
}

BOOL Dialog::SetWindowText(const char* text) {
    return Win().SetWindowTextA(m_hWnd, text);
}

int Dialog::MessageBox(const char* text, const char* caption, UINT type) {
    return Win().MessageBoxA(m_hWnd, text, caption, type);
}

BOOL Dialog::SetWindowPos(HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
    return Win().SetWindowPos(m_hWnd, insertAfter, x, y, cx, cy, flags);
}

BOOL Dialog::GetWindowRect(RECT* rect) const {
    return Win().GetWindowRect(m_hWnd, rect);
}

void Dialog::DoDataExchange(DataExchange&) {}

BOOL Dialog::OnInitDialog() {
    UpdateData(FALSE);
    return TRUE;
}

void Dialog::OnOK() {
    UpdateData(TRUE);
    EndDialog(IDOK);
}

void Dialog::OnCancel() {
    EndDialog(IDCANCEL);
}

void Dialog::OnPaint() {
    Win().DefaultPaint(m_hWnd);
}

std::span<const MessageMapEntry> Dialog::GetMessageMap() const {
    return {};
}

BOOL Dialog::OnInitDialogMessage(HWND hwnd) {
    // The handle must be stored first: OnInitDialog calls UpdateData, and the DDX functions find
    // their controls through m_hWnd.
    m_hWnd = hwnd;
    return OnInitDialog();
}

void Dialog::OnCommandMessage(UINT notification, int id) {
    for (const MessageMapEntry& entry : GetMessageMap()) {
        if (entry.notification == notification && entry.id == id) {
            (this->*entry.handler)();
            // The first matching entry ends the search, so a map entry for IDOK or IDCANCEL
            // replaces the default handling below.
            return;
        }
    }
    // The framework's own dialog map, consulted after the dialog's.
    if (notification != BN_CLICKED) return;
    // Both calls are virtual, so a derived OnOK or OnCancel runs. The configuration dialog's
    // Cancel button has its own id and map entry; IDCANCEL itself, as sent by Esc, arrives here.
    if (id == IDOK) OnOK();
    else if (id == IDCANCEL) OnCancel();
}

void Dialog::OnPaintMessage() {
    OnPaint();
}

HICON Dialog::OnQueryDragIconMessage() {
    return OnQueryDragIcon();
}

HICON Dialog::OnQueryDragIcon() const {
    return nullptr;
}

// Without a parent the application's main window owns the dialog, as the framework does; the
// main window itself (not yet open while it starts) has no owner.
HWND Dialog::OwnerWindow() const {
    // An explicit parent decides alone: if its window is not open, the owner is null and the main
    // window is not tried.
    if (m_pParentWnd != nullptr) return m_pParentWnd->m_hWnd;
    const WinApp* app = AfxGetApp();
    if (app == nullptr || app->m_pMainWnd == nullptr || app->m_pMainWnd == this) return nullptr;
    return app->m_pMainWnd->m_hWnd;
}

void DDX_Slider(DataExchange& dx, int id, int32_t& value) {
    HWND control = Win().GetDlgItem(dx.m_pDlgWnd->m_hWnd, id);
    if (dx.m_bSaveAndValidate) {
        value = static_cast<int32_t>(Win().SendMessageA(control, TBM_GETPOS, 0, 0));
    } else {
        // The field keeps its raw value: 130 shows as 100 on the slider, and the field becomes 100
        // only at the next exchange in the other direction.
        Win().SendMessageA(control, TBM_SETPOS, TRUE, value);
    }
}

void DDX_Check(DataExchange& dx, int id, int32_t& value) {
    HWND control = Win().GetDlgItem(dx.m_pDlgWnd->m_hWnd, id);
    if (dx.m_bSaveAndValidate) {
        value = static_cast<int32_t>(Win().SendMessageA(control, BM_GETCHECK, 0, 0));
    } else {
        if (value < 0 || value > 2) value = 0;
        Win().SendMessageA(control, BM_SETCHECK, static_cast<WPARAM>(value), 0);
    }
}

void DDX_Control(DataExchange& dx, int id, EditControl& control) {
    if (control.m_hWnd == nullptr) control.m_hWnd = Win().GetDlgItem(dx.m_pDlgWnd->m_hWnd, id);
}

}  // namespace vt
