// The dialog base: data exchange in both directions, the message map before the framework's
// own IDOK / IDCANCEL handling, and DoModal's result.
#include <gtest/gtest.h>

#include "ui/dialog.h"
#include "platform/sim/sim_desktop.h"

namespace vt {
namespace {

constexpr int SLIDER = 10, CHECK = 11, BUTTON = 12;

constexpr ControlTemplate CONTROLS[] = {
    {IDOK, ControlKind::PushButton, "OK", 0, 0, 10, 10, WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON, 0},
    {SLIDER, ControlKind::Slider, "", 0, 20, 50, 10, WS_CHILD | WS_VISIBLE, 0},
    {CHECK, ControlKind::CheckBox, "Check", 0, 40, 50, 10, WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, 0},
    {BUTTON, ControlKind::PushButton, "Press", 0, 60, 50, 10, WS_CHILD | WS_VISIBLE, 0},
};
constexpr DialogTemplate TEMPLATE = {500, "Probe", 0, 0, 100, 80, "MS Sans Serif", 8,
                                     WS_POPUP | WS_CAPTION, 0, CONTROLS};

class ProbeDialog : public Dialog {
public:
    ProbeDialog() : Dialog(TEMPLATE) {}
    int32_t m_nSlider = 0;
    int32_t m_bCheck = 0;
    int m_nPresses = 0;

protected:
    void DoDataExchange(DataExchange& dx) override {
        DDX_Slider(dx, SLIDER, m_nSlider);
        DDX_Check(dx, CHECK, m_bCheck);
    }
    std::span<const MessageMapEntry> GetMessageMap() const override;

private:
    void OnPress() { ++m_nPresses; }
    static const MessageMapEntry s_map[];
};

const MessageMapEntry ProbeDialog::s_map[] = {
    OnNotify(BN_CLICKED, BUTTON, &ProbeDialog::OnPress),
};

std::span<const MessageMapEntry> ProbeDialog::GetMessageMap() const { return s_map; }

TEST(DialogBase, FieldsShownAsTheControlsAllowAndReadBackOnOK) {
    struct Case {
        int32_t slider, check;    // the fields when the dialog opens
        int shownPos, shownCheck;  // what the controls show
    };
    const Case cases[] = {
        {0, 0, 0, 0},     {100, 1, 100, 1},
        {57, 2, 57, 1},    // a two-state box holds at most 1, as Windows clamps it
        {150, 3, 100, 0},  // a slider clamps; a check state outside 0..2 is set as 0
        {-20, -1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "slider " << c.slider << ", check " << c.check);
        SimDesktop sim;
        ProbeDialog dlg;
        dlg.m_nSlider = c.slider;
        dlg.m_bCheck = c.check;
        sim.QueueInspect([&](SimDesktop& s) {
            EXPECT_EQ(s.SliderPos(SLIDER), c.shownPos);
            EXPECT_EQ(s.CheckState(CHECK), c.shownCheck);
        });
        sim.QueueEnter();
        EXPECT_EQ(dlg.DoModal(), IDOK);
        EXPECT_EQ(dlg.m_nSlider, c.shownPos);  // OnOK took the controls into the fields
        EXPECT_EQ(dlg.m_bCheck, c.shownCheck);
        EXPECT_EQ(dlg.m_hWnd, nullptr);
    }
}

TEST(DialogBase, CancelEndsWithoutReadingTheControls) {
    for (bool closeBox : {false, true}) {
        SimDesktop sim;
        ProbeDialog dlg;
        dlg.m_nSlider = 10;
        sim.QueueDrag(SLIDER, 90);
        sim.QueueClick(CHECK);
        closeBox ? sim.QueueCloseBox() : sim.QueueEscape();
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
        EXPECT_EQ(dlg.m_nSlider, 10);
        EXPECT_EQ(dlg.m_bCheck, 0);
    }
}

TEST(DialogBase, MessageMapRoutesClicksToTheirHandler) {
    SimDesktop sim;
    ProbeDialog dlg;
    sim.QueueClick(BUTTON);
    sim.QueueClick(CHECK);  // not in the map: toggles, nothing else
    sim.QueueClick(BUTTON);
    sim.QueueEscape();
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(dlg.m_nPresses, 2);
}

TEST(DialogBase, DialogThatCannotOpenReturnsMinusOne) {
    SimDesktop sim;
    sim.FailNext(Op::DoModal);
    ProbeDialog dlg;
    EXPECT_EQ(dlg.DoModal(), -1);
}

}  // namespace
}  // namespace vt
