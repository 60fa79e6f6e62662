// The scene window's input: the object under the mouse, capture and hover, moving and sizing the
// owner form, the wheel, dialog keys and Tab, hints, drops and the in-process drag.
#include <algorithm>
#include <cmath>

#include "EventLoop.h"
#include "Window.h"
#include "vg_control.h"
#include "vg_scene.h"

namespace {

// The object under a drag, one for all scenes (only one drag happens at a time).
TWeakRef<TvgVisualObject>& DragOverObject() {
    static TWeakRef<TvgVisualObject> o;
    return o;
}

bool IsSizeGrip(TvgVisualObject* O) { return dynamic_cast<IvgSizeGrip*>(O) != nullptr; }

bool gFocusMovingByTab = false;

// A Space key that did its work (a button clicked): the character that follows it is no text to
// type, wherever the click moved the focus (a box's field, the next editor).
bool gSpaceAnswered = false;

bool IsDialogKey(uint16_t k) {
    switch (k) {
    case vk::Escape:
    case vk::Return:
    case vk::Left:
    case vk::Up:
    case vk::Right:
    case vk::Down:
    case vk::Home:
    case vk::End:
    case vk::Add:
    case vk::Subtract: return true;
    default: return false;
    }
}

}  // namespace

TvgVisualObject* TvgCustomScene::ObjectAtPoint(float X, float Y) {
    if (!FChildren) return nullptr;
    for (auto it = FChildren->rbegin(); it != FChildren->rend(); ++it) {
        auto* v = dynamic_cast<TvgVisualObject*>(*it);
        if (!v) continue;  // a resource (path, brush, bitmap) beside the roots takes no input
        if (v->Visible() || FDesignTime)
            if (TvgVisualObject* o = v->ObjectByPoint(X, Y)) return o;
    }
    return nullptr;
}

float TvgCustomScene::SnapValue(float V) const {
    if (FSnapToGrid && FSnapGridSize != 0) return std::trunc(V / FSnapGridSize) * FSnapGridSize;
    return V;
}

// ---------------------------------------------------------------- mouse

void TvgCustomScene::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (!FDesignTime && !FEmbedded && !IsDesigning() && FWindow) FWindow->SetFocus();
    FUnsnapMousePos = vgPoint(float(X), float(Y));
    FMousePos = vgPoint(SnapValue(float(X)), SnapValue(float(Y)));
    FDownPos = FMousePos;
    FDesignGridLines.clear();
    if (FDesignTime) {
        DesignMouseDown(Button, Shift);
        return;
    }
    TvgVisualObject* o = ObjectAtPoint(FMousePos.X, FMousePos.Y);
    if (o && IsSizeGrip(o)) {
        BeginResize();
    } else if (o) {
        TWeakRef<TvgVisualObject> alive(o);
        const TvgPoint p = o->AbsoluteToLocal(FMousePos);
        o->MouseDown(Button, Shift, p.X, p.Y);
        if (alive && o->DragMode() == vgDragAutomatic) o->BeginAutoDrag();
    } else {
        BeginDrag();
    }
}

// Where the press was, in the owner form's client pixels: the point the form follows.
TvgPoint TvgCustomScene::CursorInOwner() const {
    return vgPoint(FUnsnapMousePos.X + float(FLeft), FUnsnapMousePos.Y + float(FTop));
}

void TvgCustomScene::BeginDrag() {
    TvgForm* f = ParentForm();
    if (f && f->Tag == 0xFFFF) return;
    auto* root = dynamic_cast<TvgVisualObject*>(Root());
    if (!Root() || (root && !root->Enabled())) return;
    FDragging = true;
    FDownPos = CursorInOwner();
}

void TvgCustomScene::BeginResize() {
    FResizing = true;
    FDownPos = CursorInOwner();
    TvgForm* f = ParentForm();
    FResizeSize =
        f ? vgPoint(float(f->ClientWidth()), float(f->ClientHeight())) : vgPoint(float(FWidth), float(FHeight));
    // A form the code made smaller than its minimum does not jump when the grip is taken.
    FResizeFloor =
        f ? vgPoint(float(std::min(f->MinWidth, f->ClientWidth())), float(std::min(f->MinHeight, f->ClientHeight())))
          : vgPoint(0, 0);
}

