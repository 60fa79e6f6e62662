// The window layer over SDL and X11. Its sections, in order (each begins with a "// ----" line):
//   rects                       Intersect, Union
//   keys                        SDL keys to virtual keys, control characters
//   TWindow                     construction, centring
//   TWindow: the native window  creation, show, hide, bounds, layered placement, stacking
//   TWindow: painting           invalidation, present, blits of kept surfaces, composing children
//   TWindow: focus              focus and its heir, text input rect, capture, cursor
//   TWindowSystem               windows made, found by native id, repainted
//   TWindowSystem: routing      hover, mouse and key targets, held keys
//   TWindowSystem: modal        modal stack, busy wait, blocked input
//   TWindowSystem: events       Dispatch of SDL events, drops
//   hints, the hint window      hover hints and the window that shows them
//   activation                  hooks run when a top-level window is activated
//   clipboard, displays         clipboard and primary selection, display list, pointer position
//   synthetic input             injected mouse, wheel, keys, text and drops
#include "Window.h"
#include "WindowPresses.h"

#include <SDL.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

#include "Clock.h"
#include "EventLoop.h"

namespace jek_native {
uint64_t X11WindowOf(void* sdlWindow);
int X11ConnectionOf(void* sdlWindow);
bool SetX11Shape(void* sdlWindow, const std::vector<bool>& mask, int width, int height);
bool X11Folded(void* sdlWindow);
uint64_t X11FoldingChangeOf(const void* sdlEvent);
void SetX11OwnerHints(void* sdlWindow, void* ownerSdlWindow, bool dialog);
bool PlaceX11ClientInFrame(void* sdlWindow, int x, int y);
void RaiseX11(void* sdlWindow);
bool X11HasInputFocus(void* sdlWindow);
bool X11KeyHeld(void* sdlWindow, int32_t sdlKeycode);
}  // namespace jek_native

// ---- rects

TWinRect Intersect(const TWinRect& a, const TWinRect& b)
{
    TWinRect r{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
               std::min(a.Bottom, b.Bottom)};
    return r.Empty() ? TWinRect{} : r;
}

TWinRect Union(const TWinRect& a, const TWinRect& b)
{
    if (a.Empty())
        return b;
    if (b.Empty())
        return a;
    return {std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right), std::max(a.Bottom, b.Bottom)};
}

// ---- keys

