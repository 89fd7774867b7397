/*
 * Turns frame times into rate text by dividing frames counted by milliseconds elapsed; the label
 * keeps its text between calls, so it is formatted only when a new figure is due.
 */
#include "saver/frame_rate.h"

#include <cstdio>

namespace vt {

namespace {

constexpr int64_t NS_PER_MS = 1000000;

}  // namespace

int32_t BufferDepthFor(int32_t screenBits) {
    if (screenBits == 24) return 32;
    if (screenBits == 8) return 15;
    return screenBits;
}

bool InFrameRateSecond(int64_t elapsedMs) { return elapsedMs > 5000 && elapsedMs < 6000; }

std::string FrameRateText(double framesPerSecond) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%4.2f FPS", framesPerSecond);
    return buffer;
}

namespace {

std::string LabelText(double framesPerSecond, int32_t threads) {
    std::string text = FrameRateText(framesPerSecond);
    if (threads > 1) text += " on " + std::to_string(threads) + " threads";
    return text;
}

}  // namespace

const std::string& FrameRateLabel::OnFrame(int64_t now, int32_t threads) {
    if (m_nFrames++ == 0) m_nStartNs = m_nRateSinceNs = now;
    ++m_nRateFrames;
    const int64_t elapsedMs = (now - m_nStartNs) / NS_PER_MS;
    if (m_bAlways) {
        const int64_t sinceMs = (now - m_nRateSinceNs) / NS_PER_MS;
        // The divisor is the real span, at least 1000 ms, not a nominal second: 60 frames over
        // 1016 ms give 59.06.
        if (sinceMs >= 1000) {
            m_strRate = LabelText(m_nRateFrames * 1000.0 / sinceMs, threads);
            m_nRateSinceNs = now;
            m_nRateFrames = 0;
        }
        return m_strRate;
    }
    if (InFrameRateSecond(elapsedMs)) {
        // Empty text means no figure yet; elapsedMs is at least 5001 here, so the divisor is never
        // zero.
        if (m_strRate.empty()) m_strRate = LabelText(m_nFrames * 1000.0 / elapsedMs, threads);
        return m_strRate;
    }
    // A member rather than a temporary, because the returned reference must outlive the call.
    return m_strNone;
}

}  // namespace vt
