// Popups, their own windows and menu items with submenus.
//
// Sections: the open list and the screen; the outside watch (clicks and activation elsewhere);
// TvgPopup (open, close, modal, placement); TvgPopupForm; TvgPopupItem; class descriptions.
#include "vg_popup.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <map>
#include <optional>

#include "Clock.h"
#include "EventLoop.h"
#include "WindowPresses.h"
#include "vg_bounds.h"
#include "vg_brush.h"
#include "vg_canvas.h"
#include "vg_popup_press.h"
#include "vg_registry.h"
#include "vg_resources.h"
#include "vg_scene.h"
#include "vg_textforms.h"
#include "vg_timer.h"

namespace {

// ---------------------------------------------------------------- the open list and the screen

std::vector<TvgPopup*>& OpenList() {
    static std::vector<TvgPopup*> list;
    return list;
}

void LeaveOpenList(TvgPopup* p) {
    auto& v = OpenList();
    v.erase(std::remove(v.begin(), v.end(), p), v.end());
}

std::optional<TvgPopupScreen>& ScreenOverride() {
    static std::optional<TvgPopupScreen> screen;
    return screen;
}

TWindowSystem* Windows() { return TEventLoop::Instance().Windows(); }

// The press whose activation hook is closing popups now, 0 outside that hook.
uint64_t& ClosingPress() {
    static uint64_t press = 0;
    return press;
}

// The press that closed each popup (only popups closed by a press are listed).
std::map<const TvgPopup*, uint64_t>& ClosedByPress() {
    static std::map<const TvgPopup*, uint64_t> closed;
    return closed;
}

std::vector<TWinRect> Displays() {
    if (ScreenOverride()) return ScreenOverride()->Displays;
    std::vector<TWinRect> out;
    if (TWindowSystem* ws = Windows())
        for (const TDisplayInfo& d : ws->Displays()) out.push_back(d.Bounds);
    return out;
}

void CursorPos(int& x, int& y) {
    x = y = 0;
    if (ScreenOverride()) {
        x = ScreenOverride()->CursorX;
        y = ScreenOverride()->CursorY;
    } else if (TWindowSystem* ws = Windows()) {
        ws->CursorPos(x, y);
    }
}

// Half to even, whatever the current rounding mode.
int RoundEven(float v) {
    const int saved = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const float r = std::nearbyint(v);
    std::fesetround(saved);
    return int(r);
}

constexpr uint32_t kPageBackground = 0xFFF4F6F8u;
constexpr int64_t kFocusSettleMs = 300;

bool RectEmpty(const TvgBounds& b) { return b.Width() <= 0 || b.Height() <= 0; }

// ---------------------------------------------------------------- the outside watch
//
// Popup windows never take the desktop's focus, so the desktop never tells them that another
// window was activated. The window layer tells instead: of every press on a top-level window before
// that window hears of it, and of activation lost to another program. While a popup has a window
// of its own, the newest such popup that closes on outside activity runs the deactivation rule of
// its form for a press in any other window, or for the loss, once it has lasted.

class OutsideWatch {
public:
    static OutsideWatch& Get() {
        static OutsideWatch w;
        return w;
    }

    void Opened(TvgPopupForm* form) {
        forms_.emplace_back(form);
        TWindowSystem* ws = Windows();
        if (ws && (hook_ == 0 || hookOwner_ != ws)) {
            hookOwner_ = ws;
            hook_ = ws->AddActivationHook([](TWindow* top) { Get().Activation(top); });
        }
    }

    void Closed(TvgPopupForm* form) {
        std::erase_if(forms_, [form](const TWeakRef<TvgPopupForm>& f) { return !f.Get() || f.Get() == form; });
        if (!forms_.empty() || hook_ == 0) return;
        // A window layer shut down meanwhile took its hooks with it.
        if (TWindowSystem* ws = Windows(); ws && ws == hookOwner_) ws->RemoveActivationHook(hook_);
        hook_ = 0;
        hookOwner_ = nullptr;
    }

    // The newest open popup form other than the one given, nullptr when none.
    TvgPopupForm* Newest(TvgPopupForm* except) const {
        for (auto it = forms_.rbegin(); it != forms_.rend(); ++it)
            if (TvgPopupForm* f = it->Get(); f && f != except && f->Window()) return f;
        return nullptr;
    }

private:
    // The live form whose window (or a child surface of it) is w.
    static TvgForm* FormOfWindow(TWindow* w) {
        if (!w) return nullptr;
        for (TvgForm* f : LiveForms())
            if (f->Window() == w) return f;
        return nullptr;
    }

    // The newest popup form whose popup is open and closes on outside activity.
    TvgPopupForm* NewestClosing() const {
        for (auto it = forms_.rbegin(); it != forms_.rend(); ++it)
            if (TvgPopupForm* f = it->Get();
                f && f->Window() && f->PopupObject() && f->PopupObject()->IsOpen() && !f->PopupObject()->StaysOpen())
                return f;
        return nullptr;
    }

    bool IsPopupTop(TWindow* top) const {
        return std::any_of(forms_.begin(), forms_.end(), [top](const TWeakRef<TvgPopupForm>& r) {
            TvgPopupForm* f = r.Get();
            return f && f->Window() && f->Window()->TopLevel() == top;
        });
    }

