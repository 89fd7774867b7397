// A segment shared with the X server (what it does: x11_shm_segment.h).
#include "platform/x11/x11_shm_segment.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include "platform/x11/x11_error_trap.h"

namespace vt {

X11ShmSegment::Made X11ShmSegment::Create(Display* display, size_t bytes, bool serverReadsOnly) {
    Release();
    if (!display || bytes == 0) return Made::NO_SEGMENT;
    const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (id < 0) return Made::NO_SEGMENT;
    void* address = shmat(id, nullptr, 0);
    if (address == reinterpret_cast<void*>(-1)) {
        shmctl(id, IPC_RMID, nullptr);
        return Made::NO_SEGMENT;
    }
    XShmSegmentInfo info{};
    info.shmid = id;
    info.shmaddr = static_cast<char*>(address);
    info.readOnly = serverReadsOnly ? True : False;
    bool attached;
    {
        // A server that cannot see our memory (another machine) refuses with an error.
        X11ErrorTrap trap(display);
        attached = XShmAttach(display, &info) && !trap.Failed();
    }
    shmctl(id, IPC_RMID, nullptr);  // at once: from here it lives only while mapped
    if (!attached) {
        shmdt(address);
        return Made::REFUSED;
    }
    m_pDisplay = display;
    m_info = info;
    m_nBytes = bytes;
    return Made::ATTACHED;
}

void X11ShmSegment::Release() {
    if (!m_pDisplay) return;
    XShmDetach(m_pDisplay, &m_info);
    // The server must have let go of the segment before it goes: it may still read a put.
    XSync(m_pDisplay, False);
    shmdt(m_info.shmaddr);
    m_pDisplay = nullptr;
    m_info = {};
    m_nBytes = 0;
}

}  // namespace vt