namespace {
uint64_t& PressCounter()
{
    static uint64_t presses = 0;
    return presses;
}
bool& ButtonsHeld()
{
    static bool held = false;
    return held;
}
struct KeyPair {
    SDL_Keycode sdl;
    uint16_t vkey;
};
const KeyPair kKeys[] = {
    {SDLK_BACKSPACE, vk::Back},
    {SDLK_TAB, vk::Tab},
    {SDLK_RETURN, vk::Return},
    {SDLK_KP_ENTER, vk::Return},
    {SDLK_LSHIFT, vk::Shift},
    {SDLK_RSHIFT, vk::Shift},
    {SDLK_LCTRL, vk::Control},
    {SDLK_RCTRL, vk::Control},
    {SDLK_LALT, vk::Menu},
    {SDLK_RALT, vk::Menu},
    {SDLK_PAUSE, vk::Pause},
    {SDLK_CAPSLOCK, vk::Capital},
    {SDLK_ESCAPE, vk::Escape},
    {SDLK_SPACE, vk::Space},
    {SDLK_PAGEUP, vk::Prior},
    {SDLK_PAGEDOWN, vk::Next},
    {SDLK_END, vk::End},
    {SDLK_HOME, vk::Home},
    {SDLK_LEFT, vk::Left},
    {SDLK_UP, vk::Up},
    {SDLK_RIGHT, vk::Right},
    {SDLK_DOWN, vk::Down},
    {SDLK_INSERT, vk::Insert},
    {SDLK_DELETE, vk::Delete},
    {SDLK_APPLICATION, vk::Apps},
    {SDLK_KP_MULTIPLY, vk::Multiply},
    {SDLK_KP_PLUS, vk::Add},
    {SDLK_KP_MINUS, vk::Subtract},
    {SDLK_KP_PERIOD, vk::Decimal},
    {SDLK_KP_DIVIDE, vk::Divide},
    {SDLK_SEMICOLON, vk::OemSemicolon},
    {SDLK_EQUALS, vk::OemPlus},
    {SDLK_COMMA, vk::OemComma},
    {SDLK_MINUS, vk::OemMinus},
    {SDLK_PERIOD, vk::OemPeriod},
    {SDLK_SLASH, vk::OemSlash},
    {SDLK_BACKQUOTE, vk::OemTilde},
    {SDLK_LEFTBRACKET, vk::OemOpen},
    {SDLK_BACKSLASH, vk::OemBackslash},
    {SDLK_RIGHTBRACKET, vk::OemClose},
    {SDLK_QUOTE, vk::OemQuote},
};

SDL_Keycode SdlKeyOfVirtualKey(uint16_t v)
{
    if (v >= 'A' && v <= 'Z')
        return SDLK_a + (v - 'A');
    if (v >= '0' && v <= '9')
        return SDLK_0 + (v - '0');
    if (v >= vk::F1 && v <= vk::F12)
        return SDLK_F1 + (v - vk::F1);
    if (v >= vk::Numpad0 && v <= vk::Numpad0 + 9)
        return v == vk::Numpad0 ? SDLK_KP_0 : SDLK_KP_1 + (v - vk::Numpad0 - 1);
    for (const KeyPair& k : kKeys)
        if (k.vkey == v)
            return k.sdl;
    return SDLK_UNKNOWN;
}

TShiftState ShiftOfMods(uint16_t mods)
{
    TShiftState s = 0;
    if (mods & KMOD_SHIFT)
        s |= ssShift;
    if (mods & KMOD_ALT)
        s |= ssAlt;
    if (mods & KMOD_CTRL)
        s |= ssCtrl;
    return s;
}

uint16_t ModsOfShift(TShiftState s)
{
    uint16_t m = 0;
    if (s & ssShift)
        m |= KMOD_LSHIFT;
    if (s & ssAlt)
        m |= KMOD_LALT;
    if (s & ssCtrl)
        m |= KMOD_LCTRL;
    return m;
}

TShiftState ButtonBit(TMouseButton b)
{
    return b == TMouseButton::mbLeft ? ssLeft : b == TMouseButton::mbRight ? ssRight : ssMiddle;
}

bool ButtonOfSdl(int sdl, TMouseButton& out)
{
    switch (sdl) {
    case SDL_BUTTON_LEFT: out = TMouseButton::mbLeft; return true;
    case SDL_BUTTON_RIGHT: out = TMouseButton::mbRight; return true;
    case SDL_BUTTON_MIDDLE: out = TMouseButton::mbMiddle; return true;
    default: return false;
    }
}

int SdlOfButton(TMouseButton b)
{
    return b == TMouseButton::mbLeft    ? SDL_BUTTON_LEFT
           : b == TMouseButton::mbRight ? SDL_BUTTON_RIGHT
                                        : SDL_BUTTON_MIDDLE;
}

// Decodes UTF-8 into code points; a broken sequence gives U+FFFD and moves on by one byte.
std::u32string DecodeUtf8(const std::string& s)
{
    std::u32string out;
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        int n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        char32_t cp = n == 0 ? c : n == 1 ? c & 0x1F : n == 2 ? c & 0x0F : c & 0x07;
        bool ok = n >= 0;
        for (int k = 1; ok && k <= n; ++k) {
            if (i + k >= s.size() || (static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
                ok = false;
            else
                cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        }
        if (!ok) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += n + 1;
    }
    return out;
}

enum MouseKind { kMove, kDown, kUp, kWheel };

// An opaque cell of a premultiplied one's colour (transparent cells become black).
inline uint32_t Unpremultiplied(uint32_t c)
{
    const uint32_t a = c >> 24;
    if (a == 0 || a == 255)
        return c | 0xFF000000u;
    auto un = [&](int sh) { return std::min<uint32_t>(255, (((c >> sh) & 0xFF) * 255 + a / 2) / a) << sh; };
    return 0xFF000000u | un(16) | un(8) | un(0);
}

// Source-over of a premultiplied cell onto an opaque one.
inline uint32_t Over(uint32_t src, uint32_t dst)
{
    const uint32_t a = src >> 24;
    if (a == 255)
        return src;
    if (a == 0)
        return dst;
    const uint32_t inv = 255 - a;
    auto ch = [&](int shift) {
        const uint32_t s = (src >> shift) & 0xFF, d = (dst >> shift) & 0xFF;
        return std::min<uint32_t>(255, s + (d * inv + 127) / 255) << shift;
    };
    return 0xFF000000u | ch(16) | ch(8) | ch(0);
}
}  // namespace

uint16_t VirtualKeyOfSdlKey(int32_t k)
{
    if (k >= SDLK_a && k <= SDLK_z)
        return uint16_t('A' + (k - SDLK_a));
    if (k >= SDLK_0 && k <= SDLK_9)
        return uint16_t('0' + (k - SDLK_0));
    if (k >= SDLK_F1 && k <= SDLK_F12)
        return uint16_t(vk::F1 + (k - SDLK_F1));
    if (k == SDLK_KP_0)
        return vk::Numpad0;
    if (k >= SDLK_KP_1 && k <= SDLK_KP_9)
        return uint16_t(vk::Numpad0 + 1 + (k - SDLK_KP_1));
    for (const KeyPair& p : kKeys)
        if (p.sdl == k)
            return p.vkey;
    return 0;
}

char32_t ControlCharOf(uint16_t key, TShiftState shift)
{
    switch (key) {
    case vk::Back: return 8;
    case vk::Tab: return 9;
    case vk::Return: return 13;
    case vk::Escape: return 27;
    default: break;
    }
    if ((shift & ssCtrl) && !(shift & ssAlt))
        switch (key) {
        case 'A': return 1;
        case 'C': return 3;
        case 'V': return 22;
        case 'X': return 24;
        case 'Z': return 26;
        default: break;
        }
    return 0;
}

// ---- TWindow

TWindow::TWindow(TWindowSystem& sys, TWindow* parent, TWindow* owner, const TWindowOptions& opt)
    : sys_(sys),
      parent_(parent),
      owner_(owner),
      opt_(opt)
{
    left_ = opt.Left;
    top_ = opt.Top;
    Resize(std::max(1, opt.Width), std::max(1, opt.Height));
    sys_.Register(this);
    if (parent_) {
        parent_->children_.push_back(this);
    } else {
        if (opt_.Centered) {
            const TWinRect c = CentredBounds();
            left_ = c.Left;
            top_ = c.Top;
        }
        CreateNative();
    }
}

TWinRect TWindow::CentredBounds() const
{
    TWinRect area = owner_ ? owner_->ScreenBounds() : TWinRect{};
    if (area.Empty()) {
        SDL_Rect r{0, 0, 1024, 768};
        SDL_GetDisplayUsableBounds(0, &r);
        area = {r.x, r.y, r.x + r.w, r.y + r.h};
    }
    const int left = area.Left + (area.Width() - width_) / 2, top = area.Top + (area.Height() - height_) / 2;
    return {left, top, left + width_, top + height_};
}

void TWindow::Centre()
{
    if (parent_)
        return;
    const TWinRect c = CentredBounds();
    SetBounds(c.Left, c.Top, width_, height_);
}

TWindow::~TWindow()
{
    for (TWindow* c : children_)
        c->parent_ = nullptr;  // children outliving their parent are inert
    if (parent_) {
        const TWinRect shown = InTopLevel();
        auto& sib = parent_->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
        if (visible_ && !native_ && !orphan_)  // what lay beneath shows again
            parent_->TopLevel()->ShowBeneath(shown);
    }
    if (orphan_)
        return;  // the window system went first (the loop shut down before the form)
    DestroyNative();
    sys_.Unregister(this);
}

// ---- TWindow: the native window, showing and placing

TWindow* TWindow::TopLevel()
{
    TWindow* w = this;
    while (w->parent_ && !w->native_)
        w = w->parent_;
    return w;
}

void TWindow::CreateNative()
{
    if (native_)
        return;
    Uint32 flags = SDL_WINDOW_HIDDEN;
    if (opt_.Border == TWindowBorder::None || opt_.Layered)
        flags |= SDL_WINDOW_BORDERLESS;
    if (opt_.Border == TWindowBorder::Sizeable)
        flags |= SDL_WINDOW_RESIZABLE;
    if (opt_.StayOnTop)
        flags |= SDL_WINDOW_ALWAYS_ON_TOP;
    if (opt_.NoActivate)
        flags |= SDL_WINDOW_POPUP_MENU | SDL_WINDOW_SKIP_TASKBAR;
    else if (owner_ || parent_)
        flags |= SDL_WINDOW_SKIP_TASKBAR;
    int x = left_, y = top_;
    if (parent_)  // a layered child shown on its own sits where it lies on screen
        parent_->ClientToScreen(x, y);
    SDL_Window* w = SDL_CreateWindow(opt_.Caption.c_str(), x, y, width_, height_, flags);
    native_ = w;
    PlacedUnmapped();
    if (w) {
        SDL_SetWindowData(w, "jek", this);
        ++sys_.nativeMade_;
        // A window over its owner stays over it under a window manager too.
        if (!parent_ && owner_)
            if (TWindow* o = owner_->TopLevel(); o && o->native_)
                jek_native::SetX11OwnerHints(w, o->native_, !opt_.NoActivate);
    }
}

void TWindow::PlacedUnmapped()
{
    // Only a window a manager frames: a popup or a borderless window stands where it is put.
    if (!native_ || parent_ || opt_.Border == TWindowBorder::None || opt_.Layered || opt_.NoActivate)
        return;
    placeClient_ = true;
    placeLeft_ = left_;
    placeTop_ = top_;
}

void TWindow::DestroyNative()
{
    if (!native_)
        return;
    if (sys_.focus_ && sys_.focus_->TopLevel() == this && !parent_) {
        TWindow* heir = FocusHeir();
        // A window holding the desktop's focus leaves it to no window when it goes: the heir asks.
        const bool desktopFocus = jek_native::X11HasInputFocus(native_);
        sys_.focus_ = nullptr;  // the window going hears nothing more
        if (heir)
            heir->TakeFocus(!opt_.NoActivate || desktopFocus);
    } else if (sys_.focus_ && sys_.focus_->TopLevel() == this) {
        sys_.focus_ = nullptr;
    }
    SDL_DestroyWindow(static_cast<SDL_Window*>(native_));
    native_ = nullptr;
    shape_.clear();
    ++shapeGen_;
    underKey_.clear();
    over_.clear();
    folded_ = false;
}

void TWindow::Resize(int width, int height)
{
    width_ = std::max(1, width);
    height_ = std::max(1, height);
    // The cells are made when something is drawn into them: a window whose client lends its
    // buffer, or that is covered by its children, never needs them (black until then).
    own_.clear();
    own_.shrink_to_fit();
    bits_ = nullptr;
    stride_ = width_;
}

uint32_t* TWindow::Pixels()
{
    if (!bits_) {
        own_.assign(size_t(width_) * height_, 0);
        bits_ = own_.data();
        stride_ = width_;
    }
    return bits_;
}

void TWindow::UseBuffer(uint32_t* bits, int stride)
{
    bits_ = bits;
    stride_ = stride;
}

void TWindow::OwnBuffer()
{
    bits_ = own_.empty() ? nullptr : own_.data();
    stride_ = width_;
}

void TWindow::Show()
{
    if (visible_)
        return;
    visible_ = true;
    sys_.ForgetKeysOf(this);
    if (parent_ && opt_.Layered)
        PlaceLayered(true);
    if (native_ && IsTopLevel() && (!opt_.Layered || !opt_.NoActivate)) {
        // Mapped with its first frame (ShowRects): a mapped window the server has no picture for
        // shows black until the program gets round to painting it.
        mapPending_ = true;
        emptyFrames_ = 0;
        sys_.RequestRepaint();
    } else if (native_) {
        MapNative();
    }
    InvalidateAll();
}

void TWindow::MapNative()
{
    mapPending_ = false;
    stackOrder_ = ++sys_.stackCount_;
    // Without a window manager SDL hands every window it shows the input focus; a window that
    // never takes the focus gives it straight back.
    SDL_Window* active = opt_.NoActivate ? SDL_GetKeyboardFocus() : nullptr;
    // Where the window that had it just went, SDL knows of no window with the focus: the server's
    // goes back to the top-level of the surface that has ours.
    SDL_Window* ours = nullptr;
    if (opt_.NoActivate && !active && sys_.focus_ && sys_.focus_->TopLevel() != this)
        if (TWindow* t = sys_.focus_->TopLevel(); t->native_ && t->visible_ && !t->mapPending_ && !t->opt_.NoActivate)
            ours = static_cast<SDL_Window*>(t->native_);
    if (placeClient_) {
        jek_native::PlaceX11ClientInFrame(native_, placeLeft_, placeTop_);
        placeClient_ = false;
    }
    SDL_ShowWindow(static_cast<SDL_Window*>(native_));
    if (opt_.NoActivate == false && IsTopLevel()) {
        SDL_RaiseWindow(static_cast<SDL_Window*>(native_));
        // Mapped with its first frame, after a modal box over it was shown (a start-up error):
        // the box stays above it.
        if (sys_.InputBlocked(this))
            sys_.RaiseModal();
    } else if (active && active != native_)
        SDL_SetWindowInputFocus(active);
    else if (ours && jek_native::X11HasInputFocus(native_))
        SDL_SetWindowInputFocus(ours);
}

void TWindow::Hide()
{
    if (!visible_)
        return;
    const bool heldFocus = native_ && sys_.focus_ && sys_.focus_->TopLevel() == this;
    TWindow* heir = heldFocus ? FocusHeir() : nullptr;
    // Unmapped, a window holding the desktop's focus leaves it to no window: the heir asks for it
    // even when the window going never took it of its own (a popup the server handed it to).
    const bool desktopFocus = heir && jek_native::X11HasInputFocus(native_);
    // Layered top-levels standing on it stand on what lies beneath it now.
    std::vector<TWindow*> standing;
    if (!parent_ && ShownOnScreen())
        for (TWindow* o : sys_.all_)
            if (o != this && !o->parent_ && o->opt_.Layered && o->ShownOnScreen() && o->LiesOver(this))
                standing.push_back(o);
    visible_ = false;
    mapPending_ = false;
    hiddenWithOwner_ = false;
    if (native_)
        SDL_HideWindow(static_cast<SDL_Window*>(native_));
    // The keyboard goes back where it came from: nothing else would give it to a window again
    // until the user clicks one.
    if (heir)
        heir->TakeFocus(!opt_.NoActivate || desktopFocus);
    else if (heldFocus)
        sys_.focus_ = nullptr;
    focusReturn_ = nullptr;
    if (parent_ && !native_)
        parent_->TopLevel()->ShowBeneath(InTopLevel());
    if (sys_.capture_ == this)
        sys_.capture_ = nullptr;
    if (sys_.pressed_ == this)
        sys_.pressed_ = nullptr;
    // Gone from under the mouse: what it hovered must not look hovered when it is shown again.
    if (sys_.hover_ == this)
        sys_.SetHover(nullptr);
    if (sys_.hintWindow_ == this)
        sys_.CancelHint();
    // Those that went meanwhile (a popup closed by the focus handed on) are no longer among ours.
    for (TWindow* o : standing)
        if (std::find(sys_.all_.begin(), sys_.all_.end(), o) != sys_.all_.end() && o->ShownOnScreen())
            o->ShowKept({{0, 0, o->width_, o->height_}});
}

void TWindow::Minimize()
{
    if (native_)
        SDL_MinimizeWindow(static_cast<SDL_Window*>(native_));
}

void TWindow::SetBounds(int left, int top, int width, int height)
{
    const bool sized = width != width_ || height != height_;
    if (!sized && left == left_ && top == top_) {
        // Nothing of this window changes, so nothing is painted again (a popup placed on every
        // turn of its modal loop would otherwise repaint for ever); a layered child still follows
        // its owner, whose size or place may have changed.
        if (parent_ && opt_.Layered)
            PlaceLayered(false);
        return;
    }
    const TWinRect before = InTopLevel();
    left_ = left;
    top_ = top;
    if (sized)  // a lender sizes its buffer with the window and lends it again
        Resize(width, height);
    if (native_ && !parent_) {
        SDL_Window* w = static_cast<SDL_Window*>(native_);
        SDL_SetWindowPosition(w, left_, top_);
        if (!visible_ || mapPending_)
            PlacedUnmapped();
        if (sized)
            SDL_SetWindowSize(w, width_, height_);
    }
    if (parent_ && opt_.Layered)
        PlaceLayered(true);
    else if (parent_ && visible_)
        parent_->TopLevel()->ShowRects({before});
    if (sized && client_)
        client_->Resized(width_, height_);
    InvalidateAll();
}

// A layered child lies over its owner while it fits inside the owner's client area, and becomes a
// shaped window of its own as soon as it leaves it.
void TWindow::PlaceLayered(bool changed)
{
    const TWinRect inParent{left_, top_, left_ + width_, top_ + height_};
    const TWinRect area{0, 0, parent_->width_, parent_->height_};
    const bool inside = Intersect(inParent, area) == inParent;
    changed |= inside == (native_ != nullptr);  // it moves between the owner and a window of its own
    if (inside && native_) {
        DestroyNative();
    } else if (!inside) {
        if (native_) {
            int x = left_, y = top_;
            parent_->ClientToScreen(x, y);
            SDL_SetWindowPosition(static_cast<SDL_Window*>(native_), x, y);
            SDL_SetWindowSize(static_cast<SDL_Window*>(native_), width_, height_);
        } else {
            CreateNative();
        }
        if (native_ && visible_)
            SDL_ShowWindow(static_cast<SDL_Window*>(native_));
    }
    if (changed)
        parent_->TopLevel()->InvalidateAll();
}

TWinRect TWindow::InTopLevel() const
{
    int x = 0, y = 0;
    const TWindow* w = this;
    for (; w->parent_ && !w->native_; w = w->parent_) {
        x += w->left_;
        y += w->top_;
    }
    return {x, y, x + width_, y + height_};
}

TWinRect TWindow::ScreenBounds() const
{
    int x = 0, y = 0;
    ClientToScreen(x, y);
    return {x, y, x + width_, y + height_};
}

void TWindow::ClientToScreen(int& x, int& y) const
{
    if (native_) {
        int wx = 0, wy = 0;
        SDL_GetWindowPosition(static_cast<SDL_Window*>(native_), &wx, &wy);
        x += wx;
        y += wy;
        return;
    }
    x += left_;
    y += top_;
    if (parent_)
        parent_->ClientToScreen(x, y);
}

void TWindow::ScreenToClient(int& x, int& y) const
{
    int ox = 0, oy = 0;
    ClientToScreen(ox, oy);
    x -= ox;
    y -= oy;
}

void TWindow::SetCaption(const std::string& caption)
{
    opt_.Caption = caption;
    if (native_)
        SDL_SetWindowTitle(static_cast<SDL_Window*>(native_), caption.c_str());
}

void TWindow::SetStayOnTop(bool value)
{
    opt_.StayOnTop = value;
    if (native_)
        SDL_SetWindowAlwaysOnTop(static_cast<SDL_Window*>(native_), value ? SDL_TRUE : SDL_FALSE);
}

void TWindow::BringToFront()
{
    if (parent_) {
        auto& sib = parent_->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
        sib.push_back(this);
        InvalidateAll();
    }
    if (native_ && !opt_.NoActivate && !mapPending_) {  // else raised when mapped
        SDL_RaiseWindow(static_cast<SDL_Window*>(native_));
        stackOrder_ = ++sys_.stackCount_;
    }
}

// ---- TWindow: painting and composing

void TWindow::Invalidate(const TWinRect& rect)
{
    const TWinRect r = Intersect(rect, {0, 0, width_, height_});
    if (r.Empty())
        return;
    // Each rect is a paint pass of the client's: a rebuilt page asks for hundreds in one turn,
    // and painting them one by one can take longer than the page's own timers. A rect inside one
    // already asked for adds nothing, one around others replaces them, and a long list becomes
    // its union.
    for (const TWinRect& q : invalid_)
        if (Intersect(q, r) == r)
            return;
    invalid_.erase(
        std::remove_if(invalid_.begin(), invalid_.end(), [&](const TWinRect& q) { return Intersect(q, r) == q; }),
        invalid_.end());
    invalid_.push_back(r);
    if (invalid_.size() > kMaxInvalidRects) {
        TWinRect u = invalid_[0];
        for (const TWinRect& q : invalid_)
            u = Union(u, q);
        invalid_.assign(1, u);
    }
    sys_.RequestRepaint();
}

void TWindow::Present(const uint32_t* bits, int stride, int srcX, int srcY, int w, int h, int dstX, int dstY)
{
    TWinRect r = Intersect({dstX, dstY, dstX + w, dstY + h}, {0, 0, width_, height_});
    if (r.Empty())
        return;
    if (bits != bits_ || stride != stride_ || srcX != dstX || srcY != dstY)
        for (int y = r.Top; y < r.Bottom; ++y)
            std::memmove(Pixels() + size_t(y) * stride_ + r.Left,
                         bits + size_t(y - dstY + srcY) * stride + (r.Left - dstX + srcX), size_t(r.Width()) * 4);
    dirty_.push_back(r);
    sys_.RequestRepaint();
}

void TWindow::PaintPending()
{
    std::vector<TWinRect> rects;
    rects.swap(invalid_);
    if (visible_)
        for (const TWinRect& r : rects) {
            if (client_)
                client_->Paint(r);
            dirty_.push_back(r);
        }
    for (size_t i = 0; i < children_.size(); ++i)
        children_[i]->PaintPending();
}

void TWindow::Update()
{
    PaintPending();
    TopLevel()->ShowRects({});
}

bool TWindow::AnythingDrawn() const
{
    for (int y = 0; y < height_ && bits_; ++y)
        for (int x = 0; x < width_; ++x)
            if (bits_[size_t(y) * stride_ + x] >> 24)
                return true;
    return std::any_of(children_.begin(), children_.end(),
                       [](const TWindow* c) { return c->visible_ && !c->native_ && c->AnythingDrawn(); });
}

bool TWindow::TreeInvalid() const
{
    if (visible_ && !invalid_.empty())
        return true;
    return std::any_of(children_.begin(), children_.end(), [](const TWindow* c) { return c->TreeInvalid(); });
}

void TWindow::ShowBeneath(const TWinRect& rect)
{
    // On the loop's next repaint, which paints what is owed first: composed now, a surface shown
    // over the rect and not painted yet (a page put in the window in place of the one going) would
    // reach the screen as its empty, black cells.
    dirty_.push_back(rect);
    sys_.RequestRepaint();
}

// Collects what this tree painted and puts the composed rects on the screen.
void TWindow::ShowRects(const std::vector<TWinRect>& extra)
{
    // A first paint may ask for another (a control taking its looks finds it has the focus and asks
    // for its ring): the first frame on the screen is the settled one. A few passes at most, so a
    // client that always asks for more still gets its window.
    if (native_ && visible_ && mapPending_)
        for (int pass = 0; pass < 3 && TreeInvalid(); ++pass)
            PaintPending();
    std::vector<TWinRect> rects = extra;
    std::vector<TWindow*> ownWindows;  // layered children shown in windows of their own
    std::function<void(TWindow*, int, int)> collect = [&](TWindow* w, int ox, int oy) {
        for (const TWinRect& r : w->dirty_)
            rects.push_back({r.Left + ox, r.Top + oy, r.Right + ox, r.Bottom + oy});
        w->dirty_.clear();
        for (TWindow* c : w->children_)
            if (!c->native_)
                collect(c, ox + c->left_, oy + c->top_);
            else
                ownWindows.push_back(c);
    };
    collect(this, 0, 0);
    // A layered window's picture may come after its first paint (a scene drawing its queue in a
    // turn of its own): a frame with nothing drawn yet is not a first frame. A few such frames at
    // most, so a window that never draws still appears.
    if (native_ && visible_ && mapPending_ && opt_.Layered && emptyFrames_ < kMaxEmptyFirstFrames && !AnythingDrawn()) {
        ++emptyFrames_;
        sys_.RequestRepaint();
        return;
    }
    if (native_ && visible_ && mapPending_) {
        // The first frame is painted: composed whole, then the window mapped and the frame put on
        // the screen right away, so the server never shows the window without it.
        SDL_Window* win = static_cast<SDL_Window*>(native_);
        SDL_Surface* surf = SDL_GetWindowSurface(win);
        if (surf)
            Blit(surf, {{0, 0, width_, height_}}, false);
        MapNative();
        if (surf)
            SDL_UpdateWindowSurface(win);
        rects.clear();
    }
    if (native_ && visible_ && !rects.empty())
        if (SDL_Surface* surf = SDL_GetWindowSurface(static_cast<SDL_Window*>(native_)))
            Blit(surf, rects);
    // A layered window of its own blends over what this window shows beneath it, so it follows
    // every change there.
    for (TWindow* c : ownWindows) {
        const TWinRect cb = c->Bounds();
        for (const TWinRect& r : rects)
            if (!Intersect(r, cb).Empty()) {
                c->dirty_.push_back({0, 0, c->width_, c->height_});
                break;
            }
        c->ShowRects({});
    }
}

// Composes the rects into the window's SDL surface and puts them on the screen.
void TWindow::Blit(void* surface, const std::vector<TWinRect>& rects, bool present)
{
    SDL_Surface* surf = static_cast<SDL_Surface*>(surface);
    SDL_Window* win = static_cast<SDL_Window*>(native_);
    const bool ownLayered = opt_.Layered && parent_;
    // What the owner shows beneath a layered window of its own: its cells blend over that where
    // they lie over the owner (alpha 0 marks cells outside it, where only the shape helps).
    std::vector<uint32_t> beneath;
    if (ownLayered) {
        TWindow* top = parent_->TopLevel();
        int x = left_, y = top_;
        for (TWindow* p = parent_; p && p != top; p = p->parent_) {
            x += p->left_;
            y += p->top_;
        }
        beneath.assign(size_t(width_) * height_, 0);
        top->ComposeInto(beneath.data(), width_, width_, height_, -x, -y, {x, y, x + width_, y + height_}, true);
    }
    // A layered top-level (a dialog drawn with rounded corners) keeps its composed cells with their
    // alpha: its clear cells blend over what its owner shows beneath them.
    const bool layeredTop = opt_.Layered && !parent_;
    std::vector<TWinRect> todo = rects;
    if (layeredTop && cells_.size() != size_t(width_) * height_) {
        cells_.assign(size_t(width_) * height_, 0);
        todo = {{0, 0, width_, height_}};
    }
    std::vector<SDL_Rect> sdlRects;
    std::vector<TWinRect> shown;
    const TWinRect all{0, 0, std::min(width_, surf->w), std::min(height_, surf->h)};
    // An ordinary window composes straight into a surface of 32-bit cells in our own order (what
    // X servers of 24 and 32 bits give): no scratch of the window's size, no conversion.
    const uint32_t f = surf->format->format;
    const bool direct = !layeredTop && !ownLayered && surf->pitch % 4 == 0 &&
                        (f == SDL_PIXELFORMAT_RGB888 || f == SDL_PIXELFORMAT_ARGB8888);
    for (TWinRect r : todo) {
        r = Intersect(r, all);
        if (r.Empty())
            continue;
        if (direct) {
            ComposeInto(static_cast<uint32_t*>(surf->pixels), surf->pitch / 4, surf->w, surf->h, 0, 0, r, true);
            sdlRects.push_back({r.Left, r.Top, r.Width(), r.Height()});
            shown.push_back(r);
            continue;
        }
        if (scratch_.size() < size_t(r.Width()) * r.Height())
            scratch_.resize(size_t(r.Width()) * r.Height());
        uint32_t* tmp = scratch_.data();
        if (layeredTop) {
            ComposeInto(cells_.data(), width_, width_, height_, 0, 0, r, true, true);
            BlendKept(r, tmp);
        } else {
            ComposeInto(tmp, r.Width(), r.Width(), r.Height(), -r.Left, -r.Top, r, !ownLayered);
        }
        if (ownLayered)
            for (int y = 0; y < r.Height(); ++y)
                for (int x = 0; x < r.Width(); ++x) {
                    uint32_t& c = tmp[size_t(y) * r.Width() + x];
                    const uint32_t bg = beneath[size_t(y + r.Top) * width_ + x + r.Left];
                    c = (bg >> 24) ? Over(c, bg) : Unpremultiplied(c);
                }
        SDL_ConvertPixels(
            r.Width(), r.Height(), SDL_PIXELFORMAT_ARGB8888, tmp, r.Width() * 4, surf->format->format,
            static_cast<uint8_t*>(surf->pixels) + size_t(r.Top) * surf->pitch + r.Left * surf->format->BytesPerPixel,
            surf->pitch);
        sdlRects.push_back({r.Left, r.Top, r.Width(), r.Height()});
        shown.push_back(r);
    }
    if (ownLayered) {
        // The window covers its cells that are at least half opaque and every cell over the owner,
        // where it shows its blend over the owner itself; elsewhere the shape cuts it away.
        std::vector<uint32_t> shape(size_t(width_) * height_);
        ComposeInto(shape.data(), width_, width_, height_, 0, 0, {0, 0, width_, height_}, false);
        std::vector<bool> mask(shape.size());
        for (size_t i = 0; i < shape.size(); ++i)
            mask[i] = (shape[i] >> 24) >= 128 || (beneath[i] >> 24) != 0;
        // Only a changed shape goes to the server: every change exposes the owner beneath, which
        // then repaints, which would show this window again.
        if (mask != shape_ && jek_native::SetX11Shape(native_, mask, width_, height_)) {
            shape_ = std::move(mask);
            TWindow* top = parent_->TopLevel();
            int x = left_, y = top_;
            for (TWindow* p = parent_; p && p != top; p = p->parent_) {
                x += p->left_;
                y += p->top_;
            }
            top->dirty_.push_back({x, y, x + width_, y + height_});  // the cut-away cells, from the owner
            sys_.RequestRepaint();
        }
    }
    if (layeredTop)
        CutKept(shown);
    if (present && !sdlRects.empty())
        SDL_UpdateWindowSurfaceRects(win, sdlRects.data(), int(sdlRects.size()));
    if (present && !parent_ && !shown.empty())
        FollowOwned(shown);
}

// Our windows of their own beneath a layered top-level that the screen shows, topmost first: what
// the screen shows under its clear cells is theirs (a box over a dialog stands on the dialog, not on
// the main window that owns them both). An iconified or shaded window keeps its last picture, which
// the screen no longer shows.
std::vector<TWindow*> TWindow::WindowsBeneath()
{
    std::vector<TWindow*> out;
    if (parent_ || !opt_.Layered || !native_)
        return out;
    const TWinRect mine = ScreenBounds();
    // Its first frame is composed before it is mapped: it goes on top then.
    const uint64_t order = stackOrder_ ? stackOrder_ : UINT64_MAX;
    for (TWindow* w : sys_.all_)
        if (w != this && !w->parent_ && w->ShownOnScreen() && w->stackOrder_ < order &&
            !Intersect(w->ScreenBounds(), mine).Empty())
            out.push_back(w);
    std::sort(out.begin(), out.end(),
              [](const TWindow* a, const TWindow* b) { return a->stackOrder_ > b->stackOrder_; });
    return out;
}

bool TWindow::ShownOnScreen() const
{
    return native_ && visible_ && !mapPending_ && !hiddenWithOwner_ && !folded_;
}

bool TWindow::RefreshFolded()
{
    const bool folded = native_ && jek_native::X11Folded(native_);
    if (folded == folded_)
        return false;
    folded_ = folded;
    return true;
}

bool TWindow::LiesOver(TWindow* under)
{
    const std::vector<TWindow*> b = WindowsBeneath();
    return std::find(b.begin(), b.end(), under) != b.end();
}

// Opaque cells go as they are; a clear or half-clear cell blends over the pixel the topmost of our
// windows beneath it holds there (what the screen shows: nothing is composed or painted again for
// it). A cell over none of them is the desktop's or another program's: the shape cuts it away when it
// is mostly clear, and the rest shows its own colour, as a layered child past its owner does.
void TWindow::BlendKept(const TWinRect& r, uint32_t* out)
{
    struct Under {
        SDL_Surface* surf;
        TWinRect screen;                 // the part of its surface the window shows, on screen
        const std::vector<bool>* shape;  // the cells its shape keeps, none when it has its whole rect
        int width;
    };
    std::vector<Under> unders;
    for (TWindow* w : WindowsBeneath()) {
        SDL_Surface* us = SDL_GetWindowSurface(static_cast<SDL_Window*>(w->native_));
        if (!us || us->format->BytesPerPixel != 4)
            continue;
        const TWinRect b = w->ScreenBounds();
        unders.push_back({us,
                          {b.Left, b.Top, b.Left + std::min(w->width_, us->w), b.Top + std::min(w->height_, us->h)},
                          w->shape_.size() == size_t(w->width_) * w->height_ ? &w->shape_ : nullptr,
                          w->width_});
    }
    const TWinRect mine = ScreenBounds();
    auto pixel = [](const Under& u, int sx, int sy) {
        const int x = std::clamp(sx - u.screen.Left, 0, std::max(u.screen.Width() - 1, 0));
        const int y = std::clamp(sy - u.screen.Top, 0, std::max(u.screen.Height() - 1, 0));
        uint32_t p;
        std::memcpy(&p, static_cast<const uint8_t*>(u.surf->pixels) + size_t(y) * u.surf->pitch + size_t(x) * 4, 4);
        uint8_t cr = 0, cg = 0, cb = 0;
        SDL_GetRGB(p, u.surf->format, &cr, &cg, &cb);
        return 0xFF000000u | uint32_t(cr) << 16 | uint32_t(cg) << 8 | cb;
    };
    const int w = r.Width();
    for (int y = 0; y < r.Height(); ++y) {
        const uint32_t* src = cells_.data() + size_t(r.Top + y) * width_ + r.Left;
        uint32_t* d = out + size_t(y) * w;
        const int sy = mine.Top + r.Top + y;
        for (int x = 0; x < w; ++x) {
            const uint32_t c = src[x];
            if ((c >> 24) == 255) {
                d[x] = c;
                continue;
            }
            const int sx = mine.Left + r.Left + x;
            const Under* u = nullptr;
            for (const Under& cand : unders)
                if (cand.screen.Contains(sx, sy) &&
                    (!cand.shape ||
                     (*cand.shape)[size_t(sy - cand.screen.Top) * cand.width + size_t(sx - cand.screen.Left)])) {
                    u = &cand;
                    break;
                }
            d[x] = u ? Over(c, pixel(*u, sx, sy)) : Unpremultiplied(c);
        }
    }
}

void TWindow::ShowKept(const std::vector<TWinRect>& rects)
{
    SDL_Window* win = static_cast<SDL_Window*>(native_);
    SDL_Surface* surf = win ? SDL_GetWindowSurface(win) : nullptr;
    if (!surf || cells_.size() != size_t(width_) * height_)
        return;
    std::vector<SDL_Rect> sdlRects;
    std::vector<TWinRect> shown;
    const TWinRect all{0, 0, std::min(width_, surf->w), std::min(height_, surf->h)};
    for (TWinRect r : rects) {
        r = Intersect(r, all);
        // Only the cells that let the owner through follow it: the box around them.
        TWinRect box{r.Right, r.Bottom, r.Left, r.Top};
        for (int y = r.Top; y < r.Bottom; ++y) {
            const uint32_t* row = cells_.data() + size_t(y) * width_;
            for (int x = r.Left; x < r.Right; ++x)
                if ((row[x] >> 24) != 255) {
                    box = {std::min(box.Left, x), std::min(box.Top, y), std::max(box.Right, x + 1),
                           std::max(box.Bottom, y + 1)};
                    if (x < box.Right - 1)
                        x = box.Right - 1;  // cells up to the box's right edge are in it already
                }
        }
        if (box.Empty())
            continue;
        if (scratch_.size() < size_t(box.Width()) * box.Height())
            scratch_.resize(size_t(box.Width()) * box.Height());
        BlendKept(box, scratch_.data());
        SDL_ConvertPixels(box.Width(), box.Height(), SDL_PIXELFORMAT_ARGB8888, scratch_.data(), box.Width() * 4,
                          surf->format->format,
                          static_cast<uint8_t*>(surf->pixels) + size_t(box.Top) * surf->pitch +
                              box.Left * surf->format->BytesPerPixel,
                          surf->pitch);
        sdlRects.push_back({box.Left, box.Top, box.Width(), box.Height()});
        shown.push_back(box);
    }
    // What lies beneath may have moved, come or gone: the cells over none of ours are cut again.
    CutKept({});
    if (!sdlRects.empty()) {
        SDL_UpdateWindowSurfaceRects(win, sdlRects.data(), int(sdlRects.size()));
        FollowOwned(shown);
    }
}

void TWindow::CutKept(const std::vector<TWinRect>& changed)
{
    const size_t n = size_t(width_) * height_;
    if (!native_ || parent_ || cells_.size() != n)
        return;
    const TWinRect mine = ScreenBounds(), all{0, 0, width_, height_};
    const std::vector<TWindow*> beneath = WindowsBeneath();
    std::vector<std::pair<TWinRect, uint64_t>> under;
    for (TWindow* w : beneath) {
        const TWinRect b = w->ScreenBounds();
        under.push_back(
            {{b.Left - mine.Left, b.Top - mine.Top, b.Right - mine.Left, b.Bottom - mine.Top}, w->shapeGen_});
    }
    // Which cells lie over one of ours is worked out only when what lies beneath moved or changed.
    const bool moved = under != underKey_ || over_.size() != n;
    if (moved) {
        over_.assign(n, false);
        for (size_t k = 0; k < beneath.size(); ++k) {
            const TWindow* w = beneath[k];
            const TWinRect b = under[k].first, in = Intersect(b, all);
            const bool shaped = w->shape_.size() == size_t(w->width_) * w->height_;
            for (int y = in.Top; y < in.Bottom; ++y)
                for (int x = in.Left; x < in.Right; ++x)
                    if (!shaped || w->shape_[size_t(y - b.Top) * w->width_ + size_t(x - b.Left)])
                        over_[size_t(y) * width_ + x] = true;
        }
        overAll_ = std::all_of(over_.begin(), over_.end(), [](bool b) { return b; });
        underKey_ = std::move(under);
    }
    // Over ours it keeps its whole rect (no shape at all); elsewhere a cell at least half opaque
    // stays, the rest (shadow, the outside of round corners) is cut away.
    std::vector<bool> want;
    if (!overAll_) {
        const bool whole = moved || shape_.size() != n;
        want = whole ? std::vector<bool>(n, true) : shape_;
        for (TWinRect r : whole ? std::vector<TWinRect>{all} : changed) {
            r = Intersect(r, all);
            for (int y = r.Top; y < r.Bottom; ++y)
                for (int x = r.Left; x < r.Right; ++x) {
                    const size_t i = size_t(y) * width_ + x;
                    want[i] = over_[i] || (cells_[i] >> 24) >= 128;
                }
        }
    }
    // Only a changed shape goes to the server: every change exposes what lies beneath.
    if (want != shape_ && jek_native::SetX11Shape(native_, want, width_, height_)) {
        shape_ = std::move(want);
        ++shapeGen_;
    }
}

void TWindow::FollowOwned(const std::vector<TWinRect>& changed)
{
    for (TWindow* o : sys_.all_) {
        if (o == this || o->parent_ || !o->opt_.Layered || !o->native_ || !o->visible_ || o->mapPending_)
            continue;
        if (!o->LiesOver(this))
            continue;
        const TWinRect ob = o->ScreenBounds(), tb = ScreenBounds();
        const int ox = ob.Left - tb.Left, oy = ob.Top - tb.Top;
        std::vector<TWinRect> theirs;
        for (const TWinRect& r : changed) {
            const TWinRect in = Intersect(r, {ox, oy, ox + o->width_, oy + o->height_});
            if (!in.Empty())
                theirs.push_back({in.Left - ox, in.Top - oy, in.Right - ox, in.Bottom - oy});
        }
        if (!theirs.empty())
            o->ShowKept(theirs);
    }
}

// Composes this surface and the children composed into it, clipped to clip (in this surface's
// coordinates), into dst at offset (offX, offY). opaqueBase: the surface's own cells are taken as
// opaque (an ordinary window) or, for a layered surface's own window, un-premultiplied colours.
void TWindow::ComposeInto(uint32_t* dst, int dstStride, int dstW, int dstH, int offX, int offY, const TWinRect& clip,
                          bool opaqueBase, bool ownAlpha)
{
    const TWinRect r = Intersect(clip, {0, 0, width_, height_});
    if (r.Empty())
        return;
    const bool ownLayered = opt_.Layered && native_;
    // Each row clipped to the destination once and copied by a plain loop of one kind: every
    // present passes every cell of its rects through here.
    const int x0 = std::max(r.Left, -offX), x1 = std::min(r.Right, dstW - offX);
    const bool asIs = !opaqueBase || (ownAlpha && ownLayered);
    for (int y = r.Top; y < r.Bottom && x0 < x1; ++y) {
        const int dy = y + offY;
        if (dy < 0 || dy >= dstH)
            continue;
        uint32_t* d = dst + size_t(dy) * dstStride + (x0 + offX);
        const int n = x1 - x0;
        if (!bits_) {  // no cells made yet: clear, or black under an opaque base
            std::fill(d, d + n, asIs ? 0u : 0xFF000000u);
            continue;
        }
        const uint32_t* src = bits_ + size_t(y) * stride_ + x0;
        if (asIs)
            std::memcpy(d, src, size_t(n) * sizeof(uint32_t));
        else if (ownLayered)
            for (int i = 0; i < n; ++i)
                d[i] = Unpremultiplied(src[i]);
        else
            for (int i = 0; i < n; ++i)
                d[i] = src[i] | 0xFF000000u;
    }
    for (TWindow* c : children_) {
        if (!c->visible_ || c->native_)
            continue;
        const TWinRect cr = Intersect(r, c->Bounds());
        if (cr.Empty())
            continue;
        const TWinRect local{cr.Left - c->left_, cr.Top - c->top_, cr.Right - c->left_, cr.Bottom - c->top_};
        if (c->opt_.Layered) {
            // Over what lies beneath, with its per-pixel alpha; its own children first into a scratch.
            std::vector<uint32_t> tmp(size_t(local.Width()) * local.Height());
            c->ComposeInto(tmp.data(), local.Width(), local.Width(), local.Height(), -local.Left, -local.Top, local,
                           false);
            for (int y = 0; y < local.Height(); ++y) {
                const int dy = cr.Top + y + offY;
                if (dy < 0 || dy >= dstH)
                    continue;
                for (int x = 0; x < local.Width(); ++x) {
                    const int dx = cr.Left + x + offX;
                    if (dx >= 0 && dx < dstW) {
                        uint32_t& cell = dst[size_t(dy) * dstStride + dx];
                        cell = opaqueBase ? Over(tmp[size_t(y) * local.Width() + x], cell)
                                          : tmp[size_t(y) * local.Width() + x];
                    }
                }
            }
        } else {
            c->ComposeInto(dst, dstStride, dstW, dstH, offX + c->left_, offY + c->top_, local, opaqueBase);
        }
    }
}

uint64_t TWindow::NativeId() const
{
    return jek_native::X11WindowOf(native_);
}

int TWindowSystem::ConnectionFd() const
{
    for (const TWindow* w : all_)
        if (w->native_)
            if (const int fd = jek_native::X11ConnectionOf(w->native_); fd >= 0)
                return fd;
    return -1;
}

std::vector<uint32_t> TWindow::Composed()
{
    if (opt_.Layered && native_ && !parent_) {
        // As on the screen: the clear cells over what the owner shows beneath.
        if (cells_.size() != size_t(width_) * height_)
            cells_.assign(size_t(width_) * height_, 0);
        ComposeInto(cells_.data(), width_, width_, height_, 0, 0, {0, 0, width_, height_}, true, true);
        std::vector<uint32_t> out(size_t(width_) * height_);
        BlendKept({0, 0, width_, height_}, out.data());
        return out;
    }
    std::vector<uint32_t> out(size_t(width_) * height_, 0xFF000000u);
    ComposeInto(out.data(), width_, width_, height_, 0, 0, {0, 0, width_, height_}, true);
    return out;
}

TWindow* TWindow::ChildAt(int& x, int& y)
{
    for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
        TWindow* c = *it;
        if (c->visible_ && !c->native_ && c->Bounds().Contains(x, y)) {
            x -= c->left_;
            y -= c->top_;
            return c->ChildAt(x, y);
        }
    }
    return this;
}

