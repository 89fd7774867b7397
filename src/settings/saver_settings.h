// The settings record that carries the user's choices from the dialog to the picture, its
// defaults and flag bits, and the two conversions between the record and the dialog's twelve
// fields (eight slider positions, four check states).
#pragma once

#include <cstdint>

namespace vt {

struct SaverSettings {
    int32_t bumpDensity;
    int32_t movementSpeed;
    int32_t waves[3];   // red, green, blue
    int32_t speeds[3];  // red, green, blue
    int32_t flags;
};
// The file stores exactly these 36 bytes (as nine little-endian integers).
static_assert(sizeof(SaverSettings) == 36);

constexpr int32_t SETTINGS_LOW_QUALITY = 0x01;
constexpr int32_t SETTINGS_FRACTAL = 0x08;
constexpr int32_t SETTINGS_DOUBLE_IMAGE = 0x10;
constexpr int32_t SETTINGS_DONT_RESIZE = 0x20;

constexpr SaverSettings DEFAULT_SETTINGS = {1, 87, {9, 1, 1}, {26, 19, 14}, 32};

// The dialog's side of the conversions, named as the dialog names its fields. A slider
// position is 0..100 once a slider has shown it; a check state is 0 or 1.
struct SliderFields {
    int32_t m_nSliderWavesBlue;
    int32_t m_nSliderSpeedBlue;
    int32_t m_nSliderBump;
    int32_t m_nSliderWavesGreen;
    int32_t m_nSliderSpeedGreen;
    int32_t m_nSliderWavesRed;
    int32_t m_nSliderSpeedRed;
    int32_t m_nSliderMovement;
    int32_t m_bLowQuality;
    int32_t m_bFractal;
    int32_t m_bDoubleImage;
    int32_t m_bDontResize;
};

// What a slider does to a position put into it: clamps to its range 0..100.
int32_t ClampSliderPos(int32_t pos);

// Forward conversion: all nine fields of the record from the twelve dialog fields.
SaverSettings FieldsToSettings(const SliderFields& fields);
// Both conversions compute in 32-bit two's complement with truncating division, as the
// record's integers do: a huge value from a hand-made file wraps rather than overflows.
// Backward conversion: the twelve dialog fields from the record. The positions are the raw
// formula results (possibly outside 0..100); a slider clamps them when it shows them.
SliderFields SettingsToFields(const SaverSettings& settings);
// The backward conversion as the sliders show it: every position passed through the clamp.
SliderFields SettingsToShownFields(const SaverSettings& settings);

}  // namespace vt
