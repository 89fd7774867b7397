/*
 * Turns a grabbed screen picture into figures, and those into a verdict on how the plasma was
 * drawn. The pair and dither measures read the raw field values, because the dither is a matter of
 * single field steps; the search for white text goes through RgbAt, so one constant serves every
 * depth. Nothing is kept between calls, and pixels are read without a bounds check, so each loop's
 * limits have to stay inside the picture.
 */
#include "plasma_checks.h"

#include <cmath>

namespace vt::e2e {

bool FitsTheVisual(const ScreenPicture& picture) {
    // With 5-6-5 masks the union is 0xFFFF, so a pixel of 0x10000 fails.
    const uint32_t used = static_cast<uint32_t>(picture.red.mask | picture.green.mask | picture.blue.mask);
    for (uint32_t pixel : picture.raw)
        if (pixel & ~used) return false;
    return true;
}

double ShareOfEqualPairs(const ScreenPicture& picture) {
    long pairs = 0, equal = 0;
    for (int y = 0; y < picture.height; ++y) {
        // Odd rows start at pixel 1. The last column is left out, so at width 320 both kinds of
        // row give 159 pairs.
        for (int x = (y & 1); x + 1 < picture.width - 1; x += 2) {
            ++pairs;
            equal += picture.RawAt(x, y) == picture.RawAt(x + 1, y);
        }
    }
    return static_cast<double>(equal) / static_cast<double>(pairs);
}

// The first pixel of an odd row pair holds the point of the even pair to its left, hence the
// shift by one.
DitherBias MeasureDitherBias(const ScreenPicture& picture) {
    double sums[3] = {0, 0, 0};
    long samples = 0;
    const ColourField* fields[3] = {&picture.red, &picture.green, &picture.blue};
    // Each sample reads rows y - 1 and y + 1, so the even rows start at 2.
    for (int y = 2; y + 1 < picture.height; y += 2) {
        for (int x = 0; x + 2 < picture.width; x += 2) {
            ++samples;
            for (int c = 0; c < 3; ++c) {
                const double even = fields[c]->Extract(picture.RawAt(x, y));
                const double above = fields[c]->Extract(picture.RawAt(x + 1, y - 1));
                const double below = fields[c]->Extract(picture.RawAt(x + 1, y + 1));
                // Averaging the two odd rows cancels a steady vertical slope: 13 between 12 and 14
                // gives 0, while 13 between 12 and 12 gives +1.
                sums[c] += even - (above + below) / 2;
            }
        }
    }
    return {sums[0] / samples, sums[1] / samples, sums[2] / samples};
}

std::vector<int> FrameRateBandWhites(const ScreenPicture& picture) {
    std::vector<int> whites;
    // Scanning row by row yields the positions in ascending order, without duplicates.
    for (int y = picture.height - 34; y < picture.height - 10; ++y)
        for (int x = 5; x < 200; ++x)
            if (picture.RgbAt(x, y) == 0xFFFFFF) whites.push_back(y * picture.width + x);
    return whites;
}

std::string DrawnAtDepthProblems(const ScreenPicture& plasma, int depth) {
    std::string problems;
    // A failed check adds its text and the rest still run, so one result can name several
    // problems.
    auto expect = [&](bool ok, const std::string& what) {
        if (!ok) problems += what + "; ";
    };
    const DitherBias bias = MeasureDitherBias(plasma);
    const std::string measured = " (dither bias in fields: red " + std::to_string(bias.red) + ", green " +
                                 std::to_string(bias.green) + ", blue " + std::to_string(bias.blue) + ")";
    switch (depth) {
    case 15:
        // 5-5-5: even rows round red and blue up, odd rows green.
        expect(ShareOfEqualPairs(plasma) > 0.97, "the picture is not drawn in pixel pairs");
        expect(bias.red > 0.1, "red not rounded up on even rows" + measured);
        expect(bias.green < -0.1, "green not rounded up on odd rows" + measured);
        expect(bias.blue > 0.1, "blue not rounded up on even rows, as 5-6-5 would be" + measured);
        break;
    case 16:
        // 5-6-5: even rows round red up, odd rows green and blue.
        expect(ShareOfEqualPairs(plasma) > 0.97, "the picture is not drawn in pixel pairs");
        expect(bias.red > 0.1, "red not rounded up on even rows" + measured);
        expect(bias.green < -0.1, "green not rounded up on odd rows" + measured);
        expect(bias.blue < -0.1, "blue not rounded up on odd rows, as 5-5-5 would be" + measured);
        break;
    default:
        // 32-bit frame buffer: no dither at all; what is left is the plasma's own curvature.
        expect(std::fabs(bias.red) < 1.0 && std::fabs(bias.green) < 1.0 && std::fabs(bias.blue) < 1.0,
               "a dither in a 32-bit frame" + measured);
        break;
    }
    return problems;
}

}  // namespace vt::e2e