void TvgCustomScene::HoverTo(TvgVisualObject* O) {
    if (O == FHovered) return;
    if (TvgVisualObject* old = FHovered) {
        FHovered = nullptr;
        old->FMouseInObject = false;
        old->RemoveFreeNotify(this);
        old->MouseLeave();
    }
    if (!O) return;
    FHovered = O;
    O->FMouseInObject = true;
    O->AddFreeNotify(this);
    O->MouseEnter();
}

void TvgCustomScene::MouseMove(TShiftState Shift, int X, int Y) {
    int cursor = FLoadCursor;
    if (FDragging) {
        if (TvgForm* f = ParentForm()) {
            const float x = float(X + FLeft), y = float(Y + FTop);
            f->SetBounds(vgRound(double(f->Left()) + x - FDownPos.X), vgRound(double(f->Top()) + y - FDownPos.Y),
                         f->ClientWidth(), f->ClientHeight());
        }
        return;
    }
    if (FResizing) {
        FResizeSize.X = float(vgRound(double(FResizeSize.X) + X - FUnsnapMousePos.X));
        FResizeSize.Y = float(vgRound(double(FResizeSize.Y) + Y - FUnsnapMousePos.Y));
        // The size follows the cursor, but the form stops at its minimum.
        if (TvgForm* f = ParentForm())
            f->SetBounds(f->Left(), f->Top(), int(std::max(FResizeSize.X, FResizeFloor.X)),
                         int(std::max(FResizeSize.Y, FResizeFloor.Y)));
        if (FWindow) FWindow->SetCursor(cr::SizeNWSE);
        FUnsnapMousePos = vgPoint(float(X), float(Y));
        return;
    }
    FMousePos = vgPoint(SnapValue(float(X)), SnapValue(float(Y)));
    FUnsnapMousePos = vgPoint(float(X), float(Y));
    if (FDesignTime) {
        DesignMouseMove(Shift);
        return;
    }
    if (FCarrier.Active) {
        DragOverAt(FMousePos);
        return;
    }
    if (FCaptured) {
        const TvgPoint p = FCaptured->AbsoluteToLocal(FMousePos);
        FCaptured->MouseMove(Shift, p.X, p.Y, 0, 0);
        return;
    }
    if (TvgVisualObject* o = ObjectAtPoint(FMousePos.X, FMousePos.Y)) {
        if (FWindow) FWindow->SetHint(o->ShowHint() ? o->Hint() : std::string());
        cursor = IsSizeGrip(o) ? cr::SizeNWSE : o->Cursor();
        TWeakRef<TvgVisualObject> alive(o);
        HoverTo(o);
        if (alive) {
            const TvgPoint p = o->AbsoluteToLocal(FMousePos);
            o->MouseMove(Shift, p.X, p.Y, 0, 0);
        }
    } else {
        HoverTo(nullptr);
    }
    if (FWindow) FWindow->SetCursor(cursor);
    FDownPos = FMousePos;
}

void TvgCustomScene::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    (void)X, (void)Y;
    DesignMouseUp();
    FDragging = false;
    FResizing = false;
    if (FDesignTime) return;
    if (FCarrier.Active) {
        DragDropAt(FMousePos);
        EndVCLDrag();
        return;
    }
    // Routed at the last press or move, not at the release's own point.
    if (FCaptured) {
        const TvgPoint p = FCaptured->AbsoluteToLocal(FMousePos);
        FCaptured->MouseUp(Button, Shift, p.X, p.Y);
    } else if (TvgVisualObject* o = ObjectAtPoint(FMousePos.X, FMousePos.Y)) {
        const TvgPoint p = o->AbsoluteToLocal(FMousePos);
        o->MouseUp(Button, Shift, p.X, p.Y);
    }
}

void TvgCustomScene::MouseLeave() { HoverTo(nullptr); }

