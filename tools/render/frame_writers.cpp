#include "frame_writers.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>

namespace vt::render_tool {

namespace {

uint8_t Widen5(uint32_t f) { return static_cast<uint8_t>((f << 3) | (f >> 2)); }
uint8_t Widen6(uint32_t f) { return static_cast<uint8_t>((f << 2) | (f >> 4)); }

// Rows lie w x bytes-per-pixel apart, as the renderer writes them.
const uint8_t* RowStart(const FrameBuffer& fb, int32_t y) {
    return fb.m_pBits + static_cast<size_t>(y) * fb.m_nWidth * (fb.m_nDepth == 32 ? 4 : 2);
}

}  // namespace

bool WriteRaw(std::FILE* out, const FrameBuffer& fb, std::string& error) {
    const size_t bytes = static_cast<size_t>(fb.m_nPitch) * static_cast<size_t>(fb.m_nHeight);
    errno = 0;
    if (std::fwrite(fb.m_pBits, 1, bytes, out) == bytes) return true;
    error = std::strerror(errno ? errno : EIO);
    return false;
}

void RowToRgb(const FrameBuffer& fb, int32_t y, std::vector<uint8_t>& rgb) {
    const uint8_t* row = RowStart(fb, y);
    rgb.resize(static_cast<size_t>(fb.m_nWidth) * 3);
    for (int32_t x = 0; x < fb.m_nWidth; ++x) {
        uint8_t* px = &rgb[static_cast<size_t>(x) * 3];
        if (fb.m_nDepth == 32) {
            uint32_t p;
            std::memcpy(&p, row + 4 * static_cast<size_t>(x), 4);
            px[0] = static_cast<uint8_t>(p >> 16);
            px[1] = static_cast<uint8_t>(p >> 8);
            px[2] = static_cast<uint8_t>(p);
            continue;
        }
        uint16_t p;
        std::memcpy(&p, row + 2 * static_cast<size_t>(x), 2);
        if (fb.m_nDepth == 16) {
            px[0] = Widen5(p >> 11);
            px[1] = Widen6((p >> 5) & 0x3F);
        } else {
            px[0] = Widen5((p >> 10) & 0x1F);
            px[1] = Widen5((p >> 5) & 0x1F);
        }
        px[2] = Widen5(p & 0x1F);
    }
}

namespace {

// Where libpng writes, and what went wrong there. libpng's own handlers would print a line of
// their own before ours; these record the reason instead and leave the telling to the caller.
struct PngSink {
    std::FILE* out;
    int writeError = 0;     // errno of a failed write
    char message[160] = {};  // what the encoder said
};

void WriteData(png_structp png, png_bytep data, size_t length) {
    auto* sink = static_cast<PngSink*>(png_get_io_ptr(png));
    errno = 0;
    if (std::fwrite(data, 1, length, sink->out) != length) {
        sink->writeError = errno ? errno : EIO;
        png_error(png, "write error");
    }
}

void FlushData(png_structp) {}  // the caller flushes once, when the picture is complete

[[noreturn]] void OnError(png_structp png, png_const_charp message) {
    auto* sink = static_cast<PngSink*>(png_get_error_ptr(png));
    if (sink->message[0] == '\0') std::snprintf(sink->message, sizeof sink->message, "%s", message);
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}  // nothing a warning says stops the picture

// libpng reports errors by longjmp; everything that needs freeing lives outside this frame.
bool EncodePng(png_structp png, png_infop info, PngSink& sink, const FrameBuffer& fb,
               std::vector<uint8_t>& rgb) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_write_fn(png, &sink, WriteData, FlushData);
    png_set_IHDR(png, info, static_cast<png_uint_32>(fb.m_nWidth),
                 static_cast<png_uint_32>(fb.m_nHeight), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int32_t y = 0; y < fb.m_nHeight; ++y) {
        RowToRgb(fb, y, rgb);
        png_write_row(png, rgb.data());
    }
    png_write_end(png, nullptr);
    return true;
}

}  // namespace

bool WritePng(std::FILE* out, const FrameBuffer& fb, std::string& error) {
    if (fb.m_nDepth != 15 && fb.m_nDepth != 16 && fb.m_nDepth != 32)
        return error = "no PNG layout for depth " + std::to_string(fb.m_nDepth), false;
    PngSink sink{out};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink, OnError, OnWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return error = "cannot start the PNG encoder", false;
    }
    std::vector<uint8_t> rgb;
    const bool ok = EncodePng(png, info, sink, fb, rgb);
    png_destroy_write_struct(&png, &info);
    if (!ok) {
        error = sink.writeError ? std::string(std::strerror(sink.writeError))
                                : "the PNG encoder failed: " + std::string(sink.message);
    }
    return ok;
}

}  // namespace vt::render_tool