    void Activation(TWindow* top) {
        // Pressing another window while a popup holds our focus activates that window: popups never
        // take the desktop's focus, so nothing else hands it back.
        if (TWindowSystem* ws = Windows(); top && ws && ws->Focus()) {
            TWindow* focusedTop = ws->Focus()->TopLevel();
            if (focusedTop != top && IsPopupTop(focusedTop)) top->SetFocus();
        }
        TvgPopupForm* form = NewestClosing();
        if (!form) return;
        if (top) {
            if (form->Window()->TopLevel() == top) return;
            ClosingPress() = WindowPressCount();
            form->Deactivated(FormOfWindow(top));
            ClosingPress() = 0;
            return;
        }
        // Another program: the desktop's own focus changes come in pairs a moment apart (a window
        // shown, and the focus handed back), so the loss is believed once it has lasted.
        TWeakRef<TvgPopupForm> self(form);
        TEventLoop::Instance().Add(DefaultClock().MonotonicMs() + kFocusSettleMs, [self] {
            TvgPopupForm* f = self.Get();
            TWindowSystem* ws = Windows();
            if (!f || !f->Window() || (ws && ws->Focus())) return;
            f->Deactivated(nullptr);
        });
    }

    std::vector<TWeakRef<TvgPopupForm>> forms_;
    uint64_t hook_ = 0;
    TWindowSystem* hookOwner_ = nullptr;
};

}  // namespace

const std::vector<TvgPopup*>& OpenPopups() { return OpenList(); }

void CloseAllPopups() {
    // A copy: every close leaves the list, and a close may open or close others.
    const std::vector<TvgPopup*> open = OpenList();
    std::vector<TWeakRef<TvgPopup>> refs(open.begin(), open.end());
    for (auto it = refs.rbegin(); it != refs.rend(); ++it)
        if (TvgPopup* p = it->Get()) p->ClosePopup();
}

void vgSetPopupScreen(const TvgPopupScreen* Screen) {
    if (Screen)
        ScreenOverride() = *Screen;
    else
        ScreenOverride().reset();
}

void vgPopupCursorPos(int& X, int& Y) { CursorPos(X, Y); }

TWinRect vgKeepOnDisplay(const TWinRect& R, const std::vector<TWinRect>& Displays) {
    if (Displays.empty()) return R;
    // The display the rect lies on most; off every display, the nearest one.
    const TWinRect* best = nullptr;
    long long bestArea = -1;
    for (const TWinRect& d : Displays) {
        const TWinRect i = Intersect(R, d);
        const long long a = i.Empty() ? 0 : (long long)i.Width() * i.Height();
        if (a > bestArea) {
            bestArea = a;
            best = &d;
        }
    }
    if (bestArea == 0) {
        auto distance = [&](const TWinRect& d) {
            const long long dx = std::max({d.Left - R.Right, R.Left - d.Right, 0});
            const long long dy = std::max({d.Top - R.Bottom, R.Top - d.Bottom, 0});
            return dx * dx + dy * dy;
        };
        best = &*std::min_element(Displays.begin(), Displays.end(),
                                  [&](const TWinRect& a, const TWinRect& b) { return distance(a) < distance(b); });
    }
    const TWinRect& m = *best;
    TWinRect r = R;
    const int w = R.Width(), h = R.Height();
    if (r.Left + w > m.Right) r.Left = m.Right - w;
    if (r.Top + h > m.Bottom) r.Top = m.Bottom - h;
    // Then the left and top edges: a popup larger than the display shows its top-left part.
    if (r.Left < m.Left) r.Left = m.Left;
    if (r.Top < m.Top) r.Top = m.Top;
    r.Right = r.Left + w;
    r.Bottom = r.Top + h;
    return r;
}

// ---------------------------------------------------------------- TvgPopup

TvgPopup::TvgPopup(TComponent* AOwner) : TvgControl(AOwner) {
    FPlacementRectangle = std::make_unique<TvgBounds>(vgRect(0, 0, 0, 0));
    SetVisible(false);
    SetCanFocused(true);
}

TvgPopup::~TvgPopup() {
    Destroying();
    ClosePopup();
    LeaveOpenList(this);
    ClosedByPress().erase(this);
    if (FPopupForm && FPopupForm->PopupObject() == this) FPopupForm->SetPopupObject(nullptr);
    if (FPlacementTarget) FPlacementTarget->RemoveFreeNotification(this);
    if (FStyle) FStyle->RemoveFreeNotification(this);
    SetSaveParent(nullptr);
    SetSaveFocused(nullptr);
    FPlacementRectangle.reset();
}

void TvgPopup::SetPlacementTarget(TvgVisualObject* Value) {
    if (Value == FPlacementTarget) return;
    if (FPlacementTarget) FPlacementTarget->RemoveFreeNotification(this);
    FPlacementTarget = Value;
    if (Value) Value->FreeNotification(this);
}

void TvgPopup::SetStyle(TvgResources* Value) {
    if (Value == FStyle) return;
    if (FStyle) FStyle->RemoveFreeNotification(this);
    FStyle = Value;
    if (Value) Value->FreeNotification(this);
}

void TvgPopup::SetSaveParent(TvgObject* Value) {
    if (Value == FSaveParent) return;
    if (FSaveParent && FSaveParent != FPlacementTarget && FSaveParent != FSaveFocused)
        FSaveParent->RemoveFreeNotification(this);
    FSaveParent = Value;
    if (Value) Value->FreeNotification(this);
}

