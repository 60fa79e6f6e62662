// Painting of visual objects: children for the pending update rects, effects under and over an
// object, frames, and painting a subtree into another canvas.
#include <algorithm>
#include <climits>
#include <cmath>

#include "vg_bitmap.h"
#include "vg_canvas.h"
#include "vg_cast.h"
#include "vg_child_window.h"
#include "vg_designer.h"
#include "vg_effects.h"
#include "vg_visual.h"

namespace {

TvgVisualObject* AsVisual(TvgObject* o) { return vgAsVisual(o); }

// Whether an enabled effect of O (effects not disabled) has the flag that Test reads.
template <class F>
bool AnyEffect(TvgVisualObject* O, F Test) {
    if (O->DisableEffect()) return false;
    for (int i = 0; i < O->ChildrenCount(); ++i)
        if (auto* e = vgCastTo<TvgEffect>(O->GetChild(i)); e && e->Enabled() && Test(*e)) return true;
    return false;
}

// Whether the full extent of P's children lies inside their update rects, so that the union adds
// nothing: their update rects were computed with updates on and no visual ancestor cut them.
bool ExtentsWithin(TvgVisualObject* P) {
    IvgScene* s = P->Scene();
    if (!s || s->GetDisableUpdate()) return false;
    for (TvgVisualObject* p = P; p; p = AsVisual(p->Parent()))
        if (p->ClipChildren()) return false;
    return true;
}

bool MeetsPending(IvgScene* S, const TvgRect& R) {
    for (int i = 0, n = S->GetUpdateRectsCount(); i < n; ++i)
        if (vgRectsIntersect(R, S->GetUpdateRectItem(i))) return true;
    return false;
}

// The scene's pending rects as a parent's pass over its children finds them, read once instead of
// through the scene for every child. Requests made meanwhile are only ever added behind, so while
// the count is the same the copy holds; else the scene is asked again.
class PendingRects {
public:
    explicit PendingRects(IvgScene* S) : s_(S), n_(S->GetUpdateRectsCount()) {
        if (n_ > kMax) return;
        for (int i = 0; i < n_; ++i) rects_[i] = S->GetUpdateRectItem(i);
    }
    bool Meet(const TvgRect& R) const {
        if (n_ > kMax || s_->GetUpdateRectsCount() != n_) return MeetsPending(s_, R);
        for (int i = 0; i < n_; ++i) {
            const TvgRect& p = rects_[i];
            if (!(R.Left > p.Right || R.Right < p.Left || R.Top > p.Bottom || R.Bottom < p.Top)) return true;
        }
        return false;
    }

private:
    static constexpr int kMax = 24;  // a pass draws more than 20 as their union
    IvgScene* s_;
    int n_;
    TvgRect rects_[kMax];
};

void DrawFrame(TvgCanvas* C, const TvgRect& Local, uint32_t Color, float Thickness, TvgStrokeDash Dash) {
    TvgRect r = Local;
    vgInflateRect(r, -1, -1);
    const TvgBrushStyle style = C->Stroke().Style();
    const uint32_t color = C->Stroke().GetSolidColor();
    const float thickness = C->StrokeThickness;
    const TvgStrokeDash dash = C->StrokeDash();
    C->Stroke().SetStyle(vgBrushSolid);
    C->Stroke().SetSolidColor(Color);
    C->StrokeThickness = Thickness;
    C->SetStrokeDash(Dash);
    C->DrawRect(r, 1, 1, AllCorners, 1);
    C->Stroke().SetStyle(style);
    C->Stroke().SetSolidColor(color);
    C->StrokeThickness = thickness;
    C->SetStrokeDash(dash);
}

// The limit a long list set for the coming pass over its content's children.
thread_local const TvgVisualObject* gLimitParent = nullptr;
thread_local int gLimitFrom = 0, gLimitTo = 0;

}  // namespace

void vgLimitNextChildPaint(const TvgVisualObject* Parent, int From, int To) {
    gLimitParent = Parent;
    gLimitFrom = From;
    gLimitTo = To;
}

TvgCanvas* TvgVisualObject::Canvas() {
    if (FTempCanvas) return FTempCanvas;
    return Scene() ? Scene()->GetCanvas() : nullptr;
}

