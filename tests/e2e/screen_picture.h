// A picture of the whole X screen, read with XGetImage and decoded through the visual's
// colour masks. xwd is no substitute: at depth 16 it gets the colours wrong as soon as an
// InputOnly window exists, and the saver's tests look at exact pixel values.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vt::e2e {

// One colour field of the visual: where it sits in a pixel and how wide it is.
struct ColourField {
    unsigned long mask = 0;
    int shift = 0;
    int bits = 0;

    static ColourField FromMask(unsigned long mask);
    uint32_t Extract(uint32_t pixel) const { return bits ? (pixel & mask) >> shift : 0; }
    // The field's value widened to 0..255, so that full intensity reads 255 at every depth.
    uint32_t To8Bits(uint32_t pixel) const;
};

struct ScreenPicture {
    int width = 0;
    int height = 0;
    int depth = 0;
    ColourField red, green, blue;
    std::vector<uint32_t> raw;  // pixel values as the server holds them, top row first

    uint32_t RawAt(int x, int y) const { return raw[static_cast<size_t>(y) * width + x]; }
    // 0x00RRGGBB with 8 bits per channel.
    uint32_t RgbAt(int x, int y) const;
    bool operator==(const ScreenPicture& other) const {
        return width == other.width && height == other.height && raw == other.raw;
    }
};

// A width x height picture of 0x00RRGGBB pixels, all black; and one of the 8-bit R, G, B byte
// triples of a compositor's picture (grim's PPM, a screen cast), top row first.
ScreenPicture RgbPicture(int width, int height);
ScreenPicture PictureOfRgbBytes(int width, int height, const unsigned char* rgb);

// Reads the root window of the default screen. Empty when the server refuses.
std::optional<ScreenPicture> GrabRoot(Display* display);
// Reads a window of `visual` (its own pixels, in its own depth: the root's picture is
// undefined where a window of another depth lies). Empty when the server refuses.
std::optional<ScreenPicture> GrabWindow(Display* display, Window window, const Visual* visual);

// Writes an 8-bit RGB PNG; on failure returns false with the reason in *error.
bool WritePng(const ScreenPicture& picture, const std::string& path, std::string* error);

}  // namespace vt::e2e
