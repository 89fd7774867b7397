// velvettide's frames in memory it is given (the Wayland buffers): every pixel drawn in every
// buffer however the buffers take turns, low quality included; the frame-rate text shown when
// the saver shows it, inside the picture.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "saver/plasma_painter.h"
#include "settings/saver_settings.h"

namespace vt {
namespace {

// A pixel no plasma frame holds (its fourth byte is never set): what a buffer starts with, so
// that any pixel left undrawn shows.
constexpr uint32_t UNDRAWN = 0xFF000000u;
constexpr int W = 64, H = 48;

size_t Undrawn(const std::vector<uint32_t>& buffer) {
    size_t count = 0;
    for (uint32_t pixel : buffer) count += pixel == UNDRAWN;
    return count;
}

// Two outputs, each with a painter and two buffers taking turns, their frames interleaved as
// the compositor's callbacks come: after a few frames no buffer holds an undrawn pixel. Low
// quality draws half the rows a frame, so each buffer needs the other half from the frame
// before it, and each painter must alternate its halves whatever the other one does.
TEST(PlasmaPainter, EveryBufferWhollyDrawnAsTheyTakeTurns) {
    for (const int32_t flags : {0, SETTINGS_LOW_QUALITY, SETTINGS_LOW_QUALITY | SETTINGS_DOUBLE_IMAGE}) {
        SaverSettings settings = DEFAULT_SETTINGS;
        settings.flags = flags;
        PlasmaPainter a(W, H, settings, false), b(W, H, settings, false);
        std::vector<uint32_t> buffers[2][2];
        for (auto& pair : buffers)
            for (auto& buffer : pair) buffer.assign(W * H, UNDRAWN);
        const uint32_t* last[2] = {nullptr, nullptr};
        for (int frame = 0; frame < 6; ++frame) {
            for (int output = 0; output < 2; ++output) {
                std::vector<uint32_t>& target = buffers[output][frame % 2];
                (output == 0 ? a : b).Paint(target.data(), last[output]);
                last[output] = target.data();
            }
        }
        for (int output = 0; output < 2; ++output)
            for (int i = 0; i < 2; ++i)
                EXPECT_EQ(Undrawn(buffers[output][i]), 0u) << "flags " << flags << " output " << output << " buffer " << i;
    }
}

TEST(FrameRateLabel, ShownAsTheSaverShowsIt) {
    constexpr int64_t MS = 1000000;
    struct Case {
        bool always;
        std::vector<int64_t> framesMs;  // the times of the frames, from the first
        std::vector<bool> shown;        // whether each one carries the text
    };
    const Case cases[] = {
        // From the sixth second to the seventh, the figure of the first frame inside it.
        {false, {0, 1000, 5000, 5001, 5500, 5999, 6000, 9000}, {false, false, false, true, true, true, false, false}},
        // With -fps, from the first second on, all along.
        {true, {0, 500, 999, 1000, 1500, 9000}, {false, false, false, true, true, true}},
    };
    for (const Case& c : cases) {
        FrameRateLabel rate(c.always);
        for (size_t i = 0; i < c.framesMs.size(); ++i) {
            const std::string text = rate.OnFrame(1234567 + c.framesMs[i] * MS);
            EXPECT_EQ(!text.empty(), c.shown[i]) << "frame at " << c.framesMs[i] << " ms, always " << c.always;
            if (!text.empty()) {
                EXPECT_NE(text.find(" FPS"), std::string::npos) << text;
            }
        }
    }
    // The figure: the frames so far, this one included, over the time since the first.
    FrameRateLabel rate(false);
    for (int i = 0; i <= 250; ++i) rate.OnFrame(i * 20 * MS + 1);  // 50 a second up to 5.0 s
    EXPECT_EQ(rate.OnFrame(5020 * MS + 1), "50.20 FPS");  // 252 frames in 5.02 s
}

TEST(DrawRateText, WhiteGlyphsInsideThePictureOnly) {
    // A picture inside a larger block: text drawn across its edges must not reach the guard.
    constexpr int GUARD = 64;
    std::vector<uint32_t> block(GUARD + 40 * 20 + GUARD, 0x00123456);
    uint32_t* picture = block.data() + GUARD;
    DrawRateText(picture, 40, 20, 30, 14, "88.88 FPS");
    DrawRateText(picture, 40, 20, -5, -7, "8");
    size_t white = 0;
    for (int i = 0; i < 40 * 20; ++i) {
        EXPECT_TRUE(picture[i] == 0x00123456 || picture[i] == 0x00FFFFFF) << i;
        white += picture[i] == 0x00FFFFFF;
    }
    EXPECT_GT(white, 0u);
    for (int i = 0; i < GUARD; ++i) {
        EXPECT_EQ(block[i], 0x00123456u);
        EXPECT_EQ(block[GUARD + 40 * 20 + i], 0x00123456u);
    }
}

}  // namespace
}  // namespace vt
