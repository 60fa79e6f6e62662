/*
 * Draws a tree of scene objects into a canvas and shows the picture in a form's window or hands it
 * to an embedding host. Changes enter through AddUpdateRect, which either queues a rect and posts
 * one draw event or invalidates the window, whose paint request returns through PaintWindow. Both
 * ways end in DrawUpdateRects, which paints the roots touching FUpdateRects; FDrawing keeps a
 * second pass from starting inside the first, and FDC names who receives the cells. WindowCreated
 * or CreateEmbedded has to set FHandle before the buffer follows size changes. Input travels from
 * the window through TvgSceneWindowClient, which turns window coordinates into scene coordinates.
 */
#include "vg_scene.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "EventLoop.h"
#include "vg_animation.h"
#include "vg_backend.h"
#include "vg_cast.h"
#include "vg_control.h"
#include "vg_frame.h"
#include "vg_registry.h"
#include "vg_resources.h"
#include "vg_timer.h"

namespace {

// Counts the scenes alive; the destructor that brings it to zero stops the animation thread they
// share.
int& LiveScenes() {
    static int count = 0;
    return count;
}

// Numbers start at 1 and are not reused, so a draw event still waiting under a destroyed scene's
// key cannot be mistaken for a newer scene's.
uint64_t NextSceneSerial() {
    static uint64_t serial = 0;
    return ++serial;
}

// The Align property carries TAlign as a number, so the names must stand in the order of the
// enum's values.
const TEnumInfo kAlignInfo{"TAlign", {"alNone", "alTop", "alBottom", "alLeft", "alRight", "alClient"}};

// Trunc toward zero, as a float edge.
float TruncEdge(float v) { return std::trunc(v); }

// Compares exactly: at these angles the root's width and height swap places. 0 and 180 keep them
// as they are, and so does a slanted angle such as 89.5.
bool IsQuarterTurn(float a) { return a == 90 || a == -90 || a == 270 || a == -270; }

}  // namespace

// The form's window hands its requests here: window coordinates become scene coordinates.
class TvgSceneWindowClient final : public IvgFormContent {
public:
    explicit TvgSceneWindowClient(TvgCustomScene& s) : s_(s) {}
    void WindowCreated(TWindow* AWindow) override { s_.WindowCreated(AWindow); }
    void WindowDestroying() override { s_.WindowDestroying(); }
    void ShowingChanged() override { s_.ShowingChanged(); }
    void Paint(const TWinRect& r) override { s_.PaintWindow(r); }
    void MouseDown(TMouseButton b, TShiftState sh, int x, int y) override {
        s_.MouseDown(b, sh, x - s_.FLeft, y - s_.FTop);
    }
    void MouseMove(TShiftState sh, int x, int y) override { s_.MouseMove(sh, x - s_.FLeft, y - s_.FTop); }
    void MouseUp(TMouseButton b, TShiftState sh, int x, int y) override {
        s_.MouseUp(b, sh, x - s_.FLeft, y - s_.FTop);
    }
    bool MouseWheel(TShiftState sh, int d, int x, int y) override {
        int sx = x, sy = y;
        // The wheel alone is passed on in screen coordinates; with no window the client
        // coordinates go through unchanged.
        if (s_.FWindow) s_.FWindow->ClientToScreen(sx, sy);
        return s_.DoMouseWheel(sh, d, vgPoint(float(sx), float(sy)));
    }
    void MouseLeave() override { s_.MouseLeave(); }
    void KeyDown(uint16_t k, TShiftState sh) override {
        // Key events carry no character, so a zero goes along; typed text arrives separately
        // through KeyChar.
        char32_t c = 0;
        s_.KeyDown(k, c, sh);
    }
    void KeyRepeat(uint16_t k, TShiftState sh) override {
        char32_t c = 0;
        s_.KeyRepeat(k, c, sh);
    }
    void KeyUp(uint16_t k, TShiftState sh) override {
        char32_t c = 0;
        s_.KeyUp(k, c, sh);
    }
    void KeyChar(char32_t ch, TShiftState sh) override { s_.CharTyped(ch, sh); }
    void DropFiles(const std::vector<std::string>& files, int x, int y) override {
        // The first file name also stands as the dropped text, where DropText passes its text with
        // an empty file list.
        s_.DropFiles(files, files.empty() ? std::string() : files.front(),
                     vgPoint(float(x - s_.FLeft), float(y - s_.FTop)));
    }
    void DropText(const std::string& text, int x, int y) override {
        s_.DropFiles({}, text, vgPoint(float(x - s_.FLeft), float(y - s_.FTop)));
    }
    bool HintShow(int x, int y, std::string& hint, TWinRect& cursorRect) override {
        TvgRect r{};
        if (!s_.HintAt(float(x - s_.FLeft), float(y - s_.FTop), hint, r)) {
            hint.clear();
            return false;
        }
        // The hint's rect comes back in scene coordinates and the window wants its own: with the
        // scene at left 10, a rect starting at 5 is reported as starting at 15.
        cursorRect = {int(r.Left) + s_.FLeft, int(r.Top) + s_.FTop, int(r.Right) + s_.FLeft, int(r.Bottom) + s_.FTop};
        return true;
    }
    // The sizes passed in are not needed, as AlignToWindow asks the window itself.
    void Resized(int, int) override { s_.AlignToWindow(); }

private:
    // A plain reference is enough because the scene owns this client through FClient and takes it
    // off the form before it goes.
    TvgCustomScene& s_;
};

