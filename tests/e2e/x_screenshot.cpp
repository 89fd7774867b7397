// vt-x-screenshot: saves the whole X screen ($DISPLAY) as an 8-bit RGB PNG.
//   DISPLAY=:N vt-x-screenshot out.png
#include "screen_picture.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: vt-x-screenshot OUT.png   (reads the screen of $DISPLAY)\n");
        // Exit status 2 means a wrong command line; 1 means that the display, the grab or the
        // writing failed.
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "vt-x-screenshot: cannot open display \"%s\"\n", XDisplayName(nullptr));
        return 1;
    }
    auto picture = vt::e2e::GrabRoot(display);
    // Closed before the picture is tested, so the refusal path below needs no close of its own.
    // From here on only the picture is used, never the connection.
    XCloseDisplay(display);
    if (!picture) {
        std::fprintf(stderr, "vt-x-screenshot: the server refused to give the screen's picture\n");
        return 1;
    }
    std::string error;
    if (!vt::e2e::WritePng(*picture, argv[1], &error)) {
        std::fprintf(stderr, "vt-x-screenshot: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
