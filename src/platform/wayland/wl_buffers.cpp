// The Wayland backend's frames: two shared-memory buffers per surface in XRGB8888 (the
// 32-bit frame's own layout, so the painter draws straight into the memory the compositor
// reads: no conversion, no copy), each frame committed with a frame callback that asks for
// the next. A surface the compositor does not show gets no callback and costs nothing.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "platform/wayland/wl_state.h"

namespace vt::wl {

namespace {

constexpr int BYTES_PER_PIXEL = 4;

// A file of `bytes` in memory only, for the compositor to map; -1 when none can be had.
int MemoryFile(size_t bytes) {
    const int fd = memfd_create("velvettide-frame", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0) return -1;
    int result;
    do {
        result = ftruncate(fd, static_cast<off_t>(bytes));
    } while (result < 0 && errno == EINTR);
    if (result < 0) {
        close(fd);
        return -1;
    }
    // The size is final: the compositor may rely on it never shrinking under its mapping.
    fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_SEAL);
    return fd;
}

void Released(void* data, wl_buffer*);
const wl_buffer_listener BUFFER_LISTENER = {Released};

bool MakeBuffer(WlSurface& surface, WlBuffer& out, int width, int height) {
    const size_t stride = static_cast<size_t>(width) * BYTES_PER_PIXEL;
    const size_t bytes = stride * static_cast<size_t>(height);
    if (stride > INT32_MAX || bytes > INT32_MAX) return false;  // wl_shm counts in int32
    const int fd = MemoryFile(bytes);
    if (fd < 0) return false;
    void* pixels = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (pixels == MAP_FAILED) {
        close(fd);
        return false;
    }
    wl_shm_pool* pool = wl_shm_create_pool(surface.state->shm, fd, static_cast<int32_t>(bytes));
    out.buffer = wl_shm_pool_create_buffer(pool, 0, width, height, static_cast<int32_t>(stride),
                                           WL_SHM_FORMAT_XRGB8888);
    wl_shm_pool_destroy(pool);  // the buffer keeps what it needs of the pool
    close(fd);
    wl_buffer_add_listener(out.buffer, &BUFFER_LISTENER, &surface);
    out.pixels = static_cast<uint32_t*>(pixels);
    out.bytes = bytes;
    out.busy = false;
    return true;
}

void FreeBuffer(WlBuffer& buffer) {
    if (buffer.buffer) wl_buffer_destroy(buffer.buffer);
    if (buffer.pixels) munmap(buffer.pixels, buffer.bytes);
    buffer = WlBuffer{};
}

// A released buffer is free for the next frame; a frame that waited for one is drawn now.
void Released(void* data, wl_buffer* released) {
    WlSurface& surface = *static_cast<WlSurface*>(data);
    for (WlBuffer& b : surface.buffers)
        if (b.buffer == released) b.busy = false;
    if (surface.waitingForBuffer) {
        surface.waitingForBuffer = false;
        DrawFrame(surface);
    }
}

void FrameDone(void* data, wl_callback* callback, uint32_t);
const wl_callback_listener FRAME_LISTENER = {FrameDone};

// Asks for the callback of the next refresh, through a commit that changes nothing.
void AskForFrame(WlSurface& surface) {
    surface.frame = wl_surface_frame(surface.surface);
    wl_callback_add_listener(surface.frame, &FRAME_LISTENER, &surface);
    wl_surface_commit(surface.surface);
}

// With -delay, a callback that comes before the interval is up draws nothing: the frame drawn
// now would be shown a refresh later, so the one due is drawn at the callback half a refresh
// or less before its time.
bool TooEarly(WlSurface& surface, int64_t now) {
    const int64_t interval = surface.state->minIntervalNs;
    if (surface.lastCallbackNs) surface.callbackSpacingNs = now - surface.lastCallbackNs;
    surface.lastCallbackNs = now;
    if (interval <= 0 || !surface.lastFrameNs) return false;
    return now - surface.lastFrameNs + surface.callbackSpacingNs / 2 < interval;
}

void FrameDone(void* data, wl_callback* callback, uint32_t) {
    WlSurface& surface = *static_cast<WlSurface*>(data);
    wl_callback_destroy(callback);
    surface.frame = nullptr;
    if (TooEarly(surface, NowNs())) return AskForFrame(surface);
    DrawFrame(surface);
}

// Buffers and a painter of the surface's pixel size: made afresh when that size changes.
bool EnsureSize(WlSurface& surface, int width, int height) {
    if (surface.painter && surface.bufferWidth == width && surface.bufferHeight == height) return true;
    ReleaseBuffers(surface);
    for (WlBuffer& b : surface.buffers)
        if (!MakeBuffer(surface, b, width, height)) return false;
    surface.painter = (*surface.state->makePainter)(width, height);
    if (!surface.painter) return false;
    surface.bufferWidth = width;
    surface.bufferHeight = height;
    return true;
}

}  // namespace

