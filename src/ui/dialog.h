// Our small dialog base, standing in for the framework's CDialog: a template held as data, a
// message map held as data, data exchange between controls and member fields, and the modal
// run through the window services in force. The dialog classes derive from it and read like
// their framework counterparts (DoDataExchange, UpdateData, DDX_..., OnOK, OnCancel).
#pragma once

#include <cstdint>
#include <span>

#include "platform/dialog_template.h"
#include "platform/window_services.h"
#include "platform/win_types.h"

namespace vt {

class Dialog;

// One entry of a dialog's message map: a notification (BN_CLICKED, EN_CHANGE) from control
// `id` goes to `handler`.
struct MessageMapEntry {
    UINT notification;
    int id;
    void (Dialog::*handler)();
};

// Builds a map entry from a derived dialog's own member function.
template <class D>
constexpr MessageMapEntry OnNotify(UINT notification, int id, void (D::*handler)()) {
    return {notification, id, static_cast<void (Dialog::*)()>(handler)};
}

// The direction and target of one data exchange (CDataExchange).
struct DataExchange {
    Dialog* m_pDlgWnd;
    BOOL m_bSaveAndValidate;  // TRUE: controls to fields; FALSE: fields to controls
};

// Wraps an edit control of a dialog (CEdit); bound by DDX_Control.
class EditControl {
public:
    BOOL SetWindowText(const char* text);
    HWND m_hWnd = nullptr;
};

class Dialog : public DialogEvents {
public:
    // The dialog is made from `tmpl` when run; `parent` (may be nullptr) owns it, and without
    // one the application's main window does (unless that is this dialog).
    explicit Dialog(const DialogTemplate& tmpl, Dialog* parent = nullptr);
    ~Dialog() override;
    Dialog(const Dialog&) = delete;
    Dialog& operator=(const Dialog&) = delete;

    // Runs the dialog modally; returns the value given to EndDialog, -1 if it could not open.
    intptr_t DoModal();
    void EndDialog(intptr_t result);
    // Runs DoDataExchange: TRUE takes the controls into the fields, FALSE shows the fields.
    // Nothing is validated, so it always succeeds.
    BOOL UpdateData(BOOL saveAndValidate = TRUE);

    BOOL SetWindowText(const char* text);
    int MessageBox(const char* text, const char* caption = nullptr, UINT type = MB_OK);
    BOOL SetWindowPos(HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
    BOOL GetWindowRect(RECT* rect) const;

    // The dialog's window while it runs, nullptr otherwise.
    HWND m_hWnd = nullptr;

protected:
    virtual void DoDataExchange(DataExchange& dx);
    // UpdateData(FALSE); TRUE lets the framework choose the focus.
    virtual BOOL OnInitDialog();
    // UpdateData(TRUE), then EndDialog(IDOK).
    virtual void OnOK();
    // EndDialog(IDCANCEL).
    virtual void OnCancel();
    // The framework's own painting.
    virtual void OnPaint();
    // The dialog's own entries; IDOK and IDCANCEL go to OnOK / OnCancel unless listed here.
    virtual std::span<const MessageMapEntry> GetMessageMap() const;
    // WM_QUERYDRAGICON: nullptr lets the system draw its default drag image.
    virtual HICON OnQueryDragIcon() const;

private:
    BOOL OnInitDialogMessage(HWND hwnd) override;
    void OnCommandMessage(UINT notification, int id) override;
    void OnPaintMessage() override;
    HICON OnQueryDragIconMessage() override;
    HWND OwnerWindow() const;

    const DialogTemplate& m_template;
    Dialog* m_pParentWnd;
};

// Data exchange with a slider (trackbar, range 0..100): TBM_GETPOS, or TBM_SETPOS with redraw
// (the slider clamps a position outside its range).
void DDX_Slider(DataExchange& dx, int id, int32_t& value);
// Data exchange with a check box: BM_GETCHECK, or BM_SETCHECK; a state outside 0..2 is first
// replaced by 0 (in the field too, as the framework does).
void DDX_Check(DataExchange& dx, int id, int32_t& value);
// Binds `control` to the dialog's control `id` the first time; later exchanges leave it.
void DDX_Control(DataExchange& dx, int id, EditControl& control);

}  // namespace vt