// ---- TWindow: focus, text input, capture and cursor

void TWindow::SetFocus()
{
    TakeFocus(true);
}

TWindow* TWindow::FocusHeir()
{
    auto shown = [this](TWindow* w) {
        if (!w || w->TopLevel() == this || !w->visible_)
            return false;
        for (TWindow* p = w; p; p = p->parent_)
            if (!p->visible_)
                return false;
        return true;
    };
    // A window it came from that went meanwhile hands on to where that one came from.
    TWindow* w = focusReturn_;
    for (int depth = 0; w && !shown(w) && depth < 32; ++depth) {
        TWindow* next = w->TopLevel()->focusReturn_;
        w = next != w ? next : nullptr;
    }
    if (shown(w))
        return w;
    for (TWindow* o = owner_; o; o = o->TopLevel()->owner_)
        if (shown(o))
            return o;
    return nullptr;
}

void TWindow::TakeFocus(bool activate)
{
    TWindow* old = sys_.focus_;
    if (old == this)
        return;
    sys_.focus_ = this;
    if (TWindow* top = TopLevel(); old && old->TopLevel() != top && !top->focusReturn_ && top->visible_)
        top->focusReturn_ = old;
    // The desktop's keyboard focus follows, except to a popup that never takes it. Not when the
    // desktop itself moved it here: answering its focus events with requests of our own would
    // bounce the focus between two windows for ever.
    // A window still waiting for its first frame takes the focus when it is mapped.
    TWindow* top = TopLevel();
    if (activate && top->native_ && !top->opt_.NoActivate && top->visible_ && !top->mapPending_) {
        SDL_RaiseWindow(static_cast<SDL_Window*>(top->native_));
        top->stackOrder_ = ++sys_.stackCount_;
        SDL_SetWindowInputFocus(static_cast<SDL_Window*>(top->native_));
    }
    if (old && old->client_)
        old->client_->FocusChanged(false);
    if (client_)
        client_->FocusChanged(true);
    ApplyTextInputRect();
}

