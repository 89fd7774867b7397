// The help window (template 130): what the saver is, how to remove the installed file by hand
// with its path filled in, and a disclaimer, in an edit control whose text cannot be changed.
#pragma once

#include <span>
#include <string>

#include "ui/dialog.h"

namespace vt {

class HelpDialog : public Dialog {
public:
    explicit HelpDialog(Dialog* parent = nullptr);

    // The text becomes ABOUT_TEXT, the installed screen saver's path and DISCLAIMER_TEXT.
    void SetHelpText(const char* installedPath);

    EditControl m_edit;
    std::string m_text;

protected:
    void DoDataExchange(DataExchange& dx) override;
    std::span<const MessageMapEntry> GetMessageMap() const override;

private:
    void OnTextChange();

    static const MessageMapEntry s_messageMap[];
};

}  // namespace vt
