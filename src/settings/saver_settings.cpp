// The two integer conversions between the settings record and the dialog's twelve fields.
// Slider positions coming from a slider are 0..100 and record values written by the dialog
// are small, but a record read from the file can hold any 32-bit value, and a caller may hand
// in unclamped fields: every product is therefore formed in 64 bits, where it cannot overflow,
// and divided there with C++'s truncation toward zero.
#include "settings/saver_settings.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace vt {

namespace {

constexpr int32_t SLIDER_MIN = 0;
constexpr int32_t SLIDER_MAX = 100;

// Forward results are stored as 32-bit record fields; for the dialog's own positions they
// are tiny. An out-of-range field wraps like 32-bit two's complement arithmetic would.
int32_t ToRecordField(int64_t value) {
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value)));
}

// Backward results can exceed 32 bits for huge record values (4·INT_MAX); saturating keeps
// them on the correct side of the slider range, so the clamp shows the nearer end.
int32_t Saturate(int64_t value) {
    constexpr int64_t lo = std::numeric_limits<int32_t>::min();
    constexpr int64_t hi = std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(std::clamp(value, lo, hi));
}

// A slider of 100 positions stands for 1..26: (p·25 + 12) / 100 + 1, i.e. p / 4 + 1.
int32_t CountFromPos(int32_t pos) {
    return ToRecordField((int64_t{pos} * 25 + 12) / 100 + 1);
}

// The movement slider: (p·400 + 200) / 100 + 1, i.e. 4·p + 3.
int32_t MovementFromPos(int32_t pos) {
    return ToRecordField((int64_t{pos} * 400 + 200) / 100 + 1);
}

int32_t SpeedFromPos(int32_t pos) {
    return ToRecordField(int64_t{pos} + 1);
}

// 4·x − 2: the middle of the band of positions that map forward to x again.
int32_t PosFromCount(int32_t value) {
    return Saturate((int64_t{value} * 100 - 50) / 25);
}

int32_t PosFromMovement(int32_t value) {
    return Saturate((int64_t{value} * 100 - 50) / 400);
}

int32_t PosFromSpeed(int32_t value) {
    return Saturate(int64_t{value} - 1);
}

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
