// The one place through which the program reaches the platform in force. A backend's main()
// installs its services once; a test installs a simulated desktop for its own duration with
// PlatformScope. Calling Win() or Gdi() with nothing installed is a programming error and
// aborts with a message.
#pragma once

namespace vt {

class WindowServices;
class DisplayServices;

WindowServices& Win();
DisplayServices& Gdi();

// Installs both services until destroyed, then puts back whatever was installed before.
class PlatformScope {
public:
    PlatformScope(WindowServices& win, DisplayServices& gdi);
    ~PlatformScope();
    PlatformScope(const PlatformScope&) = delete;
    PlatformScope& operator=(const PlatformScope&) = delete;

private:
    WindowServices* m_pPrevWin;
    DisplayServices* m_pPrevGdi;
};

}  // namespace vt