bool TvgCustomScene::DoMouseWheel(TShiftState Shift, int WheelDelta, TvgPoint MousePos) {
    (void)MousePos;  // routed at the last press or move
    bool handled = false;
    if (FDesignTime) return handled;
    if (FCaptured) {
        FCaptured->MouseWheel(Shift, WheelDelta, handled);
        return handled;
    }
    // Bubbles from the object under the mouse up to the first parent that handles it.
    for (TvgVisualObject* o = ObjectAtPoint(FMousePos.X, FMousePos.Y); o;
         o = dynamic_cast<TvgVisualObject*>(o->Parent())) {
        o->MouseWheel(Shift, WheelDelta, handled);
        if (handled) break;
    }
    return handled;
}

void TvgCustomScene::SetCaptured(TvgVisualObject* Value) {
    FCaptured = Value;
    if (FEmbedded || !FWindow) return;
    if (Value)
        FWindow->SetCapture();
    else
        FWindow->ReleaseCapture();
}

// ---------------------------------------------------------------- keys and focus

void TvgCustomScene::SetFocused(TvgVisualObject* Value) {
    if (Value == FFocused) return;
    if (TvgVisualObject* old = FFocused) {
        old->KillFocus();
        old->RemoveFreeNotify(this);
    }
    FFocused = Value;
    if (Value) {
        Value->EnterFocus();
        Value->AddFreeNotify(this);
    }
    UpdateTextInputRect();
}

void TvgCustomScene::KeyDown(uint16_t& Key, char32_t& KeyChar, TShiftState Shift) {
    // Enter goes first to a focused editor: a text box commits what was typed before a default
    // button reads it; a memo breaks its line and the key ends there.
    bool enterSeen = false;
    if (Key != 0) gSpaceAnswered = false;
    // A held key that acts acts once: its repeats reach only a focused editor that takes them, and
    // never the dialog keys' default or cancel button. The blank a dropped Space types goes too.
    if (FKeyRepeat && vgKeyActsOnce(Key)) {
        const bool space = Key == vk::Space, taken = FFocused && FFocused->TakesKeyRepeat(Key);
        if (taken) {
            FFocused->KeyDown(Key, KeyChar, Shift);
            UpdateTextInputRect();
        }
        gSpaceAnswered = space && !taken;
        Key = 0;
        return;
    }
    if (Key == vk::Return && FFocused && FFocused->TakesEnter()) {
        FFocused->KeyDown(Key, KeyChar, Shift);
        UpdateTextInputRect();
        if (Key == 0) return;
        enterSeen = true;
    }
    // Ctrl+Tab and Ctrl+PageUp/PageDown are offered first to the tab controls on the way.
    const bool tabSwitch = (Shift & ssCtrl) && (Key == vk::Tab || Key == vk::Prior || Key == vk::Next);
    if ((IsDialogKey(Key) || tabSwitch) && Root()) {
        if (auto* root = dynamic_cast<TvgVisualObject*>(Root())) root->DialogKey(Key, Shift);
        if (Key == 0) return;
    }
    if (Key == vk::Escape) {
        for (TComponent* c = Owner(); c; c = c->Owner())
            if (auto* f = dynamic_cast<TvgForm*>(c); f && f->Modal()) {
                f->SetModalResult(mrCancel);
                Key = 0;
                return;
            }
    }
    if (Key == vk::Tab && Root()) {
        Key = 0;
        MoveFocus((Shift & ssShift) != 0);
        return;
    }
    // F1 shows the hint of the control the keyboard is on, as the mouse resting on it would: what
    // only hovering showed is reachable by keys too.
    if (Key == vk::F1 && !Shift && FFocused && FFocused->ShowHint() && !FFocused->Hint().empty() && FWindow) {
        if (TWindowSystem* ws = TEventLoop::Instance().Windows()) {
            const TvgRect r = FFocused->AbsoluteRect();
            ws->ShowHintFor(*FWindow, FFocused->Hint(),
                            {int(std::trunc(r.Left)) + FLeft, int(std::trunc(r.Top)) + FTop,
                             int(std::trunc(r.Right)) + FLeft, int(std::trunc(r.Bottom)) + FTop});
        }
        Key = 0;
        return;
    }
    if (FFocused && !enterSeen) {
        const bool space = Key == vk::Space;
        FFocused->KeyDown(Key, KeyChar, Shift);
        gSpaceAnswered = space && Key == 0;
        UpdateTextInputRect();
    }
}

