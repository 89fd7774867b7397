// What a picture of the plasma shows about the frame buffer it was drawn in: pixels that fit
// the visual, the pairs of equal pixels of 15- and 16-bit frames, and which way their ordered
// dither rounds each channel (5-5-5 and 5-6-5 lean differently). Shared by the saver's and
// the display mode's tests.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "screen_picture.h"

namespace vt::e2e {

// Every pixel value fits the visual's depth: no stray bit above the colour fields.
bool FitsTheVisual(const ScreenPicture& picture);

// At 15 and 16 bits a plain row is made of pairs of equal pixels: pairs start at pixel 0 on
// even rows and at pixel 1 on odd rows. Share of the pairs that are equal.
double ShareOfEqualPairs(const ScreenPicture& picture);

// The ordered dither: even and odd rows show the same colour rounded two ways. For each
// channel, the mean of (even row - average of the odd rows above and below) at the same point
// of the picture, in units of that channel's field.
struct DitherBias {
    double red, green, blue;
};
DitherBias MeasureDitherBias(const ScreenPicture& picture);

// The white pixels of the band where the frame rate is written (x 10, y height - 30), as
// positions y * width + x. Pure white also occurs in the plasma, but the plasma's colours move
// at every frame while the text stays put: the text is there when two different frames hold
// the same white pixels, at least kTextPixels of them.
std::vector<int> FrameRateBandWhites(const ScreenPicture& picture);
constexpr size_t kTextPixels = 20;

// What is wrong with a picture of the plasma as drawn for a screen of `depth` (15 and 16:
// pixel pairs and their own dither; 24: a 32-bit frame, no dither); empty when nothing is.
std::string DrawnAtDepthProblems(const ScreenPicture& plasma, int depth);

}  // namespace vt::e2e
