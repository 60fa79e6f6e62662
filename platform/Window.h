#pragma once
// The window layer: top-level windows, child surfaces composed into their top-level's buffer,
// layered surfaces with per-pixel alpha, input with the virtual-key numbers of the GUI library,
// cursors, the clipboard and the displays. Backed by SDL2 with its software window surface; no
// header above this folder sees SDL.
//
// Every surface has a buffer of premultiplied ARGB cells (0xAARRGGBB, the canvas's format). Its
// client draws into it when asked to paint, or pushes pixels itself with Present. A top-level
// window shows its own buffer with its children composed over it in z-order; a layered child that
// leaves its owner's client area becomes a borderless shaped window of its own. A layered top-level
// blends its clear cells over our windows beneath it; those over none of them its shape cuts away.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "InputTypes.h"

struct TWinRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    bool Empty() const { return Right <= Left || Bottom <= Top; }
    bool Contains(int x, int y) const { return x >= Left && x < Right && y >= Top && y < Bottom; }
    bool operator==(const TWinRect&) const = default;
};
TWinRect Intersect(const TWinRect& a, const TWinRect& b);
TWinRect Union(const TWinRect& a, const TWinRect& b);

// Virtual-key numbers the GUI library speaks.
namespace vk {
inline constexpr uint16_t Back = 8, Tab = 9, Return = 13, Shift = 16, Control = 17, Menu = 18, Pause = 19, Capital = 20,
                          Escape = 27, Space = 32, Prior = 33, Next = 34, End = 35, Home = 36, Left = 37, Up = 38,
                          Right = 39, Down = 40, Insert = 45, Delete = 46, Apps = 93, Numpad0 = 96, Multiply = 106,
                          Add = 107, Subtract = 109, Decimal = 110, Divide = 111, F1 = 112, F12 = 123,
                          OemSemicolon = 186, OemPlus = 187, OemComma = 188, OemMinus = 189, OemPeriod = 190,
                          OemSlash = 191, OemTilde = 192, OemOpen = 219, OemBackslash = 220, OemClose = 221,
                          OemQuote = 222;
// Letters and digits are their upper-case ASCII codes ('A' = 65, '0' = 48).
}  // namespace vk

// Cursor numbers of the GUI library (0 is the arrow).
namespace cr {
inline constexpr int Default = 0, Arrow = -2, Cross = -3, IBeam = -4, SizeNESW = -6, SizeNS = -7, SizeNWSE = -8,
                     SizeWE = -9, Wait = -11, HSplit = -14, VSplit = -15, HandPoint = -21, SizeAll = -22;
}

enum class TWindowBorder : uint8_t { None, Single, Sizeable, Dialog };

// Input and paint requests of one surface. Coordinates are the surface's client pixels.
class IWindowClient {
public:
    virtual ~IWindowClient() = default;
    // Draw the rect into the surface's buffer; it is shown when the call returns.
    virtual void Paint(const TWinRect& rect) { (void)rect; }
    virtual void MouseDown(TMouseButton button, TShiftState shift, int x, int y)
    {
        (void)button, (void)shift, (void)x, (void)y;
    }
    virtual void MouseMove(TShiftState shift, int x, int y) { (void)shift, (void)x, (void)y; }
    virtual void MouseUp(TMouseButton button, TShiftState shift, int x, int y)
    {
        (void)button, (void)shift, (void)x, (void)y;
    }
    // Delta in the usual 120 per notch, positive away from the user.
    virtual bool MouseWheel(TShiftState shift, int delta, int x, int y)
    {
        (void)shift, (void)delta, (void)x, (void)y;
        return false;
    }
    virtual void MouseLeave() {}
    virtual void KeyDown(uint16_t key, TShiftState shift) { (void)key, (void)shift; }
    // The keyboard's repeat of a held key (its first press came as KeyDown); a press as any other
    // unless the client tells them apart.
    virtual void KeyRepeat(uint16_t key, TShiftState shift) { KeyDown(key, shift); }
    virtual void KeyUp(uint16_t key, TShiftState shift) { (void)key, (void)shift; }
    // One character: typed text, or a control character (8, 9, 13, 27, Ctrl+A 1, C 3, V 22, X 24, Z 26).
    virtual void KeyChar(char32_t ch, TShiftState shift) { (void)ch, (void)shift; }
    // Committed text of an input method, UTF-8 (also reported character by character to KeyChar).
    virtual void TextInput(const std::string& utf8) { (void)utf8; }
    virtual void FocusChanged(bool focused) { (void)focused; }
    virtual void Moved(int left, int top) { (void)left, (void)top; }
    virtual void Resized(int width, int height) { (void)width, (void)height; }
    // The user asks a top-level window to close (its close box, Alt+F4).
    virtual void CloseRequested() {}
    // Files or text dropped from another program, at a client point.
    virtual void DropFiles(const std::vector<std::string>& files, int x, int y) { (void)files, (void)x, (void)y; }
    virtual void DropText(const std::string& utf8, int x, int y) { (void)utf8, (void)x, (void)y; }
    // The mouse rested at a client point: the hint to show there (starting as the window's Hint)
    // and the rect within which it stays (starting as the whole surface). False: no hint.
    virtual bool HintShow(int x, int y, std::string& hint, TWinRect& cursorRect)
    {
        (void)x, (void)y, (void)cursorRect;
        return !hint.empty();
    }
};

