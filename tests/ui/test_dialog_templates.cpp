// The three dialogs as every backend builds them: caption, frame, font and every control with
// its ID, text, place and styles.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/dialog_templates.h"

namespace vt {
namespace {

// Checks the three dialog templates against a table written out by hand. Dialogs() builds that
// table, and the looping test fetches each template through its accessor, compares the frame
// values, then hands the control list to ExpectControls. Controls are matched by index, so their
// order in a template counts as much as their content. Two smaller tests pin single facts that
// other code relies on: the configuration caption and the editable help text.
struct Expected {
    int id;
    ControlKind kind;
    std::string text;
    int x, y, cx, cy;
    DWORD style;
    DWORD exStyle;
};

// Every expected control style starts from these two bits, so a template control that lacks either
// one fails the style comparison.
constexpr DWORD CHILD = WS_CHILD | WS_VISIBLE;

// The count is checked with ASSERT because the loop indexes both lists by the same i. A mismatch
// returns from this function only, so the caller still goes on to the next dialog.
void ExpectControls(const DialogTemplate& tmpl, const std::vector<Expected>& expected) {
    ASSERT_EQ(tmpl.controls.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const ControlTemplate& c = tmpl.controls[i];
        const Expected& e = expected[i];
        // The trace carries index and text as well as the ID, since all the labels share the ID -1
        // and could not be told apart by it.
        SCOPED_TRACE("control #" + std::to_string(i) + " \"" + e.text + "\" id " + std::to_string(e.id));
        EXPECT_EQ(c.id, e.id);
        EXPECT_EQ(c.kind, e.kind);
        EXPECT_EQ(std::string(c.text), e.text);
        EXPECT_EQ(c.x, e.x);
        EXPECT_EQ(c.y, e.y);
        EXPECT_EQ(c.cx, e.cx);
        EXPECT_EQ(c.cy, e.cy);
        // The message repeats both values in hex, where a differing style bit is easier to spot
        // than in decimal.
        EXPECT_EQ(c.style, e.style) << std::hex << c.style << " vs " << e.style;
        EXPECT_EQ(c.exStyle, e.exStyle);
    }
}

// The frame of each dialog and every control in it.
struct ExpectedDialog {
    const char* name;
    // A pointer to the accessor, so the table holds no template itself and the test reads the one
    // the accessor returns.
    const DialogTemplate& (*get)();
    int resourceId;
    const char* caption;
    int cx, cy;
    DWORD style;
    DWORD exStyle;
    // Listed in template order, which ExpectControls depends on.
    std::vector<Expected> controls;
};

std::vector<ExpectedDialog> Dialogs() {
    using K = ControlKind;
    const DWORD button = CHILD | WS_TABSTOP | BS_PUSHBUTTON;
    // SS_CENTERIMAGE centres a label's text vertically, while SS_CENTER or SS_RIGHT in the next
    // constant sets it horizontally.
    const DWORD centred = CHILD | SS_CENTER | SS_CENTERIMAGE | WS_GROUP;
    const DWORD right = CHILD | SS_RIGHT | SS_CENTERIMAGE | WS_GROUP;
    const DWORD slider = CHILD | WS_TABSTOP | TBS_BOTH | TBS_NOTICKS;
    const DWORD check = CHILD | WS_TABSTOP | BS_AUTOCHECKBOX;
    const DWORD edge = WS_EX_CLIENTEDGE;
    // The help and install windows are not WS_VISIBLE: they become visible when run.
    const DWORD modal = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
    // Places and sizes are in dialog units, not pixels. The colour rows stack without gaps: Red at
    // 21 with height 17 ends at 38, where Green starts; Green ends at 55, where Blue starts; Blue,
    // 16 high, ends at 71, where the bump density row starts. Moving one row therefore means
    // changing those below it. The trailing space in labels such as "Red " is part of the compared
    // text.
    return {
        {"configuration", ConfigDialogTemplate, 102, "Velvet Tide 2.33 Settings", 254, 138,
         modal | WS_VISIBLE, WS_EX_APPWINDOW, {
            {1, K::PushButton, "OK", 224, 116, 23, 14, CHILD | WS_TABSTOP | BS_DEFPUSHBUTTON, edge},
            {1000, K::PushButton, "Test", 7, 116, 25, 14, button, edge},
            {-1, K::Label, "Number of waves (1-26)", 7, 7, 125, 14, centred, 0},
            {-1, K::Label, "Speed of waves", 132, 7, 115, 14, centred, 0},
            {-1, K::Label, "Red ", 7, 21, 22, 17, right, 0},
            {-1, K::Label, "Green ", 7, 38, 22, 17, right, 0},
            {-1, K::Label, "Blue ", 7, 55, 22, 16, right, 0},
            {1003, K::Slider, "", 29, 21, 104, 17, slider, 0},
            {1004, K::Slider, "", 29, 38, 104, 17, slider, 0},
            {1005, K::Slider, "", 29, 55, 104, 16, slider, 0},
            {1006, K::Slider, "", 139, 21, 108, 17, slider, 0},
            {1007, K::Slider, "", 139, 38, 108, 17, slider, 0},
            {1008, K::Slider, "", 139, 55, 108, 16, slider, 0},
            {-1, K::Label, "Bump density ", 7, 71, 63, 14, right, 0},
            {-1, K::Label, "Movement Speed ", 7, 85, 63, 15, right, 0},
            {1009, K::Slider, "", 70, 71, 177, 14, slider, 0},
            {1010, K::Slider, "", 70, 86, 177, 15, slider, 0},
            {1014, K::CheckBox, "Low quality", 115, 100, 51, 12, check, 0},
            {1015, K::PushButton, "Cancel", 187, 116, 32, 14, button, edge},
            {1017, K::CheckBox, "Fractal", 7, 100, 37, 12, check, 0},
            {1018, K::PushButton, "Help", 156, 116, 26, 14, button, edge},
            {1022, K::CheckBox, "Double Image", 51, 100, 59, 12, check, 0},
            {1027, K::CheckBox, "Don't resize screen", 172, 100, 75, 12, check, 0},
            {1028, K::PushButton, "Visit Homepage", 37, 116, 68, 14, button, edge},
         }},
        {"help", HelpDialogTemplate, 130, "Velvet Tide v2.33 help", 326, 210, modal, 0, {
            {1021, K::Edit, "", 0, 0, 326, 210,
             CHILD | WS_BORDER | WS_VSCROLL | WS_TABSTOP | ES_MULTILINE | ES_AUTOVSCROLL, 0},
         }},
        // Accept first.
        {"install", InstallDialogTemplate, 131, "Installing Velvet Tide", 261, 199, modal, 0, {
            {1025, K::PushButton, "Accept", 204, 178, 50, 14, button, 0},
            {1024, K::PushButton, "Decline", 143, 178, 50, 14, button, 0},
            {1026, K::Edit, "", 7, 7, 247, 164,
             CHILD | WS_TABSTOP | ES_MULTILINE | WS_VSCROLL | WS_BORDER, 0},
         }},
    };
}

TEST(DialogTemplates, EachDialogIsItsTemplate) {
    // The vector is a temporary, but the range-for keeps it alive until the loop ends, so the
    // references to its elements stay valid.
    for (const ExpectedDialog& d : Dialogs()) {
        SCOPED_TRACE(d.name);
        const DialogTemplate& t = d.get();
        EXPECT_EQ(t.resourceId, d.resourceId);
        // STREQ compares characters; EXPECT_EQ on two C strings would compare their addresses.
        EXPECT_STREQ(t.caption, d.caption);
        EXPECT_EQ(t.x, 0);
        EXPECT_EQ(t.y, 0);
        EXPECT_EQ(t.cx, d.cx);
        EXPECT_EQ(t.cy, d.cy);
        EXPECT_STREQ(t.fontName, "MS Sans Serif");
        EXPECT_EQ(t.fontPointSize, 8);
        EXPECT_EQ(t.style, d.style) << std::hex << t.style << " vs " << d.style;
        EXPECT_EQ(t.exStyle, d.exStyle);
        ExpectControls(t, d.controls);
    }
}

// The configuration dialog's caption is also the title the single-instance test looks for.
TEST(DialogTemplates, ConfigurationCaptionIsTheInstanceTitle) {
    EXPECT_STREQ(ConfigDialogTemplate().caption, CONFIG_DIALOG_CAPTION);
}

// The help text is editable: the dialog puts changes back instead.
TEST(DialogTemplates, HelpTextIsNotReadOnly) {
    // Masks out the one bit of interest, so other edit styles can change without failing here.
    // Index 0 is the edit control, the only control in the help template.
    EXPECT_EQ(HelpDialogTemplate().controls[0].style & ES_READONLY, 0u);
}

}  // namespace
}  // namespace vt