void TvgVisualObject::PaintChildren() {
    int from = 0, to = INT_MAX;
    if (gLimitParent) {
        if (gLimitParent == this) {
            from = std::max(0, gLimitFrom);
            to = gLimitTo;
        }
        gLimitParent = nullptr;
    }
    IvgScene* s = Scene();
    if (!s || ChildrenCount() == 0) return;
    TvgCanvas* canvas = Canvas();
    if (!canvas) return;
    const bool design = s->GetDesignTime();
    const bool extentsWithin = ExtentsWithin(this);
    const PendingRects pending(s);
    for (int i = from; i < to && i < ChildrenCount(); ++i) {
        TvgVisualObject* c = AsVisual(GetChild(i));
        if (!c || !PaintsChild(c)) continue;
        if (!(c->FVisible || (design && !c->FLocked))) continue;
        if (design && c->FDesignHide) continue;
        const TvgRect ur = c->GetUpdateRect();
        if (vgRectWidth(ur) == 0 || vgRectHeight(ur) == 0) continue;
        if (c->Scene() != s) c->SetScene(s);
        if (FClipChildren && !vgRectsIntersect(ur, GetUpdateRect())) continue;
        auto beyond = [&] {
            if (extentsWithin && !c->IsLoading()) return false;
            const TvgRect all = vgUnionRect(ur, c->FullExtent());
            const bool same =
                all.Left == ur.Left && all.Top == ur.Top && all.Right == ur.Right && all.Bottom == ur.Bottom;
            return !same && pending.Meet(all);
        };
        const bool draw = design || c->FInPaintTo || pending.Meet(ur) || beyond();
        if (draw) {
            uint32_t clipState = 0;
            const bool clipped = FClipChildren && c->FCanClipped;
            if (clipped) {
                clipState = canvas->SaveCanvas();
                canvas->SetMatrix(GetAbsoluteMatrix());
                canvas->IntersectClipRect(GetClipRect());
            }
            canvas->SetMatrix(c->GetAbsoluteMatrix());
            c->BeforePaint();
            if (c->FHasEffect && !AnyEffect(c, [](TvgEffect& e) { return e.AfterPaint; })) {
                c->ApplyEffect();
                canvas->SetMatrix(c->GetAbsoluteMatrix());
            }
            if (!(c->FHasEffect && AnyEffect(c, [](TvgEffect& e) { return e.DisablePaint; })))
                c->PaintEffectsAndSelf(canvas);
            c->AfterPaint();
            if (GlobalDesigner && Owner() && s->GetSelected() != c && GlobalDesigner->IsSelected(s->GetOwner(), c))
                DrawFrame(canvas, c->GetLocalRect(), 0xB200CC5A, 1, vgDashDash);
            if (c->FIsDragOver && !c->FDragDisableHighlight)
                DrawFrame(canvas, c->GetLocalRect(), 0xB2005ACC, 3, vgDashSolid);
            if (clipped) canvas->RestoreCanvas(clipState);
        }
        if (c->FHasEffect && AnyEffect(c, [](TvgEffect& e) { return e.AfterPaint; })) c->ApplyEffect();
    }
}

// Step d of a child's painting: its own look (clipped as it asks) and its children.
void TvgVisualObject::PaintEffectsAndSelf(TvgCanvas* C) {
    // At most two states: one for a child that cuts its parent, one for clipping the children.
    uint32_t states[2];
    int saved = 0;
    for (int i = 0, n = ClipParentCount() > 0 ? ChildrenCount() : 0; i < n; ++i)
        if (TvgVisualObject* v = AsVisual(GetChild(i)); v && v->FClipParent) {
            states[saved++] = C->SaveCanvas();
            C->SetMatrix(v->GetAbsoluteMatrix());
            C->ExcludeClipRect(v->GetLocalRect());
            C->SetMatrix(GetAbsoluteMatrix());
            break;
        }
    if (FClipChildren) {
        states[saved++] = C->SaveCanvas();
        C->IntersectClipRect(GetClipRect());
    }
    if (OnBeforePaint) OnBeforePaint(this, C, GetLocalRect());
    Paint();
    while (saved > 0) C->RestoreCanvas(states[--saved]);
    PaintChildren();
    if (OnPaint) OnPaint(this, C, GetLocalRect());
}

void TvgVisualObject::ApplyEffect() {
    IvgScene* s = Scene();
    if (ChildrenCount() == 0 || !s || FDisableEffect || !FHasEffect) return;
    TvgCanvas* canvas = Canvas();
    if (!canvas) return;
    // Of this canvas's state only the matrix changes here (the pictures are painted on canvases of
    // their own), and a whole state saved costs more than drawing a cached picture.
    const TvgMatrix state = canvas->Matrix();
    const TvgPoint scale = GetAbsoluteScale();
    const TvgRect local = GetLocalRect();
    const bool fast = FRotateAngle == 0;
    // The picture was painted with the object's own opacity already: only what lies above it
    // (the parents, the disabled dimming) is applied when it is drawn.
    const float drawOpacity = FOpacity > 0 ? std::min(1.0f, GetAbsoluteOpacity() / FOpacity) : 0.0f;
    for (int i = 0; i < ChildrenCount(); ++i) {
        auto* e = vgCastTo<TvgEffect>(GetChild(i));
        if (!e || !e->Enabled()) continue;
        // Each effect keeps its own picture, so that a second effect does not draw the first's.
        if (FUpdateEffects || !e->Cache) {
            TvgRect r = e->GetRect(local);
            vgScaleRect(r, scale.X, scale.Y);
            const int w = int(std::trunc(vgRectWidth(r))), h = int(std::trunc(vgRectHeight(r)));
            if (w <= 0 || h <= 0) continue;
            if (!e->Cache) e->Cache = std::make_unique<TvgBitmap>(w, h);
            if (e->Cache->Width() != w || e->Cache->Height() != h) e->Cache->SetSize(w, h);
            TvgCanvas* bc = e->Cache->GetCanvas();
            if (!bc) continue;
            const uint32_t bs = bc->SaveCanvas();
            bc->BeginScene();
            bc->Clear(0);
            bc->SetMatrix(IdentityMatrix);
            const TvgPoint o = e->GetOffset();
            TvgRect at = vgRect(o.X, o.Y, o.X + FWidth, o.Y + FHeight);
            vgScaleRect(at, scale.X, scale.Y);
            PaintTo(bc, at);
            bc->EndScene();
            bc->RestoreCanvas(bs);
            e->ProcessEffect(bc, *e->Cache, scale.X);
        }
        TvgRect r = e->GetRect(local);
        canvas->SetMatrix(GetAbsoluteMatrix());
        canvas->DrawBitmap(*e->Cache, vgRect(0, 0, float(e->Cache->Width()), float(e->Cache->Height())), r, drawOpacity,
                           fast);
    }
    FUpdateEffects = false;
    canvas->SetMatrix(state);
}