bool TWindow::Focused() const
{
    return sys_.focus_ == this;
}

void TWindow::SetTextInputRect(const TWinRect& rect)
{
    imeRect_ = rect;
    ApplyTextInputRect();
}

void TWindow::ApplyTextInputRect()
{
    if (sys_.focus_ != this || imeRect_.Empty())
        return;
    // SDL places the composition for the window that has the keyboard: top-level pixels.
    const TWinRect at = InTopLevel();
    SDL_Rect r{at.Left + imeRect_.Left, at.Top + imeRect_.Top, imeRect_.Width(), imeRect_.Height()};
    SDL_SetTextInputRect(&r);
}
void TWindow::SetCapture()
{
    sys_.capture_ = this;
    SDL_CaptureMouse(SDL_TRUE);
}
void TWindow::ReleaseCapture()
{
    if (sys_.capture_ == this) {
        sys_.capture_ = nullptr;
        SDL_CaptureMouse(SDL_FALSE);
    }
}
bool TWindow::HasCapture() const
{
    return sys_.capture_ == this;
}

int TWindow::ShownCursor() const
{
    return sys_.busy_ > 0 ? cr::Wait : cursor_;
}

void TWindow::SetCursor(int cursor)
{
    cursor_ = cursor;
    if (sys_.hover_ == this) {
        sys_.waitCursorShown_ = sys_.busy_ > 0;
        sys_.ShowSystemCursor(ShownCursor());
    }
}