// ---------------------------------------------------------------- class descriptions

const TClassInfo& TvgCustomScene::StaticClassInfo() {
    static const TClassInfo info = [] {
        using S = TvgCustomScene;
        // No factory is given, unlike for TvgScene below, so this class serves as the base that
        // holds the shared properties.
        TClassInfo c("TvgCustomScene", &TComponent::StaticClassInfo());
        // Each of the four bounds properties goes through SetBounds with the other three values
        // unchanged, so a single property read from a stream also resizes the buffer and realigns
        // the root where needed.
        c.AddProperty<S>(
            "Left", TPropKind::Integer, [](const S& s) { return TVariant(s.Left()); },
            [](S& s, const TVariant& v) { s.SetBounds(int(v.ToInt()), s.FTop, s.FWidth, s.FHeight); }, TVariant(0));
        c.AddProperty<S>(
            "Top", TPropKind::Integer, [](const S& s) { return TVariant(s.Top()); },
            [](S& s, const TVariant& v) { s.SetBounds(s.FLeft, int(v.ToInt()), s.FWidth, s.FHeight); }, TVariant(0));
        c.AddProperty<S>(
            "Width", TPropKind::Integer, [](const S& s) { return TVariant(s.Width()); },
            [](S& s, const TVariant& v) { s.SetBounds(s.FLeft, s.FTop, int(v.ToInt()), s.FHeight); });
        c.AddProperty<S>(
            "Height", TPropKind::Integer, [](const S& s) { return TVariant(s.Height()); },
            [](S& s, const TVariant& v) { s.SetBounds(s.FLeft, s.FTop, s.FWidth, int(v.ToInt())); });
        c.AddEnum<S>(
            "Align", kAlignInfo, [](const S& s) { return TVariant(int64_t(s.Align())); },
            [](S& s, const TVariant& v) { s.SetAlign(TAlign(v.ToInt())); }, TVariant(int64_t(alNone)));
        c.AddProperty<S>(
            "AnimatedCaret", TPropKind::Boolean, [](const S& s) { return TVariant(s.AnimatedCaret()); },
            [](S& s, const TVariant& v) { s.SetAnimatedCaret(v.ToBool()); }, TVariant(true));
        c.AddObject<S>("Fill", [](S& s) { return static_cast<TPersistent*>(s.Fill()); });
        c.AddProperty<S>(
            "Transparency", TPropKind::Boolean, [](const S& s) { return TVariant(s.Transparency()); },
            [](S& s, const TVariant& v) { s.SetTransparency(v.ToBool()); }, TVariant(false));
        // A reference to an object of another class becomes nullptr in the cast and so clears the
        // style instead of storing a wrong pointer.
        c.AddReference<S>(
            "Style", [](const S& s) { return static_cast<TPersistent*>(s.Style()); },
            [](S& s, TPersistent* v) { s.SetStyle(dynamic_cast<TvgResources*>(v)); });
        c.AddReference<S>(
            "ActiveControl", [](const S& s) { return static_cast<TPersistent*>(s.ActiveControl()); },
            [](S& s, TPersistent* v) { s.SetActiveControl(dynamic_cast<TvgControl*>(v)); });
        c.AddProperty<S>(
            "TabStop", TPropKind::Boolean, [](const S& s) { return TVariant(s.TabStop); },
            [](S& s, const TVariant& v) { s.TabStop = v.ToBool(); }, TVariant(false));
        return c;
    }();
    return info;
}

const TClassInfo& TvgScene::StaticClassInfo() {
    static const TClassInfo info("TvgScene", &TvgCustomScene::StaticClassInfo(), TComponent::Factory<TvgScene>());
    return info;
}

void vgRegisterSceneWindowClasses() {
    vgRegisterSceneClasses();
    RegisterClass(TvgCustomScene::StaticClassInfo());
    RegisterClass(TvgScene::StaticClassInfo());
    vgRegisterFrameClass();
    // Waits on animations (a panel sliding out before it hides) pump the window events, so the
    // animation clock ticks and the screen follows meanwhile.
    vgSetProcessMessages([] { TEventLoop::Instance().ProcessPending(); });
}