void TvgPopup::SetSaveFocused(TvgVisualObject* Value) {
    if (Value == FSaveFocused) return;
    if (FSaveFocused && FSaveFocused != FPlacementTarget && FSaveFocused != FSaveParent)
        FSaveFocused->RemoveFreeNotification(this);
    FSaveFocused = Value;
    if (Value) Value->FreeNotification(this);
}

void TvgPopup::Notification(TComponent* AComponent, TOperation Operation) {
    TvgControl::Notification(AComponent, Operation);
    if (Operation != TOperation::opRemove) return;
    if (AComponent == FPlacementTarget) FPlacementTarget = nullptr;
    if (AComponent == FSaveParent) FSaveParent = nullptr;
    if (AComponent == FSaveFocused) FSaveFocused = nullptr;
    if (AComponent == FStyle) FStyle = nullptr;
    if (AComponent == FPopupForm) {
        FPopupForm = nullptr;
        FPopupScene = nullptr;
    }
    if (AComponent == FPopupScene) FPopupScene = nullptr;
    if (AComponent == FPopupLayout) FPopupLayout = nullptr;
    if (AComponent == FDragTimer) FDragTimer = nullptr;
}

void TvgPopup::SetIsOpen(bool Value) {
    if (Value == FIsOpen) return;
    if (Scene() && Scene()->GetDesignTime()) {
        FIsOpen = false;
        return;
    }
    FIsOpen = Value;
    if (Value)
        Popup();
    else
        ClosePopup();
}

void TvgPopup::SetModalResult(int Value) {
    FModalResult = Value;
    if (FPopupForm) FPopupForm->SetModalResult(Value);
}

void TvgPopup::DialogKey(uint16_t& Key, TShiftState Shift) {
    TvgControl::DialogKey(Key, Shift);
    if (Key == vk::Escape && IsOpen() && !StaysOpen()) {
        SetIsOpen(false);
        Key = 0;
    }
}

void TvgPopup::Paint() {
    TvgControl::Paint();
    if (!DesignTime()) return;
    TvgCanvas* c = Canvas();
    if (!c) return;
    c->SetStrokeDash(vgDashDash);
    c->Stroke().SetStyle(vgBrushSolid);
    c->Stroke().SetSolidColor(0xA0909090u);
    c->StrokeThickness = 1;
    TvgRect r = LocalRect();
    vgInflateRect(r, -0.5f, -0.5f);
    c->DrawRect(r, 0, 0, AllCorners, AbsoluteOpacity(), vgCornerRound);
    c->SetStrokeDash(vgDashSolid);
}

void TvgPopup::Popup() {
    if (FAnimating) {
        FIsOpen = false;
        return;
    }
    // Opening an open popup closes it.
    if (FPopupForm) {
        ClosePopup();
        return;
    }
    FDisplaysKept = false;  // screens may have come or gone since the last opening
    FSaveScale = vgPoint(Scale()->X(), Scale()->Y());
    SetSaveParent(Parent());
    if (FPlacementScene == vgPlacementSceneNew) {
        TvgForm* owner = dynamic_cast<TvgForm*>(Owner());
        if (IvgScene* s = Scene(); s && s->GetComponent())
            if (TvgForm* f = TvgForm::FormOf(s->GetComponent()->Owner())) owner = f;
        FPopupForm = new TvgPopupForm(owner);
        FPopupForm->FreeNotification(this);
        FPopupForm->SetOwnerForm(owner);
        const TvgMatrix m = AbsoluteMatrix();
        const int fw = RoundEven(m.m11 * Width()), fh = RoundEven(m.m22 * Height());
        FPopupForm->SetClientWidth(fw);
        FPopupForm->SetClientHeight(fh);
        Scale()->SetPoint(vgPoint(m.m11, m.m22));
        ApplyPlacement();
        FPopupForm->SetPopupObject(this);
        FPopupForm->SetNoFree(false);
        auto* scene = new TvgScene(FPopupForm);
        FPopupScene = scene;
        scene->FreeNotification(this);
        scene->SetTransparency(true);
        if (FStaysOpen) {
            // A box that stays (a message) may stand over a dialog as well as over the page: its
            // corners and shadow blend over whichever of our windows lies beneath them.
            FPopupForm->SetLayered(true);
        } else {
            // A window of its own cannot blend with what lies beneath it on a desktop without
            // compositing: its corners and shadow fall on the page colour instead of on black.
            scene->Fill()->SetStyle(vgBrushSolid);
            scene->Fill()->SetSolidColor(kPageBackground);
        }
        scene->SetBounds(0, 0, fw, fh);
        scene->SetAlign(alClient);
        TvgResources* style = FStyle;
        if (!style && Scene()) style = Scene()->GetStyle();
        scene->SetStyle(style);
        SetVisible(true);
        scene->AddObject(this);
        scene->SetActiveControl(this);
        UpdateResource();
        FPopupForm->Show();
        OutsideWatch::Get().Opened(FPopupForm);
        if (FPopupForm && FPopupForm->Window()) FPopupForm->Window()->SetFocus();
        SetFocus();
    } else {
        FPopupLayout = new TvgVisualObject(this);
        FPopupLayout->FreeNotification(this);
        FPopupLayout->SetStored(false);
        TvgObject* root = nullptr;
        if (FPlacementTarget && FPlacementTarget->Scene())
            root = FPlacementTarget->Scene()->GetRoot();
        else if (Scene())
            root = Scene()->GetRoot();
        // A popup that is itself the root has no scene to lie over.
        if (root == this) root = nullptr;
        if (root) FPopupLayout->SetParent(root);
        FPopupLayout->SetAlign(vaContents);
        FPopupLayout->OnClick = [this](TPersistent*) {
            if (IsOpen() && !StaysOpen()) SetIsOpen(false);
        };
        FPopupLayout->SetHitTest(!FStaysOpen);
        if (Scene()) SetSaveFocused(Scene()->GetFocused());
        SetSaveParent(Parent());
        SetParent(FPopupLayout);
        SetScene(FPopupLayout->Scene());
        SetFocus();
        ApplyPlacement();
        SetVisible(true);
        UpdateResource();
        BringToFront();
        SetCanFocused(true);
        SetFocus();
    }
    if (!FStaysOpen) OpenList().push_back(this);
    FIsOpen = true;
    FShown = true;
    ApplyTriggerEffect(this, "IsOpen");
    StartTriggerAnimation(this, "IsOpen");
    if (FPopupForm && FDragWithParent && FStaysOpen) {
        FDragTimer = new TvgTimer(this);
        FDragTimer->FreeNotification(this);
        FDragTimer->SetInterval(10);
        FDragTimer->SetOnTimer([this](TPersistent*) { ApplyPlacement(); });
        FDragTimer->SetEnabled(true);
    }
}

