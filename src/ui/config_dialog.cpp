#include "ui/config_dialog.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/quoted_text.h"
#include "ui/dialog_templates.h"
#include "ui/win_app.h"
#include "platform/platform.h"
#include "saver/run_saver.h"
#include "ui/help_dialog.h"
#include "settings/settings_file.h"

namespace vt {

BOOL g_bSaverStarted = 0;

namespace {

// The room GetWindowsDirectoryA is given for the directory.
constexpr UINT DIRECTORY_ROOM = 250;

// A length of 250 or more means the directory did not fit (the call then tells the room it
// needs and writes nothing we can use): taken as a failure, like 0. A failed call leaves no
// path at all rather than the file name after a bare separator, which would name a file at
// the root of the file system, outside the user's own folders.
template <class AskFolder>
void BuildPathIn(char (&path)[260], AskFolder askFolder) {
    const UINT length = askFolder(path, DIRECTORY_ROOM);
    if (length == 0 || length >= DIRECTORY_ROOM) {
        path[0] = 0;
        return;
    }
    const std::string file = SettingsFilePath(std::string(path, length));
    std::memcpy(path, file.c_str(), file.size() + 1);  // fits: the room was checked
}

// Only a name with nothing at all behind it hands the reading on to the older file: the user's
// own file that cannot be read is still the user's (the defaults, as for any unreadable file).
bool NothingAt(const char* path) {
    struct stat st;
    return path[0] == 0 || (stat(path, &st) != 0 && (errno == ENOENT || errno == ENOTDIR));
}

// Makes the dialog the application's main window while it runs, also when a handler ends the
// process by unwinding through here (as the simulated desktop's exit does).
class MainWindowScope {
public:
    explicit MainWindowScope(Dialog* dialog) : m_pApp(AfxGetApp()) {
        if (m_pApp) m_pApp->m_pMainWnd = dialog;
    }
    ~MainWindowScope() {
        if (m_pApp) m_pApp->m_pMainWnd = nullptr;
    }
    MainWindowScope(const MainWindowScope&) = delete;
    MainWindowScope& operator=(const MainWindowScope&) = delete;

private:
    WinApp* m_pApp;
};

// The paint bracket of a WM_PAINT (CPaintDC).
class PaintDC {
public:
    explicit PaintDC(HWND hwnd) : m_hWnd(hwnd), m_hDC(Win().BeginPaint(hwnd)) {}
    ~PaintDC() { Win().EndPaint(m_hWnd); }
    PaintDC(const PaintDC&) = delete;
    PaintDC& operator=(const PaintDC&) = delete;
    HDC Handle() const { return m_hDC; }

private:
    HWND m_hWnd;
    HDC m_hDC;
};

}  // namespace

const MessageMapEntry ConfigDialog::s_messageMap[] = {
    OnNotify(BN_CLICKED, IDC_TEST, &ConfigDialog::OnTest),
    OnNotify(BN_CLICKED, IDC_HELP_BUTTON, &ConfigDialog::OnHelpButton),
    OnNotify(BN_CLICKED, IDC_DOUBLE_IMAGE, &ConfigDialog::OnDoubleImage),
    OnNotify(BN_CLICKED, IDC_LOW_QUALITY, &ConfigDialog::OnLowQuality),
    OnNotify(BN_CLICKED, IDC_CANCEL, &ConfigDialog::OnCancel),
    OnNotify(BN_CLICKED, IDC_VISIT_HOMEPAGE, &ConfigDialog::OnVisitHomepage),
};

ConfigDialog::ConfigDialog(Dialog* parent)
    : Dialog(ConfigDialogTemplate(), parent),
      SliderFields{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, /*m_bDontResize*/ 1},
      m_bSaverMode(0),
      m_settings(DEFAULT_SETTINGS),
      m_pszInstalledPath(nullptr),
      m_hIcon(Win().LoadIconA(IDI_APP_ICON)),
      m_szSettingsPath{},
      m_szWindowsSettingsPath{} {}

std::span<const MessageMapEntry> ConfigDialog::GetMessageMap() const {
    return s_messageMap;
}

void ConfigDialog::DoDataExchange(DataExchange& dx) {
    DDX_Slider(dx, IDC_SLIDER_WAVES_BLUE, m_nSliderWavesBlue);
    DDX_Slider(dx, IDC_SLIDER_SPEED_BLUE, m_nSliderSpeedBlue);
    DDX_Slider(dx, IDC_SLIDER_BUMP, m_nSliderBump);
    DDX_Slider(dx, IDC_SLIDER_WAVES_GREEN, m_nSliderWavesGreen);
    DDX_Slider(dx, IDC_SLIDER_SPEED_GREEN, m_nSliderSpeedGreen);
    DDX_Slider(dx, IDC_SLIDER_WAVES_RED, m_nSliderWavesRed);
    DDX_Slider(dx, IDC_SLIDER_SPEED_RED, m_nSliderSpeedRed);
    DDX_Slider(dx, IDC_SLIDER_MOVEMENT, m_nSliderMovement);
    DDX_Check(dx, IDC_LOW_QUALITY, m_bLowQuality);
    DDX_Check(dx, IDC_FRACTAL, m_bFractal);
    DDX_Check(dx, IDC_DOUBLE_IMAGE, m_bDoubleImage);
    DDX_Check(dx, IDC_DONT_RESIZE, m_bDontResize);
}

BOOL ConfigDialog::OnInitDialog() {
    Dialog::OnInitDialog();
    Win().SendMessageA(m_hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
    Win().SendMessageA(m_hWnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIcon));
    BuildSettingsPath();
    LoadSettings();
    return TRUE;
}

// ---- settings file ----

// The settings are saved into the user's own folder, which an ordinary user may write (the
// Windows directory needs an administrator, so a save there would always be lost); settings an
// older copy saved in the Windows directory are still read, until the user's own file exists.
// A folder that cannot be had leaves its path empty: loading then gives the defaults, and
// saving does not happen, as for a file that cannot be opened.
void ConfigDialog::BuildSettingsPath() {
    BuildPathIn(m_szSettingsPath, [](char* buffer, UINT size) { return Win().GetSettingsDirectoryA(buffer, size); });
    BuildPathIn(m_szWindowsSettingsPath,
                [](char* buffer, UINT size) { return Win().GetWindowsDirectoryA(buffer, size); });
}

void ConfigDialog::LoadSettings() {
    m_settings = DEFAULT_SETTINGS;
    const char* path = NothingAt(m_szSettingsPath) ? m_szWindowsSettingsPath : m_szSettingsPath;
    m_settings = ReadSettingsFile(path);  // missing or short: over the defaults
    SettingsToSliders();
}

// A file that cannot be written is not reported to the user (OK ends the dialog as always, and
// a message box would hold it); the old file stays as it was, and stderr says so.
void ConfigDialog::SaveSettings() {
    bool saved = false;
    // The folder is made now, for the file, and never by a start that only reads.
    if (m_szSettingsPath[0] != 0 && Win().MakeFolderFor(m_szSettingsPath)) {
        SettingsFileWriter writer(m_szSettingsPath);
        if (writer.IsOpen()) {
            SlidersToSettings();
            saved = writer.Commit(m_settings);
        }
    }
    // The path comes from the environment and may hold a newline: quoted, the line stays one.
    if (!saved)
        std::fprintf(stderr, "velvet-tide: the settings could not be saved%s%s\n", m_szSettingsPath[0] ? " in " : "",
                     m_szSettingsPath[0] ? Quoted(m_szSettingsPath).c_str() : "");
}

void ConfigDialog::SlidersToSettings() {
    UpdateData(TRUE);
    m_settings = FieldsToSettings(*this);
}

// The fields take the formula's raw positions; the sliders clamp them as they show them.
void ConfigDialog::SettingsToSliders() {
    static_cast<SliderFields&>(*this) = SettingsToFields(m_settings);
    UpdateData(FALSE);
}

// ---- painting: the saver role's run starts here ----

void ConfigDialog::OnPaint() {
    if (Win().IsIconic(m_hWnd)) {
        PaintIcon();
    } else if (m_bSaverMode == 0) {
        Dialog::OnPaint();
    } else if (g_bSaverStarted == 0) {
        // The record goes to the run exactly as loaded: no slider conversion in between.
        g_bSaverStarted = 1;
        RunSaver(*this);
        Win().exit(0);
    }
}

void ConfigDialog::PaintIcon() {
    PaintDC dc(m_hWnd);
    Win().SendMessageA(m_hWnd, WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.Handle()), 0);
    const int cxIcon = Win().GetSystemMetrics(SM_CXICON);
    const int cyIcon = Win().GetSystemMetrics(SM_CYICON);
    RECT rect{};
    Win().GetClientRect(m_hWnd, &rect);
    const int x = (rect.right - rect.left - cxIcon + 1) / 2;
    const int y = (rect.bottom - rect.top - cyIcon + 1) / 2;
    Win().DrawIcon(dc.Handle(), x, y, m_hIcon);
}

