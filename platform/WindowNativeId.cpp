// Kept apart: the X11 headers SDL's system-window header brings define names (None, Window) that
// clash with the layer's own.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/extensions/shape.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace jek_native {
uint64_t X11WindowOf(void* sdlWindow)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!sdlWindow || !SDL_GetWindowWMInfo(static_cast<SDL_Window*>(sdlWindow), &info) ||
        info.subsystem != SDL_SYSWM_X11)
        return 0;
    return uint64_t(info.info.x11.window);
}

// The socket of the X display the window's events come through; -1 where it is no X11 window.
int X11ConnectionOf(void* sdlWindow)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!sdlWindow || !SDL_GetWindowWMInfo(static_cast<SDL_Window*>(sdlWindow), &info) ||
        info.subsystem != SDL_SYSWM_X11 || !info.info.x11.display)
        return -1;
    return ConnectionNumber(info.info.x11.display);
}

// Cuts the window to the cells the mask keeps, one rectangle per run of a row, for what it covers
// (bounding) and what it draws (clip); an empty mask gives it its whole rectangle back. False where
// the window is not an X11 one.
bool SetX11Shape(void* sdlWindow, const std::vector<bool>& mask, int width, int height)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!sdlWindow || !SDL_GetWindowWMInfo(static_cast<SDL_Window*>(sdlWindow), &info) ||
        info.subsystem != SDL_SYSWM_X11)
        return false;
    if (mask.empty()) {
        for (int kind : {ShapeBounding, ShapeClip})
            XShapeCombineMask(info.info.x11.display, info.info.x11.window, kind, 0, 0, None, ShapeSet);
        XFlush(info.info.x11.display);
        return true;
    }
    std::vector<XRectangle> runs;
    for (int y = 0; y < height; ++y) {
        const size_t row = size_t(y) * width;
        for (int x = 0; x < width;) {
            while (x < width && !mask[row + x])
                ++x;
            const int start = x;
            while (x < width && mask[row + x])
                ++x;
            if (x > start)
                runs.push_back({short(start), short(y), static_cast<unsigned short>(x - start), 1});
        }
    }
    for (int kind : {ShapeBounding, ShapeClip})
        XShapeCombineRectangles(info.info.x11.display, info.info.x11.window, kind, 0, 0, runs.data(), int(runs.size()),
                                ShapeSet, YXBanded);
    XFlush(info.info.x11.display);
    return true;
}

namespace {
bool X11Of(void* sdlWindow, Display*& display, Window& window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!sdlWindow || !SDL_GetWindowWMInfo(static_cast<SDL_Window*>(sdlWindow), &info) ||
        info.subsystem != SDL_SYSWM_X11)
        return false;
    display = info.info.x11.display;
    window = info.info.x11.window;
    return true;
}

// The 32-bit items of a window's property of that type (Xlib hands them as longs), at most `most`;
// none where the property is not there, has another type, or its name was never made (None).
std::vector<long> X11Longs(Display* display, Window window, Atom property, Atom type, long most)
{
    std::vector<long> items;
    if (property == None)
        return items;
    Atom got = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, property, 0, most, False, type, &got, &format, &count, &after, &data) ==
            Success &&
        data && format == 32) {
        const long* v = reinterpret_cast<const long*>(data);
        items.assign(v, v + count);
    }
    if (data)
        XFree(data);
    return items;
}
}  // namespace

// Whether the window manager shows nothing of the window's client area: iconified (hidden, or in
// the iconic state of the older convention) or shaded to its title bar. False where the window is
// no X11 window or the properties are not there (no window manager).
bool X11Folded(void* sdlWindow)
{
    Display* display = nullptr;
    Window window = 0;
    if (!X11Of(sdlWindow, display, window))
        return false;
    const Atom hidden = XInternAtom(display, "_NET_WM_STATE_HIDDEN", True);
    const Atom shaded = XInternAtom(display, "_NET_WM_STATE_SHADED", True);
    for (long atom : X11Longs(display, window, XInternAtom(display, "_NET_WM_STATE", True), XA_ATOM, 64))
        if ((hidden != None && Atom(atom) == hidden) || (shaded != None && Atom(atom) == shaded))
            return true;
    const Atom wmState = XInternAtom(display, "WM_STATE", True);
    const std::vector<long> state = X11Longs(display, window, wmState, wmState, 2);
    return !state.empty() && state[0] == IconicState;
}

// The X window whose folding may have changed with the event (its window manager's state
// properties changed), 0 for any other event.
uint64_t X11FoldingChangeOf(const void* sdlEvent)
{
    const SDL_Event& e = *static_cast<const SDL_Event*>(sdlEvent);
    if (e.type != SDL_SYSWMEVENT || !e.syswm.msg || e.syswm.msg->subsystem != SDL_SYSWM_X11)
        return 0;
    const XEvent& x = e.syswm.msg->msg.x11.event;
    if (x.type != PropertyNotify)
        return 0;
    // Asked of the server once per display: properties of our windows change on every click.
    static Display* known = nullptr;
    static Atom netState = 0, wmState = 0;
    if (known != x.xproperty.display) {
        known = x.xproperty.display;
        netState = XInternAtom(known, "_NET_WM_STATE", False);
        wmState = XInternAtom(known, "WM_STATE", False);
    }
    return x.xproperty.atom == netState || x.xproperty.atom == wmState ? uint64_t(x.xproperty.window) : 0;
}