// The scene forgets its focused object when it leaves, but not the notice it asked of it.
void TvgPopup::LeavePopupScene() {
    FPopupScene->RemoveObject(this);
    RemoveFreeNotify(FPopupScene);
}

// The form is freed while a close waits for its animations: the popup leaves the form's scene,
// which would otherwise free it with its other roots.
void TvgPopup::FormGoing() {
    if (FPopupScene) {
        FPopupScene->RemoveFreeNotification(this);
        LeavePopupScene();
    }
    if (FPopupForm) FPopupForm->RemoveFreeNotification(this);
    SetScene(nullptr);
    FPopupScene = nullptr;
    FPopupForm = nullptr;
}

bool vgPopupClosedByThisPress(const TvgPopup* Popup) {
    const auto it = ClosedByPress().find(Popup);
    return it != ClosedByPress().end() && WindowButtonsDown() && WindowPressCount() == it->second;
}

void TvgPopup::CloseFromForm() {
    if (FPopupForm) FPopupForm->SetNoFree(true);
    ClosePopup();
}

void TvgPopup::ClosePopup() {
    if (FAnimating) return;
    const bool ownWindow = FPlacementScene == vgPlacementSceneNew;
    if (ownWindow && !FPopupScene) return;
    if (!ownWindow && !FPopupLayout && !FIsOpen) return;
    if (FModal && FModalResult == mrNone) {
        SetModalResult(mrCancel);
        return;
    }
    delete FDragTimer;
    FDragTimer = nullptr;
    FDisplaysKept = false;
    FAnimating = true;
    FIsOpen = false;
    FShown = false;
    if (ClosingPress() != 0)
        ClosedByPress()[this] = ClosingPress();
    else
        ClosedByPress().erase(this);
    TWeakRef<TvgPopup> self(this);
    TWeakRef<TvgPopupForm> form(FPopupForm);
    // No close animation on a window that is going: its form closes itself (and is freed after the
    // current message, which the waiting would handle) or is being freed now.
    const bool formGoing = FPopupForm && (FPopupForm->NoFree() || FPopupForm->IsDestroying());
    if (!IsDestroying() && !formGoing) {
        ApplyTriggerEffect(this, "IsOpen");
        StartTriggerAnimationWait(this, "IsOpen");
        if (!self.Get()) return;
    }
    if (ownWindow && !form.Get()) {
        // The window went while the animations ran.
        FPopupForm = nullptr;
        FPopupScene = nullptr;
    }
    SetVisible(false);
    if (ownWindow) {
        if (FPopupScene) LeavePopupScene();
        SetScene(nullptr);
        if (TvgPopupForm* f = FPopupForm) {
            // The focus goes back to the popup this one was opened from, if any.
            TWindowSystem* ws = Windows();
            if (ws && f->Window() && ws->Focus() && ws->Focus()->TopLevel() == f->Window()->TopLevel())
                if (TvgPopupForm* prev = OutsideWatch::Get().Newest(f)) prev->Window()->SetFocus();
            OutsideWatch::Get().Closed(f);
            f->RemoveFreeNotification(this);
            if (FPopupScene) FPopupScene->RemoveFreeNotification(this);
            if (!f->NoFree() && !f->IsDestroying()) {
                FPopupScene = nullptr;
                f->SetPopupObject(nullptr);
                f->Hide();
                f->Release();
            }
        }
        FPopupForm = nullptr;
        FPopupScene = nullptr;
        Scale()->SetPoint(FSaveScale);
        if (FSaveParent) SetParent(FSaveParent);
    } else {
        SetScene(nullptr);
        if (FSaveParent)
            SetParent(FSaveParent);
        else
            SetParent(nullptr);
        if (TvgVisualObject* f = FSaveFocused) {
            SetSaveFocused(nullptr);
            f->SetFocus();
        }
        if (TvgVisualObject* layer = FPopupLayout) {
            FPopupLayout = nullptr;
            layer->RemoveFreeNotification(this);
            // The layer's own click may be what closes: it is freed once that click has returned.
            layer->SetParent(nullptr);
            layer->SetVisible(false);
            layer->OnClick = nullptr;
            TWeakRef<TvgVisualObject> weak(layer);
            TEventLoop::Instance().Post([weak] { delete weak.Get(); });
        }
    }
    FAnimating = false;
    SetSaveParent(nullptr);
    if (OnClosePopup) OnClosePopup(this);
    if (self.Get()) LeaveOpenList(this);
}