HICON ConfigDialog::OnQueryDragIcon() const {
    return m_hIcon;
}

// ---- buttons ----

// Runs the saver with what the controls show now; nothing is saved.
void ConfigDialog::OnTest() {
    SlidersToSettings();
    RunSaver(*this);
}

void ConfigDialog::OnOK() {
    SaveSettings();
    Win().exit(0);
}

void ConfigDialog::OnCancel() {
    Win().exit(0);
}

void ConfigDialog::OnHelpButton() {
    HelpDialog help(nullptr);  // owned by the main window, this dialog
    help.SetHelpText(m_pszInstalledPath);
    help.DoModal();
}

// By the time these run the clicked box has toggled itself already.
void ConfigDialog::OnDoubleImage() {
    UpdateData(TRUE);
    if (m_bDoubleImage != 0) {
        m_bLowQuality = 0;
        UpdateData(FALSE);
    }
}

// Looks at Double Image alone, so a click that cleared Low quality while Double Image is set
// shows the message too.
void ConfigDialog::OnLowQuality() {
    UpdateData(TRUE);
    if (m_bDoubleImage != 0) {
        MessageBox(LOW_QUALITY_WITH_DOUBLE_IMAGE_TEXT, "Error", MB_OK);
        m_bLowQuality = 0;
        UpdateData(FALSE);
    }
}

void ConfigDialog::OnVisitHomepage() {
    Win().ShellExecuteA(nullptr, nullptr, HOMEPAGE_URL, "", "", SW_HIDE);
}

// ---- start from InitInstance ----

void StartConfigDialog(bool saverRole, const char* installedPath) {
    ConfigDialog dialog(nullptr);
    if (saverRole) dialog.m_bSaverMode = 1;
    MainWindowScope mainWindow(&dialog);
    dialog.m_pszInstalledPath = installedPath;
    dialog.DoModal();
}


}  // namespace vt