TvgFrame* TvgCustomScene::OpenInFrame() const { return dynamic_cast<TvgFrame*>(FOpenInFrame); }

// ---------------------------------------------------------------- life cycle

TvgCustomScene::TvgCustomScene(TComponent* AOwner) : TComponent(AOwner) {
    RegisterScene(this);
    FAnimatedCaret = true;
    FDesignTime = AOwner && AOwner->IsDesigning();
    FSnapToLines = true;
    FAlignRoot = true;
    // A canvas class chosen earlier is kept; the backend is started only when none is set, because
    // the next line needs one.
    if (!DefaultCanvasClass) vgStartBackend();
    FCanvas = DefaultCanvasClass->Create(FWidth, FHeight);
    FCanvas->Scene = this;
    FFill = std::make_unique<TvgBrush>(vgBrushNone, 0xFF000000u);
    FFill->OnChanged = [this](TPersistent* s) { FillChanged(s); };
    FDesignPopupEnabled = true;
    FSnapGridSize = 1.0f;
    FWidth = 100;
    FHeight = 100;
    ++LiveScenes();
    FPostKey = "vg-scene-draw-" + std::to_string(NextSceneSerial());
    // Has to exist before the form receives it. The form takes it only while it has no content, so
    // a second scene on the same form does not displace the first.
    FClient = std::make_unique<TvgSceneWindowClient>(*this);
    // A scene put on a form is what the form's window shows.
    if (TvgForm* f = TvgForm::FormOf(AOwner); f && !f->Content()) f->SetContent(FClient.get());
}

TvgCustomScene::~TvgCustomScene() {
    Destroying();
    // A lending scene's window is showing the canvas's own memory; it must return to a buffer of
    // its own before FCanvas is freed below.
    if (FWindow && FLent) FWindow->OwnBuffer();
    if (TvgFrame* f = OpenInFrame()) f->SceneDestroying(this);
    if (TvgForm* f = ParentForm(); f && f->Content() == FClient.get()) f->SetContent(nullptr);
    if (FHovered) FHovered->RemoveFreeNotify(this);
    if (FFocused) FFocused->RemoveFreeNotify(this);
    FHovered = nullptr;
    FFocused = nullptr;
    // The container would otherwise go on calling UpdateResource on a destroyed scene.
    if (FStyle) FStyle->RemoveSceneUpdater(this);
    if (--LiveScenes() == 0) vgFreeAniThread();
    // The roots go while the canvas still exists, and the canvas is freed only after them.
    DeleteChildren();
    FFill.reset();
    FCanvas.reset();
    UnregisterScene(this);
}

// For a host without a window of ours: FHandle is set by hand so that size changes reach the
// buffer, and finished passes are announced through AOnFlush. The call ends by queuing a first
// full draw.
void TvgCustomScene::CreateEmbedded(int AWidth, int AHeight, TNotifyEvent AOnFlush) {
    OnFlush = std::move(AOnFlush);
    FEmbedded = true;
    FHandle = true;
    FWidth = AWidth;
    FHeight = AHeight;
    ResizeBuffer();
    RealignRoot();
    AddUpdateRect(vgRect(0, 0, float(AWidth), float(AHeight)));
}

void TvgCustomScene::Loaded() {
    TComponent::Loaded();
    FLoadCursor = FWindow ? FWindow->Cursor() : 0;
    // The two snap modes exclude each other; when both were stored, snapping to lines wins.
    if (FSnapToLines) FSnapToGrid = false;
    // One full redraw once the form has loaded.
    FShowTimer = new TvgTimer(this);
    FShowTimer->SetInterval(1);
    FShowTimer->SetOnTimer([this](TPersistent*) {
        FShowTimer->SetEnabled(false);
        // AddUpdateRect drops requests made while loading, hence this one afterwards. The size is
        // merely larger than the scene; only the part inside it matters.
        AddUpdateRect(vgRect(0, 0, 65535, 65535));
        TvgTimer* t = FShowTimer;
        FShowTimer = nullptr;
        delete t;
    });
}

// Reports the roots in addition to the base class's children, since they are kept in a list of
// their own; those with Stored() false are left out.
void TvgCustomScene::GetChildren(const TGetChildProc& Proc, TComponent* ARoot) {
    TComponent::GetChildren(Proc, ARoot);
    if (FChildren)
        for (TvgObject* o : *FChildren)
            if (o->Stored()) Proc(o);
}

