// The installer's agreement dialog (template 131): the agreement in an edit control whose text
// cannot be changed, and Accept / Decline.
#pragma once

#include <span>

#include "ui/dialog.h"

namespace vt {

// Fourteen lines, each ended by CR LF.
extern const char* const AGREEMENT_TEXT;

class InstallDialog : public Dialog {
public:
    // DoModal's results of the dialog's own buttons.
    static constexpr intptr_t DECLINED = 0;
    static constexpr intptr_t ACCEPTED = 1;

    explicit InstallDialog(Dialog* parent = nullptr);

    EditControl m_edit;

protected:
    void DoDataExchange(DataExchange& dx) override;
    std::span<const MessageMapEntry> GetMessageMap() const override;

private:
    void OnTextChange();
    void OnDecline();
    void OnAccept();

    static const MessageMapEntry s_messageMap[];
};

}  // namespace vt