int TvgPopup::PopupModal() {
    if (FAnimating) {
        FIsOpen = false;
        return mrNone;
    }
    if (FPopupForm) {
        if (FModal) {
            // Through the form too: the running loop reads its result from there.
            SetModalResult(mrCancel);
            FModal = false;
        } else {
            ClosePopup();
        }
        return mrNone;
    }
    TWeakRef<TvgPopup> self(this);
    Popup();
    if (!self.Get()) return mrCancel;
    FModalResult = mrNone;
    FModal = true;
    // One that stays open (a message) holds the input as a modal form does: a press beside it
    // reaches no window behind it, and raises it again instead.
    struct Hold {
        TWindowSystem* ws = nullptr;
        TWindow* window = nullptr;
        void Release() {
            if (ws && window) ws->PopModal(window);
            window = nullptr;
        }
        ~Hold() { Release(); }
    } hold;
    if (FStaysOpen && FPopupForm && FPopupForm->Window() && Windows()) {
        hold.ws = Windows();
        hold.window = FPopupForm->Window();
        hold.ws->PushModal(hold.window, true);
    }
    TEventLoop& loop = TEventLoop::Instance();
    for (;;) {
        loop.ProcessOne(true, 100);
        if (!self.Get()) return mrCancel;  // freed from inside the loop
        if (loop.Quitting()) {
            FModalResult = mrCancel;
            if (FPopupForm) FPopupForm->SetModalResult(mrCancel);
        }
        if (FPopupForm) {
            ApplyPlacement();
            if (!self.Get()) return mrCancel;
            if (FPopupForm) FModalResult = FPopupForm->ModalResult();
        }
        if (FModalResult != mrNone || !FModal) break;
    }
    FModal = false;
    if (FPopupForm && FPopupForm->Window() == hold.window)
        hold.Release();
    else
        hold.window = nullptr;  // its window went with the form
    ClosePopup();
    return self.Get() ? FModalResult : mrCancel;
}

// An open popup in a window of its own is placed again every 10 ms (the drag timer) and on every
// turn of a modal loop: asking the display server for its screens each time (a round trip) woke
// the loop several hundred times a second under an open message. They are asked once an opening.
std::vector<TWinRect> TvgPopup::OpenDisplays() {
    if (!FPopupForm || !FIsOpen) return Displays();
    if (!FDisplaysKept) {
        FKeptDisplays = Displays();
        FDisplaysKept = true;
    }
    return FKeptDisplays;
}