void TvgCustomScene::KeyRepeat(uint16_t& Key, char32_t& KeyChar, TShiftState Shift) {
    TWeakRef<TvgCustomScene> alive(this);  // a key may close the form the scene is on
    FKeyRepeat = true;
    KeyDown(Key, KeyChar, Shift);
    if (alive) FKeyRepeat = false;
}

void TvgCustomScene::KeyUp(uint16_t& Key, char32_t& KeyChar, TShiftState Shift) {
    if (FDesignTime && Key == vk::Delete && FSelected) {
        TvgVisualObject* s = FSelected;
        SetSelected(nullptr);
        delete s;
    }
    if (FFocused) FFocused->KeyUp(Key, KeyChar, Shift);
}

void TvgCustomScene::CharTyped(char32_t Ch, TShiftState Shift) {
    uint16_t key = 0;
    char32_t c = Ch;
    switch (Ch) {
    case 1:
    case 3:
    case 22:
    case 24:
    case 26: {
        const char32_t letter = U'a' + (Ch - 1);
        c = letter;
        KeyDown(key, c, Shift);
        key = 0;
        c = letter;
        KeyUp(key, c, Shift);
        return;
    }
    case 13: return;
    case U' ':
        if (gSpaceAnswered) {
            gSpaceAnswered = false;
            return;
        }
        KeyDown(key, c, Shift);
        return;
    default: KeyDown(key, c, Shift);
    }
}

// Tab walks every tab list of the tree, depth first; disabled, hidden and unfocusable entries
// are passed over. Tab also moves from the first to the second of only two entries.
void TvgCustomScene::MoveFocus(bool Backward) {
    auto* root = dynamic_cast<TvgVisualObject*>(Root());
    if (!root) return;
    std::vector<TvgVisualObject*> l;
    root->GetTabOrderList(l, true);
    const int count = int(l.size());
    int k = -1;
    for (int i = 0; i < count; ++i)
        if (l[size_t(i)] == FFocused) k = i;
    auto candidate = [&](int i) {
        TvgVisualObject* v = l[size_t(i)];
        return v->CheckParentVisible() && v->CanFocused() && v->GetAbsoluteEnabled();
    };
    TvgVisualObject* chosen = nullptr;
    if (!Backward) {
        const int s = k < 0 ? 0 : k + 1;
        for (int i = s; i < count && !chosen; ++i)
            if (candidate(i)) chosen = l[size_t(i)];
        for (int i = 0; i < s && !chosen; ++i)
            if (candidate(i)) chosen = l[size_t(i)];
    } else {
        const int s = k < 0 ? count : k;
        for (int i = s - 1; i >= 0 && !chosen; --i)
            if (candidate(i)) chosen = l[size_t(i)];
        for (int i = count - 1; i >= s && !chosen; --i)
            if (candidate(i)) chosen = l[size_t(i)];
    }
    if (chosen) {
        gFocusMovingByTab = true;
        chosen->SetFocus();
        gFocusMovingByTab = false;
    }
}

bool TvgCustomScene::FocusFirst(const std::function<bool(TvgVisualObject*)>& Accept) {
    auto* root = dynamic_cast<TvgVisualObject*>(Root());
    if (!root) return false;
    std::vector<TvgVisualObject*> l;
    root->GetTabOrderList(l, true);
    for (TvgVisualObject* v : l)
        if (v->CheckParentVisible() && v->CanFocused() && v->GetAbsoluteEnabled() && (!Accept || Accept(v))) {
            v->SetFocus();
            return true;
        }
    return false;
}

bool vgFocusMovingByTab() { return gFocusMovingByTab; }

bool vgKeyActsOnce(uint16_t Key) { return Key == vk::Return || Key == vk::Space || Key == vk::Escape; }