// Clears each pointer the scene holds to a component that is going away. RemoveObject calls it
// too, for a root that leaves the scene but lives on.
void TvgCustomScene::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation != TOperation::opRemove) return;
    if (AComponent == FActiveControl) FActiveControl = nullptr;
    if (AComponent == FCaptured) FCaptured = nullptr;
    if (AComponent == FSelected) FSelected = nullptr;
    if (AComponent == FHovered) FHovered = nullptr;
    if (AComponent == FFocused) FFocused = nullptr;
    if (AComponent == FDesignPlaceObject) FDesignPlaceObject = nullptr;
    if (AComponent == FOpenInFrame) FOpenInFrame = nullptr;
    if (AComponent == FDesignRoot) FDesignRoot = nullptr;
    if (AComponent == FStyle) {
        // The container is going, and its list of scenes with it.
        FStyle = nullptr;
        // Called after FStyle is cleared, so that the controls look their styles up again without
        // reaching the container being destroyed.
        UpdateResource();
    }
}

// ---------------------------------------------------------------- window

TvgForm* TvgCustomScene::ParentForm() const { return TvgForm::FormOf(Owner()); }

// True for a transparent scene on a form at run time. A transparent scene without a form, such as
// an embedded one, is not layered and takes its own branch in DrawUpdateRects.
bool TvgCustomScene::LayeredMode() const { return FTransparency && ParentForm() && !FDesignTime; }

void TvgCustomScene::ResizeBuffer() {
    if (FCanvas) FCanvas->ResizeBuffer(FWidth, FHeight);
    // Resizing may move the canvas's memory, so the window has to be given the new address or set
    // back to its own buffer.
    LendBuffer();
}

// A scene that covers its window's whole client area lends the window its canvas's buffer: the
// window shows the cells the passes draw where they are, instead of a copy of the window's size.
void TvgCustomScene::LendBuffer() {
    if (!FWindow) return;
    uint32_t* bits = FCanvas ? FCanvas->BufferBits() : nullptr;
    // Position and size must match exactly: a scene of 800 by 600 at 0,0 in a client area of 800
    // by 600 lends its buffer; moved to top 20, it takes it back.
    const bool fits = bits && !FEmbedded && !FDesignTime && !LayeredMode() && FLeft == 0 && FTop == 0 &&
                      FWidth == FWindow->ClientWidth() && FHeight == FWindow->ClientHeight();
    if (fits)
        FWindow->UseBuffer(bits, FWidth);
    else if (FLent)
        FWindow->OwnBuffer();
    // Remembers whether the window uses the canvas's memory, so OwnBuffer is called only to end a
    // loan.
    FLent = fits;
}

namespace {
// The shown controls left without looks take them, parents first, before a pass paints any of
// them, so that what their looks change in the layout is settled before the first picture.
void TakeShownLooks(TvgObject* O) {
    // A hidden object ends the walk for its whole subtree; its controls keep their looks pending
    // until they are shown.
    if (O->IsVisual() && !static_cast<TvgVisualObject*>(O)->Visible()) return;
    if (auto* c = vgCastTo<TvgControl>(O)) c->TakeLooksLeft();
    // The count is asked anew at each step, because a control that takes its looks may gain
    // children.
    for (int i = 0; i < O->ChildrenCount(); ++i) TakeShownLooks(O->GetChild(i));
}
}  // namespace

void TvgCustomScene::WindowCreated(TWindow* AWindow) {
    // A page shown for the first time takes its looks before its window lays it out, as it would
    // have had them since it was built.
    if (TvgControl::LooksLeftCount() > 0 && FChildren)
        for (TvgObject* o : std::vector<TvgObject*>(*FChildren)) TakeShownLooks(o);
    FWindow = AWindow;
    // Must precede AlignToWindow: SetBounds resizes the buffer and realigns the root only when
    // FHandle is set.
    FHandle = true;
    FCanvas->Parent = this;
    AlignToWindow();
    // Needed even after AlignToWindow, which changes nothing when the scene already has the right
    // size or its Align is alNone; this call also makes the first loan to the new window.
    ResizeBuffer();
    RealignRoot();
    AddUpdateRect(vgRect(0, 0, float(FWidth), float(FHeight)));
    if (LayeredMode()) {
        // Shows what the buffer holds now; the redraw requested next arrives later, through the
        // event queue.
        LayeredPush();
        AddUpdateRect(vgRect(0, 0, 65535, 65535));
    }
}

void TvgCustomScene::WindowDestroying() {
    // The canvas keeps its buffer: a window made again draws into and shows the same one.
    if (FWindow && FLent) FWindow->OwnBuffer();
    FLent = false;
    FWindow = nullptr;
    // An embedded scene stays usable without a window; any other drops update requests until
    // WindowCreated runs again, unless it has an OnFlush handler.
    FHandle = FEmbedded;
    FCanvas->Parent = nullptr;
}

void TvgCustomScene::ShowingChanged() { AddUpdateRect(vgRect(0, 0, float(FWidth), float(FHeight))); }

