// What the plasma engine holds between frames, as plain data: the tables the pixel pass reads
// and the waves that move them. Setup fills it, every DrawFrame advances it; a copy of it is all
// it takes to replay a frame exactly.
#pragma once

#include <cstdint>

namespace vt {

class FrameBuffer;

// What a frame's pixel pass reads besides the corner values: the depth and switches that pick
// the row writer, the colour sine, and the colour tables the frame has just rebuilt (only those
// of the engine's depth are filled).
struct PlasmaTables {
    int32_t m_nColourSine[1024];  // one sine period, 0..510
    uint16_t m_wEvenTable[1024];  // 15/16-bit pixels for even rows
    uint16_t m_wOddTable[1024];   // 15/16-bit pixels for odd rows
    uint32_t m_dwTable32[1024];   // 0x00RRGGBB pixels
    int32_t m_nDepth;             // the buffer's depth when set up: 15, 16 or 32 get pixels
    int32_t m_nFlags;             // the record's switches
};

// The whole state: the tables above and the waves that move from frame to frame.
struct PlasmaState : PlasmaTables {
    FrameBuffer* m_pBuffer;     // drawn into; not owned
    int32_t m_nBumpDensity;     // sets the wave table's amplitude
    int32_t m_nWavePhase[32];   // indexes into the wave table, 0..16383
    int32_t m_nWaveSpeed[32];   // per-frame step of each wave phase, either sign
    int32_t m_nChannelWaves[3]; // red, green, blue: phase step from one table entry to the next
    int32_t m_nChannelPhase[3]; // indexes into the colour sine, 0..1023
    int32_t m_nChannelSpeed[3]; // per-frame step of each channel phase, either sign
    int32_t m_nWaveTable[16384];  // one raised sine period, 0..2A
};

}  // namespace vt