// Shows and hides the hint window (the GUI draws it); the point is the cursor on screen.
struct THintPresenter {
    std::function<void(const std::string& hint, int screenX, int screenY)> Show;
    std::function<void()> Hide;
};

class TWindow;
class TWindowSystem;

// The window a hint is shown in: borderless, on top, never taking the focus, placed below the
// rect the hint is about. A subclass sizes and draws the hint; the GUI's own draws plain text and
// a formatted hint of the application plugs in the same way (TWindowSystem::SetHintWindowClass).
class THintWindow {
public:
    THintWindow();
    virtual ~THintWindow();
    THintWindow(const THintWindow&) = delete;
    THintWindow& operator=(const THintWindow&) = delete;
    // The client size the hint needs.
    virtual void CalcHintSize(const std::string& hint, int& width, int& height) = 0;
    // Draws the hint into the window's buffer (premultiplied ARGB, stride cells a row).
    virtual void PaintHint(const std::string& hint, uint32_t* bits, int stride, int width, int height) = 0;
    TWindow* Window() const { return window_.get(); }
    const std::string& Text() const { return text_; }
    bool Showing() const;

private:
    friend class TWindowSystem;
    class Client;
    std::unique_ptr<Client> client_;
    std::unique_ptr<TWindow> window_;
    std::string text_;
};
using THintWindowClass = std::function<std::unique_ptr<THintWindow>()>;

struct TWindowOptions {
    std::string Caption;
    int Left = 0, Top = 0, Width = 100, Height = 100;  // client area; Left/Top in the parent or on screen
    TWindowBorder Border = TWindowBorder::Single;
    bool StayOnTop = false;
    bool NoActivate = false;  // never takes the focus (popups, hints)
    bool Layered = false;     // per-pixel alpha over what lies beneath
    bool Centered = false;    // top-level: centred on its owner, else on the display
};

class TWindowSystem;

// One surface: a top-level window, or a child of another surface.
class TWindow {
public:
    ~TWindow();
    TWindow(const TWindow&) = delete;
    TWindow& operator=(const TWindow&) = delete;

    void SetClient(IWindowClient* client) { client_ = client; }
    IWindowClient* Client() const { return client_; }

    TWindow* Parent() const { return parent_; }
    TWindow* Owner() const { return owner_; }
    TWindow* TopLevel();
    bool IsTopLevel() const { return parent_ == nullptr; }
    bool IsLayered() const { return opt_.Layered; }
    // True while a layered child lies outside its owner and is shown as a window of its own.
    bool HasOwnWindow() const { return native_ != nullptr; }
    const std::vector<TWindow*>& Children() const { return children_; }