// The canvas calls this when the scene itself is the presenter (FDC = this). Only the destination
// moves by the scene's position; the source stays in buffer coordinates.
void TvgCustomScene::Present(const uint32_t* Bits, int Stride, int SrcX, int SrcY, int W, int H, int DstX, int DstY) {
    if (FWindow) FWindow->Present(Bits, Stride, SrcX, SrcY, W, H, DstX + FLeft, DstY + FTop);
}

// The window asks for a rect (window coordinates).
void TvgCustomScene::PaintWindow(const TWinRect& R) {
    const TWinRect local{R.Left - FLeft, R.Top - FTop, R.Right - FLeft, R.Bottom - FTop};
    if (FDrawing) {
        // Not now: the window stays invalid and asks again.
        if (FWindow) FWindow->Invalidate(R);
        return;
    }
    if (LayeredMode() || FEmbedded) {
        // The picture is kept up to date by the queue; the window only needs it shown again.
        FCanvas->FlushBufferRect(
            0, 0, this, vgRect(float(local.Left), float(local.Top), float(local.Right - 1), float(local.Bottom - 1)));
        return;
    }
    // Replaces the list instead of adding to it: in this mode the window keeps track of its
    // invalid area and hands it over here.
    FUpdateRects.assign(1, vgRect(float(local.Left), float(local.Top), float(local.Right), float(local.Bottom)));
    // Names the scene as receiver for this pass only. It is cleared on an exception as well, so a
    // later pass does not present through a leftover pointer.
    FDC = this;
    try {
        DrawUpdateRects();
    } catch (...) {
        FDC = nullptr;
        throw;
    }
    FDC = nullptr;
}

void TvgCustomScene::LayeredPush() {
    if (FDesignTime || !FWindow || !ParentForm()) return;
    FCanvas->FlushBuffer(0, 0, this);
}

// Cuts fractions toward zero before converting: the point 10.7, 5.2 in a scene at 100, 50 becomes
// 110, 55 in the window and then moves to the screen. Without a window the cut point is returned
// as it is.
TvgPoint TvgCustomScene::LocalToScreen(const TvgPoint& P) {
    int x = int(std::trunc(P.X)), y = int(std::trunc(P.Y));
    if (FWindow) {
        x += FLeft;
        y += FTop;
        FWindow->ClientToScreen(x, y);
    }
    return vgPoint(float(x), float(y));
}

// ---------------------------------------------------------------- properties

void TvgCustomScene::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    // Has to be worked out before the fields take the new values.
    const bool resized = AWidth != FWidth || AHeight != FHeight;
    FLeft = ALeft;
    FTop = ATop;
    FWidth = AWidth;
    FHeight = AHeight;
    // Without a handle just the fields change, and WindowCreated catches up on the buffer. A pure
    // move needs no new buffer, but it can begin or end the loan to the window, so LendBuffer
    // still runs.
    if (FCanvas && FHandle && resized) {
        ResizeBuffer();
        RealignRoot();
        // A new buffer starts empty; the queued modes redraw it whole.
        if (FEmbedded || LayeredMode()) AddUpdateRect(vgRect(0, 0, float(FWidth), float(FHeight)));
    } else {
        LendBuffer();
    }
}

void TvgCustomScene::SetAlign(TAlign Value) {
    FAlign = Value;
    AlignToWindow();
}

// Keeps the scene's own size across the docked side and takes the window's along it. In a client
// area of 800 by 600, a scene 100 high with alBottom gets left 0, top 500, width 800, height 100.
// Without a window nothing happens; WindowCreated calls it again.
void TvgCustomScene::AlignToWindow() {
    if (!FWindow) return;
    const int w = FWindow->ClientWidth(), h = FWindow->ClientHeight();
    switch (FAlign) {
    case alNone: break;
    case alTop: SetBounds(0, 0, w, FHeight); break;
    case alBottom: SetBounds(0, h - FHeight, w, FHeight); break;
    case alLeft: SetBounds(0, 0, FWidth, h); break;
    case alRight: SetBounds(w - FWidth, 0, FWidth, h); break;
    case alClient: SetBounds(0, 0, w, h); break;
    }
}

void TvgCustomScene::SetTransparency(bool Value) {
    if (Value == FTransparency) return;
    FTransparency = Value;
    // The form's window takes per-pixel alpha when it is made; one made already stays as it is.
    if (TvgForm* f = ParentForm(); f && !f->Window() && !FDesignTime) f->SetLayered(Value);
    AddUpdateRect(vgRect(0, 0, 10000, 10000));
}