void TWindowSystem::ShowSystemCursor(int cursor)
{
    SDL_SystemCursor id = SDL_SYSTEM_CURSOR_ARROW;
    switch (cursor) {
    case cr::IBeam: id = SDL_SYSTEM_CURSOR_IBEAM; break;
    case cr::Cross: id = SDL_SYSTEM_CURSOR_CROSSHAIR; break;
    case cr::SizeNESW: id = SDL_SYSTEM_CURSOR_SIZENESW; break;
    case cr::SizeNS:
    case cr::VSplit: id = SDL_SYSTEM_CURSOR_SIZENS; break;
    case cr::SizeNWSE: id = SDL_SYSTEM_CURSOR_SIZENWSE; break;
    case cr::SizeWE:
    case cr::HSplit: id = SDL_SYSTEM_CURSOR_SIZEWE; break;
    case cr::Wait: id = SDL_SYSTEM_CURSOR_WAIT; break;
    case cr::HandPoint: id = SDL_SYSTEM_CURSOR_HAND; break;
    case cr::SizeAll: id = SDL_SYSTEM_CURSOR_SIZEALL; break;
    default: break;
    }
    auto& slot = cursors_[id];
    if (!slot)
        slot = SDL_CreateSystemCursor(id);
    if (slot)
        SDL_SetCursor(static_cast<SDL_Cursor*>(slot));
}

// ---- TWindowSystem