    void Show();
    void Hide();
    void Minimize();  // a window of its own only
    bool Visible() const { return visible_; }
    // The window manager shows nothing of its client area: iconified, or shaded to its title bar.
    bool Folded() const { return folded_; }
    // Left/Top: in the parent's client area for a child, on screen for a top-level window.
    void SetBounds(int left, int top, int width, int height);
    TWinRect Bounds() const { return {left_, top_, left_ + width_, top_ + height_}; }
    int ClientWidth() const { return width_; }
    int ClientHeight() const { return height_; }
    TWinRect ScreenBounds() const;
    // A top-level window: placed centred on its owner, else on the display, as Centered places it
    // when it is made.
    void Centre();
    void ClientToScreen(int& x, int& y) const;
    void ScreenToClient(int& x, int& y) const;
    void SetCaption(const std::string& caption);
    const std::string& Caption() const { return opt_.Caption; }
    void SetStayOnTop(bool value);
    void BringToFront();
    const TWindowOptions& Options() const { return opt_; }

    // The buffer: premultiplied ARGB, Stride cells a row. A client may lend its own buffer of the
    // window's size (a canvas's); the window then reads it in place.
    uint32_t* Pixels();
    int Stride() const { return stride_; }
    void UseBuffer(uint32_t* bits, int stride);
    void OwnBuffer();

    // Asks the client to paint the rect on the next repaint of the loop (coalesced).
    void Invalidate(const TWinRect& rect);
    void InvalidateAll() { Invalidate({0, 0, width_, height_}); }
    // Copies pixels of a client buffer into this surface and shows them on the next repaint.
    void Present(const uint32_t* bits, int stride, int srcX, int srcY, int w, int h, int dstX, int dstY);
    // Paints what is pending and shows it now.
    void Update();

    void SetFocus();
    bool Focused() const;
    void SetCapture();
    void ReleaseCapture();
    bool HasCapture() const;
    void SetCursor(int cursor);
    int Cursor() const { return cursor_; }
    // The cursor the user sees over the surface: cr::Wait while the program is busy, else Cursor().
    int ShownCursor() const;
    // The hint shown when the mouse rests on the surface (see THintPresenter).
    void SetHint(const std::string& hint) { hint_ = hint; }
    const std::string& Hint() const { return hint_; }
    // Where the input method shows its composition, in client pixels (a text caret's rect).
    void SetTextInputRect(const TWinRect& rect);
    const TWinRect& TextInputRect() const { return imeRect_; }

    // The composed picture of a top-level window (or of a layered surface's own window), one
    // 0xFFRRGGBB cell per pixel, rows Width() apart; what the screen shows.
    std::vector<uint32_t> Composed();
    // The X window of a top-level window, 0 when there is none (for screenshots in tests).
    uint64_t NativeId() const;

private:
    friend class TWindowSystem;
    TWindow(TWindowSystem& sys, TWindow* parent, TWindow* owner, const TWindowOptions& opt);
    void CreateNative();
    void DestroyNative();
    void Resize(int width, int height);
    void PlaceLayered(bool changed);  // changed: its bounds or visibility changed
    void PaintPending();
    bool TreeInvalid() const;  // this window or a child still has areas to paint
    // ownAlpha: a layered window of its own keeps its cells' alpha (premultiplied), its children are
    // composed over them as over an opaque base.
    void ComposeInto(uint32_t* dst, int dstStride, int dstW, int dstH, int offX, int offY, const TWinRect& clip,
                     bool opaqueBase, bool ownAlpha = false);
    void ShowRects(const std::vector<TWinRect>& rects);
    // A top-level: shows the rect again, what a child surface gone from it covered.
    void ShowBeneath(const TWinRect& rect);
    void MapNative();
    // The program put the unmapped top-level at left_, top_: when mapped, its client area is to stand
    // there, not its frame (under a window manager).
    void PlacedUnmapped();
    bool placeClient_ = false;
    int placeLeft_ = 0, placeTop_ = 0;
    TWinRect InTopLevel() const;  // the bounds in the top-level's client pixels
    TWinRect CentredBounds() const;
    void ApplyTextInputRect();
    // Composes the rects into the SDL surface and, when present is set, puts them on the screen.
    void Blit(void* sdlSurface, const std::vector<TWinRect>& rects, bool present = true);
    // A layered top-level: our windows beneath it that the screen shows, topmost first.
    std::vector<TWindow*> WindowsBeneath();
    bool LiesOver(TWindow* under);
    // Mapped with its picture, and neither folded nor gone with its owner: the screen shows it.
    bool ShownOnScreen() const;
    // Reads again whether the window manager folded it; true when that changed.
    bool RefreshFolded();
    // A layered top-level: cuts away its clear cells that lie over none of our windows (the desktop
    // or another program shows there), after the cells of the rects changed.
    void CutKept(const std::vector<TWinRect>& changed);
    uint64_t stackOrder_ = 0;  // a top-level: when it was last mapped or raised (higher is above)
    // Turns kept cells_ of rect r into the opaque cells the screen shows, into out (r.Width() apart).
    void BlendKept(const TWinRect& r, uint32_t* out);
    // Blends the kept cells of the rects again over what lies beneath now and shows them.
    void ShowKept(const std::vector<TWinRect>& rects);
    // The layered top-levels over this window follow what it changed beneath their clear cells.
    void FollowOwned(const std::vector<TWinRect>& changed);
    TWindow* ChildAt(int& x, int& y);
    void TakeFocus(bool activate);