void TvgPopup::ApplyPlacement() {
    TvgVisualObject* T = FPlacementTarget;
    if (!T) T = dynamic_cast<TvgVisualObject*>(Parent());
    // Open in a window of its own the popup has no parent: the parent it was opened from stays
    // its target, so a popup dragged with its parent follows that parent.
    if (!T && FPopupForm) T = dynamic_cast<TvgVisualObject*>(FSaveParent);
    const float W = Width(), H = Height(), HO = FHorizontalOffset, VO = FVerticalOffset;
    const TvgBounds& R = *FPlacementRectangle;
    const bool empty = RectEmpty(R);

    if (FPlacement == vgPlacementAbsolute || FPlacement == vgPlacementMouse || FPlacement == vgPlacementMouseCenter) {
        if (!FPopupForm) return;  // an overlay is not moved by these
        if (FPlacement == vgPlacementAbsolute) {
            FPopupForm->SetBounds(RoundEven(R.Left()), RoundEven(R.Top()), FPopupForm->ClientWidth(),
                                  FPopupForm->ClientHeight());
            return;
        }
        // Placed once while it opens (IsOpen reads true from the setter on), never again while open.
        if (FShown) return;
        int cx = 0, cy = 0;
        CursorPos(cx, cy);
        if (FPlacement == vgPlacementMouseCenter) cx -= RoundEven(W / 2);
        TWinRect r{cx, cy, cx + FPopupForm->ClientWidth(), cy + FPopupForm->ClientHeight()};
        if (T) r = vgKeepOnDisplay(r, OpenDisplays());
        FPopupForm->SetBounds(r.Left, r.Top, FPopupForm->ClientWidth(), FPopupForm->ClientHeight());
        return;
    }

    TvgPoint P{};
    if (T) {
        const float Tw = T->Width(), Th = T->Height();
        switch (FPlacement) {
        case vgPlacementBottom: P = empty ? vgPoint(HO, Th + VO) : vgPoint(R.Left() + HO, R.Bottom() + VO); break;
        case vgPlacementTop: P = empty ? vgPoint(HO, -H - VO) : vgPoint(R.Left() + HO, R.Top() - H - VO); break;
        case vgPlacementLeft: P = empty ? vgPoint(-W - HO, VO) : vgPoint(R.Left() - W - HO, R.Top() + VO); break;
        case vgPlacementRight: P = empty ? vgPoint(Tw + HO, VO) : vgPoint(R.Right() + HO, R.Top() + VO); break;
        case vgPlacementCenter:
            P = empty ? vgPoint((Tw - W) / 2 + HO, (Th - H) / 2 + VO)
                      : vgPoint(R.Left() + (R.Right() - R.Left() - W) / 2 + HO,
                                R.Top() + (R.Bottom() - R.Top() - H) / 2 + VO);
            break;
        case vgPlacementBottomCenter:
            P = empty ? vgPoint(HO - W / 2 + Tw / 2, Th + VO)
                      : vgPoint((R.Left() + R.Right()) / 2 - W / 2 + HO, R.Bottom() + VO);
            break;
        case vgPlacementTopCenter:
            P = empty ? vgPoint(HO - W / 2 + Tw / 2, -H - VO)
                      : vgPoint((R.Left() + R.Right()) / 2 - W / 2 + HO, R.Top() - H - VO);
            break;
        case vgPlacementLeftCenter:
            P = empty ? vgPoint(-W - HO, VO - H / 2 + Th / 2) : vgPoint(R.Left() - W - HO, R.Top() + VO);
            break;
        case vgPlacementRightCenter:
            P = empty ? vgPoint(Tw + HO, VO - H / 2 + Th / 2) : vgPoint(R.Right() + HO, R.Top() + VO);
            break;
        default: break;
        }
        const TvgPoint A = T->LocalToAbsolute(P);
        if (FPopupForm) {
            IvgScene* s = T->Scene() ? T->Scene() : Scene();
            TvgPoint S = vgPoint(std::trunc(A.X), std::trunc(A.Y));
            if (s) S = s->LocalToScreen(S);
            const TWinRect r =
                vgKeepOnDisplay({RoundEven(S.X), RoundEven(S.Y), RoundEven(S.X) + FPopupForm->ClientWidth(),
                                 RoundEven(S.Y) + FPopupForm->ClientHeight()},
                                OpenDisplays());
            FPopupForm->SetBounds(r.Left, r.Top, FPopupForm->ClientWidth(), FPopupForm->ClientHeight());
        } else {
            TvgPoint L = A;
            if (auto* p = dynamic_cast<TvgVisualObject*>(Parent())) L = p->AbsoluteToLocal(A);
            SetPosition(L);
        }
        return;
    }

    // No target: R is on the screen (own window) or in the layer (overlay).
    switch (FPlacement) {
    case vgPlacementBottom:
    case vgPlacementBottomCenter: P = vgPoint(R.Left() + HO, R.Bottom() + VO); break;
    case vgPlacementTop:
    case vgPlacementTopCenter: P = vgPoint(R.Left() + HO, R.Top() - H - VO); break;
    case vgPlacementLeft:
    case vgPlacementLeftCenter: P = vgPoint(R.Left() - W - HO, R.Top() + VO); break;
    case vgPlacementRight:
    case vgPlacementRightCenter: P = vgPoint(R.Right() + HO, R.Top() + VO); break;
    case vgPlacementCenter:
        P = vgPoint(R.Left() + (R.Right() - R.Left() - W) / 2 + HO, R.Top() + (R.Bottom() - R.Top() - H) / 2 + VO);
        break;
    default: break;
    }
    if (FPopupForm) {
        const int x = int(std::trunc(P.X)), y = int(std::trunc(P.Y));
        const TWinRect r =
            vgKeepOnDisplay({x, y, x + FPopupForm->ClientWidth(), y + FPopupForm->ClientHeight()}, OpenDisplays());
        FPopupForm->SetBounds(r.Left, r.Top, FPopupForm->ClientWidth(), FPopupForm->ClientHeight());
    } else {
        // The rect is taken in the layer's coordinates, so an overlay without a target has a place.
        SetPosition(P);
    }
}

// ---------------------------------------------------------------- TvgPopupForm

TvgPopupForm::TvgPopupForm(TComponent* AOwner) : TvgForm(AOwner) {
    Tag = 0xFFFF;
    SetBorderStyle(bsNone);
    SetFormStyle(fsStayOnTop);
    SetPosition(poDesigned);
    NoActivate = true;
}

TvgPopupForm::~TvgPopupForm() {
    Destroying();
    if (TvgPopup* p = FPopup) {
        FPopup = nullptr;
        if (p->Animating())
            p->FormGoing();  // its close goes on without this form
        else
            p->ClosePopup();
    }
    OutsideWatch::Get().Closed(this);
    if (FOwnerForm) FOwnerForm->RemoveFreeNotification(this);
}

void TvgPopupForm::SetOwnerForm(TvgForm* Value) {
    if (Value == FOwnerForm) return;
    if (FOwnerForm) FOwnerForm->RemoveFreeNotification(this);
    FOwnerForm = Value;
    if (Value) Value->FreeNotification(this);
}

void TvgPopupForm::Notification(TComponent* AComponent, TOperation Operation) {
    TvgForm::Notification(AComponent, Operation);
    if (Operation == TOperation::opRemove && AComponent == FOwnerForm) FOwnerForm = nullptr;
}

void TvgPopupForm::DoClose(TCloseAction& Action) {
    TvgForm::DoClose(Action);
    Action = caFree;
    if (FPopup) FPopup->CloseFromForm();
}

void TvgPopupForm::Deactivated(TvgForm* Activated) {
    if (!FPopup || FPopup->StaysOpen() || !FPopup->IsOpen()) return;
    if (auto* other = dynamic_cast<TvgPopupForm*>(Activated); other && other != this) {
        TvgPopup* o = other->FPopup;
        if (o && !o->StaysOpen()) {
            const auto& open = OpenPopups();
            const auto mine = std::find(open.begin(), open.end(), FPopup);
            const auto theirs = std::find(open.begin(), open.end(), o);
            // Nested in the activated one (which is older): only this one closes.
            if (mine != open.end() && theirs != open.end() && theirs < mine) FPopup->ClosePopup();
            return;
        }
    }
    if (Activated == this) return;
    CloseAllPopups();
}

