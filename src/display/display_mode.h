// Remembers the display mode in force when made, switches to another on request, and puts the
// remembered one back when destroyed: the run's first local, so that every way out of the run
// (an exception included) leaves the desktop as it was.
#pragma once

#include <cstdint>

namespace vt {

class DisplayMode {
public:
    // Measures the mode in force (size and reported depth) through a display DC.
    DisplayMode();
    // Runs Restore.
    ~DisplayMode();
    DisplayMode(const DisplayMode&) = delete;
    DisplayMode& operator=(const DisplayMode&) = delete;

    // Asks for the mode; -1 when it was changed, 0 when the system refused it.
    int32_t SetMode(int32_t width, int32_t height, int32_t bits);
    // Back to the remembered mode, if a switch changed it (to the system's default mode when
    // the desktop could not be measured).
    void Restore();

    int32_t m_bSwitched;     // SetMode was called, whatever it gave
    int32_t m_nSavedWidth;   // the mode when the object was made
    int32_t m_nSavedHeight;
    int32_t m_nSavedBits;
    int32_t m_nWidth;        // the mode last set successfully (the saved one until then)
    int32_t m_nHeight;
    int32_t m_nBits;

private:
    // The desktop's mode was measured (a display DC could be made).
    bool KnowsSavedMode() const;
};

}  // namespace vt