    TWindowSystem& sys_;
    TWindow* parent_;
    TWindow* owner_;
    TWindowOptions opt_;
    IWindowClient* client_ = nullptr;
    std::vector<TWindow*> children_;  // z-order, bottom first; not owned
    void* native_ = nullptr;          // SDL_Window
    bool visible_ = false;
    bool mapPending_ = false;  // shown, its window mapped with its first frame
    int emptyFrames_ = 0;      // frames of a layered window held back with nothing drawn yet
    static constexpr int kMaxEmptyFirstFrames = 3;
    bool AnythingDrawn() const;
    int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    int cursor_ = 0;
    std::string hint_;
    TWinRect imeRect_;
    std::vector<uint32_t> own_;
    uint32_t* bits_ = nullptr;
    int stride_ = 0;
    static constexpr size_t kMaxInvalidRects = 20;  // more are painted as their union
    std::vector<TWinRect> invalid_;                 // to paint
    std::vector<TWinRect> dirty_;                   // painted, to show
    std::vector<bool> shape_;                       // a layered window of its own: the cells it covers
    uint64_t shapeGen_ = 0;                         // shape_ changes so far
    // A layered top-level: where our windows beneath lie in its client pixels (with their shapes'
    // changes), and which of its cells lie over one of them.
    std::vector<std::pair<TWinRect, uint64_t>> underKey_;
    std::vector<bool> over_;
    bool overAll_ = true;
    bool folded_ = false;
    // A layered top-level: its composed cells with their alpha, kept between frames, so following
    // its owner re-blends only and composes nothing.
    std::vector<uint32_t> cells_;
    std::vector<uint32_t> scratch_;  // a blit's rect, reused from frame to frame
    TWindow* savedFocus_ = nullptr;  // a top-level: the focused surface when it was left
    bool hiddenWithOwner_ = false;   // a popup unmapped while its owner is minimised
    // A top-level: the surface that had the focus before this window took it; it gets it back
    // when this window goes while it holds the focus (a popup, a dialog, a message closed).
    TWindow* focusReturn_ = nullptr;
    // Where the focus goes when this top-level goes while holding it; nullptr when nowhere.
    TWindow* FocusHeir();
    bool orphan_ = false;  // its window system has ended
};

struct TDisplayInfo {
    TWinRect Bounds;
    TWinRect UsableBounds;  // without panels and docks
};

// The process's window layer; one, on the GUI thread, made by the event loop when a display is
// there (`TEventLoop::Windows`).
class TWindowSystem {
public:
    TWindowSystem();
    ~TWindowSystem();

    std::unique_ptr<TWindow> CreateWindow(const TWindowOptions& opt, TWindow* owner = nullptr);
    std::unique_ptr<TWindow> CreateChild(TWindow& parent, const TWindowOptions& opt);

    // Hands one SDL event (the loop's) to the windows; false when it was not theirs.
    bool Dispatch(const void* sdlEvent);
    // Paints and shows every pending rect of every window.
    void RepaintAll();
    bool RepaintPending() const { return repaintPending_; }
    // The socket the display's events arrive on, for a loop that waits on it beside its own wake-up;
    // -1 while no window is made (or the display is no X server).
    int ConnectionFd() const;

