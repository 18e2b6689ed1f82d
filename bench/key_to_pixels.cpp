// Real key to its pixels on screen: sends each letter through the X server (XTEST), as a
// keyboard would, and reads the screen back until the given region changes. Not part of the
// product. Usage: key_to_pixels X Y WIDTH HEIGHT LETTERS [GAP_MS]
// Prints "samples" and each time in ms (a letter the region never showed within a second is
// left out), one line.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

std::vector<char> grab(Display* display, Window root, int x, int y, int w, int h) {
    XImage* image = XGetImage(display, root, x, y, static_cast<unsigned>(w),
                              static_cast<unsigned>(h), AllPlanes, ZPixmap);
    std::vector<char> bytes;
    if (!image) return bytes;
    bytes.assign(image->data, image->data + image->bytes_per_line * image->height);
    XDestroyImage(image);
    return bytes;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 6) {
        std::fprintf(stderr, "usage: %s X Y WIDTH HEIGHT LETTERS [GAP_MS]\n", argv[0]);
        return 2;
    }
    const int x = std::atoi(argv[1]), y = std::atoi(argv[2]);
    const int w = std::atoi(argv[3]), h = std::atoi(argv[4]);
    const std::string letters = argv[5];
    const int gap = argc > 6 ? std::atoi(argv[6]) : 150;
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "no display\n");
        return 1;
    }
    const Window root = DefaultRootWindow(display);
    std::string out = "samples";
    for (const char letter : letters) {
        const char name[2] = {letter, 0};
        const KeyCode code = XKeysymToKeycode(display, XStringToKeysym(name));
        if (!code) continue;
        const std::vector<char> before = grab(display, root, x, y, w, h);
        const auto t0 = Clock::now();
        XTestFakeKeyEvent(display, code, True, 0);
        XTestFakeKeyEvent(display, code, False, 0);
        XFlush(display);
        while (Clock::now() - t0 < std::chrono::seconds(1)) {
            if (grab(display, root, x, y, w, h) != before) {
                const double ms =
                    std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
                out += " " + std::to_string(ms);
                break;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(gap));
    }
    std::puts(out.c_str());
    XCloseDisplay(display);
    return 0;
}
