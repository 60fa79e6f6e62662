#include "VirtualDisplay.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xlib.h>

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace {
pid_t g_xvfb = 0;
pid_t g_wm = 0;

// How long a display or a window manager may take to come up on a machine busy with other work.
constexpr auto kStartBound = std::chrono::seconds(30);

// Waits, within the bound, until the display takes a client: a server that has written its number
// (or one named by JEK_GUI_DISPLAY, shared with other programs) may not take one yet.
bool DisplayAnswers(const std::string& name)
{
    const auto end = std::chrono::steady_clock::now() + kStartBound;
    for (;;) {
        if (Display* d = XOpenDisplay(name.c_str())) {
            XCloseDisplay(d);
            return true;
        }
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

// A window manager has taken the display once its check window is named on the root window.
bool ManagerRunning(const std::string& name)
{
    Display* d = XOpenDisplay(name.c_str());
    if (!d)
        return false;
    const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const bool found = XGetWindowProperty(d, DefaultRootWindow(d), check, 0, 1, False, AnyPropertyType, &type, &format,
                                          &count, &after, &data) == Success &&
                       count == 1;
    if (data)
        XFree(data);
    XCloseDisplay(d);
    return found;
}

void StopManager()
{
    if (g_wm > 0) {
        kill(g_wm, SIGTERM);
        waitpid(g_wm, nullptr, 0);
        g_wm = 0;
    }
}

// JEK_WINDOW_MANAGER names a window manager (openbox) to run on the display, as users have one.
std::string StartManager(const std::string& display)
{
    const char* wm = std::getenv("JEK_WINDOW_MANAGER");
    if (!wm || !*wm)
        return {};
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0)
        return "cannot fork the window manager";
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent)
            _exit(127);
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        setenv("DISPLAY", display.c_str(), 1);
        // A private configuration folder: the user's own settings change nothing here.
        const std::string home = "/tmp/jek-wm-" + std::to_string(parent);
        mkdir(home.c_str(), 0700);
        setenv("XDG_CONFIG_HOME", home.c_str(), 1);
        if (std::string(wm) == "openbox")
            execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
        else
            execlp(wm, wm, static_cast<char*>(nullptr));
        _exit(127);
    }
    g_wm = pid;
    const auto end = std::chrono::steady_clock::now() + kStartBound;
    while (!ManagerRunning(display)) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            g_wm = 0;
            return std::string("the window manager ") + wm + " ended at once (is it installed?)";
        }
        if (std::chrono::steady_clock::now() >= end)
            return std::string("the window manager ") + wm + " did not take the display within the bound";
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return {};
}

void StopXvfb()
{
    StopManager();
    if (g_xvfb > 0) {
        kill(g_xvfb, SIGTERM);
        int status = 0;
        waitpid(g_xvfb, &status, 0);
        g_xvfb = 0;
    }
}

std::string Start()
{
    if (const char* given = std::getenv("JEK_GUI_DISPLAY"); given && *given) {
        setenv("DISPLAY", given, 1);
        if (!DisplayAnswers(given))
            return std::string("the display ") + given + " takes no client";
        return {};
    }
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return "no pipe for Xvfb";
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0)
        return "cannot fork Xvfb";
    if (pid == 0) {
        // A test that dies (a sanitizer's abort runs no exit handlers) takes its display with it.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent)
            _exit(127);
        // Xvfb writes the display number it chose to the descriptor; keep it across exec.
        const int fd = dup(fds[1]);
        const std::string fdText = std::to_string(fd);
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        execlp("Xvfb", "Xvfb", "-displayfd", fdText.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
               "-noreset", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    // Bounded: Xvfb answers within a second on any machine that has it.
    while (poll(&p, 1, 15000) > 0) {
        char c;
        if (read(fds[0], &c, 1) != 1 || c == '\n')
            break;
        number += c;
    }
    close(fds[0]);
    if (number.empty()) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        return "Xvfb did not start (is the xvfb package installed?)";
    }
    g_xvfb = pid;
    std::atexit(StopXvfb);
    const std::string display = ":" + number;
    setenv("DISPLAY", display.c_str(), 1);
    if (!DisplayAnswers(display))
        return "Xvfb " + display + " takes no client";
    return StartManager(display);
}

// Puts the pointer back where the display started it, the middle of the screen: a test that moved
// it (through the X server, as xdotool does) would leave the next test's window under it, hovered.
void PointerToStart()
{
    if (g_xvfb <= 0)
        return;
    Display* d = XOpenDisplay(std::getenv("DISPLAY"));
    if (!d)
        return;
    const int screen = DefaultScreen(d);
    XWarpPointer(d, None, DefaultRootWindow(d), 0, 0, 0, 0, DisplayWidth(d, screen) / 2, DisplayHeight(d, screen) / 2);
    XSync(d, False);
    XCloseDisplay(d);
}
}  // namespace

std::string EnsureVirtualDisplay()
{
    static std::once_flag once;
    static std::string error;
    std::call_once(once, [] { error = Start(); });
    if (error.empty())
        PointerToStart();
    return error;
}

int VirtualDisplayPid()
{
    return int(g_xvfb);
}

std::string WindowManagerName()
{
    const char* wm = std::getenv("JEK_WINDOW_MANAGER");
    return wm ? wm : "";
}

bool TakenByWindowManager(unsigned long window)
{
    if (WindowManagerName().empty())
        return true;
    Display* d = XOpenDisplay(std::getenv("DISPLAY"));
    if (!d)
        return false;
    // A window gone meanwhile is an X error, which by default ends the process: here it is a no.
    const auto quiet = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    XWindowAttributes a{};
    bool taken = XGetWindowAttributes(d, window, &a) != 0;
    if (taken && !a.override_redirect)
        for (const char* name : {"WM_STATE", "_NET_FRAME_EXTENTS"}) {
            Atom type = None;
            int format = 0;
            unsigned long items = 0, after = 0;
            unsigned char* data = nullptr;
            const Atom property = XInternAtom(d, name, True);
            taken = taken && property != None &&
                    XGetWindowProperty(d, window, property, 0, 4, False, AnyPropertyType, &type, &format, &items,
                                       &after, &data) == Success &&
                    type != None && items > 0;
            if (data)
                XFree(data);
        }
    XSync(d, False);
    XSetErrorHandler(quiet);
    XCloseDisplay(d);
    return taken;
}

bool AskWindowState(unsigned long window, const std::string& state, bool on)
{
    Display* d = XOpenDisplay(std::getenv("DISPLAY"));
    if (!d)
        return false;
    // The request of the desktop's conventions: a client message to the root window, which the
    // window manager takes.
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = XInternAtom(d, "_NET_WM_STATE", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = on ? 1 : 0;
    e.xclient.data.l[1] = long(XInternAtom(d, state.c_str(), False));
    e.xclient.data.l[3] = 1;  // asked by a program, not a pager
    const bool sent =
        XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &e) != 0;
    XSync(d, False);
    XCloseDisplay(d);
    return sent;
}