void TvgVisualObject::PaintTo(TvgCanvas* ACanvas, const TvgRect& ARect, TvgObject* AParent) {
    IvgScene* s = Scene();
    if (!s || !ACanvas || FWidth * FHeight == 0) return;
    const bool updatesWereOff = s->GetDisableUpdate();
    const bool guard = FDisableAlign;
    TvgCanvas* oldTemp = FTempCanvas;
    s->SetDisableUpdate(true);
    FDisableAlign = true;
    auto markPainting = [](auto& self, TvgVisualObject* o, bool v) -> void {
        o->FInPaintTo = v;
        for (int i = 0; i < o->ChildrenCount(); ++i)
            if (TvgVisualObject* c = AsVisual(o->GetChild(i))) self(self, c, v);
    };
    markPainting(markPainting, this, true);
    SetTempCanvas(ACanvas);
    const uint32_t state = ACanvas->SaveCanvas();
    const TvgPoint pos = FPosition.GetPoint(), scale = FScale.GetPoint();
    const float angle = FRotateAngle;
    const bool hadParentOverride = FPaintParentSet;
    TvgObject* oldOverride = FPaintParent;

    // The object is painted as if it hung below AParent; the tree itself is left alone.
    auto quiet = [](TvgPosition& p, TvgPoint v) {
        auto h = std::move(p.OnChange);
        p.SetPoint(v);
        p.OnChange = std::move(h);
    };
    auto restore = [&] {
        FPaintParentSet = hadParentOverride;
        FPaintParent = oldOverride;
        FRotateAngle = angle;
        quiet(FPosition, pos);
        quiet(FScale, scale);
        MatrixChanged(this);
        RecalcUpdateRect();
        RecalcAbsolute();
        GetAbsoluteMatrix();
        RecalcOpacity();
        RecalcEnabled();
        markPainting(markPainting, this, false);
        FDisableAlign = guard;
        ACanvas->RestoreCanvas(state);
        SetTempCanvas(oldTemp);
        // Back to the state found: a caller that switched updates off keeps them off.
        s->SetDisableUpdate(updatesWereOff);
    };
    try {
        FPaintParentSet = true;
        FPaintParent = AParent;
        RecalcOpacity();
        RecalcEnabled();
        quiet(FPosition, ARect.TopLeft());
        quiet(FScale, {vgRectWidth(ARect) / FWidth, vgRectHeight(ARect) / FHeight});
        FRotateAngle = 0;
        MatrixChanged(this);
        ACanvas->SetMatrix(GetAbsoluteMatrix());
        BeforePaint();
        Paint();
        AfterPaint();
        PaintChildren();
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

TvgBitmap* TvgVisualObject::MakeScreenshot() {
    const int w = vgRound(FWidth), h = vgRound(FHeight);
    if (w <= 0 || h <= 0) return nullptr;
    auto bmp = std::make_unique<TvgBitmap>(w, h);
    bmp->Clear(0);
    if (TvgCanvas* c = bmp->GetCanvas()) {
        c->BeginScene();
        PaintTo(c, vgRect(0, 0, float(w), float(h)));
        c->EndScene();
    }
    return bmp.release();
}

// The drag image: the object's screenshot, no larger than 512 x 512, at 0.7 opacity.
void TvgVisualObject::BeginAutoDrag() {
    std::unique_ptr<TvgBitmap> shot(MakeScreenshot());
    if (!shot || !Scene()) return;
    TvgRect r = vgRect(0, 0, float(shot->Width()), float(shot->Height()));
    if (shot->Width() > 512 || shot->Height() > 512) vgFitRect(r, vgRect(0, 0, 512, 512));
    TvgBitmap image(std::max(1, vgRound(vgRectWidth(r))), std::max(1, vgRound(vgRectHeight(r))));
    image.Clear(0);
    if (TvgCanvas* c = image.GetCanvas()) {
        c->BeginScene();
        c->DrawBitmap(*shot, vgRect(0, 0, float(shot->Width()), float(shot->Height())),
                      vgRect(0, 0, float(image.Width()), float(image.Height())), 0.7f, true);
        c->EndScene();
    }
    Scene()->BeginVCLDrag(this, &image);
}
