// The configuration dialog (template 102): the process's main window in the configuration and
// saver roles. Eight sliders and four check boxes edit the settings record; Test runs the
// saver with them, OK saves them, and in the saver role the first paint starts the run.
// Every way out of the dialog ends the process.
#pragma once

#include <cstdint>
#include <span>

#include "ui/dialog.h"
#include "settings/saver_settings.h"

namespace vt {

// The interlock's message, shown with the caption "Error".
inline constexpr const char* LOW_QUALITY_WITH_DOUBLE_IMAGE_TEXT =
    "Low quality (motion blur) doesn't work with Double Image effect";
// What Visit Homepage opens.
inline constexpr const char* HOMEPAGE_URL = "https://velvet-tide.example/";
constexpr int IDI_APP_ICON = 128;

// Set just before the saver role's first paint starts the run, so that it starts only once.
extern BOOL g_bSaverStarted;

// The twelve slider and check fields are the conversions' SliderFields record itself (same
// names), so the record converts straight to and from the dialog without copies.
class ConfigDialog : public Dialog, public SliderFields {
public:
    explicit ConfigDialog(Dialog* parent = nullptr);

    // The cursor shown while the minimised window is dragged: the application icon.
    HICON OnQueryDragIcon() const override;

    // In declaration order; the slider and check fields are exchanged with the controls in
    // this order too.
    int32_t m_bSaverMode;
    SaverSettings m_settings;
    const char* m_pszInstalledPath;  // not owned: start-up holds it while the dialog runs
    // m_nSliderWavesBlue ... m_bDontResize: from SliderFields, in its declaration order.
    HICON m_hIcon;
    // A directory of up to 249 characters, the separator, "tide2.ini" and the terminator;
    // empty when there is no such folder to be had. The user's own file, read first and the
    // one OK saves; and the Windows directory's, read only where the user's does not exist.
    char m_szSettingsPath[260];
    char m_szWindowsSettingsPath[260];

protected:
    void DoDataExchange(DataExchange& dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnPaint() override;
    std::span<const MessageMapEntry> GetMessageMap() const override;

private:
    void BuildSettingsPath();
    void LoadSettings();
    void SaveSettings();
    void SlidersToSettings();
    void SettingsToSliders();
    void PaintIcon();

    void OnTest();
    void OnHelpButton();
    void OnDoubleImage();
    void OnLowQuality();
    void OnVisitHomepage();

    static const MessageMapEntry s_messageMap[];
};

// How start-up runs the dialog in the configuration and saver roles: modally, as the
// application's main window, with `installedPath` for the help window. Returns only when the
// dialog could not open.
void StartConfigDialog(bool saverRole, const char* installedPath);

}  // namespace vt