TWindowSystem::TWindowSystem() : cursors_(SDL_NUM_SYSTEM_CURSORS, nullptr)
{
    // The window manager's state of our windows (iconified, shaded) comes only as X property changes.
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

TWindowSystem::~TWindowSystem()
{
    focus_ = nullptr;  // nothing is handed the focus while every window goes
    if (hintTimer_)
        TEventLoop::Instance().Remove(hintTimer_);
    hintWin_.reset();
    // Windows still held by their owners lose their SDL windows now, while SDL is up, and never
    // reach back into this system.
    for (TWindow* w : all_) {
        w->DestroyNative();
        w->orphan_ = true;
    }
    all_.clear();
    for (void* c : cursors_)
        if (c)
            SDL_FreeCursor(static_cast<SDL_Cursor*>(c));
}

std::unique_ptr<TWindow> TWindowSystem::CreateWindow(const TWindowOptions& opt, TWindow* owner)
{
    return std::unique_ptr<TWindow>(new TWindow(*this, nullptr, owner, opt));
}

std::unique_ptr<TWindow> TWindowSystem::CreateChild(TWindow& parent, const TWindowOptions& opt)
{
    return std::unique_ptr<TWindow>(new TWindow(*this, &parent, &parent, opt));
}

void TWindowSystem::Unregister(TWindow* w)
{
    all_.erase(std::remove(all_.begin(), all_.end(), w), all_.end());
    ForgetKeysOf(w);
    if (focus_ == w)
        focus_ = nullptr;
    if (capture_ == w)
        capture_ = nullptr;
    if (hover_ == w)
        hover_ = nullptr;
    if (pressed_ == w)
        pressed_ = nullptr;
    for (TWindow* o : all_) {
        if (o->savedFocus_ == w)
            o->savedFocus_ = nullptr;
        if (o->focusReturn_ == w)  // the chain skips the window going
            o->focusReturn_ = w->parent_ ? w->parent_ : w->focusReturn_ != o ? w->focusReturn_ : nullptr;
        if (o->owner_ == w)
            o->owner_ = nullptr;  // an owned window outliving its owner lies over nothing of ours
    }
    modal_.erase(std::remove(modal_.begin(), modal_.end(), w), modal_.end());
    if (hintWindow_ == w) {
        CancelHint();
        hintWindow_ = nullptr;
    }
}

TWindow* TWindowSystem::FromNativeId(uint32_t id) const
{
    SDL_Window* w = SDL_GetWindowFromID(id);
    return w ? static_cast<TWindow*>(SDL_GetWindowData(w, "jek")) : nullptr;
}

void TWindowSystem::RequestRepaint()
{
    repaintPending_ = true;
    TEventLoop::Instance().RequestRepaint();
}

void TWindowSystem::RepaintAll()
{
    repaintPending_ = false;
    std::vector<TWindow*> tops;
    for (TWindow* w : all_)
        if (!w->parent_)
            tops.push_back(w);
    for (TWindow* t : tops) {
        t->PaintPending();
        t->ShowRects({});
    }
}

// ---- TWindowSystem: mouse and keys routed to their windows

void TWindowSystem::SetHover(TWindow* w)
{
    if (hover_ == w)
        return;
    TWindow* old = hover_;
    hover_ = w;
    if (old && old->client_)
        old->client_->MouseLeave();
    if (w)
        w->SetCursor(w->cursor_);
}

void TWindowSystem::RouteMouse(TWindow* top, int kind, int x, int y, int button, int clicks, int wheel)
{
    // A surface pressed keeps the mouse until every button is up, so its release is never lost.
    TWindow* target = capture_ ? capture_ : buttons_ ? pressed_ : nullptr;
    if (target && target != top) {
        int sx = x, sy = y;
        top->ClientToScreen(sx, sy);
        target->ScreenToClient(sx, sy);
        x = sx;
        y = sy;
    } else if (!target) {
        target = top->ChildAt(x, y);
    }
    if (kind != kWheel && !capture_ && !buttons_)
        SetHover(target);
    if (kind == kMove && !buttons_)
        HintMove(target, x, y);
    else if (kind != kMove)
        CancelHint();
    IWindowClient* c = target->client_;
    TMouseButton b{};
    const TShiftState shift = ShiftOfMods(uint16_t(SDL_GetModState())) | buttons_;
    switch (kind) {
    case kMove:
        if (c)
            c->MouseMove(shift, x, y);
        break;
    case kDown:
        if (!ButtonOfSdl(button, b))
            return;
        if (!buttons_) {
            ++PressCounter();
            RaiseActivation(top);
            // A hook may have closed the window pressed.
            if (std::find(all_.begin(), all_.end(), target) == all_.end())
                return;
            c = target->client_;
        }
        if (!buttons_)
            pressed_ = target;
        buttons_ |= ButtonBit(b);
        ButtonsHeld() = true;
        // Presses count on after a double click; as everywhere, the one after it is a press of its
        // own and the next a double click again (a triple click opens a folder once, not twice).
        if (c)
            c->MouseDown(b, shift | ButtonBit(b) | (clicks >= 2 && clicks % 2 == 0 ? ssDouble : 0), x, y);
        break;
    case kUp:
        if (!ButtonOfSdl(button, b))
            return;
        buttons_ &= TShiftState(~ButtonBit(b));
        ButtonsHeld() = buttons_ != 0;
        if (!buttons_)
            pressed_ = nullptr;
        if (c)
            c->MouseUp(b, shift & TShiftState(~ButtonBit(b)), x, y);
        break;
    case kWheel:
        if (c)
            c->MouseWheel(shift, wheel * 120, x, y);
        break;
    }
}

// Keys arrive at the window the desktop thinks active; a popup that never takes activation still
// gets them while it holds our focus and belongs to that window.
TWindow* TWindowSystem::KeyTarget(TWindow* top) const
{
    if (!focus_)
        return top;
    return ReachesThroughPopups(focus_->TopLevel(), top) ? focus_ : top;
}

// Whether keys arriving at the top-level `top` belong to the top-level `from`: the same window, or
// popups that never take activation owned, one by the next, by it.
bool TWindowSystem::ReachesThroughPopups(TWindow* from, TWindow* top)
{
    TWindow* t = from;
    if (t == top)
        return true;
    for (int depth = 0; t && t->opt_.NoActivate && depth < 64; ++depth) {
        t = t->owner_ ? t->owner_->TopLevel() : nullptr;
        if (t == top)
            return true;
    }
    return false;
}

void TWindowSystem::RouteKey(TWindow* top, int, int keycode, bool down, bool repeat, uint16_t mods)
{
    TWindow* target = KeyTarget(top);
    // A held key stays with the surface it went down on: a page, box or popup that took the
    // keyboard under it (its press opened them) hears none of its repeats, its text nor its release.
    auto held = std::find_if(keysDown_.begin(), keysDown_.end(), [&](const auto& k) { return k.first == keycode; });
    if (!down && held != keysDown_.end() && KeyStillHeld(keycode))
        return;
    if (down && !repeat && held != keysDown_.end())
        repeat = true;  // no release came between: the key is still held
    if (down && !repeat) {
        if (held != keysDown_.end())
            held->second = target;
        else
            keysDown_.emplace_back(keycode, target);
    } else {
        TWindow* wentDownOn = held != keysDown_.end() ? held->second : nullptr;
        if (!down) {
            if (held != keysDown_.end())
                keysDown_.erase(held);
            textOf_ = nullptr;
            textDropped_ = false;
        }
        if (wentDownOn != target) {
            if (down) {
                textOf_ = nullptr;
                textDropped_ = true;
            }
            return;
        }
    }
    if (down) {
        textOf_ = target;
        textDropped_ = false;
    }
    IWindowClient* c = target->client_;
    if (down)
        CancelHint();
    if (!c)
        return;
    const uint16_t key = VirtualKeyOfSdlKey(keycode);
    const TShiftState shift = ShiftOfMods(mods);
    if (!down) {
        if (key)
            c->KeyUp(key, shift);
        return;
    }
    if (key) {
        if (repeat)
            c->KeyRepeat(key, shift);
        else
            c->KeyDown(key, shift);
    }
    if (const char32_t ch = ControlCharOf(key, shift))
        if (target->client_ == c)  // the key handler may have moved the focus or closed the window
            c->KeyChar(ch, shift);
}

// SDL makes up a release when its keyboard focus moves to another of our windows (a box shown),
// and takes the next repeat of the key still held for a new press: the server tells them apart.
bool TWindowSystem::KeyStillHeld(int32_t keycode) const
{
    for (TWindow* w : all_)
        if (w->native_)
            return jek_native::X11KeyHeld(w->native_, keycode);
    return false;
}

// A release that reaches no window (one a modal window blocks, or while busy) still ends the key's
// hold: the next press of it is a press.
void TWindowSystem::KeyReleasedElsewhere(int32_t keycode)
{
    auto held = std::find_if(keysDown_.begin(), keysDown_.end(), [&](const auto& k) { return k.first == keycode; });
    if (held != keysDown_.end() && !KeyStillHeld(keycode))
        keysDown_.erase(held);
}

// A surface gone or shown anew takes no key that went down before: a later surface at its address,
// or itself shown again under a held key, would otherwise hear its repeats.
void TWindowSystem::ForgetKeysOf(TWindow* w)
{
    for (auto& k : keysDown_)
        if (k.second == w)
            k.second = nullptr;
    if (textOf_ == w) {
        textOf_ = nullptr;
        textDropped_ = true;
    }
}

// ---- TWindowSystem: modal windows and the busy wait

void TWindowSystem::RaiseModal()
{
    for (TWindow* m : modal_) {
        TWindow* t = m->TopLevel();
        if (t->native_ && t->visible_ && !t->mapPending_) {
            jek_native::RaiseX11(t->native_);
            t->stackOrder_ = ++stackCount_;
        }
    }
    // A window manager gave the keyboard to the window pressed; the innermost modal window takes it
    // back (a popup that never takes it gets its keys through the window that has it).
    if (!modal_.empty())
        if (TWindow* t = modal_.back()->TopLevel(); t->native_ && t->visible_ && !t->mapPending_ && !t->opt_.NoActivate)
            SDL_SetWindowInputFocus(static_cast<SDL_Window*>(t->native_));
}

void TWindowSystem::TakeDesktopFocus(TWindow* pressed)
{
    // No window of ours has the desktop's keyboard (the one that had it went, and without a window
    // manager nothing hands it on): a press on one that takes it asks for it again.
    TWindow* t = pressed->TopLevel();
    if (t->native_ && t->visible_ && !t->mapPending_ && !t->opt_.NoActivate)
        SDL_SetWindowInputFocus(static_cast<SDL_Window*>(t->native_));
}

void TWindowSystem::FollowOwnerMinimised(TWindow* owner, bool minimised)
{
    auto ownedBy = [owner](TWindow* w) {
        int depth = 0;
        for (TWindow* o = w->owner_; o && depth < 64; o = o->TopLevel()->owner_, ++depth)
            if (o->TopLevel() == owner)
                return true;
        return false;
    };
    for (TWindow* w : all_) {
        if (w == owner || w->parent_ || !w->native_ || !w->opt_.NoActivate || !ownedBy(w))
            continue;
        if (minimised && w->visible_ && !w->mapPending_ && !w->hiddenWithOwner_) {
            w->hiddenWithOwner_ = true;
            SDL_HideWindow(static_cast<SDL_Window*>(w->native_));
        } else if (!minimised && w->hiddenWithOwner_) {
            w->hiddenWithOwner_ = false;
            if (w->visible_) {
                w->MapNative();
                w->InvalidateAll();
            }
        }
    }
}

void TWindowSystem::FollowBeneath(const std::vector<TWinRect>& where)
{
    for (TWindow* o : all_)
        if (!o->parent_ && o->opt_.Layered && o->ShownOnScreen() &&
            (where.empty() || std::any_of(where.begin(), where.end(),
                                          [o](const TWinRect& r) { return !Intersect(r, o->ScreenBounds()).Empty(); })))
            o->ShowKept({{0, 0, o->width_, o->height_}});
}

void TWindowSystem::PopModal(TWindow* w)
{
    if (auto it = std::find(modal_.rbegin(), modal_.rend(), w); it != modal_.rend())
        modal_.erase(std::next(it).base());
    if (auto it = std::find(closeThrough_.rbegin(), closeThrough_.rend(), w); it != closeThrough_.rend())
        closeThrough_.erase(std::next(it).base());
}

void TWindowSystem::BeginBusy()
{
    if (busy_++ > 0)
        return;
    // A gesture begun before the wait ends here: its release would otherwise land as a click.
    CancelHint();
    if (capture_)
        capture_->ReleaseCapture();
    buttons_ = 0;
    ButtonsHeld() = false;
    pressed_ = nullptr;
    // Waits one after the other keep the wait cursor shown between them.
    if (!waitCursorShown_)
        ShowSystemCursor(cr::Wait);
    waitCursorShown_ = true;
}

void TWindowSystem::EndBusy()
{
    if (busy_ == 0 || --busy_ > 0)
        return;
    // Input is let through at once; the cursor follows in the next loop turn, after the caller has
    // its result (a flush to the server less on the way back).
    TEventLoop::Instance().PostCoalesced("jek.restore-cursor", [this] {
        if (busy_ > 0 || !waitCursorShown_ || TEventLoop::Instance().Windows() != this)
            return;
        waitCursorShown_ = false;
        ShowSystemCursor(hover_ ? hover_->cursor_ : cr::Default);
    });
}

bool TWindowSystem::InputBlocked(TWindow* top) const
{
    if (busy_ > 0)
        return true;
    if (modal_.empty() || !top)
        return false;
    TWindow* modalTop = modal_.back()->TopLevel();
    int depth = 0;
    for (TWindow* t = top; t && depth < 64; t = t->owner_ ? t->owner_->TopLevel() : nullptr, ++depth)
        if (t == modalTop || t->opt_.NoActivate)
            return false;
    return true;
}

// ---- TWindowSystem: events dispatched

bool TWindowSystem::Dispatch(const void* event)
{
    const SDL_Event& e = *static_cast<const SDL_Event*>(event);
    // Input for a window behind a modal one goes nowhere (the release of a press made before
    // still reaches the pressed surface).
    auto open = [this](uint32_t id) {
        TWindow* w = FromNativeId(id);
        return InputBlocked(w) ? nullptr : w;
    };
    // Keys come to the window the desktop has active; a modal popup, which never takes that, still
    // gets them through it while it holds our focus.
    auto keyOpen = [this](uint32_t id) -> TWindow* {
        TWindow* w = FromNativeId(id);
        if (!w || !InputBlocked(w))
            return w;
        if (busy_ == 0 && focus_ && KeyTarget(w) == focus_ && !InputBlocked(focus_->TopLevel()))
            return w;
        return nullptr;
    };
    switch (e.type) {
    case SDL_SYSWMEVENT:
        // Iconified, shaded or given back by the window manager: the screen shows it or not.
        if (const uint64_t id = jek_native::X11FoldingChangeOf(&e))
            for (TWindow* w : all_)
                if (!w->parent_ && w->native_ && w->NativeId() == id) {
                    if (w->RefreshFolded())
                        FollowBeneath();
                    break;
                }
        return true;
    case SDL_MOUSEMOTION:
        if (TWindow* w = open(e.motion.windowID))
            RouteMouse(w, kMove, e.motion.x, e.motion.y, 0, 0, 0);
        return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        // A press on a window behind a modal one (which a window manager may just have raised)
        // brings the modal one back up, so it is never hidden behind the window it blocks.
        if (e.type == SDL_MOUSEBUTTONDOWN && !busy_ && !buttons_) {
            if (TWindow* pressed = FromNativeId(e.button.windowID); pressed && InputBlocked(pressed))
                RaiseModal();
            else if (pressed && !SDL_GetKeyboardFocus())
                TakeDesktopFocus(pressed);
        }
        if (TWindow* w = e.type == SDL_MOUSEBUTTONUP && buttons_ && !busy_ ? FromNativeId(e.button.windowID)
                                                                           : open(e.button.windowID))
            RouteMouse(w, e.type == SDL_MOUSEBUTTONDOWN ? kDown : kUp, e.button.x, e.button.y, e.button.button,
                       e.button.clicks, 0);
        return true;
    case SDL_MOUSEWHEEL:
        if (TWindow* w = open(e.wheel.windowID)) {
            int x = 0, y = 0;
            SDL_GetMouseState(&x, &y);
            RouteMouse(w, kWheel, x, y, 0, 0, e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y);
        }
        return true;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        if (TWindow* w = keyOpen(e.key.windowID))
            RouteKey(w, e.key.keysym.scancode, e.key.keysym.sym, e.type == SDL_KEYDOWN, e.key.repeat != 0,
                     e.key.keysym.mod);
        else if (e.type == SDL_KEYUP)
            KeyReleasedElsewhere(e.key.keysym.sym);
        return true;
    case SDL_TEXTINPUT:
        if (TWindow* w = keyOpen(e.text.windowID)) {
            TWindow* target = KeyTarget(w);
            // The text of a key press goes where the press went (a press whose click opened a box
            // types nothing into it); text of no press (an input method's) goes to the focus.
            const bool elsewhere = textDropped_ || (textOf_ && textOf_ != target);
            textOf_ = nullptr;
            textDropped_ = false;
            if (elsewhere)
                return true;
            if (IWindowClient* c = target->client_) {
                const std::string text = e.text.text;
                c->TextInput(text);
                const TShiftState shift = ShiftOfMods(uint16_t(SDL_GetModState()));
                for (char32_t ch : DecodeUtf8(text))
                    if (target->client_ == c)
                        c->KeyChar(ch, shift);
            }
        }
        return true;
    case SDL_WINDOWEVENT: {
        TWindow* w = FromNativeId(e.window.windowID);
        if (!w)
            return true;
        switch (e.window.event) {
        case SDL_WINDOWEVENT_EXPOSED: w->ShowRects({{0, 0, w->width_, w->height_}}); break;
        case SDL_WINDOWEVENT_MOVED:
            if (!w->parent_) {
                const TWinRect was = w->Bounds();
                w->left_ = e.window.data1;
                w->top_ = e.window.data2;
                if (w->client_)
                    w->client_->Moved(w->left_, w->top_);
                // What lies beneath a layered top-level changed (it moved, or a window beneath it, or
                // one it stood on moved away): each blends and cuts its kept cells again.
                if (w->native_ && w->visible_ && !w->mapPending_)
                    FollowBeneath({was, w->Bounds()});
            }
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            if (e.window.data1 != w->width_ || e.window.data2 != w->height_) {
                w->Resize(e.window.data1, e.window.data2);
                if (w->client_)
                    w->client_->Resized(w->width_, w->height_);
                w->InvalidateAll();
            }
            break;
        case SDL_WINDOWEVENT_CLOSE:
            if (w->client_ &&
                (!InputBlocked(w) || (busy_ == 0 && std::all_of(modal_.begin(), modal_.end(), [&](TWindow* m) {
                                          return std::find(closeThrough_.begin(), closeThrough_.end(), m) !=
                                                 closeThrough_.end();
                                      }))))
                w->client_->CloseRequested();
            else if (busy_ > 0 && CloseWhileBusy && w->IsTopLevel())
                CloseWhileBusy(w);
            break;
        case SDL_WINDOWEVENT_MINIMIZED: FollowOwnerMinimised(w, true); break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED: FollowOwnerMinimised(w, false); break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            // The desktop activated a window a modal one blocks (its task bar entry, say): the
            // keyboard belongs to the modal one, which takes it.
            if (busy_ == 0 && !modal_.empty() && InputBlocked(w)) {
                TWindow* t = modal_.back()->TopLevel();
                if (t != w && t->native_ && t->visible_ && !t->mapPending_ && !t->opt_.NoActivate) {
                    RaiseModal();
                    break;
                }
                // A modal popup never takes the activation but gets its keys through the window
                // that has it: our focus goes back into the popup, not to the window it blocks
                // (which would drop every key until the user clicks the popup).
                if (t->visible_ && ReachesThroughPopups(t, w)) {
                    if (!focus_ || focus_->TopLevel() != t) {
                        TWindow* back =
                            t->savedFocus_ && t->savedFocus_->TopLevel() == t ? t->savedFocus_ : modal_.back();
                        back->TakeFocus(false);
                    }
                    t->savedFocus_ = nullptr;
                    w->savedFocus_ = nullptr;
                    break;
                }
            }
            // Back to the surface that had the focus when the window was left.
            if (!focus_ || KeyTarget(w) != focus_)
                (w->savedFocus_ ? w->savedFocus_ : w)->TakeFocus(false);
            w->savedFocus_ = nullptr;
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            // Another program or window is active now: the focused surface hears of it (a popup
            // closes so), and gets the focus back when this window does.
            if (focus_ && KeyTarget(w) == focus_) {
                TWindow* old = focus_;
                w->savedFocus_ = old;
                focus_ = nullptr;
                if (old->client_)
                    old->client_->FocusChanged(false);
            }
            // Another program when none of ours has the keyboard once the desktop settled.
            TEventLoop::Instance().PostCoalesced("window-activation-lost", [this] {
                if (!SDL_GetKeyboardFocus() && TEventLoop::Instance().Windows() == this) {
                    // Keys held now are released where we do not hear of it.
                    keysDown_.clear();
                    RaiseActivation(nullptr);
                }
            });
            break;
        case SDL_WINDOWEVENT_LEAVE:
            if (!capture_ && !buttons_)
                SetHover(nullptr);
            if (hintWindow_ && hintWindow_->TopLevel() == w) {
                CancelHint();
                hintWindow_ = nullptr;
            }
            break;
        default: break;
        }
        return true;
    }
    case SDL_DROPBEGIN:
        dropFiles_.clear();
        dropText_.clear();
        return true;
    case SDL_DROPFILE:
    case SDL_DROPTEXT:
        // The names are ours to free.
        if (e.drop.file) {
            if (e.type == SDL_DROPFILE)
                dropFiles_.emplace_back(e.drop.file);
            else
                dropText_ += e.drop.file;
            SDL_free(e.drop.file);
        }
        return true;
    case SDL_DROPCOMPLETE: DeliverDrop(e.drop.windowID); return true;
    default: return false;
    }
}

// A drop lands on the surface under the pointer (SDL tells no point of its own).
void TWindowSystem::DeliverDrop(uint32_t windowId)
{
    std::vector<std::string> files;
    files.swap(dropFiles_);
    std::string text;
    text.swap(dropText_);
    TWindow* top = FromNativeId(windowId);
    if (!top && focus_)
        top = focus_->TopLevel();
    if (InputBlocked(top))
        top = nullptr;
    int x = 0, y = 0;
    if (dropAtSet_) {
        x = dropAtX_;
        y = dropAtY_;
        dropAtSet_ = false;
    } else if (top) {
        SDL_GetGlobalMouseState(&x, &y);
        top->ScreenToClient(x, y);
    }
    if (!top || (files.empty() && text.empty()))
        return;
    TWindow* target = top->ChildAt(x, y);
    if (IWindowClient* c = target->client_) {
        if (!files.empty())
            c->DropFiles(files, x, y);
        else
            c->DropText(text, x, y);
    }
}

// ---- hints

void TWindowSystem::HintMove(TWindow* w, int x, int y)
{
    if (!hintPresenter_.Show && !hintClass_)
        return;
    int pause = HintPause;
    if (hintShowing_) {
        if (w == hintWindow_ && hintRect_.Contains(x, y))
            return;  // still on what the hint is about
        CancelHint();
        pause = HintShortPause;
    }
    hintWindow_ = w;
    hintX_ = x;
    hintY_ = y;
    // The hint waits for the mouse to rest.
    TEventLoop& loop = TEventLoop::Instance();
    const int64_t due = DefaultClock().MonotonicMs() + pause;
    if (!hintTimer_ || !loop.Move(hintTimer_, due))
        hintTimer_ = loop.Add(due, [this] {
            hintTimer_ = 0;
            HintDue();
        });
}

void TWindowSystem::HintDue()
{
    TWindow* w = hintWindow_;
    if (!w || !w->visible_ || !w->client_)
        return;
    if (hintShowing_) {  // shown long enough
        CancelHint();
        return;
    }
    std::string text = w->hint_;
    TWinRect rect{0, 0, w->width_, w->height_};
    if (!w->client_->HintShow(hintX_, hintY_, text, rect) || text.empty())
        return;
    hintRect_ = rect;
    hintShowing_ = true;
    int sx = hintX_, sy = hintY_;
    w->ClientToScreen(sx, sy);
    if (hintPresenter_.Show)
        hintPresenter_.Show(text, sx, sy);
    else
        ShowHintWindow(w, text, sx, sy);
    hintTimer_ = TEventLoop::Instance().Add(DefaultClock().MonotonicMs() + HintHidePause, [this] {
        hintTimer_ = 0;
        HintDue();
    });
}

void TWindowSystem::ShowHintFor(TWindow& w, const std::string& text, const TWinRect& rect)
{
    CancelHint();
    if (text.empty() || !w.visible_ || (!hintPresenter_.Show && !hintClass_))
        return;
    hintWindow_ = &w;
    hintX_ = rect.Left;
    hintY_ = rect.Bottom;
    hintRect_ = rect;
    hintShowing_ = true;
    int sx = hintX_, sy = hintY_;
    w.ClientToScreen(sx, sy);
    if (hintPresenter_.Show)
        hintPresenter_.Show(text, sx, sy);
    else
        ShowHintWindow(&w, text, sx, sy);
    hintTimer_ = TEventLoop::Instance().Add(DefaultClock().MonotonicMs() + HintHidePause, [this] {
        hintTimer_ = 0;
        HintDue();
    });
}

void TWindowSystem::CancelHint()
{
    if (hintTimer_) {
        TEventLoop::Instance().Remove(hintTimer_);
        hintTimer_ = 0;
    }
    if (hintShowing_) {
        hintShowing_ = false;
        if (hintPresenter_.Hide)
            hintPresenter_.Hide();
        else if (hintWin_ && hintWin_->window_)
            hintWin_->window_->Hide();
    }
}

// ---- the hint window

class THintWindow::Client final : public IWindowClient {
public:
    explicit Client(THintWindow& h) : h_(h) {}
    void Paint(const TWinRect&) override
    {
        if (TWindow* w = h_.window_.get())
            h_.PaintHint(h_.text_, w->Pixels(), w->Stride(), w->ClientWidth(), w->ClientHeight());
    }

private:
    THintWindow& h_;
};

THintWindow::THintWindow() : client_(std::make_unique<Client>(*this)) {}
THintWindow::~THintWindow()
{
    window_.reset();
}
bool THintWindow::Showing() const
{
    return window_ && window_->Visible();
}

void TWindowSystem::SetHintWindowClass(THintWindowClass cls)
{
    CancelHint();
    hintWin_.reset();
    hintClass_ = std::move(cls);
}

// Below the rect the hint is about, at the cursor's X; above it when the display ends below.
void TWindowSystem::ShowHintWindow(TWindow* w, const std::string& text, int cursorX, int cursorY)
{
    if (!hintClass_)
        return;
    if (!hintWin_)
        hintWin_ = hintClass_();
    if (!hintWin_)
        return;
    int hw = 0, hh = 0;
    hintWin_->CalcHintSize(text, hw, hh);
    hw = std::max(hw, 1);
    hh = std::max(hh, 1);
    int rl = hintRect_.Left, rt = hintRect_.Top, rr = hintRect_.Right, rb = hintRect_.Bottom;
    w->ClientToScreen(rl, rt);
    w->ClientToScreen(rr, rb);
    TWinRect area{0, 0, 1 << 15, 1 << 15};
    for (const TDisplayInfo& d : Displays())
        if (d.Bounds.Contains(cursorX, cursorY))
            area = d.UsableBounds;
    // A rect much taller than the hint's distance to the pointer puts it under the pointer.
    int top = std::min(rb, cursorY + 24) + 2;
    if (top + hh > area.Bottom)
        top = std::max(area.Top, std::min(rt, cursorY) - hh - 2);
    const int left = std::clamp(cursorX, area.Left, std::max(area.Left, area.Right - hw));
    hintWin_->text_ = text;
    if (!hintWin_->window_) {
        TWindowOptions o;
        o.Caption = "hint";
        o.Border = TWindowBorder::None;
        o.StayOnTop = true;
        o.NoActivate = true;
        o.Left = left;
        o.Top = top;
        o.Width = hw;
        o.Height = hh;
        // Owned by no window: it outlives any window it was shown for.
        hintWin_->window_ = CreateWindow(o);
        hintWin_->window_->SetClient(hintWin_->client_.get());
    } else {
        hintWin_->window_->SetBounds(left, top, hw, hh);
    }
    hintWin_->window_->InvalidateAll();
    hintWin_->window_->Show();
}

// ---- activation

uint64_t TWindowSystem::AddActivationHook(TActivationHook hook)
{
    activationHooks_.emplace_back(++nextHookId_, std::move(hook));
    return nextHookId_;
}

void TWindowSystem::RemoveActivationHook(uint64_t id)
{
    std::erase_if(activationHooks_, [id](const auto& h) { return h.first == id; });
}

void TWindowSystem::RaiseActivation(TWindow* top)
{
    // A hook may add or remove hooks (a popup closing): call a copy.
    const auto hooks = activationHooks_;
    for (const auto& h : hooks)
        if (std::any_of(activationHooks_.begin(), activationHooks_.end(),
                        [&](const auto& x) { return x.first == h.first; }))
            h.second(top);
}

// ---- clipboard, displays and the pointer

std::string TWindowSystem::ClipboardText() const
{
    char* t = SDL_GetClipboardText();
    std::string s = t ? t : "";
    SDL_free(t);
    return s;
}

void TWindowSystem::SetClipboardText(const std::string& text)
{
    // Other programs here read LF as the line break; the controls' CR LF would leave them a stray CR.
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
            out += text[i];
    SDL_SetClipboardText(out.c_str());
}

void TWindowSystem::SetPrimarySelectionText(const std::string& text)
{
    SDL_SetPrimarySelectionText(text.c_str());
}

std::vector<TDisplayInfo> TWindowSystem::Displays() const
{
    std::vector<TDisplayInfo> out;
    const int n = SDL_GetNumVideoDisplays();
    for (int i = 0; i < n; ++i) {
        SDL_Rect b{}, u{};
        SDL_GetDisplayBounds(i, &b);
        if (SDL_GetDisplayUsableBounds(i, &u) != 0)
            u = b;
        out.push_back({{b.x, b.y, b.x + b.w, b.y + b.h}, {u.x, u.y, u.x + u.w, u.y + u.h}});
    }
    return out;
}

void TWindowSystem::CursorPos(int& x, int& y) const
{
    SDL_GetGlobalMouseState(&x, &y);
}

// ---- synthetic input

// A synthetic event names the SDL window that shows the point; child coordinates go up to it.
uint32_t TWindowSystem::NativeIdAt(TWindow& w, int& x, int& y)
{
    TWindow* t = &w;
    while (t->parent_ && !t->native_) {
        x += t->left_;
        y += t->top_;
        t = t->parent_;
    }
    return t->native_ ? SDL_GetWindowID(static_cast<SDL_Window*>(t->native_)) : 0;
}

void TWindowSystem::InjectMouseMove(TWindow& w, int x, int y)
{
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = NativeIdAt(w, x, y);
    e.motion.x = x;
    e.motion.y = y;
    SDL_PushEvent(&e);
}

void TWindowSystem::InjectMouseButton(TWindow& w, TMouseButton button, bool down, int x, int y, int clicks)
{
    InjectMouseMove(w, x, y);
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.windowID = NativeIdAt(w, x, y);
    e.button.button = uint8_t(SdlOfButton(button));
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = uint8_t(clicks);
    e.button.x = x;
    e.button.y = y;
    SDL_PushEvent(&e);
}

void TWindowSystem::InjectWheel(TWindow& w, int notches)
{
    int x = 0, y = 0;
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.windowID = NativeIdAt(w, x, y);
    e.wheel.y = notches;
    e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    SDL_PushEvent(&e);
}

bool TWindowSystem::LeftShiftDown() const
{
    return (SDL_GetModState() & KMOD_LSHIFT) != 0;
}

void ShowPlatformErrorBox(const std::string& title, const std::string& text)
{
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), text.c_str(), nullptr);
}

