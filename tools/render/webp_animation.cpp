/*
 * Turns drawn frames into one looping animated WebP through libwebp's animation encoder. Each Add
 * converts a frame to ARGB and hands it over with its start time; Write then closes the last
 * frame, assembles the whole file in memory and puts it out in one go. The constructor cannot
 * report a failure, so it leaves the encoder null and the next Add or Write says so.
 */
#include "webp_animation.h"

#include <webp/encode.h>
#include <webp/mux.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <new>

#include "frame_writers.h"

namespace vt::render_tool {

namespace {

std::string EncoderSays(WebPAnimEncoder* encoder) {
    const char* said = encoder ? WebPAnimEncoderGetError(encoder) : nullptr;
    return "the WebP encoder failed" + (said && *said ? ": " + std::string(said) : std::string());
}

}  // namespace

WebpAnimation::WebpAnimation(int32_t width, int32_t height, double fps, bool lossless)
    : m_nWidth(width), m_nHeight(height), m_fps(fps), m_bLossless(lossless) {
    WebPAnimEncoderOptions options;
    if (!WebPAnimEncoderOptionsInit(&options)) return;
    options.anim_params.loop_count = 0;  // for ever
    m_pEncoder = WebPAnimEncoderNew(width, height, &options);
}

WebpAnimation::~WebpAnimation() {
    if (m_pEncoder) WebPAnimEncoderDelete(m_pEncoder);
}

int WebpAnimation::StartMs(uint32_t index, double fps) {
    // Rounded from the index, not summed from rounded durations, so errors never pile up: at 30
    // fps the frames start at 0, 33, 67 and 100 ms. fps must not be 0.
    return static_cast<int>(std::lround(index * 1000.0 / fps));
}

bool WebpAnimation::Add(const FrameBuffer& fb, std::string& error) {
    if (!m_pEncoder) return error = "cannot start the WebP encoder", false;
    WebPConfig config;
    if (!WebPConfigInit(&config)) return error = "cannot start the WebP encoder", false;
    config.lossless = m_bLossless ? 1 : 0;
    config.quality = m_bLossless ? 70 : 80;  // lossless: effort; lossy: fidelity
    config.method = 4;
    WebPPicture picture;
    if (!WebPPictureInit(&picture)) return error = "cannot start the WebP encoder", false;
    // Set before WebPPictureAlloc, which otherwise allocates YUV planes and leaves argb null.
    picture.use_argb = 1;
    picture.width = m_nWidth;
    picture.height = m_nHeight;
    if (!WebPPictureAlloc(&picture)) throw std::bad_alloc();  // reported as the buffer's is
    for (int32_t y = 0; y < m_nHeight; ++y) {
        RowToRgb(fb, y, m_rgb);
        // argb_stride counts pixels, not bytes, and may exceed the width.
        uint32_t* row = picture.argb + static_cast<size_t>(y) * picture.argb_stride;
        for (int32_t x = 0; x < m_nWidth; ++x) {
            const uint8_t* p = &m_rgb[static_cast<size_t>(x) * 3];
            // Opaque alpha on top: bytes 12 34 56 (hex) become FF123456.
            row[x] = 0xFF000000u | uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
        }
    }
    const bool ok = WebPAnimEncoderAdd(m_pEncoder, &picture, StartMs(m_nFrames, m_fps), &config) != 0;
    WebPPictureFree(&picture);
    if (!ok) return error = EncoderSays(m_pEncoder), false;
    // Counted only once accepted, as the count gives the next start time and, in Write, the end.
    ++m_nFrames;
    return true;
}

bool WebpAnimation::Write(std::FILE* out, std::string& error) {
    if (!m_pEncoder) return error = "cannot start the WebP encoder", false;
    // The last frame lasts as long as the others: the animation ends where a next one would start.
    if (!WebPAnimEncoderAdd(m_pEncoder, nullptr, StartMs(m_nFrames, m_fps), nullptr))
        return error = EncoderSays(m_pEncoder), false;
    WebPData data;
    WebPDataInit(&data);
    if (!WebPAnimEncoderAssemble(m_pEncoder, &data)) return error = EncoderSays(m_pEncoder), false;
    // Cleared so that a short write cannot report an older error; if none is set, EIO stands in.
    errno = 0;
    const bool ok = std::fwrite(data.bytes, 1, data.size, out) == data.size;
    if (!ok) error = std::strerror(errno ? errno : EIO);
    WebPDataClear(&data);
    return ok;
}

}  // namespace vt::render_tool