void DrawFrame(WlSurface& surface) {
    WlState& state = *surface.state;
    if (state.ended || !surface.configured || surface.width <= 0 || surface.height <= 0) return;
    // Before version 3 a surface has no buffer scale: its buffers are at the logical size.
    const uint32_t version = wl_surface_get_version(surface.surface);
    const int scale = version >= WL_SURFACE_SET_BUFFER_SCALE_SINCE_VERSION ? surface.scale : 1;
    const int64_t width = int64_t{surface.width} * scale;
    const int64_t height = int64_t{surface.height} * scale;
    if (width > INT32_MAX / BYTES_PER_PIXEL || height > INT32_MAX ||
        !EnsureSize(surface, static_cast<int>(width), static_cast<int>(height))) {
        ReleaseBuffers(surface);
        return EndRun(state, 1,
                      "not enough memory for a " + std::to_string(width) + "x" + std::to_string(height) + " picture");
    }
    // The buffer this frame is drawn into: one the compositor is not reading, other than the
    // last frame's (which the painter may copy from); that one only when it is the one free.
    WlBuffer* target = nullptr;
    for (WlBuffer& b : surface.buffers)
        if (!b.busy && &b != surface.lastFrame) target = &b;
    if (!target && surface.lastFrame && !surface.lastFrame->busy) target = surface.lastFrame;
    if (!target) {
        surface.waitingForBuffer = true;
        return;
    }
    surface.lastFrameNs = NowNs();
    surface.painter->Paint(target->pixels, surface.lastFrame ? surface.lastFrame->pixels : nullptr);
    surface.lastFrame = target;
    target->busy = true;

    // One loop per surface: a frame drawn early (a new configure) replaces the callback due.
    Release(surface.frame, wl_callback_destroy);
    surface.frame = wl_surface_frame(surface.surface);
    wl_callback_add_listener(surface.frame, &FRAME_LISTENER, &surface);
    if (version >= WL_SURFACE_SET_BUFFER_SCALE_SINCE_VERSION) wl_surface_set_buffer_scale(surface.surface, scale);
    if (surface.opaqueWidth != surface.width || surface.opaqueHeight != surface.height) {
        // All of it is opaque: the compositor need draw nothing below it.
        wl_region* opaque = wl_compositor_create_region(state.compositor);
        wl_region_add(opaque, 0, 0, surface.width, surface.height);
        wl_surface_set_opaque_region(surface.surface, opaque);
        wl_region_destroy(opaque);
        surface.opaqueWidth = surface.width;
        surface.opaqueHeight = surface.height;
    }
    wl_surface_attach(surface.surface, target->buffer, 0, 0);
    if (version >= WL_SURFACE_DAMAGE_BUFFER_SINCE_VERSION)
        wl_surface_damage_buffer(surface.surface, 0, 0, surface.bufferWidth, surface.bufferHeight);
    else
        wl_surface_damage(surface.surface, 0, 0, surface.width, surface.height);
    wl_surface_commit(surface.surface);
}

void ReleaseBuffers(WlSurface& surface) {
    Release(surface.frame, wl_callback_destroy);
    surface.waitingForBuffer = false;
    for (WlBuffer& b : surface.buffers) FreeBuffer(b);
    surface.painter.reset();
    surface.lastFrame = nullptr;
    surface.bufferWidth = surface.bufferHeight = 0;
}

}  // namespace vt::wl