// What a window manager needs to keep a window above its owner: transient for the owner's window
// and, for a window that takes the focus, the dialog type. Set before the window is first mapped.
void SetX11OwnerHints(void* sdlWindow, void* ownerSdlWindow, bool dialog)
{
    Display* display = nullptr;
    Window window = 0, owner = 0;
    if (!X11Of(sdlWindow, display, window))
        return;
    Display* ownerDisplay = nullptr;
    if (X11Of(ownerSdlWindow, ownerDisplay, owner) && ownerDisplay == display)
        XSetTransientForHint(display, window, owner);
    if (dialog) {
        const Atom type = XInternAtom(display, "_NET_WM_WINDOW_TYPE", False);
        const Atom kind = XInternAtom(display, "_NET_WM_WINDOW_TYPE_DIALOG", False);
        XChangeProperty(display, window, type, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&kind), 1);
    }
    XFlush(display);
}

// Moves the unmapped window so that its client area stands at x,y once a window manager has put its
// frame round it: the manager puts the frame where the window stands (a new window and one mapped
// again alike), the client area a title bar lower. The frame is asked for before the mapping
// (_NET_REQUEST_FRAME_EXTENTS). False, and the window left where it is, without such a manager or
// when it did not answer in time.
bool PlaceX11ClientInFrame(void* sdlWindow, int x, int y)
{
    Display* display = nullptr;
    Window window = 0;
    if (!X11Of(sdlWindow, display, window))
        return false;
    const Window root = DefaultRootWindow(display);
    const Atom request = XInternAtom(display, "_NET_REQUEST_FRAME_EXTENTS", False);
    const Atom extents = XInternAtom(display, "_NET_FRAME_EXTENTS", False);
    // Only a manager that says it answers the request is asked: without one nothing would come.
    const std::vector<long> supported =
        X11Longs(display, root, XInternAtom(display, "_NET_SUPPORTED", False), XA_ATOM, 4096);
    if (std::find(supported.begin(), supported.end(), long(request)) == supported.end())
        return false;
    // The extents of an earlier mapping would answer before the manager did.
    XDeleteProperty(display, window, extents);
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = request;
    e.xclient.format = 32;
    XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    XFlush(display);
    // A manager answers within milliseconds; a busy machine is given seconds before the window is
    // mapped as it stands (a manager that does not answer would not map it either).
    const Uint32 start = SDL_GetTicks();
    std::vector<long> frame;  // left, right, top, bottom
    while (frame.size() != 4 && SDL_GetTicks() - start < 2000) {
        frame = X11Longs(display, window, extents, XA_CARDINAL, 4);
        if (frame.size() != 4)
            SDL_Delay(1);
    }
    if (frame.size() != 4)
        return false;
    XMoveWindow(display, window, x - int(frame[0]), y - int(frame[2]));
    XFlush(display);
    return true;
}

// Whether the server's keyboard focus is on the window (false where it is no X11 window).
bool X11HasInputFocus(void* sdlWindow)
{
    Display* display = nullptr;
    Window window = 0;
    if (!X11Of(sdlWindow, display, window))
        return false;
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    return focus == window;
}

// Raises the window over its siblings, with or without a window manager and without asking for
// the focus (popups are not managed: only the server's own stacking keeps them up).
void RaiseX11(void* sdlWindow)
{
    Display* display = nullptr;
    Window window = 0;
    if (!X11Of(sdlWindow, display, window))
        return;
    XRaiseWindow(display, window);
    XFlush(display);
}
}  // namespace jek_native

namespace jek_native {
// Whether the X server has the key down now. The layer's key releases include those SDL makes up
// when its keyboard focus moves between windows, while the key is still held: the server knows.
// Only keys with a plain X symbol are asked (Enter, Esc, the blank, printable characters); false
// for the rest and where the window is no X11 window.
bool X11KeyHeld(void* sdlWindow, int32_t sdlKeycode)
{
    KeySym sym = NoSymbol;
    if (sdlKeycode == SDLK_RETURN)
        sym = XK_Return;
    else if (sdlKeycode == SDLK_KP_ENTER)
        sym = XK_KP_Enter;
    else if (sdlKeycode == SDLK_ESCAPE)
        sym = XK_Escape;
    else if (sdlKeycode >= 0x20 && sdlKeycode < 0x7F)
        sym = KeySym(sdlKeycode);
    Display* display = nullptr;
    Window window = 0;
    if (sym == NoSymbol || !X11Of(sdlWindow, display, window))
        return false;
    const KeyCode code = XKeysymToKeycode(display, sym);
    char keys[32] = {};
    if (code == 0 || !XQueryKeymap(display, keys))
        return false;
    return (keys[code / 8] >> (code % 8)) & 1;
}
}  // namespace jek_native