void TvgCustomScene::SetStyle(TvgResources* Value) {
    if (Value == FStyle) return;
    // Styles resolve through the container's root only: when that stays the same (the library's
    // own style before and after), the controls keep what they have.
    TvgObject* before = FStyle ? FStyle->Root() : nullptr;
    // A scene is tied to its container twice: as an updater, to hear of changed content, and by
    // free notification, to hear of its end. Both ties must be undone, or the old container would
    // still reach this scene.
    if (FStyle) {
        FStyle->RemoveSceneUpdater(this);
        FStyle->RemoveFreeNotification(this);
    }
    FStyle = Value;
    if (FStyle) {
        // The container re-applies its styles to its scenes when its content changes.
        FStyle->AddSceneUpdater(this);
        FStyle->FreeNotification(this);
    }
    if ((FStyle ? FStyle->Root() : nullptr) != before) UpdateResource();
}

void TvgCustomScene::SetActiveControl(TvgControl* Value) {
    if (Value == FActiveControl) return;
    FActiveControl = Value;
    // While loading, the control takes the focus itself once it has loaded.
    if (Value && !IsLoading()) Value->SetFocus();
}

void TvgCustomScene::FillChanged(TPersistent*) {
    // The rects waiting are all covered by the full redraw requested next.
    FUpdateRects.clear();
    AddUpdateRect(vgRect(0, 0, float(FWidth), float(FHeight)));
}

// Gives nullptr for an index out of range and when there is no list of roots yet.
TvgObject* TvgCustomScene::Children(int Index) const {
    if (!FChildren || Index < 0 || Index >= int(FChildren->size())) return nullptr;
    return (*FChildren)[size_t(Index)];
}

// ---------------------------------------------------------------- update rects

void TvgCustomScene::AddUpdateRect(const TvgRect& R) {
    // Requests are dropped, not kept, while updates are disabled, during loading and during
    // destruction; whoever ends such a state has to ask for a redraw.
    if (FDisableUpdate || IsLoading() || IsDestroying()) return;
    if (!OnFlush && !FHandle) return;
    // A buffered canvas without memory has nothing to draw into.
    if (FCanvas && FCanvas->Buffered() && !FCanvas->BufferBits()) return;
    // Nothing to draw in an empty or inverted rect.
    if (!(R.Right - R.Left > 0) || !(R.Bottom - R.Top > 0)) return;
    // Widens the rect to whole cells so that partly touched ones are redrawn: left 10.7 and right
    // 20.3 become 10 and 21. The test above is written as a negation so that it also turns away
    // NaN edges.
    const TvgRect r = vgRect(TruncEdge(R.Left), TruncEdge(R.Top), TruncEdge(R.Right) + 1, TruncEdge(R.Bottom) + 1);
    if (!vgRectsIntersect(r, vgRect(0, 0, float(FWidth), float(FHeight)))) return;
    // Hosts and layered windows send no paint requests for this, so the scene queues the rect and
    // posts its own pass; an ordinary window is invalidated below and calls back through
    // PaintWindow.
    if (OnFlush || LayeredMode()) {
        FUpdateRects.push_back(r);
        PostDraw();
        return;
    }
    if (FWindow)
        FWindow->Invalidate({int(r.Left) + FLeft, int(r.Top) + FTop, int(r.Right) + FLeft, int(r.Bottom) + FTop});
}

void TvgCustomScene::PostDraw() {
    // A burst of requests waits as one event: one pass handles them all.
    TWeakRef<TvgCustomScene> self(this);
    // The key is this scene's own, so its requests merge with each other and not with another
    // scene's. The weak reference makes the event do nothing if the scene is gone by then.
    TEventLoop::Instance().PostCoalesced(FPostKey, [self] {
        if (TvgCustomScene* s = self.Get()) s->DrawUpdateRects();
    });
}

// Draws the whole scene at once, without waiting for an event. If a pass is already running,
// DrawUpdateRects returns without drawing.
void TvgCustomScene::UpdateBuffer() {
    FUpdateRects.assign(1, vgRect(0, 0, float(FWidth), float(FHeight)));
    // With a window, what was drawn is shown too (not only on the window's next paint).
    IvgBufferPresenter* dc = FDC;
    if (!FDC && FWindow && !LayeredMode()) FDC = this;
    try {
        DrawUpdateRects();
    } catch (...) {
        FDC = dc;
        throw;
    }
    // Restores the earlier receiver instead of clearing it, because the call may come from within
    // a paint that has set its own.
    FDC = dc;
}