    std::string ClipboardText() const;
    void SetClipboardText(const std::string& text);
    // The selection a middle click pastes elsewhere (X11's PRIMARY).
    void SetPrimarySelectionText(const std::string& text);
    std::vector<TDisplayInfo> Displays() const;
    void CursorPos(int& x, int& y) const;  // on screen
    // The left Shift key is held down now (keyboard state, injected keys included).
    bool LeftShiftDown() const;

    // Synthetic input, delivered through the same path as the real one. Coordinates are client
    // pixels of the window (child surfaces included: they are taken to their top-level).
    void InjectMouseMove(TWindow& w, int x, int y);
    void InjectMouseButton(TWindow& w, TMouseButton button, bool down, int x, int y, int clicks = 1);
    void InjectWheel(TWindow& w, int notches);
    // repeat: a held key's repeat (down only).
    void InjectKey(TWindow& w, uint16_t vkey, bool down, TShiftState shift = 0, bool repeat = false);
    void InjectText(TWindow& w, const std::string& utf8);
    // Files (or, with none, the text) dropped at a client point, as the desktop delivers them.
    void InjectDrop(TWindow& w, const std::vector<std::string>& files, const std::string& text, int x, int y);

    // The hint machinery: a hint appears when the mouse rests HintPause ms on a surface, leaves
    // after HintHidePause ms or when the mouse leaves its rect; the next one, right after the mouse
    // left a hint's rect, after HintShortPause ms.
    void SetHintPresenter(THintPresenter presenter) { hintPresenter_ = std::move(presenter); }
    const THintPresenter& HintPresenter() const { return hintPresenter_; }
    // Without a presenter, hints are shown in a window of this class (none: no hints).
    void SetHintWindowClass(THintWindowClass cls);
    THintWindow* HintWindow() const { return hintWin_.get(); }
    int HintPause = 500, HintShortPause = 50, HintHidePause = 2500;
    bool HintShowing() const { return hintShowing_; }
    void CancelHint();
    // Shows a hint about a rect of the window at once, as the mouse resting on it would (a key asked
    // for it): below the rect, at its left edge, for the same time.
    void ShowHintFor(TWindow& w, const std::string& text, const TWinRect& rect);

    // While a window runs modally, input reaches only it, the windows it owns and popups.
    // A message pushed with LetsCloseThrough holds the input but not the window manager's close of
    // the windows behind it (closing the main window under a start-up error still ends the program).
    void PushModal(TWindow* w, bool LetsCloseThrough = false)
    {
        // A hint about what the modal window now blocks would stand over it.
        CancelHint();
        modal_.push_back(w);
        if (LetsCloseThrough)
            closeThrough_.push_back(w);
    }
    void PopModal(TWindow* w);
    // Raises the windows running modally over every other window (a press on one they block).
    void RaiseModal();
    void TakeDesktopFocus(TWindow* pressed);
    // Popups (which no window manager keeps with their owner) go and come back with it.
    void FollowOwnerMinimised(TWindow* owner, bool minimised);
    // Our layered top-levels (those over the screen rects, or all) blend and cut their clear cells
    // again: a window beneath one of them moved, or was folded or unfolded.
    void FollowBeneath(const std::vector<TWinRect>& where = {});
    bool InputBlocked(TWindow* top) const;
    // While the program is busy (a wait on the GUI thread that keeps the loop turning) no input
    // reaches any window, modal ones and popups included, close requests neither, and every window
    // shows the wait cursor. Calls nest; after the last EndBusy input passes at once and the next
    // loop turn gives the windows back their cursors (a wait that follows at once keeps it).
    void BeginBusy();
    void EndBusy();
    bool Busy() const { return busy_ > 0; }
    // A close request for a top-level window while busy goes here instead (dropped when empty): the
    // program may answer it once the wait has ended.
    std::function<void(TWindow* w)> CloseWhileBusy;

    TWindow* Focus() const { return focus_; }
    TWindow* Capture() const { return capture_; }
    // Windows of the display made so far (top-levels, popups, layered children shown on their own).
    uint64_t NativeWindowsMade() const { return nativeMade_; }