// ---------------------------------------------------------------- TvgPopupItem

TvgPopupItem::TvgPopupItem(TComponent* AOwner) : TvgControl(AOwner) {
    FPopup = new TvgPopup(this);
    FPopup->SetPlacementTarget(this);
    FPopup->SetStaysOpen(false);
    FPopup->SetStored(false);
    FPopup->SetParent(this);
    FPopup->SetLocked(true);
    FPopup->SetDesignHide(true);
    FPopup->OnClosePopup = [this](TPersistent* s) { PopupClosed(s); };
}

TvgPopupItem::~TvgPopupItem() {
    Destroying();
    if (FPopup) FPopup->OnClosePopup = nullptr;
}

void TvgPopupItem::AddObject(TvgObject* AObject) {
    if (!AObject) return;
    const bool own = AObject == FPopup || AObject == ResourceLink() || AObject->ClassInfo().InheritsFrom("TvgEffect") ||
                     AObject->ClassInfo().InheritsFrom("TvgAnimation") || !FPopup;
    if (own)
        TvgControl::AddObject(AObject);
    else
        FPopup->AddObject(AObject);
}

void TvgPopupItem::GetChildren(const TGetChildProc& Proc, TComponent* Root) {
    TvgControl::GetChildren(Proc, Root);
    if (FPopup)
        for (int i = 0; i < FPopup->ChildrenCount(); ++i)
            if (TvgObject* c = FPopup->GetChild(i); c && c->Stored()) Proc(c);
}

void TvgPopupItem::DefineProperties(TFiler& Filer) {
    TvgControl::DefineProperties(Filer);
    Filer.DefineProperty(
        "PopupSize",
        [this](const TVariant& v) {
            const TvgRect r = vgStringToRect(v.ToString());
            FPopup->SetBounds(FPopup->Position()->X(), FPopup->Position()->Y(), r.Right - r.Left, r.Bottom - r.Top);
        },
        [this] { return TVariant(vgRectToString(FPopup->LocalRect())); }, FPopup != nullptr);
}

void TvgPopupItem::SetPlacement(TvgPlacement Value) {
    if (Value == FPlacement) return;
    FPlacement = Value;
    SyncPopup();
}

void TvgPopupItem::SetHorizontalOffset(float Value) {
    if (Value == FHorizontalOffset) return;
    FHorizontalOffset = Value;
    SyncPopup();
}

void TvgPopupItem::SetVerticalOffset(float Value) {
    if (Value == FVerticalOffset) return;
    FVerticalOffset = Value;
    SyncPopup();
}

void TvgPopupItem::SyncPopup() {
    if (!FPopup) return;
    FPopup->SetPlacement(FPlacement);
    FPopup->SetHorizontalOffset(FHorizontalOffset);
    FPopup->SetVerticalOffset(FVerticalOffset);
    if (DesignTime() && !FPopup->DesignHide()) {
        const TvgPlacementScene saved = FPopup->PlacementScene();
        FPopup->SetPlacementScene(vgPlacementSceneTarget);
        FPopup->ApplyPlacement();
        FPopup->SetPlacementScene(saved);
    }
}

void TvgPopupItem::Realign() {
    TvgControl::Realign();
    SyncPopup();
}

void TvgPopupItem::MouseEnter() {
    TvgControl::MouseEnter();
    if (FPopup && !FPopup->IsOpen()) {
        SyncPopup();
        FPopup->SetIsOpen(true);
    }
}

void TvgPopupItem::MouseLeave() {
    TvgControl::MouseLeave();
    if (!FPopup || !FPopup->IsOpen()) return;
    // Where the cursor is now, in the window that shows the popup (own window) or the item.
    int sx = 0, sy = 0;
    CursorPos(sx, sy);
    auto toClient = [&](TvgCustomScene* s, TvgForm* form, float& x, float& y) {
        int cx = sx, cy = sy;
        if (s && s->Window())
            s->Window()->ScreenToClient(cx, cy);
        else if (form) {  // no window layer: the form's place stands for its window's
            cx -= form->Left();
            cy -= form->Top();
        }
        x = float(cx - (s ? s->Left() : 0));
        y = float(cy - (s ? s->Top() : 0));
    };
    float x = 0, y = 0;
    if (FPopup->PopupForm()) {
        toClient(FPopup->PopupScene(), FPopup->PopupForm(), x, y);
        if (FPopup->PointInObject(x, y)) return;
    } else {
        toClient(dynamic_cast<TvgCustomScene*>(Scene()), nullptr, x, y);
        if (FPopup->PointInObject(x, y) || PointInObject(x, y)) return;
    }
    FPopup->SetIsOpen(false);
}

TvgVisualObject* TvgPopupItem::DesignClick() {
    TvgVisualObject* r = TvgControl::DesignClick();
    if (FPopup) {
        FPopup->SetDesignHide(!FPopup->DesignHide());
        SyncPopup();
        FPopup->SetLocked(FPopup->DesignHide());
    }
    return r;
}