void TvgCustomScene::DrawUpdateRects() {
    // At run time a scene opened in a frame draws nothing by itself. On this return the waiting
    // rects stay in the list.
    if (!(FDesignTime || !FOpenInFrame) || FDrawing || FUpdateRects.empty()) return;
    // Done before the rects are counted below, so queued requests caused by the new looks still
    // belong to this pass. The loop uses a copy, as taking looks may change the roots.
    if (TvgControl::LooksLeftCount() > 0 && FChildren)
        for (TvgObject* o : std::vector<TvgObject*>(*FChildren)) TakeShownLooks(o);
    FDrawing = true;
    // Every root is tested against the rects, so a long list is merged: 21 rects become the one
    // rect that encloses them, while 20 are kept as they are.
    if (FUpdateRects.size() > 20) {
        TvgRect u = FUpdateRects[0];
        for (size_t i = 1; i < FUpdateRects.size(); ++i) u = vgUnionRect(u, FUpdateRects[i]);
        FUpdateRects.assign(1, u);
    }
    // Requests made while the pass runs (an animation, a handler) are appended behind the pass's
    // own rects and kept for the next pass instead of being emptied with them.
    struct Guard {
        TvgCustomScene& s;
        size_t n;
        ~Guard() {
            // Drops only the rects this pass began with, counted after any merging. The count is
            // capped because a handler that changes the fill empties the list through FillChanged.
            s.FUpdateRects.erase(s.FUpdateRects.begin(),
                                 s.FUpdateRects.begin() + std::ptrdiff_t(std::min(n, s.FUpdateRects.size())));
            // Being in a destructor, this also runs when painting throws or the pass returns
            // early; otherwise FDrawing would stay set and no further pass could start.
            s.FDrawing = false;
            ++s.FPassCount;
            if (!s.FUpdateRects.empty() && !s.IsDestroying()) s.PostDraw();
        }
    } guard{*this, FUpdateRects.size()};
    TvgCanvas& c = *FCanvas;
    // If the canvas cannot begin, painting is skipped, but the flush at the end still runs.
    if (c.BeginScene()) {
        c.ResetClipRect();
        c.SetMatrix(IdentityMatrix);
        c.SetClipRects(FUpdateRects);
        const TvgRect whole = vgRect(-1, -1, float(FWidth + 1), float(FHeight + 1));
        if (FTransparency && !ParentForm()) {
            if (FFill->Style() != vgBrushNone) {
                c.Fill().Assign(*FFill);
                c.FillRect(whole, 0, 0, AllCorners, 1.0f, vgCornerRound);
            } else
                // No parent picture to paint beneath: clear, or the last picture would stay under
                // objects that moved.
                for (const TvgRect& r : FUpdateRects) c.ClearRect(r, 0);
        } else {
            // A solid fill whose alpha byte is zero would paint nothing over the old picture, so
            // it is handled like no fill: the rects are cleared.
            const bool clear = FFill->Style() == vgBrushNone ||
                               (FFill->Style() == vgBrushSolid && (FFill->GetSolidColor() >> 24) == 0);
            if (clear) {
                // A transparent scene is cleared to zero; any other keeps the fill's color without
                // its alpha byte, so 0xFF336699 gives 0x00336699.
                const uint32_t color = FTransparency ? 0u : (FFill->GetSolidColor() & 0x00FFFFFFu);
                for (const TvgRect& r : FUpdateRects) c.ClearRect(r, color);
            } else {
                c.Fill().Assign(*FFill);
                c.FillRect(whole, 0, 0, AllCorners, 1.0f, vgCornerRound);
            }
        }
        // Gives the roots a known pen and brush, whatever the background or the previous pass left
        // set.
        c.StrokeThickness = 1;
        c.StrokeCap = vgCapFlat;
        c.StrokeJoin = vgJoinMiter;
        c.SetStrokeDash(vgDashSolid);
        c.Stroke().SetStyle(vgBrushSolid);
        c.Fill().SetStyle(vgBrushSolid);
        if (FChildren) {
            // A copy: painting may add or remove roots.
            const std::vector<TvgObject*> roots = *FChildren;
            for (TvgObject* o : roots) {
                auto* v = dynamic_cast<TvgVisualObject*>(o);
                if (!v || !v->Visible()) continue;
                const TvgRect ur = v->UpdateRect();
                // A root that touches none of the rects is skipped together with its children.
                if (std::none_of(FUpdateRects.begin(), FUpdateRects.end(),
                                 [&](const TvgRect& r) { return vgRectsIntersect(ur, r); }))
                    continue;
                c.SetMatrix(v->AbsoluteMatrix());
                v->BeforePaint();
                v->Paint();
                v->AfterPaint();
                v->PaintChildren();
                if (v->OnPaint) {
                    // Painting the children leaves another matrix behind, so the root's own is set
                    // again for its handler, which draws on top of them.
                    c.SetMatrix(v->AbsoluteMatrix());
                    v->OnPaint(v, &c, v->LocalRect());
                }
            }
        }
        // After the roots, so that the design marks lie above them.
        if (FDesignTime) PaintDesignOverlays(c);
        if (ShowUpdateRects) {
            // The outlines are in scene coordinates and must not be cut by the clip or moved by
            // the last root's matrix.
            c.ResetClipRect();
            c.SetMatrix(IdentityMatrix);
            c.Stroke().SetStyle(vgBrushSolid);
            c.Stroke().SetSolidColor(0x9000FF00u);
            c.StrokeThickness = 1;
            c.Fill().SetStyle(vgBrushNone);
            for (const TvgRect& r : FUpdateRects) c.DrawRect(r, 0, 0, AllCorners, 0.5f, vgCornerRound);
        }
        c.EndScene();
    }
    if (OnFlush) {
        // The handler replaces the flush to a window; the guard still tidies the list after the
        // return.
        OnFlush(this);
        return;
    }
    const bool layered = LayeredMode();
    // This condition is the opposite of LayeredMode: an ordinary scene sends just the redrawn
    // rects to FDC, while a layered one pushes its whole buffer below.
    if (!FTransparency || !ParentForm() || FDesignTime)
        for (const TvgRect& r : FUpdateRects) c.FlushBufferRect(0, 0, FDC, r);
    if (layered) LayeredPush();
}

