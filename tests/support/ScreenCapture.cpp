// Screenshots read from the X server in the test's own process, as xwd reads them: a program started
// for each picture cost more than the picture (tests wait for a still screen by taking them in turn).
#include "GuiDriver.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace gui {

namespace {
bool failed = false;
int NoteError(Display*, XErrorEvent*)
{
    failed = true;
    return 0;
}
}  // namespace

bool XScreenshot(uint64_t windowId, TPicture& out)
{
    const char* name = std::getenv("DISPLAY");
    Display* d = XOpenDisplay(name);
    if (!d) {
        std::fprintf(stderr, "screenshot: cannot open the display %s\n", name ? name : "(none)");
        return false;
    }
    // A window not shown (or gone) is an error of the server's, answered here with no picture; the
    // library's own handler would end the process. The handler is the process's: it goes back after.
    failed = false;
    const XErrorHandler before = XSetErrorHandler(NoteError);
    const Window root = DefaultRootWindow(d);
    const Window w = windowId ? Window(windowId) : root;
    XImage* image = nullptr;
    XWindowAttributes a{};
    Window child = 0;
    int absx = 0, absy = 0;
    if (XGetWindowAttributes(d, w, &a) && !failed && a.map_state == IsViewable &&
        XTranslateCoordinates(d, w, root, 0, 0, &absx, &absy, &child) && !failed) {
        // The window with its border, cut to the screen.
        const int bw = a.border_width, left = absx, top = absy;
        int x = absx - bw, y = absy - bw, width = a.width + 2 * bw, height = a.height + 2 * bw;
        if (x < 0)
            width += x, x = 0;
        if (y < 0)
            height += y, y = 0;
        width = std::min(width, DisplayWidth(d, DefaultScreen(d)) - x);
        height = std::min(height, DisplayHeight(d, DefaultScreen(d)) - y);
        if (width > 0 && height > 0)
            image = XGetImage(d, w, x - left, y - top, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
        XSync(d, False);
    }
    XSetErrorHandler(before);
    bool taken = false;
    if (image && !failed && (image->bits_per_pixel == 32 || image->bits_per_pixel == 24)) {
        out.Width = image->width;
        out.Height = image->height;
        out.Cells.resize(size_t(out.Width) * size_t(out.Height));
        const int bytes = image->bits_per_pixel / 8, last = bytes - 1;
        uint32_t* cell = out.Cells.data();
        for (int row = 0; row < out.Height; ++row) {
            const auto* px =
                reinterpret_cast<const unsigned char*>(image->data) + size_t(row) * size_t(image->bytes_per_line);
            for (int col = 0; col < out.Width; ++col, px += bytes)
                *cell++ = 0xFF000000u |
                          (image->byte_order == LSBFirst
                               ? uint32_t(px[0]) | uint32_t(px[1]) << 8 | uint32_t(px[2]) << 16
                               : uint32_t(px[last]) | uint32_t(px[last - 1]) << 8 | uint32_t(px[last - 2]) << 16);
        }
        taken = true;
    } else {
        std::fprintf(stderr, "screenshot of window %llu: %s\n", static_cast<unsigned long long>(windowId),
                     image ? "an unknown pixel format" : "not shown, off the screen or no longer there");
    }
    if (image)
        XDestroyImage(image);
    XCloseDisplay(d);
    return taken;
}

bool PointerOnScreen(int& x, int& y)
{
    Display* d = XOpenDisplay(std::getenv("DISPLAY"));
    if (!d)
        return false;
    Window root = 0, child = 0;
    int wx = 0, wy = 0;
    unsigned int mask = 0;
    const bool found = XQueryPointer(d, DefaultRootWindow(d), &root, &child, &x, &y, &wx, &wy, &mask);
    XCloseDisplay(d);
    return found;
}

}  // namespace gui