// Nested submenus whose area the mouse has left close with this one.
void TvgPopupItem::PopupClosed(TPersistent*) {
    std::vector<TvgObject*> list;
    AddControlsToList(list);
    std::vector<TWeakRef<TvgPopupItem>> items;
    for (TvgObject* o : list)
        if (auto* i = dynamic_cast<TvgPopupItem*>(o)) items.emplace_back(i);
    for (auto& w : items)
        if (TvgPopupItem* i = w.Get()) i->MouseLeave();
}

// ---------------------------------------------------------------- class descriptions

namespace {

const TEnumInfo kPlacementInfo{
    "TvgPlacement",
    {"vgPlacementBottom", "vgPlacementTop", "vgPlacementLeft", "vgPlacementRight", "vgPlacementCenter",
     "vgPlacementBottomCenter", "vgPlacementTopCenter", "vgPlacementLeftCenter", "vgPlacementRightCenter",
     "vgPlacementAbsolute", "vgPlacementMouse", "vgPlacementMouseCenter"}};

}  // namespace

const TClassInfo& TvgPopup::StaticClassInfo() {
    static const TClassInfo info = [] {
        using P = TvgPopup;
        TClassInfo c("TvgPopup", &TvgControl::StaticClassInfo(), TComponent::Factory<P>());
        c.AddProperty<P>(
            "IsOpen", TPropKind::Boolean, [](const P& p) { return p.IsOpen(); },
            [](P& p, const TVariant& v) { p.SetIsOpen(v.ToBool()); }, false);
        c.AddProperty<P>(
            "HorizontalOffset", TPropKind::Float, [](const P& p) { return double(p.HorizontalOffset()); },
            [](P& p, const TVariant& v) { p.SetHorizontalOffset(float(v.ToFloat())); }, 0.0);
        c.AddProperty<P>(
            "VerticalOffset", TPropKind::Float, [](const P& p) { return double(p.VerticalOffset()); },
            [](P& p, const TVariant& v) { p.SetVerticalOffset(float(v.ToFloat())); }, 0.0);
        c.AddEnum<P>(
            "Placement", kPlacementInfo, [](const P& p) { return int64_t(p.Placement()); },
            [](P& p, const TVariant& v) { p.SetPlacement(TvgPlacement(v.ToInt())); }, int64_t(vgPlacementBottom));
        c.AddReference<P>(
            "PlacementTarget", [](const P& p) { return static_cast<TPersistent*>(p.PlacementTarget()); },
            [](P& p, TPersistent* v) { p.SetPlacementTarget(dynamic_cast<TvgVisualObject*>(v)); });
        c.AddObject<P>("PlacementRectangle", [](P& p) { return static_cast<TPersistent*>(p.PlacementRectangle()); });
        c.AddProperty<P>(
            "StaysOpen", TPropKind::Boolean, [](const P& p) { return p.StaysOpen(); },
            [](P& p, const TVariant& v) { p.SetStaysOpen(v.ToBool()); }, false);
        c.AddReference<P>(
            "Style", [](const P& p) { return static_cast<TPersistent*>(p.Style()); },
            [](P& p, TPersistent* v) { p.SetStyle(dynamic_cast<TvgResources*>(v)); });
        c.AddProperty<P>(
            "DragWithParent", TPropKind::Boolean, [](const P& p) { return p.DragWithParent(); },
            [](P& p, const TVariant& v) { p.SetDragWithParent(v.ToBool()); }, false);
        return c;
    }();
    return info;
}

const TClassInfo& TvgPopupForm::StaticClassInfo() {
    static const TClassInfo info("TvgPopupForm", &TvgForm::StaticClassInfo(), TComponent::Factory<TvgPopupForm>());
    return info;
}

const TClassInfo& TvgPopupItem::StaticClassInfo() {
    static const TClassInfo info = [] {
        using I = TvgPopupItem;
        TClassInfo c("TvgPopupItem", &TvgControl::StaticClassInfo(), TComponent::Factory<I>());
        c.AddEnum<I>(
            "Placement", kPlacementInfo, [](const I& i) { return int64_t(i.Placement()); },
            [](I& i, const TVariant& v) { i.SetPlacement(TvgPlacement(v.ToInt())); }, int64_t(vgPlacementBottom));
        c.AddProperty<I>(
            "HorizontalOffset", TPropKind::Float, [](const I& i) { return double(i.HorizontalOffset()); },
            [](I& i, const TVariant& v) { i.SetHorizontalOffset(float(v.ToFloat())); }, 0.0);
        c.AddProperty<I>(
            "VerticalOffset", TPropKind::Float, [](const I& i) { return double(i.VerticalOffset()); },
            [](I& i, const TVariant& v) { i.SetVerticalOffset(float(v.ToFloat())); }, 0.0);
        return c;
    }();
    return info;
}

void vgRegisterPopupClasses() {
    vgRegisterControlClasses();
    RegisterClass(TvgPopup::StaticClassInfo());
    RegisterClass(TvgPopupForm::StaticClassInfo());
    RegisterClass(TvgPopupItem::StaticClassInfo());
    // A context popup is shown modally where it was asked for, and closes like a menu.
    vgSetPopupModalProc([](TvgPopup* APopup, TvgPoint AScreenPosition) {
        if (!APopup) return;
        APopup->SetStaysOpen(false);
        APopup->SetPlacement(vgPlacementAbsolute);
        APopup->PlacementRectangle()->SetRect(
            vgRect(AScreenPosition.X, AScreenPosition.Y, AScreenPosition.X, AScreenPosition.Y));
        APopup->PopupModal();
    });
}