void TWindowSystem::InjectKey(TWindow& w, uint16_t vkey, bool down, TShiftState shift, bool repeat)
{
    int x = 0, y = 0;
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = NativeIdAt(w, x, y);
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = down && repeat ? 1 : 0;
    e.key.keysym.sym = SdlKeyOfVirtualKey(vkey);
    e.key.keysym.scancode = SDL_GetScancodeFromKey(e.key.keysym.sym);
    e.key.keysym.mod = ModsOfShift(shift);
    // Routing reads the shift state from the event; keep SDL's idea of the modifiers in step for
    // the text that follows.
    SDL_SetModState(down ? SDL_Keymod(e.key.keysym.mod) : KMOD_NONE);
    SDL_PushEvent(&e);
}

void TWindowSystem::InjectText(TWindow& w, const std::string& utf8)
{
    int x = 0, y = 0;
    const uint32_t id = NativeIdAt(w, x, y);
    // SDL carries at most 31 bytes an event; cut at character boundaries.
    size_t i = 0;
    while (i < utf8.size()) {
        size_t n = std::min<size_t>(utf8.size() - i, SDL_TEXTINPUTEVENT_TEXT_SIZE - 1);
        while (n > 0 && i + n < utf8.size() && (static_cast<unsigned char>(utf8[i + n]) & 0xC0) == 0x80)
            --n;
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        e.text.windowID = id;
        std::memcpy(e.text.text, utf8.data() + i, n);
        SDL_PushEvent(&e);
        i += n;
    }
}

void TWindowSystem::InjectDrop(TWindow& w, const std::vector<std::string>& files, const std::string& text, int x, int y)
{
    const uint32_t id = NativeIdAt(w, x, y);
    dropAtSet_ = true;
    dropAtX_ = x;
    dropAtY_ = y;
    auto push = [id](uint32_t type, const std::string* s) {
        SDL_Event e{};
        e.type = type;
        e.drop.windowID = id;
        e.drop.file = s ? SDL_strdup(s->c_str()) : nullptr;
        SDL_PushEvent(&e);
    };
    push(SDL_DROPBEGIN, nullptr);
    for (const std::string& f : files)
        push(SDL_DROPFILE, &f);
    if (files.empty())
        push(SDL_DROPTEXT, &text);
    push(SDL_DROPCOMPLETE, nullptr);
}

uint64_t WindowPressCount()
{
    return PressCounter();
}

bool WindowButtonsDown()
{
    return ButtonsHeld();
}
