// The two integer conversions between the settings record and the dialog's twelve fields.
// Slider positions coming from a slider are 0..100 and record values written by the dialog
// are small, but a record read from the file can hold any 32-bit value. The arithmetic is the
// record's own, 32-bit two's complement: products and sums wrap (done on unsigned values,
// where C++ defines the wrap) and divisions truncate toward zero on the signed result.
#include "settings/saver_settings.h"

#include <algorithm>
#include <cstdint>

#include "base/wrap32.h"

namespace vt {

namespace {

constexpr int32_t SLIDER_MIN = 0;
constexpr int32_t SLIDER_MAX = 100;

// A slider of 100 positions stands for 1..26: (p·25 + 12) / 100 + 1, i.e. p / 4 + 1.
int32_t CountFromPos(int32_t pos) {
    return S(U(S(U(pos) * 25u + 12u) / 100) + 1u);
}

// The movement slider: (p·400 + 200) / 100 + 1, i.e. 4·p + 3.
int32_t MovementFromPos(int32_t pos) {
    return S(U(S(U(pos) * 400u + 200u) / 100) + 1u);
}

int32_t SpeedFromPos(int32_t pos) { return S(U(pos) + 1u); }

// (x·100 − 50) / 25 = 4·x − 2: the middle of the band of positions that map forward to x.
int32_t PosFromCount(int32_t value) { return S(U(value) * 100u - 50u) / 25; }

int32_t PosFromMovement(int32_t value) { return S(U(value) * 100u - 50u) / 400; }

int32_t PosFromSpeed(int32_t value) { return S(U(value) - 1u); }

int32_t BitState(int32_t flags, int32_t mask) {
    return (flags & mask) != 0 ? 1 : 0;
}

int32_t FlagsFromStates(const SliderFields& f) {
    int32_t flags = 0;
    if (f.m_bDontResize != 0) flags |= SETTINGS_DONT_RESIZE;
    if (f.m_bDoubleImage != 0) flags |= SETTINGS_DOUBLE_IMAGE;
    if (f.m_bFractal != 0) flags |= SETTINGS_FRACTAL;
    if (f.m_bLowQuality != 0) flags |= SETTINGS_LOW_QUALITY;
    return flags;
}

}  // namespace

int32_t ClampSliderPos(int32_t pos) {
    return std::clamp(pos, SLIDER_MIN, SLIDER_MAX);
}

SaverSettings FieldsToSettings(const SliderFields& f) {
    SaverSettings s{};
    s.bumpDensity = CountFromPos(f.m_nSliderBump);
    s.movementSpeed = MovementFromPos(f.m_nSliderMovement);
    s.waves[0] = CountFromPos(f.m_nSliderWavesRed);
    s.waves[1] = CountFromPos(f.m_nSliderWavesGreen);
    s.waves[2] = CountFromPos(f.m_nSliderWavesBlue);
    s.speeds[0] = SpeedFromPos(f.m_nSliderSpeedRed);
    s.speeds[1] = SpeedFromPos(f.m_nSliderSpeedGreen);
    s.speeds[2] = SpeedFromPos(f.m_nSliderSpeedBlue);
    s.flags = FlagsFromStates(f);
    return s;
}

SliderFields SettingsToFields(const SaverSettings& s) {
    SliderFields f{};
    f.m_nSliderBump = PosFromCount(s.bumpDensity);
    f.m_nSliderMovement = PosFromMovement(s.movementSpeed);
    f.m_nSliderWavesRed = PosFromCount(s.waves[0]);
    f.m_nSliderWavesGreen = PosFromCount(s.waves[1]);
    f.m_nSliderWavesBlue = PosFromCount(s.waves[2]);
    f.m_nSliderSpeedRed = PosFromSpeed(s.speeds[0]);
    f.m_nSliderSpeedGreen = PosFromSpeed(s.speeds[1]);
    f.m_nSliderSpeedBlue = PosFromSpeed(s.speeds[2]);
    f.m_bLowQuality = BitState(s.flags, SETTINGS_LOW_QUALITY);
    f.m_bFractal = BitState(s.flags, SETTINGS_FRACTAL);
    f.m_bDoubleImage = BitState(s.flags, SETTINGS_DOUBLE_IMAGE);
    f.m_bDontResize = BitState(s.flags, SETTINGS_DONT_RESIZE);
    return f;
}

SliderFields SettingsToShownFields(const SaverSettings& s) {
    SliderFields f = SettingsToFields(s);
    for (int32_t* pos : {&f.m_nSliderWavesBlue, &f.m_nSliderSpeedBlue, &f.m_nSliderBump,
                         &f.m_nSliderWavesGreen, &f.m_nSliderSpeedGreen, &f.m_nSliderWavesRed,
                         &f.m_nSliderSpeedRed, &f.m_nSliderMovement}) {
        *pos = ClampSliderPos(*pos);
    }
    return f;
}

}  // namespace vt
