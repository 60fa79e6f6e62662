// Input to pixels through the X server: starts the program, waits for its main window to settle,
// then presses keys through the server's test extension (as a user's keyboard arrives) and waits
// until the window's picture changes. A try's time runs from the key press being sent to the
// server reporting the window drawn (its damage extension) with a picture that differs from the
// one before, so it includes the server, the program's loop, its paint and its present; a second
// figure runs to the frame by which every part the key changes has begun to change. The bench
// sleeps meanwhile: reading the window back in a busy loop takes the processor from the program
// and the server it measures when they share one, and each read (a whole window) waits in the
// server ahead of the program's frame. JEK_READBACK=1 times that way for a comparison, as does a
// server without the extension. With JEK_CLICK_AT=x,y (in the window) a round of clicks follows:
// the pointer rests on the point, the button's press is timed to its pressed look, and the release
// comes after the pointer has left, so nothing is clicked.
// Usage: shell_input_latency tries program [args...]
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <signal.h>
#include <sys/select.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// From libXtst (its development header is not needed for two calls).
extern "C" int XTestFakeKeyEvent(Display*, unsigned int keycode, Bool is_press, unsigned long delay);
extern "C" int XTestFakeButtonEvent(Display*, unsigned int button, Bool is_press, unsigned long delay);
extern "C" int XTestFakeMotionEvent(Display*, int screen, int x, int y, unsigned long delay);
// From libXdamage, likewise (a damage and a region are server ids).
extern "C" Bool XDamageQueryExtension(Display*, int* event_base, int* error_base);
extern "C" XID XDamageCreate(Display*, Drawable, int level);
extern "C" void XDamageSubtract(Display*, XID damage, XID repair, XID parts);
extern "C" void XDamageDestroy(Display*, XID damage);

