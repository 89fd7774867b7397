/*
 * Turns X server pixels into ScreenPicture values the tests can compare, and writes such pictures
 * out as PNG. A grab stores the raw pixel values unchanged with the visual's masks beside them,
 * and colours are decoded only on request, through RgbAt and To8Bits. Pictures built from RGB
 * bytes get 0x00RRGGBB masks, so the same decoding returns their bytes and WritePng handles both
 * kinds.
 */
#include "screen_picture.h"

#include <X11/Xutil.h>
#include <png.h>

#include <bit>
#include <cstdio>
#include <memory>

namespace vt::e2e {

ColourField ColourField::FromMask(unsigned long mask) {
    ColourField field;
    field.mask = mask;
    // A zero mask keeps shift and bits at 0, which Extract and To8Bits read as an absent channel.
    // Counting set bits as the width relies on a contiguous mask: 0x07e0 gives shift 5 and bits 6.
    if (mask != 0) {
        field.shift = std::countr_zero(mask);
        field.bits = std::popcount(mask);
    }
    return field;
}

uint32_t ColourField::To8Bits(uint32_t pixel) const {
    if (bits == 0) return 0;
    const uint32_t max = (1u << bits) - 1;
    // Adding max / 2 rounds to nearest instead of down: in a 5-bit field, 16 becomes (4080 + 15) /
    // 31 = 132, and 31 becomes 255.
    return (Extract(pixel) * 255 + max / 2) / max;
}

uint32_t ScreenPicture::RgbAt(int x, int y) const {
    const uint32_t pixel = RawAt(x, y);
    return (red.To8Bits(pixel) << 16) | (green.To8Bits(pixel) << 8) | blue.To8Bits(pixel);
}

ScreenPicture RgbPicture(int width, int height) {
    ScreenPicture picture;
    picture.width = width;
    picture.height = height;
    picture.depth = 24;
    picture.red = ColourField::FromMask(0xff0000);
    picture.green = ColourField::FromMask(0x00ff00);
    picture.blue = ColourField::FromMask(0x0000ff);
    picture.raw.assign(static_cast<size_t>(width) * height, 0);
    return picture;
}

ScreenPicture PictureOfRgbBytes(int width, int height, const unsigned char* rgb) {
    ScreenPicture picture = RgbPicture(width, height);
    // `rgb` must hold 3 * width * height bytes, with no padding between rows.
    for (size_t i = 0; i < picture.raw.size(); ++i)
        picture.raw[i] = uint32_t{rgb[3 * i]} << 16 | uint32_t{rgb[3 * i + 1]} << 8 | rgb[3 * i + 2];
    return picture;
}

std::optional<ScreenPicture> GrabRoot(Display* display) {
    const int screen = DefaultScreen(display);
    return GrabWindow(display, RootWindow(display, screen), DefaultVisual(display, screen));
}

std::optional<ScreenPicture> GrabWindow(Display* display, Window window, const Visual* visual) {
    Window unusedRoot;
    int x, y;
    unsigned width, height, border, depth;
    // The window's own geometry, not DisplayWidth: that one is cached at connection time and
    // does not follow a RandR size change of the root.
    if (!XGetGeometry(display, window, &unusedRoot, &x, &y, &width, &height, &border, &depth))
        return std::nullopt;

    XImage* image = XGetImage(display, window, 0, 0, width, height, AllPlanes, ZPixmap);
    if (!image) return std::nullopt;
    // XDestroyImage is a macro, so it cannot be handed over as a function.
    auto destroy = [](XImage* unwanted) { XDestroyImage(unwanted); };
    // Frees the image on every way out, also when the resize below throws.
    std::unique_ptr<XImage, decltype(destroy)> owner(image, destroy);

    ScreenPicture picture;
    picture.width = static_cast<int>(width);
    picture.height = static_cast<int>(height);
    picture.depth = static_cast<int>(depth);
    // The masks come from the caller's visual, so it must be the window's own or the colours
    // decode wrongly.
    picture.red = ColourField::FromMask(visual->red_mask);
    picture.green = ColourField::FromMask(visual->green_mask);
    picture.blue = ColourField::FromMask(visual->blue_mask);
    picture.raw.resize(static_cast<size_t>(width) * height);
    // XGetPixel takes care of the image's byte order, row padding and bits per pixel.
    for (unsigned row = 0; row < height; ++row)
        for (unsigned column = 0; column < width; ++column)
            picture.raw[static_cast<size_t>(row) * width + column] =
                static_cast<uint32_t>(XGetPixel(image, static_cast<int>(column), static_cast<int>(row)));
    return picture;
}

bool WritePng(const ScreenPicture& picture, const std::string& path, std::string* error) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        *error = "cannot create " + path;
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, nullptr);
        std::fclose(file);
        *error = "out of memory";
        return false;
    }
    // Built before setjmp, so that an error's jump back does not skip its destructor.
    std::vector<png_byte> row(static_cast<size_t>(picture.width) * 3);
    // libpng reports a write error by jumping back here; png, info and file are not changed after
    // this point, so they are still valid for the clean-up.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        *error = "cannot write " + path;
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, picture.width, picture.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const uint32_t rgb = picture.RgbAt(x, y);
            row[x * 3 + 0] = static_cast<png_byte>(rgb >> 16);
            row[x * 3 + 1] = static_cast<png_byte>(rgb >> 8);
            row[x * 3 + 2] = static_cast<png_byte>(rgb);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Closing flushes buffered data, so a full disk may show only now.
    if (std::fclose(file) != 0) {
        *error = "cannot write " + path;
        return false;
    }
    return true;
}

}  // namespace vt::e2e
