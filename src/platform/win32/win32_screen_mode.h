// The primary display's mode as the Win32 backend reads, compares and puts it on: one query of
// the mode in force for the display services, the frame clock and the mode watcher alike.
//
//   implements: the mode in force (EnumDisplaySettingsA, ENUM_CURRENT_SETTINGS), size-and-depth
//               and size-only comparisons, and putting a mode on for the length of the session
//               (ChangeDisplaySettingsA, flags 0: its refresh rate where the driver has it,
//               else the nearest of that size and depth)
//   lacks:      displays other than the primary one
#pragma once

namespace vt {

// A display mode (DEVMODEA's members of those names).
struct ScreenMode {
    unsigned long width = 0, height = 0, bits = 0, frequency = 0;
};

// The mode in force on the primary display; false when it cannot be read or has no size.
bool CurrentScreenMode(ScreenMode& mode);
// The same size and depth (the refresh rate is the driver's choice and not compared).
bool SameScreenMode(const ScreenMode& a, const ScreenMode& b);
// The same size. Another process than the one that switched cannot tell the modes apart by
// depth: each process is shown its own, emulated one (Windows 8 and later, and Wine).
bool SameScreenSize(const ScreenMode& a, const ScreenMode& b);
// Puts `mode` on: its refresh rate too when one is known, else (or when that is refused) the
// nearest of its size and depth. True once the system took one.
bool PutScreenMode(const ScreenMode& mode);

}  // namespace vt