void TvgCustomScene::UpdateTextInputRect() {
    if (!FWindow || !FFocused) return;
    TvgPoint p = FFocused->LocalToAbsolute(vgPoint(0, 0));
    float h = 20;
    if (auto* caret = dynamic_cast<IvgCaretOwner*>(FFocused)) {
        const TvgRect r = caret->CaretRect();
        p = FFocused->LocalToAbsolute(vgPoint(r.Left, r.Top));
        h = std::max(1.0f, r.Bottom - r.Top);
    }
    const int x = int(std::trunc(p.X)) + FLeft, y = int(std::trunc(p.Y)) + FTop;
    FWindow->SetTextInputRect({x, y, x + 1, y + int(h)});
}

// ---------------------------------------------------------------- hints

bool TvgCustomScene::HintAt(float X, float Y, std::string& Hint, TvgRect& CursorRect) {
    TvgVisualObject* o = ObjectAtPoint(X, Y);
    if (!o || !o->ShowHint() || o->Hint().empty()) {
        Hint.clear();
        return false;
    }
    Hint = o->Hint();
    const TvgRect r = o->AbsoluteRect();
    CursorRect = vgRect(std::trunc(r.Left), std::trunc(r.Top), std::trunc(r.Right), std::trunc(r.Bottom));
    return true;
}

// ---------------------------------------------------------------- drops and the in-process drag

// The desktop delivers only the drop itself: the target is entered, asked and dropped on at once.
void TvgCustomScene::DropFiles(const std::vector<std::string>& Files, const std::string& Text, TvgPoint P) {
    auto* root = dynamic_cast<TvgVisualObject*>(Root());
    if (!root) return;
    TvgDragObject d;
    d.Files = Files;
    if (!Files.empty())
        d.Data = TVariant(Files.front());
    else if (!Text.empty())
        d.Data = TVariant(Text);
    TvgVisualObject* t = root->FindTarget(P, d);
    TvgVisualObject* over = DragOverObject().Get();
    if (t != over) {
        if (over) over->DragLeave();
        DragOverObject() = TWeakRef<TvgVisualObject>(t);
        if (t) t->DragEnter(d, P);
    }
    if (TvgVisualObject* target = DragOverObject().Get()) {
        bool accept = false;
        target->DragOver(d, P, accept);
        target->DragDrop(d, P);
    }
    DragOverObject() = {};
}

void TvgCustomScene::BeginVCLDrag(TPersistent* Source, TvgBitmap* ABitmap) {
    (void)ABitmap;  // no drag image
    FCarrier.Source = TWeakRef<TComponent>(dynamic_cast<TComponent*>(Source));
    FCarrier.Active = true;
}

void TvgCustomScene::DragOverAt(TvgPoint P) {
    auto* root = dynamic_cast<TvgVisualObject*>(Root());
    if (!root) return;
    TvgDragObject d;
    d.Source = FCarrier.Source.Get();
    TvgVisualObject* t = root->FindTarget(P, d);
    TvgVisualObject* over = DragOverObject().Get();
    if (FCarrier.Active && t && t == d.Source) {
        if (over) over->DragLeave();
        DragOverObject() = {};
        return;
    }
    bool accept = false;
    if (over) over->DragOver(d, P, accept);
    if (t != over) {
        if (over) over->DragLeave();
        DragOverObject() = TWeakRef<TvgVisualObject>(t);
        if (t) t->DragEnter(d, P);
    }
}

void TvgCustomScene::DragDropAt(TvgPoint P) {
    if (TvgVisualObject* over = DragOverObject().Get()) {
        TvgDragObject d;
        d.Source = FCarrier.Source.Get();
        over->DragDrop(d, P);
    }
    DragOverObject() = {};
}

// The end of a drag: the dragged object hears of it, unless it is gone.
void TvgCustomScene::EndVCLDrag() {
    TComponent* src = FCarrier.Source.Get();
    FCarrier = {};
    if (auto* v = dynamic_cast<TvgVisualObject*>(src)) v->DragEnd();
}