namespace {
double Now()
{
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

struct Shot {
    std::vector<char> bytes;
    int stride = 0, pixel = 4;  // bytes a line, a cell
    bool Read(Display* d, Window w, int width, int height)
    {
        XImage* img = XGetImage(d, w, 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
        if (!img)
            return false;
        stride = img->bytes_per_line;
        pixel = std::max(1, img->bits_per_pixel / 8);
        bytes.assign(img->data, img->data + size_t(img->bytes_per_line) * size_t(img->height));
        XDestroyImage(img);
        return true;
    }
};

Window FindMain(Display* d, int& w, int& h)
{
    Window root = DefaultRootWindow(d), parent = 0, *kids = nullptr, found = 0;
    unsigned n = 0;
    if (!XQueryTree(d, root, &root, &parent, &kids, &n))
        return 0;
    for (unsigned i = 0; i < n && !found; ++i) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(d, kids[i], &a) || a.map_state != IsViewable)
            continue;
        char* name = nullptr;
        XFetchName(d, kids[i], &name);
        if (name && std::string(name) == "JEK - Configurator") {
            found = kids[i];
            w = a.width;
            h = a.height;
        }
        if (name)
            XFree(name);
    }
    if (kids)
        XFree(kids);
    return found;
}

// Reads until the picture has stood still for quietMs (animations at rest), at most limitMs.
void Settle(Display* d, Window win, int w, int h, Shot& shot, double quietMs, double limitMs)
{
    const double start = Now();
    shot.Read(d, win, w, h);
    double still = Now();
    while (Now() - start < limitMs && Now() - still < quietMs) {
        usleep(5000);
        Shot next;
        if (!next.Read(d, win, w, h))
            break;
        if (next.bytes != shot.bytes) {
            shot = std::move(next);
            still = Now();
        }
    }
}

// The server's reports of drawing in the window (none: the window is read back in a busy loop).
struct Damage {
    XID id = 0;
    int event = 0;
    void Start(Display* d, Window win)
    {
        int error = 0;
        const char* readback = std::getenv("JEK_READBACK");
        if ((readback && std::strcmp(readback, "1") == 0) || !XDamageQueryExtension(d, &event, &error))
            return;
        id = XDamageCreate(d, win, 3 /* XDamageReportNonEmpty */);
    }
    // Forgets what was drawn so far: the next drawing is reported.
    void Clear(Display* d)
    {
        if (!id)
            return;
        XDamageSubtract(d, id, None, None);
        XSync(d, False);
        while (XPending(d)) {
            XEvent e;
            XNextEvent(d, &e);
        }
    }
    // Waits until the window is drawn in or the time is past; true when drawn.
    bool Wait(Display* d, double until)
    {
        for (;;) {
            while (XPending(d)) {
                XEvent e;
                XNextEvent(d, &e);
                if (e.type == event)
                    return true;  // XDamageNotify
            }
            const double left = until - Now();
            if (left <= 0)
                return false;
            const int fd = ConnectionNumber(d);
            fd_set fds;
            FD_ZERO(&fds);
            FD_SET(fd, &fds);
            timeval tv{long(left / 1000), long(std::fmod(left, 1000.0) * 1000)};
            select(fd + 1, &fds, nullptr, nullptr, &tv);
        }
    }
};

struct Timing {
    double first = -1;  // to the first frame that differs
    double whole = -1;  // to the frame by which every part that ends up changed had begun to change
};

// Times the frames after sent against shot until the window stands still for 300 ms (at most a
// second). The parts are tiles of 16 x 16: a fade shows in every tile it touches from its first
// step, so a part whose change comes only a frame later (a second control's focus ring) counts.
Timing Frames(Display* d, Window win, int w, int h, const Shot& shot, double sent, Damage& damage)
{
    std::vector<std::pair<double, Shot>> frames;
    for (;;) {
        const double until = frames.empty() ? sent + 1000 : std::min(sent + 1000, frames.back().first + 300);
        if (Now() >= until)
            break;
        if (damage.id && !damage.Wait(d, until))
            break;
        const double t = Now();
        if (damage.id)
            XDamageSubtract(d, damage.id, None, None);
        Shot next;
        if (!next.Read(d, win, w, h))
            break;
        const Shot& before = frames.empty() ? shot : frames.back().second;
        if (next.bytes != before.bytes)
            frames.emplace_back(t, std::move(next));
    }
    Timing r;
    if (frames.empty())
        return r;
    r.first = frames.front().first - sent;
    r.whole = r.first;
    const Shot& end = frames.back().second;
    if (end.bytes.size() != shot.bytes.size())
        return r;
    auto differs = [&](const Shot& a, int tx, int ty) {
        for (int y = ty; y < std::min(h, ty + 16); ++y) {
            const size_t at = size_t(y) * size_t(shot.stride) + size_t(tx) * size_t(shot.pixel);
            const size_t n = size_t(std::min(w, tx + 16) - tx) * size_t(shot.pixel);
            if (std::memcmp(a.bytes.data() + at, shot.bytes.data() + at, n) != 0)
                return true;
        }
        return false;
    };
    for (int ty = 0; ty < h; ty += 16)
        for (int tx = 0; tx < w; tx += 16) {
            if (!differs(end, tx, ty))
                continue;
            for (const auto& [t, f] : frames)
                if (differs(f, tx, ty)) {
                    r.whole = std::max(r.whole, t - sent);
                    break;
                }
        }
    return r;
}

void Report(std::vector<double> times, int tries, int unchanged, const std::string& what)
{
    std::sort(times.begin(), times.end());
    if (times.empty()) {
        std::printf("%s: no change seen in %d tries\n", what.c_str(), tries);
        return;
    }
    const size_t within = size_t(std::count_if(times.begin(), times.end(), [](double t) { return t <= 16; }));
    std::printf("%s to pixels: min %.1f ms, median %.1f ms, max %.1f ms; %zu of %d within 16 ms", what.c_str(),
                times.front(), times[times.size() / 2], times.back(), within, tries);
    if (unchanged)
        std::printf(", %d without a change in 1 s", unchanged);
    std::printf("; all:");
    for (double t : times)
        std::printf(" %.1f", t);
    std::printf("\n");
}

void Press(Display* d, KeySym sym, bool shift)
{
    const unsigned code = XKeysymToKeycode(d, sym), sh = XKeysymToKeycode(d, XK_Shift_L);
    if (shift)
        XTestFakeKeyEvent(d, sh, True, 0);
    XTestFakeKeyEvent(d, code, True, 0);
    XTestFakeKeyEvent(d, code, False, 0);
    if (shift)
        XTestFakeKeyEvent(d, sh, False, 0);
    XFlush(d);
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    const int tries = std::max(1, std::atoi(argv[1]));
    Display* d = XOpenDisplay(nullptr);
    if (!d)
        return 2;
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    const pid_t pid = fork();
    if (pid == 0) {
        execv(argv[2], argv + 2);
        _exit(127);
    }
    int w = 0, h = 0;
    Window win = 0;
    for (const double start = Now(); !win && Now() - start < 20000; usleep(20000))
        win = FindMain(d, w, h);
    int rc = 0;
    if (!win) {
        std::printf("the main window did not appear\n");
        rc = 1;
    } else {
        Shot shot;
        Settle(d, win, w, h, shot, 1500, 8000);
        Damage damage;
        damage.Start(d, win);
        struct Key {
            const char* name;
            KeySym sym;
            bool shift;
        };
        // Tab forth and back: every key moves the focus, so every key changes the picture, and the
        // page ends where it began. The arrow keys move nothing on the menu (no entry takes them).
        const std::vector<std::vector<Key>> rounds = {{{"Tab", XK_Tab, false}, {"Shift+Tab", XK_Tab, true}}};
        for (const auto& keys : rounds) {
            std::vector<double> times, wholes;
            int unchanged = 0;
            for (int i = 0; i < tries; ++i) {
                const Key& k = keys[size_t(i) % keys.size()];
                damage.Clear(d);
                const double sent = Now();
                Press(d, k.sym, k.shift);
                const Timing seen = Frames(d, win, w, h, shot, sent, damage);
                if (seen.first < 0) {
                    ++unchanged;
                } else {
                    times.push_back(seen.first);
                    wholes.push_back(seen.whole);
                }
                Settle(d, win, w, h, shot, 300, 2000);
            }
            const std::string what = std::string(keys[0].name) + "/" + keys[1].name;
            Report(times, tries, unchanged, what);
            Report(wholes, tries, unchanged, what + " (every part that changes)");
        }
        if (const char* at = std::getenv("JEK_CLICK_AT")) {
            int x = 0, y = 0, wx = 0, wy = 0;
            Window child = 0;
            std::sscanf(at, "%d,%d", &x, &y);
            XTranslateCoordinates(d, win, DefaultRootWindow(d), x, y, &wx, &wy, &child);
            std::vector<double> times;
            int unchanged = 0;
            for (int i = 0; i < tries; ++i) {
                XTestFakeMotionEvent(d, -1, wx, wy, 0);  // the hover look first, settled
                XFlush(d);
                Settle(d, win, w, h, shot, 300, 2000);
                damage.Clear(d);
                const double sent = Now();
                XTestFakeButtonEvent(d, 1, True, 0);
                XFlush(d);
                const double seen = Frames(d, win, w, h, shot, sent, damage).first;
                if (seen < 0)
                    ++unchanged;
                else
                    times.push_back(seen);
                XTestFakeMotionEvent(d, -1, wx - x + 2, wy - y + 2, 0);  // off the button: no click
                XTestFakeButtonEvent(d, 1, False, 0);
                XFlush(d);
                Settle(d, win, w, h, shot, 300, 2000);
            }
            Report(times, tries, unchanged, "click (press)");
        }
        if (damage.id)
            XDamageDestroy(d, damage.id);
    }
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    XCloseDisplay(d);
    return rc;
}
