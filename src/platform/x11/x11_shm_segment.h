// A segment of memory shared with the X server (MIT-SHM), from its creation to its end, in
// the one order that leaves nothing behind: made, mapped, attached to the server, marked for
// removal at once (abnormal termination is the rule for a screen saver, and a killed process
// must leave no segment: it lives on only while mapped), then on the way out detached from
// the server, waited for, and unmapped. Every failure part-way takes the same way back.
//
//   implements: segments of any size, read-only for the server or not; a refused attach
//               (another machine) told apart from a system that gives no segment
//   lacks:      XShmPixmaps and completion events (a put is waited for with XSync)
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>

#include <cstddef>

namespace vt {

class X11ShmSegment {
public:
    X11ShmSegment() = default;
    ~X11ShmSegment() { Release(); }
    X11ShmSegment(const X11ShmSegment&) = delete;
    X11ShmSegment& operator=(const X11ShmSegment&) = delete;

    enum class Made { ATTACHED, NO_SEGMENT, REFUSED };
    // A zero-filled segment of `bytes` bytes attached to `display`'s server (read-only for
    // the server when `serverReadsOnly`). NO_SEGMENT when the system gives none of that size,
    // REFUSED when the server cannot attach it (one on another machine, which will refuse
    // every other too); in both cases nothing is left over.
    Made Create(Display* display, size_t bytes, bool serverReadsOnly);
    // Detaches the segment from the server, waits until the server has let go of it (it may
    // still be reading a put) and unmaps it. Nothing when there is none.
    void Release();

    bool Attached() const { return m_pDisplay != nullptr; }
    char* Address() const { return m_info.shmaddr; }
    size_t Bytes() const { return m_nBytes; }
    int Id() const { return Attached() ? m_info.shmid : -1; }
    // For XShmCreateImage and XShmPutImage.
    XShmSegmentInfo* Info() { return &m_info; }

private:
    Display* m_pDisplay = nullptr;  // set while attached
    XShmSegmentInfo m_info{};
    size_t m_nBytes = 0;
};

}  // namespace vt