// ---------------------------------------------------------------- roots

void TvgCustomScene::AddObject(TvgObject* AObject) {
    if (!AObject) return;
    // An object hangs in one place only, so it leaves its parent before it becomes a root.
    if (AObject->Parent()) AObject->SetParent(nullptr);
    if (!FChildren) FChildren = std::make_unique<std::vector<TvgObject*>>();
    // Roots are painted in list order, so the newest one lies on top.
    FChildren->push_back(AObject);
    // Comes before the calculations and Repaint, which need to know the scene they belong to.
    AObject->SetScene(this);
    if (auto* v = dynamic_cast<TvgVisualObject*>(AObject); v && !IsDestroying()) {
        v->RecalcAbsolute();
        v->RecalcUpdateRect();
        v->Repaint();
        RealignRoot();
    }
}

// Takes the object out without freeing it; the caller keeps it. AObject must not be null once the
// scene has roots.
void TvgCustomScene::RemoveObject(TvgObject* AObject) {
    if (!FChildren) return;
    if (FWindow && !LayeredMode() && !FEmbedded)
        FWindow->Invalidate({FLeft, FTop, FLeft + FWidth, FTop + FHeight});
    else
        AddUpdateRect(vgRect(0, 0, float(FWidth), float(FHeight)));
    AObject->SetScene(nullptr);
    // The object lives on, so no removal notice would come by itself; without this call the scene
    // could still treat it as focused, captured or hovered.
    Notification(AObject, TOperation::opRemove);
    auto& v = *FChildren;
    v.erase(std::remove(v.begin(), v.end(), AObject), v.end());
}

void TvgCustomScene::DeleteChildren() {
    if (!FChildren) return;
    // Each root leaves the list and loses its scene before it is deleted, so its destructor does
    // not find itself among the roots. The front is read anew each time, as a deletion may change
    // the list.
    while (!FChildren->empty()) {
        TvgObject* o = FChildren->front();
        FChildren->erase(FChildren->begin());
        o->SetScene(nullptr);
        delete o;
    }
    FChildren.reset();
}

void TvgCustomScene::RealignRoot() {
    auto* root = dynamic_cast<TvgVisualObject*>(Root());
    if (!root) return;
    const float a = root->RotateAngle();
    const float sx = root->Scale()->X(), sy = root->Scale()->Y();
    // A root scaled to nothing has no size that fills the window.
    if (sx == 0 || sy == 0) return;
    const float w = float(FWidth), h = float(FHeight);
    // Divides by the scale so that the scaled root fills the window: width 200 at scale 2 gives
    // 100. On a quarter turn the sides swap around the same center: a 100 by 60 scene at scale 1
    // gives left 20, top -20, width 60, height 100, centered at 50, 30.
    if (!IsQuarterTurn(a))
        root->SetBounds(0, 0, w / sx, h / sy);
    else
        root->SetBounds((w - h) / 2, (h - w) / 2, h / sy, w / sx);
}

void TvgCustomScene::UpdateResource() {
    // Only the root is told; passing the news on to its children is up to it.
    if (TvgObject* r = Root()) r->UpdateResource();
}

void TvgCustomScene::InitiateAction() {
    // Every shown control with an action lets the action update it.
    std::function<void(TvgVisualObject&)> walk = [&](TvgVisualObject& o) {
        // Ends the walk at a hidden object, so actions of controls nobody can see are not asked
        // for updates.
        if (!o.CheckParentVisible()) return;
        for (int i = 0; i < o.ChildrenCount(); ++i) {
            auto* v = dynamic_cast<TvgVisualObject*>(o.GetChild(i));
            if (!v) continue;
            // Looks at the children of the object walked, so the root's own action is not updated
            // here.
            if (auto* c = dynamic_cast<TvgControl*>(v); c && c->Visible() && c->GetAction()) c->InitiateAction();
            walk(*v);
        }
    };
    if (auto* root = dynamic_cast<TvgVisualObject*>(Root())) walk(*root);
}
