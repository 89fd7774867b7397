// Device contexts and bitmaps as GDI keeps them, for every backend: handles that are looked
// up before use (a stale or foreign handle fails the call instead of touching freed memory,
// and a handle is never given out twice), the stock bitmap every new memory DC holds, and the
// rules of selecting and deleting. A backend keeps its own data in each record.
//
// The rules, as GDI has them:
// - a new memory DC holds the stock bitmap (1x1), so the first SelectObject returns it;
// - only a memory DC takes a bitmap, and a bitmap is the surface of one DC at a time (the
//   stock bitmap of any number);
// - DeleteObject of a bitmap still selected into a DC is refused (the DC would draw into
//   freed memory); of the stock bitmap it succeeds and does nothing;
// - DeleteDC of a memory DC leaves the bitmap it held alive and unselected.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>

namespace vt {

enum class GdiVerdict {
    Done,
    UnknownDc,       // not a live DC of this table
    NotMemoryDc,     // a bitmap goes into a memory DC only
    UnknownBitmap,   // not a live bitmap of this table
    HeldElsewhere,   // selected into another DC already
    StillSelected,   // DeleteObject of a bitmap a DC holds: refused
    HeldABitmap,     // DeleteDC of a memory DC that still held its bitmap: done, bitmap released
};

template <class DcData, class BitmapData>
class GdiObjects {
public:
    struct Dc {
        bool memory = false;
        uintptr_t bitmap = 0;  // a memory DC's surface (the stock bitmap at first)
        DcData data{};
    };
    struct Bitmap {
        uintptr_t heldBy = 0;  // the DC it is selected into, 0 when none (always 0 for stock)
        BitmapData data{};
    };

    // Handles come from `newHandle` when given (a backend that numbers windows and DCs alike),
    // else from a count of our own.
    explicit GdiObjects(std::function<uintptr_t()> newHandle = {})
        : m_newHandle(std::move(newHandle)) {
        m_stockHandle = NewHandle();
    }

    uintptr_t StockHandle() const { return m_stockHandle; }
    Bitmap& Stock() { return m_stock; }

    uintptr_t AddDc(bool memory, DcData data = {}) {
        const uintptr_t handle = NewHandle();
        m_dcs[handle] = std::make_unique<Dc>(Dc{memory, memory ? m_stockHandle : 0, std::move(data)});
        return handle;
    }
    uintptr_t AddBitmap(BitmapData data) {
        const uintptr_t handle = NewHandle();
        m_bitmaps[handle] = std::make_unique<Bitmap>(Bitmap{0, std::move(data)});
        return handle;
    }

    Dc* FindDc(uintptr_t handle) {
        auto it = m_dcs.find(handle);
        return it == m_dcs.end() ? nullptr : it->second.get();
    }
    // The stock bitmap included.
    Bitmap* FindBitmap(uintptr_t handle) {
        if (handle == m_stockHandle) return &m_stock;
        auto it = m_bitmaps.find(handle);
        return it == m_bitmaps.end() ? nullptr : it->second.get();
    }
    // The bitmap a memory DC draws into (nullptr for any other DC).
    Bitmap* SurfaceOf(const Dc& dc) { return dc.memory ? FindBitmap(dc.bitmap) : nullptr; }

    // SelectObject: on Done, *previous is the bitmap the DC held before.
    GdiVerdict Select(uintptr_t dcHandle, uintptr_t bitmapHandle, uintptr_t* previous) {
        Dc* dc = FindDc(dcHandle);
        if (!dc) return GdiVerdict::UnknownDc;
        if (!dc->memory) return GdiVerdict::NotMemoryDc;
        Bitmap* bitmap = FindBitmap(bitmapHandle);
        if (!bitmap) return GdiVerdict::UnknownBitmap;
        if (bitmap->heldBy && bitmap->heldBy != dcHandle) return GdiVerdict::HeldElsewhere;
        if (Bitmap* old = FindBitmap(dc->bitmap)) old->heldBy = 0;
        if (previous) *previous = dc->bitmap;
        dc->bitmap = bitmapHandle;
        if (bitmapHandle != m_stockHandle) bitmap->heldBy = dcHandle;
        return GdiVerdict::Done;
    }

    // DeleteObject of a bitmap.
    GdiVerdict DeleteBitmap(uintptr_t handle) {
        if (handle == m_stockHandle) return GdiVerdict::Done;  // a stock object: nothing happens
        Bitmap* bitmap = FindBitmap(handle);
        if (!bitmap) return GdiVerdict::UnknownBitmap;
        if (bitmap->heldBy) return GdiVerdict::StillSelected;
        m_bitmaps.erase(handle);
        return GdiVerdict::Done;
    }

    // DeleteDC. The DC is gone on Done and on HeldABitmap.
    GdiVerdict DeleteDc(uintptr_t handle) {
        Dc* dc = FindDc(handle);
        if (!dc) return GdiVerdict::UnknownDc;
        GdiVerdict verdict = GdiVerdict::Done;
        if (dc->memory && dc->bitmap != m_stockHandle) {
            if (Bitmap* held = FindBitmap(dc->bitmap)) held->heldBy = 0;
            verdict = GdiVerdict::HeldABitmap;
        }
        m_dcs.erase(handle);
        return verdict;
    }

    size_t DcCount() const { return m_dcs.size(); }
    size_t BitmapCount() const { return m_bitmaps.size(); }  // the stock bitmap not counted
    template <class F>
    void ForEachDc(F&& visit) {
        for (auto& [handle, dc] : m_dcs) visit(handle, *dc);
    }

private:
    uintptr_t NewHandle() {
        if (m_newHandle) return m_newHandle();
        m_nNext += 4;  // never 0, never reused
        return m_nNext;
    }

    std::function<uintptr_t()> m_newHandle;
    uintptr_t m_nNext = 0x10000;
    uintptr_t m_stockHandle = 0;
    Bitmap m_stock;
    std::map<uintptr_t, std::unique_ptr<Dc>> m_dcs;
    std::map<uintptr_t, std::unique_ptr<Bitmap>> m_bitmaps;
};

}  // namespace vt
