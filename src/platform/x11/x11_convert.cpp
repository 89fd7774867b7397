// Pixel conversion between layouts (what it does and lacks: x11_convert.h).
#include "platform/x11/x11_convert.h"

#include <cstring>

namespace vt {

namespace {

// Converts rows of pixels from one channel-mask layout to another, or to and from an 8-bit
// palette. A Prepare method checks the layouts, picks a path and fills the shifts or tables that
// path reads; ConvertRow then dispatches on the path and changes no state. Recode defines the
// result, and the tables are filled through it, while the shift paths compute the same thing
// arithmetically. ConvertRect runs a prepared converter over a rectangle, and MoveWithin needs no
// converter because the layout stays the same.
uint32_t LoadPixel(const uint8_t* p, int bytes) {
    switch (bytes) {
    case 1: return p[0];
    case 2: {
        uint16_t w;
        // Rows may start at any byte, so the word is copied out rather than read through a cast
        // pointer, which could be misaligned.
        std::memcpy(&w, p, 2);
        return w;
    }
    // Reads exactly three bytes; a four-byte load would run past the end of the last pixel in a
    // row.
    case 3: return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16;
    default: {
        uint32_t d;
        std::memcpy(&d, p, 4);
        return d;
    }
    }
}

void StorePixel(uint8_t* p, int bytes, uint32_t pixel) {
    switch (bytes) {
    case 1: p[0] = static_cast<uint8_t>(pixel); return;
    case 2: {
        const uint16_t w = static_cast<uint16_t>(pixel);
        std::memcpy(p, &w, 2);
        return;
    }
    case 3:
        // Three separate stores leave the first byte of the next pixel untouched.
        p[0] = static_cast<uint8_t>(pixel);
        p[1] = static_cast<uint8_t>(pixel >> 8);
        p[2] = static_cast<uint8_t>(pixel >> 16);
        return;
    default: std::memcpy(p, &pixel, 4); return;
    }
}

// The order red, green, blue is also the index order of m_shift and m_widen, which the row loops
// unpack as r, g, b.
const uint32_t PixelLayout::*const MASKS[3] = {&PixelLayout::redMask, &PixelLayout::greenMask,
                                               &PixelLayout::blueMask};

// The pixel of `target` for a pixel of `source`, channel by channel.
uint32_t Recode(uint32_t pixel, const PixelLayout& source, const PixelLayout& target) {
    uint32_t out = 0;
    for (const auto member : MASKS) {
        const uint32_t sm = source.*member;
        const uint32_t tm = target.*member;
        // Bits outside the source masks, such as bit 15 of a 5-5-5 word, are dropped here and
        // never reach the target.
        const uint32_t value = (pixel & sm) >> MaskShift(sm);
        // A 5-bit 31 going to 8 bits becomes 255, then moves to the target's position; the final
        // mask keeps it out of the neighbouring channels.
        out |= (Rescale(value, MaskBits(sm), MaskBits(tm)) << MaskShift(tm)) & tm;
    }
    return out;
}

}  // namespace

// Swaps from both ends towards the middle: 11 22 33 44 becomes 44 33 22 11, a 3-byte pixel keeps
// its middle byte, and a single byte is unchanged. Applying it twice restores the pixels.
void SwapPixelBytes(uint8_t* pixels, int count, int bytesPerPixel) {
    for (int i = 0; i < count; ++i) {
        uint8_t* p = pixels + static_cast<long>(i) * bytesPerPixel;
        for (int a = 0, b = bytesPerPixel - 1; a < b; ++a, --b) {
            const uint8_t t = p[a];
            p[a] = p[b];
            p[b] = t;
        }
    }
}

bool PixelConverter::Prepare(const PixelLayout& source, const PixelLayout& target, Paths paths) {
    // Cleared first, so that after a refusal ConvertRow does nothing instead of running with the
    // previous pair's tables.
    m_bReady = false;
    if (!IsUsableLayout(source) || !IsUsableLayout(target)) return false;
    // Must be set before the table is filled below, because ConvertPixel reads both members.
    m_source = source;
    m_target = target;

    bool narrowsOnly = true;
    for (const auto member : MASKS) narrowsOnly = narrowsOnly && MaskBits(target.*member) <= MaskBits(source.*member);
    SetShifts(source, target);

    if (paths == Paths::Generic) {
        m_path = Path::Generic;
    } else if (source == target) {
        m_path = Path::Copy;
    } else if (source.bytesPerPixel == 2 && target.bytesPerPixel == 4 && SetWidening(source, target)) {
        m_path = Path::Widen16;
    } else if (source.bytesPerPixel == 2) {
        m_path = Path::Table16;
        m_table.resize(65536);
        // Covers every possible 16-bit word, unused bits included, so the row loop can index
        // without a check.
        for (uint32_t w = 0; w < 65536; ++w) m_table[w] = ConvertPixel(w);
    } else if (source.bytesPerPixel == 4 && target.bytesPerPixel != 3 && narrowsOnly) {
        m_path = Path::Shift32;
    } else {
        m_path = Path::Generic;
    }
    m_bReady = true;
    return true;
}

// The widening of each channel of a 16-bit source, where every channel keeps or at most doubles
// its bits (so one repeat of the top bits fills it); false where one narrows or more than
// doubles.
bool PixelConverter::SetWidening(const PixelLayout& source, const PixelLayout& target) {
    for (int c = 0; c < 3; ++c) {
        const uint32_t sm = source.*MASKS[c];
        const uint32_t tm = target.*MASKS[c];
        const int s = MaskBits(sm), t = MaskBits(tm);
        // Outside this range one of the shift counts stored below would be negative, which is
        // undefined for a shift.
        if (s == 0 || t < s || t > 2 * s) return false;
        // For 5-5-5 red to 8 bits at bit 16 this gives from 10, bits 31, up 3, down 2, to 16.
        m_widen[c] = {MaskShift(sm), (1u << s) - 1, t - s, 2 * s - t, MaskShift(tm)};
    }
    return true;
}

// Shifts that move each channel's top bits onto the target's (valid where no channel widens).
void PixelConverter::SetShifts(const PixelLayout& source, const PixelLayout& target) {
    for (int c = 0; c < 3; ++c) {
        const uint32_t sm = source.*MASKS[c];
        const uint32_t tm = target.*MASKS[c];
        // The tops are one past each channel's highest bit. Red of 8 bits at 16 has top 24 and
        // 5-5-5 red has top 15, so right is 9: 0xFF0000 >> 9 is 0x7F80, and the mask 0x7C00 leaves
        // the full 31. At least one of the two shifts is 0.
        const int sourceTop = MaskShift(sm) + MaskBits(sm);
        const int targetTop = MaskShift(tm) + MaskBits(tm);
        m_shift[c].right = sourceTop > targetTop ? sourceTop - targetTop : 0;
        m_shift[c].left = targetTop > sourceTop ? targetTop - sourceTop : 0;
        m_shift[c].mask = tm;
    }
}

bool PixelConverter::PrepareToPalette(const PixelLayout& source, const std::vector<uint8_t>& pixelOf555,
                                      Paths paths) {
    m_bReady = false;
    // The table is indexed by a 15-bit colour without a check, so it must have all 32768 entries.
    if (!IsUsableLayout(source) || pixelOf555.size() != 32768) return false;
    m_source = source;
    // Recorded so that IsFor recognises this converter when asked for a palette target.
    m_target = LAYOUT_PALETTE8;
    m_palette = pixelOf555;
    if (paths == Paths::Generic) {
        m_path = Path::GenericToPalette;
    } else if (source.bytesPerPixel == 2) {
        // One table from the source word straight to the screen pixel.
        m_path = Path::Table16;
        m_table.resize(65536);
        // Both steps, word to 5-5-5 and 5-5-5 to screen pixel, are folded into one lookup;
        // RowTable16 then serves this case unchanged.
        for (uint32_t w = 0; w < 65536; ++w) m_table[w] = m_palette[Recode(w, source, LAYOUT_555)];
    } else {
        for (const auto member : MASKS)
            if (MaskBits(source.*member) < 5) return false;  // the shifts only narrow
        m_path = Path::ToPalette32;
        SetShifts(source, LAYOUT_555);
    }
    m_bReady = true;
    return true;
}

// Recodes the 256 colours once, so a row costs one lookup per pixel. The table is a snapshot: if
// the cells change colour, this has to be called again.
bool PixelConverter::PrepareFromPalette(const std::vector<uint32_t>& colourOfPixel,
                                        const PixelLayout& target) {
    m_bReady = false;
    if (!IsUsableLayout(target) || colourOfPixel.size() != 256) return false;
    m_source = LAYOUT_PALETTE8;
    m_target = target;
    m_path = Path::FromPalette;
    m_table.resize(256);
    for (size_t i = 0; i < 256; ++i) m_table[i] = Recode(colourOfPixel[i], LAYOUT_8888, target);
    m_bReady = true;
    return true;
}

uint32_t PixelConverter::ConvertPixel(uint32_t pixel) const { return Recode(pixel, m_source, m_target); }

void PixelConverter::ConvertRow(const uint8_t* source, uint8_t* target, int count) const {
    // Besides skipping empty rows, this keeps a negative count from becoming a huge size in the
    // memcpy below. The row lengths themselves are not checked.
    if (!m_bReady || count <= 0) return;
    switch (m_path) {
    case Path::Copy:
        std::memcpy(target, source, static_cast<size_t>(count) * m_source.bytesPerPixel);
        return;
    case Path::Table16: RowTable16(source, target, count); return;
    case Path::Shift32: RowShift32(source, target, count); return;
    case Path::Widen16: RowWiden16(source, target, count); return;
    case Path::Generic: RowGeneric(source, target, count); return;
    case Path::ToPalette32: RowToPalette32(source, target, count); return;
    case Path::GenericToPalette: RowGenericToPalette(source, target, count); return;
    case Path::FromPalette: RowFromPalette(source, target, count); return;
    }
}

void PixelConverter::RowTable16(const uint8_t* source, uint8_t* target, int count) const {
    const uint32_t* table = m_table.data();
    const int bytes = m_target.bytesPerPixel;
    // The 4-byte case has its own loop, which spares it the switch on pixel size in StorePixel.
    if (bytes == 4) {
        for (int i = 0; i < count; ++i) {
            const uint32_t pixel = table[LoadPixel(source + 2 * i, 2)];
            std::memcpy(target + 4 * i, &pixel, 4);
        }
        return;
    }
    for (int i = 0; i < count; ++i)
        StorePixel(target + static_cast<long>(i) * bytes, bytes, table[LoadPixel(source + 2 * i, 2)]);
}

// Each channel moves by its own uniform shift: a loop the compiler turns into vector shifts, in
// AVX2 where the processor has it (picked once, at load time).
namespace {
// Out is the target's word type. The masks of a 2-byte target lie in the low 16 bits, so the cast
// to it loses nothing.
template <typename Out>
inline void Shift32Loop(const uint8_t* source, uint8_t* target, int count, const PixelConverter::Shift* s) {
    // Local copies, because target is a byte pointer that may alias anything: read through s, the
    // shifts might have to be reloaded after each store.
    const PixelConverter::Shift r = s[0], g = s[1], b = s[2];
    for (int i = 0; i < count; ++i) {
        uint32_t p;
        std::memcpy(&p, source + 4 * i, 4);
        // To 5-6-5, 0x00FF8040 gives 0xF800 for red, 0x0400 for green and 0x0008 for blue,
        // together 0xFC08.
        const Out out = static_cast<Out>((((p >> r.right) << r.left) & r.mask) |
                                         (((p >> g.right) << g.left) & g.mask) |
                                         (((p >> b.right) << b.left) & b.mask));
        std::memcpy(target + sizeof(Out) * i, &out, sizeof(Out));
    }
}

// The attribute covers this function and not what it calls, so the loop gets AVX2 code only where
// it is inlined here.
__attribute__((target_clones("avx2", "default")))
void Shift32To32(const uint8_t* source, uint8_t* target, int count, const PixelConverter::Shift* s) {
    Shift32Loop<uint32_t>(source, target, count, s);
}

__attribute__((target_clones("avx2", "default")))
void Shift32To16(const uint8_t* source, uint8_t* target, int count, const PixelConverter::Shift* s) {
    Shift32Loop<uint16_t>(source, target, count, s);
}
}  // namespace

// Prepare sends no 3-byte target this way, so the second branch means 2 bytes.
void PixelConverter::RowShift32(const uint8_t* source, uint8_t* target, int count) const {
    if (m_target.bytesPerPixel == 4)
        Shift32To32(source, target, count, m_shift);
    else
        Shift32To16(source, target, count, m_shift);
}

// Uniform shifts per channel and no table: a loop the compiler turns into vector code, in
// AVX2 where the processor has it (picked once, at load time).
namespace {
__attribute__((target_clones("avx2", "default")))
void Widen16Row(const uint8_t* source, uint8_t* target, int count, const PixelConverter::Widen* w) {
    const PixelConverter::Widen r = w[0], g = w[1], b = w[2];
    for (int i = 0; i < count; ++i) {
        uint16_t word;
        std::memcpy(&word, source + 2 * i, 2);
        const uint32_t p = word;
        const uint32_t vr = (p >> r.from) & r.bits, vg = (p >> g.from) & g.bits, vb = (p >> b.from) & b.bits;
        // A 5-bit 20 going to 8 bits is 20 << 3 = 160 with 20 >> 2 = 5 below it, giving 165. Full
        // 31 gives 255, so white stays white.
        const uint32_t out = (((vr << r.up) | (vr >> r.down)) << r.to) |
                             (((vg << g.up) | (vg >> g.down)) << g.to) |
                             (((vb << b.up) | (vb >> b.down)) << b.to);
        std::memcpy(target + 4 * i, &out, 4);
    }
}
}  // namespace

void PixelConverter::RowWiden16(const uint8_t* source, uint8_t* target, int count) const {
    Widen16Row(source, target, count, m_widen);
}

// Serves both as the reference the fast paths are compared with and as the fallback for pairs none
// of them takes, such as 3-byte sources.
void PixelConverter::RowGeneric(const uint8_t* source, uint8_t* target, int count) const {
    const int sb = m_source.bytesPerPixel, tb = m_target.bytesPerPixel;
    for (int i = 0; i < count; ++i)
        StorePixel(target + static_cast<long>(i) * tb, tb,
                   ConvertPixel(LoadPixel(source + static_cast<long>(i) * sb, sb)));
}

// 24- and 32-bit sources to a palette: down to 5-5-5 by shifts, then the palette's pixel.
void PixelConverter::RowToPalette32(const uint8_t* source, uint8_t* target, int count) const {
    const Shift r = m_shift[0], g = m_shift[1], b = m_shift[2];
    const int bytes = m_source.bytesPerPixel;
    for (int i = 0; i < count; ++i) {
        const uint32_t p = LoadPixel(source + static_cast<long>(i) * bytes, bytes);
        // The three 5-5-5 masks keep the index below 32768, the size PrepareToPalette insisted on.
        const uint32_t index = (((p >> r.right) << r.left) & r.mask) |
                               (((p >> g.right) << g.left) & g.mask) |
                               (((p >> b.right) << b.left) & b.mask);
        target[i] = m_palette[index];
    }
}

// Reaches the same palette entry as RowToPalette32, but through Recode, which also handles
// channels of fewer than 5 bits.
void PixelConverter::RowGenericToPalette(const uint8_t* source, uint8_t* target, int count) const {
    const int bytes = m_source.bytesPerPixel;
    for (int i = 0; i < count; ++i)
        target[i] = m_palette[Recode(LoadPixel(source + static_cast<long>(i) * bytes, bytes), m_source, LAYOUT_555)];
}

void PixelConverter::RowFromPalette(const uint8_t* source, uint8_t* target, int count) const {
    const int bytes = m_target.bytesPerPixel;
    // A source byte cannot exceed 255, so it always falls within the 256 entries.
    for (int i = 0; i < count; ++i) StorePixel(target + static_cast<long>(i) * bytes, bytes, m_table[source[i]]);
}

// Does no clipping: r must already lie inside both views. The views' signed steps let a bottom-up
// bitmap and a top-down image be paired directly.
void ConvertRect(const PixelConverter& converter, const PixelView& source, const PixelView& target,
                 const BlitRect& r) {
    for (int i = 0; i < r.h; ++i)
        converter.ConvertRow(source.Row(r.sy + i, r.sx), target.Row(r.dy + i, r.dx), r.w);
}

void MoveWithin(const PixelView& view, const BlitRect& r) {
    // The width must not be negative, as the cast would turn it into a huge byte count.
    const size_t bytes = static_cast<size_t>(r.w) * view.layout.bytesPerPixel;
    for (int i = 0; i < r.h; ++i) {
        // Moving rows 3..6 down to 5..8 starts at the bottom: 6 to 8, 5 to 7, 4 to 6, 3 to 5. Top
        // first would overwrite row 5 before it was read. Within a single row, memmove copes with
        // sideways overlap.
        const int row = r.dy > r.sy ? r.h - 1 - i : i;
        std::memmove(view.Row(r.dy + row, r.dx), view.Row(r.sy + row, r.sx), bytes);
    }
}

}  // namespace vt
