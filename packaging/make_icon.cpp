// vt-make-icon SIZE OUT.png: the application icon's artwork (the one the program shows its
// windows with) drawn at SIZE x SIZE and written as a PNG, for the icon theme's folders.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "display/frame_buffer.h"
#include "frame_writers.h"
#include "platform/common/icon_art.h"

int main(int argc, char** argv) {
    const int size = argc == 3 ? std::atoi(argv[1]) : 0;
    if (size < 1 || size > 1024) {
        std::fprintf(stderr, "usage: vt-make-icon SIZE OUT.png (SIZE 1..1024)\n");
        return 2;
    }
    std::vector<unsigned char> rgba(static_cast<size_t>(size) * size * 4);
    vt::DrawIconArt(size, rgba.data());
    // The artwork is opaque: a 32-bit frame (0x00RRGGBB) holds all of it.
    vt::FrameBuffer frame(size, size, 32, 1);
    for (int y = 0; y < size; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(frame.m_pBits + static_cast<size_t>(y) * frame.m_nPitch);
        for (int x = 0; x < size; ++x) {
            const unsigned char* p = &rgba[(static_cast<size_t>(y) * size + x) * 4];
            row[x] = uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
        }
    }
    std::FILE* out = std::fopen(argv[2], "wb");
    std::string error;
    if (!out || !vt::render_tool::WritePng(out, frame, error) || std::fclose(out) != 0) {
        std::fprintf(stderr, "vt-make-icon: cannot write %s %s\n", argv[2], error.c_str());
        return 1;
    }
    return 0;
}