    // Told of every press on a top-level window (popups included) before the window hears of it,
    // and with nullptr when the application lost activation to another program: what closes the
    // open popups. The id removes the hook.
    using TActivationHook = std::function<void(TWindow* pressedTop)>;
    uint64_t AddActivationHook(TActivationHook hook);
    void RemoveActivationHook(uint64_t id);

private:
    void RaiseActivation(TWindow* top);
    void ShowHintWindow(TWindow* w, const std::string& text, int cursorX, int cursorY);
    friend class TWindow;
    void Register(TWindow* w) { all_.push_back(w); }
    void Unregister(TWindow* w);
    TWindow* FromNativeId(uint32_t id) const;
    void RouteMouse(TWindow* top, int kind, int x, int y, int button, int clicks, int wheel);
    void RouteKey(TWindow* top, int scancode, int keycode, bool down, bool repeat, uint16_t mods);
    void SetHover(TWindow* w);
    void ShowSystemCursor(int cursor);
    void RequestRepaint();
    static uint32_t NativeIdAt(TWindow& w, int& x, int& y);
    void DeliverDrop(uint32_t windowId);
    TWindow* KeyTarget(TWindow* top) const;
    static bool ReachesThroughPopups(TWindow* from, TWindow* top);
    void HintMove(TWindow* w, int x, int y);
    void HintDue();

    std::vector<TWindow*> all_;
    uint64_t nativeMade_ = 0;
    uint64_t stackCount_ = 0;  // raises and mappings so far, for the stacking order
    TWindow* focus_ = nullptr;
    TWindow* capture_ = nullptr;
    TWindow* hover_ = nullptr;
    TWindow* pressed_ = nullptr;          // holds the mouse while a button is down
    std::vector<TWindow*> modal_;         // windows running modally, innermost last
    std::vector<TWindow*> closeThrough_;  // of those, the ones that let a close request through
    int busy_ = 0;
    // The wait cursor is still on the screen after the last EndBusy; the next loop turn restores it.
    bool waitCursorShown_ = false;
    TShiftState buttons_ = 0;
    // Keys held down and the surface each went down on: only that surface hears of the key's
    // repeats and release, so a window, popup or page shown under a held key takes none of it.
    std::vector<std::pair<int32_t, TWindow*>> keysDown_;
    // The surface the last key press went to, until its typed text came (nullptr: none awaited);
    // the text of a press that was dropped, or that went to another surface, is dropped too.
    TWindow* textOf_ = nullptr;
    bool textDropped_ = false;
    void ForgetKeysOf(TWindow* w);
    bool KeyStillHeld(int32_t keycode) const;
    void KeyReleasedElsewhere(int32_t keycode);
    std::vector<std::string> dropFiles_;
    std::string dropText_;
    bool dropAtSet_ = false;  // an injected drop names its point
    int dropAtX_ = 0, dropAtY_ = 0;
    THintPresenter hintPresenter_;
    THintWindowClass hintClass_;
    std::unique_ptr<THintWindow> hintWin_;
    std::vector<std::pair<uint64_t, TActivationHook>> activationHooks_;
    uint64_t nextHookId_ = 0;
    TWindow* hintWindow_ = nullptr;  // where the mouse rests
    int hintX_ = 0, hintY_ = 0;
    TWinRect hintRect_;  // of the shown hint, in hintWindow_'s pixels
    bool hintShowing_ = false;
    uint64_t hintTimer_ = 0;
    bool repaintPending_ = false;
    std::vector<void*> cursors_;  // SDL_Cursor by system id
};

// A message box of the platform for errors that escape before or outside the GUI; nothing when no
// display can be reached.
void ShowPlatformErrorBox(const std::string& title, const std::string& text);

// Maps an SDL keycode to a virtual key (0 when it has none); exposed for the layer's tests.
uint16_t VirtualKeyOfSdlKey(int32_t sdlKeycode);
// The control character a key press stands for (0 when none): Backspace 8, Tab 9, Enter 13,
// Esc 27, and with Ctrl A 1, C 3, V 22, X 24, Z 26.
char32_t ControlCharOf(uint16_t vkey, TShiftState shift);
