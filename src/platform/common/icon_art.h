// The artwork of icon 128, the application icon: a small plasma in sixteen colours. One
// drawing for every backend, so that the program shows the same icon on Linux and on Windows
// (X11 hands it to the window manager, the Windows build writes it into the program's .ico).
#pragma once

namespace vt {

// Sizes the icon is drawn at.
constexpr int ICON_ART_BIG = 32;
constexpr int ICON_ART_SMALL = 16;

// Draws the icon at `size` x `size` into `rgba`: rows top first, 4 bytes per pixel in the
// order red, green, blue, alpha; every pixel opaque.
void DrawIconArt(int size, unsigned char* rgba);

}  // namespace vt
