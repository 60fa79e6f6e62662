// The scene window as the editor of its tree in a form designer: selection, the frame with its
// grips, moving with snapping to the grid and to the siblings' lines, turning, resizing, placing
// into another object, inserting and deleting, the overlays, and the streamed design switches.
#include <algorithm>
#include <cmath>

#include "EventLoop.h"
#include "Window.h"
#include "vg_control.h"
#include "vg_designer.h"
#include "vg_popup.h"
#include "vg_scene.h"

namespace {

// Opaque colours for the selection frame and its outlines, for a grip under the mouse, and for the
// outline and label of the object a drag would place into.
constexpr uint32_t kFrameColor = 0xFF1072C5u, kHotColor = 0xFFFF0000u, kPlaceColor = 0xFF5B91DEu;

// Halves are rounded to whole units, so with whole positions a centre stays whole and the exact
// comparisons in GuideLines agree with the targets computed in SnapSelectionToLines.
float RoundHalf(float v) { return float(vgRound(double(v))); }

// The static lives inside the function, so it is constructed at the first call and can be set even
// from another unit's static initialiser.
TvgDesignPopupProc& DesignPopupProc() {
    static TvgDesignPopupProc proc;
    return proc;
}

// Gives nullptr both for an object without a parent and for one whose parent is not visual;
// callers rely on that to leave out the parent's coordinates.
TvgVisualObject* VisualParentOf(TvgVisualObject* o) { return dynamic_cast<TvgVisualObject*>(o->Parent()); }

// The test order of a press, and of the hover flags.
constexpr TvgDesignGrip kGrips[] = {TvgDesignGrip::Rotate,     TvgDesignGrip::LeftTop,     TvgDesignGrip::RightTop,
                                    TvgDesignGrip::LeftBottom, TvgDesignGrip::RightBottom, TvgDesignGrip::Top,
                                    TvgDesignGrip::Bottom,     TvgDesignGrip::Left,        TvgDesignGrip::Right};

// The lines the overlay may draw between the selected object S and a guide G (in their parent's
// coordinates), each with whether S and G share it now.
struct GuideLine {
    // The point a belongs to S and b to G. Only when the two share the line does a-b run straight
    // along one axis; otherwise it is slanted.
    TvgPoint a, b;
    bool shared;
};
// Sharing is tested with exact equality, which works because SnapSelectionToLines moves S exactly
// onto the line. With S at x 10, 20 wide, and G at x 30, 10 + 20 == 30 marks the fifth entry as
// shared, and it runs from (30, S's top) to (30, G's top). Unshared entries are returned as well,
// since InvalidateGridLines covers them all.
std::vector<GuideLine> GuideLines(TvgVisualObject& s, TvgVisualObject& g) {
    const float sx = s.Position()->X(), sy = s.Position()->Y(), sw = s.Width(), sh = s.Height();
    const float gx = g.Position()->X(), gy = g.Position()->Y(), gw = g.Width(), gh = g.Height();
    const float scy = sy + RoundHalf(sh / 2), gcy = gy + RoundHalf(gh / 2);
    const float scx = sx + RoundHalf(sw / 2), gcx = gx + RoundHalf(gw / 2);
    return {
        {vgPoint(scx, scy), vgPoint(gcx, gcy), scy == gcy},                // vertical centres
        {vgPoint(scx, scy), vgPoint(gcx, gcy), scx == gcx},                // horizontal centres
        {vgPoint(sx, sy), vgPoint(gx, gy), sx == gx},                      // left edges
        {vgPoint(sx, sy), vgPoint(gx, gy), sy == gy},                      // top edges
        {vgPoint(sx + sw, sy), vgPoint(gx, gy), sx + sw == gx},            // G's left at S's right
        {vgPoint(sx, sy + sh), vgPoint(gx, gy), sy + sh == gy},            // G's top at S's bottom
        {vgPoint(sx, sy), vgPoint(gx + gw, gy), gx + gw == sx},            // G's right at S's left
        {vgPoint(sx, sy), vgPoint(gx, gy + gh), gy + gh == sy},            // G's bottom at S's top
        {vgPoint(sx + sw, sy), vgPoint(gx + gw, gy), sx + sw == gx + gw},  // right edges
        {vgPoint(sx, sy + sh), vgPoint(gx, gy + gh), sy + sh == gy + gh},  // bottom edges
    };
}

}  // namespace

// The rects are in the object's own coordinates, so a mouse point must go through AbsoluteToLocal
// first; that makes the test work for turned objects too. Each is 6 units square, centred on a
// corner or the middle of an edge, with the turning grip centred 10 units above the top edge. For
// W = 100 that one is (47, -13, 53, -7).
TvgRect vgDesignGripRect(TvgDesignGrip G, float W, float H) {
    switch (G) {
    case TvgDesignGrip::Rotate: return vgRect(W / 2 - 3, -13, W / 2 + 3, -7);
    case TvgDesignGrip::LeftTop: return vgRect(-3, -3, 3, 3);
    case TvgDesignGrip::RightTop: return vgRect(W - 3, -3, W + 3, 3);
    case TvgDesignGrip::LeftBottom: return vgRect(-3, H - 3, 3, H + 3);
    case TvgDesignGrip::RightBottom: return vgRect(W - 3, H - 3, W + 3, H + 3);
    case TvgDesignGrip::Top: return vgRect(W / 2 - 3, -3, W / 2 + 3, 3);
    case TvgDesignGrip::Bottom: return vgRect(W / 2 - 3, H - 3, W / 2 + 3, H + 3);
    case TvgDesignGrip::Left: return vgRect(-3, H / 2 - 3, 3, H / 2 + 3);
    case TvgDesignGrip::Right: return vgRect(W - 3, H / 2 - 3, W + 3, H / 2 + 3);
    case TvgDesignGrip::None: break;
    }
    return vgRect(0, 0, 0, 0);
}

// ---------------------------------------------------------------- selection and properties

void TvgCustomScene::SetSelected(TvgVisualObject* Value) {
    // Nothing happens for the same object, so DesignChangeSelection is not called again. On a
    // change the whole scene is added to the update rects, because the grips reach outside the
    // bounds of the object they belong to.
    if (Value == FSelected) return;
    if (FSelected) FSelected->Repaint();
    FSelected = Value;
    if (Value) Value->Repaint();
    if (DesignChangeSelection) DesignChangeSelection(this);
    AddUpdateRect(vgRect(0, 0, float(FWidth), float(FHeight)));
    DrawUpdateRects();
}

// Selects on behalf of a caller: an object that is not visual, has no scene or sits in another
// scene is ignored, and unlike SetSelected this does not call DesignChangeSelection.
void TvgCustomScene::DesignSelect(TvgObject* AObject) {
    auto* v = dynamic_cast<TvgVisualObject*>(AObject);
    if (!v || !v->Scene() || v->Scene()->GetComponent() != this) return;
    FSelected = v;
    v->DesignSelect();
    AddUpdateRect(vgRect(0, 0, 10000, 10000));
    DrawUpdateRects();
}

void TvgCustomScene::SetDesignSnapGridShow(bool Value) {
    if (Value == FSnapGridShow) return;
    FSnapGridShow = Value;
    InvalidateWhole();
}

// The rects collected so far can be dropped because the one added here spans the whole scene.
void TvgCustomScene::InvalidateWhole() {
    FUpdateRects.clear();
    AddUpdateRect(vgRect(0, 0, float(FWidth), float(FHeight)));
}

// Zero and negative sizes become 0.01, which keeps the grid step positive. The scene needs
// repainting only while the grid is showing.
void TvgCustomScene::SetDesignSnapGridSize(float Value) {
    if (Value < 0.01f) Value = 0.01f;
    if (Value == FSnapGridSize) return;
    FSnapGridSize = Value;
    if (FSnapGridShow) AddUpdateRect(vgRect(0, 0, float(FWidth), float(FHeight)));
}

// The readers write the fields directly and so request no repaint while streaming. The grid's
// visibility is taken only at design time: a stored true loads as false in a running program.
void TvgCustomScene::DefineProperties(TFiler& Filer) {
    TComponent::DefineProperties(Filer);
    Filer.DefineProperty(
        "DesignSnapGridShow", [this](const TVariant& v) { FSnapGridShow = FDesignTime && v.ToBool(); },
        [this] { return TVariant(FSnapGridShow); }, true);
    Filer.DefineProperty(
        "DesignSnapToGrid", [this](const TVariant& v) { FSnapToGrid = v.ToBool(); },
        [this] { return TVariant(FSnapToGrid); }, true);
    Filer.DefineProperty(
        "DesignSnapToLines", [this](const TVariant& v) { FSnapToLines = v.ToBool(); },
        [this] { return TVariant(FSnapToLines); }, true);
}

// The position is kept in FPopupPos as well as handed to the menu, because InsertObject later puts
// the new object where the menu was opened. A scene's own OnDesignPopup takes precedence over the
// procedure shared by all scenes.
void TvgCustomScene::OpenDesignPopup() {
    if (!FDesignPopupEnabled) return;
    int x = 0, y = 0;
    if (TEventLoop::Instance().Windows() && FWindow)
        vgPopupCursorPos(x, y);  // where the menu's popups will see it
    else {
        const TvgPoint p = LocalToScreen(FUnsnapMousePos);
        x = int(p.X);
        y = int(p.Y);
    }
    FPopupPos = vgPoint(float(x), float(y));
    if (OnDesignPopup)
        OnDesignPopup(*this, FPopupPos);
    else if (const TvgDesignPopupProc& proc = DesignPopupProc())
        proc(*this, FPopupPos);
}

// One procedure serves all scenes that have no OnDesignPopup; setting another replaces it, and an
// empty one leaves those scenes without a menu.
void vgSetDesignPopupProc(TvgDesignPopupProc Proc) { DesignPopupProc() = std::move(Proc); }

void TvgCustomScene::ClearDesignModes() {
    FMoving = false;
    FGrip = TvgDesignGrip::None;
}

// An empty scene claims every point so that a press can reach DesignMouseDown, which creates the
// root. While an object is moved or dragged by a corner every point is claimed too, as the mouse
// may be over nothing. Otherwise the point must be on an object or inside the selected object's
// absolute rect.
bool TvgCustomScene::DesignHitTest(int X, int Y) {
    const bool corner = FGrip == TvgDesignGrip::LeftTop || FGrip == TvgDesignGrip::RightTop ||
                        FGrip == TvgDesignGrip::LeftBottom || FGrip == TvgDesignGrip::RightBottom;
    if (Count() == 0 || FMoving || corner || ObjectAtPoint(float(X), float(Y))) return true;
    return FSelected && vgPtInRect(vgPoint(float(X), float(Y)), FSelected->AbsoluteRect());
}

// ---------------------------------------------------------------- mouse at design time

void TvgCustomScene::DesignMouseDown(TMouseButton Button, TShiftState Shift) {
    // The first press in an empty scene creates its background, and the same press then goes on to
    // the selection below.
    if (Count() == 0) {
        auto* root = new TvgBackground(Owner());
        if (GlobalDesigner) root->SetName(GlobalDesigner->UniqueName(Owner(), "Root"));
        AddObject(root);
        RealignRoot();
    }
    if (Button == mbRight) OpenDesignPopup();
    // Grips are tried before the objects because they stick out of the selected object and may lie
    // over its neighbours. The first hit in the order of kGrips wins and ends the press, so the
    // object beneath is not selected.
    if (TvgVisualObject* s = FSelected; s && !s->DisableDesignResize) {
        const TvgPoint m = s->AbsoluteToLocal(FUnsnapMousePos);
        for (TvgDesignGrip g : kGrips)
            if (vgPtInRect(m, vgDesignGripRect(g, s->Width(), s->Height()))) {
                if (GlobalDesigner) GlobalDesigner->SelectObject(Owner(), s, {});
                if (DesignChangeSelection) DesignChangeSelection(this);
                FGrip = g;
                FMoving = false;
                return;
            }
    }
    TvgVisualObject* o = ObjectAtPoint(FUnsnapMousePos.X, FUnsnapMousePos.Y);
    if (!o) return;
    // A double click counts only on the object already selected. A single press on that object
    // falls to the last branch, which starts a move.
    if (o == FSelected && (Shift & ssDouble)) {
        o->DesignClick();
    } else if ((Shift & ssCtrl) && o != FSelected) {
        auto it = std::find(FSelection.begin(), FSelection.end(), o);
        if (it != FSelection.end())
            *it = FSelected;
        else
            FSelection.push_back(o);
        // FSelected stays the main object and the list goes along as the additional ones; this
        // branch starts no move.
        if (GlobalDesigner)
            GlobalDesigner->SelectObject(Owner(), FSelected,
                                         std::vector<TvgObject*>(FSelection.begin(), FSelection.end()));
    } else {
        // A plain press drops the multiple selection and selects and starts moving in one go, so
        // the object can be dragged without a second press. The old object is repainted before
        // FSelected changes, the new one after.
        FSelection.clear();
        if (TvgVisualObject* old = FSelected) {
            old->RecalcUpdateRect();
            old->Repaint();
        }
        FSelected = o;
        o->DesignSelect();
        if (GlobalDesigner) GlobalDesigner->SelectObject(Owner(), o, {});
        if (DesignChangeSelection) DesignChangeSelection(this);
        o->RecalcUpdateRect();
        o->Repaint();
        FMoving = true;
    }
}

void TvgCustomScene::DesignMouseMove(TShiftState Shift) {
    TvgVisualObject* s = FSelected;
    if (s) {
        const TvgPoint m = s->AbsoluteToLocal(FUnsnapMousePos);
        for (TvgDesignGrip g : kGrips) {
            const TvgRect r = vgDesignGripRect(g, s->Width(), s->Height());
            const bool hot = vgPtInRect(m, r);
            // Only a grip whose state changes is repainted, so moving the mouse elsewhere costs no
            // drawing here.
            if (hot == FHot[int(g)]) continue;
            FHot[int(g)] = hot;
            const TvgPoint a = s->LocalToAbsolute(vgPoint(r.Left, r.Top));
            const TvgPoint b = s->LocalToAbsolute(vgPoint(r.Right, r.Bottom));
            // In a turned object the transformed corners may change sides, hence the normalising.
            // The margin of 2 takes in the outline and the half unit by which the painted grips
            // are set off from these rects.
            TvgRect q = vgNormalizeRect(vgRect(a.X, a.Y, b.X, b.Y));
            vgInflateRect(q, 2, 2);
            AddUpdateRect(q);
        }
    }
    const bool left = (Shift & ssLeft) != 0;
    // The guide lines drawn at the old place go with it.
    if (left && s && (FMoving || FGrip > TvgDesignGrip::Rotate)) InvalidateGridLines();
    if (left && s && FMoving) {
        // The distance is the one since the last move, as FDownPos is reset at the end of each
        // call. It is reset to FMousePos while the distance is measured to FUnsnapMousePos, so
        // what snapping held back is carried into the next move and not lost.
        TvgVector d = vgVector(FUnsnapMousePos.X - FDownPos.X, FUnsnapMousePos.Y - FDownPos.Y, 0);
        TvgVisualObject* p = VisualParentOf(s);
        // Position is in the parent's coordinates, so the movement is converted as a vector, which
        // ignores the parent's offset but follows its turning and scale.
        d = (p ? p : s)->AbsoluteToLocalVector(d);
        s->Position()->SetX(SnapValue(s->Position()->X() + d.X));
        s->Position()->SetY(SnapValue(s->Position()->Y() + d.Y));
        // Runs after the grid snapping, so a sibling's line within reach overrides the grid.
        SnapSelectionToLines(true);
        // The selected object cannot be its own target.
        const bool locked = s->Locked();
        s->SetLocked(true);
        const bool hit = s->HitTest();
        s->SetHitTest(false);
        TvgVisualObject* t = ObjectAtPoint(FUnsnapMousePos.X, FUnsnapMousePos.Y);
        s->SetHitTest(hit);
        s->SetLocked(locked);
        bool inside = false;  // a child of S: placing S there would make a loop
        for (TvgObject* a = t; a && !inside; a = a->Parent()) inside = a == s;
        if (t && !inside && t != s->Parent()) {
            // The candidate is only marked for the overlay here; with Alt held the object changes
            // its parent at once, still in the middle of the drag.
            if (FDesignPlaceObject) FDesignPlaceObject->Repaint();
            FDesignPlaceObject = t;
            t->RecalcUpdateRect();
            t->Repaint();
            if (Shift & ssAlt) {
                // The absolute corner must be read before SetParent, which changes what the
                // object's coordinates are relative to. An object at absolute (15, 25) placed into
                // a parent lying untransformed at (10, 10) gets the position (5, 15) and stays
                // where it is on screen.
                const TvgPoint a = s->LocalToAbsolute(vgPoint(0, 0));
                s->SetParent(t);
                s->SetPosition(t->AbsoluteToLocal(a));
            }
        } else {
            // Over empty space, the present parent or a child of the selected object there is no
            // candidate, and an earlier one loses its outline.
            if (FDesignPlaceObject) FDesignPlaceObject->Repaint();
            FDesignPlaceObject = nullptr;
        }
    }
    // The angle between the directions from the centre to the last and to the present mouse point
    // is added to the rotation, move by move.
    if (left && s && FGrip == TvgDesignGrip::Rotate) {
        const TvgPoint c = vgPoint(s->Width() / 2, s->Height() / 2);
        const TvgPoint p1 = s->AbsoluteToLocal(FDownPos), p2 = s->AbsoluteToLocal(FMousePos);
        const TvgVector v1 = vgVector(p1.X - c.X, p1.Y - c.Y), v2 = vgVector(p2.X - c.X, p2.Y - c.Y);
        // Rounding can push the cosine slightly past 1, where acos gives no number; the clamp
        // prevents that, and the finite check below drops any other angle that is not a number.
        const float cosine = std::clamp(vgVectorAngleCosine(v2, v1), -1.0f, 1.0f);
        // acos gives 0 to 180 degrees without a direction, so the sign comes from the cross
        // product. Turning from (0, -10), straight up, to (10, 0) gives 10 * -10 - 0 * 0 = -100,
        // which is below zero, so 90 degrees are added.
        const float a = vgRadToDeg(std::acos(cosine));
        if (std::isfinite(a) && a != 0)
            s->SetRotateAngle(vgVectorCrossProductZ(v2, v1) < 0 ? s->RotateAngle() + a : s->RotateAngle() - a);
    }
    // The comparison selects the resizing grips, so None and Rotate must stay ahead of them in
    // TvgDesignGrip.
    if (left && s && FGrip > TvgDesignGrip::Rotate) {
        const TvgRect b = s->BoundsRect();
        // Besides snapping the point, this call collects the siblings whose guide lines are shown
        // during the resize.
        const TvgPoint p = SnapPointToLines(s->AbsoluteToLocal(FMousePos));
        TvgRect r = b;
        // A grip replaces only the edges it holds. With b at (0, 0, 100, 50), the right grip
        // dragged to P.X = 120 gives (0, 0, 120, 50).
        switch (FGrip) {
        case TvgDesignGrip::LeftTop: r = vgRect(p.X, p.Y, b.Right, b.Bottom); break;
        case TvgDesignGrip::RightTop: r = vgRect(b.Left, p.Y, p.X, b.Bottom); break;
        case TvgDesignGrip::LeftBottom: r = vgRect(p.X, b.Top, b.Right, p.Y); break;
        case TvgDesignGrip::RightBottom: r = vgRect(b.Left, b.Top, p.X, p.Y); break;
        case TvgDesignGrip::Top: r = vgRect(b.Left, p.Y, b.Right, b.Bottom); break;
        case TvgDesignGrip::Bottom: r = vgRect(b.Left, b.Top, b.Right, p.Y); break;
        case TvgDesignGrip::Left: r = vgRect(p.X, b.Top, b.Right, b.Bottom); break;
        case TvgDesignGrip::Right: r = vgRect(b.Left, b.Top, p.X, b.Bottom); break;
        default: break;
        }
        s->SetBoundsRect(r);
    }
    // FMousePos already includes the shift made by SnapSelectionToLines, so the next move starts
    // from the snapped place.
    FDownPos = FMousePos;
}

void TvgCustomScene::DesignMouseUp() {
    // The field is cleared before the repaint, so the overlay is no longer drawn when the area is
    // painted again.
    if (TvgVisualObject* p = FDesignPlaceObject) {
        FDesignPlaceObject = nullptr;
        p->Repaint();
    }
    // The order matters: InvalidateGridLines does nothing once the list is empty or the drag modes
    // are off, so it comes before the clear and before ClearDesignModes.
    InvalidateGridLines();
    FDesignGridLines.clear();
    const bool corner = FGrip == TvgDesignGrip::LeftTop || FGrip == TvgDesignGrip::RightTop ||
                        FGrip == TvgDesignGrip::LeftBottom || FGrip == TvgDesignGrip::RightBottom;
    if ((FMoving || corner) && FSelected) {
        if (TvgVisualObject* p = VisualParentOf(FSelected)) p->Realign();
        if (GlobalDesigner) GlobalDesigner->Modified(Owner());
        // An object without a parent is a root, whose layout is the scene's own task.
        if (!FSelected->Parent()) RealignRoot();
    }
    ClearDesignModes();
}

// ---------------------------------------------------------------- snapping to the siblings' lines

void TvgCustomScene::SnapSelectionToLines(bool Apply) {
    TvgVisualObject* s = FSelected;
    if (!FSnapToLines || !s || !s->Parent()) return;
    TvgObject* parent = s->Parent();
    for (int i = 0; i < parent->ChildrenCount(); ++i) {
        auto* g = dynamic_cast<TvgVisualObject*>(parent->GetChild(i));
        if (!g || g == s) continue;
        const float gx = g->Position()->X(), gy = g->Position()->Y(), gw = g->Width(), gh = g->Height();
        // Read again for each sibling, because an earlier one may have moved the object.
        const float sx = s->Position()->X(), sy = s->Position()->Y(), sw = s->Width(), sh = s->Height();
        // gv is the sibling's line and sv the object's, both on the same axis; to is the position
        // that brings them together, and y tells which axis it is. The pairs are in the order of
        // GuideLines.
        struct Pair {
            float gv, sv, to;
            bool y;
        };
        const Pair pairs[] = {
            {gy + RoundHalf(gh / 2), sy + RoundHalf(sh / 2), gy + RoundHalf(gh / 2) - RoundHalf(sh / 2), true},
            {gx + RoundHalf(gw / 2), sx + RoundHalf(sw / 2), gx + RoundHalf(gw / 2) - RoundHalf(sw / 2), false},
            {gx, sx, gx, false},
            {gy, sy, gy, true},
            {gx, sx + sw, gx - sw, false},
            {gy, sy + sh, gy - sh, true},
            {gx + gw, sx, gx + gw, false},
            {gy + gh, sy, gy + gh, true},
            {gx + gw, sx + sw, gx + gw - sw, false},
            {gy + gh, sy + sh, gy + gh - sh, true},
        };
        for (const Pair& p : pairs) {
            // Written as a negated "less than" so that a distance that is not a number is skipped
            // as well.
            if (!(std::fabs(p.gv - p.sv) < 2)) continue;
            if (Apply) {
                if (p.y) {
                    // The mouse position is shifted along with the object. If the object is pulled
                    // by 1, the next distance in DesignMouseMove comes out 1 smaller, so the
                    // object does not run ahead of the pointer.
                    FMousePos.Y += p.to - sy;
                    s->Position()->SetY(p.to);
                } else {
                    FMousePos.X += p.to - sx;
                    s->Position()->SetX(p.to);
                }
            }
            // A sibling is listed once however often it matches, and stays listed until
            // DesignMouseUp clears the list. The break below means one sibling aligns one axis at
            // most per call; the other axis can come from another sibling.
            if (std::find(FDesignGridLines.begin(), FDesignGridLines.end(), g) == FDesignGridLines.end())
                FDesignGridLines.push_back(g);
            break;
        }
    }
    InvalidateGridLines();
}

// Takes and returns a point in the selected object's coordinates. In between it is converted to
// the parent's, where the siblings' edges are plain numbers, and each coordinate less than 4 units
// from an edge jumps to it: with a sibling at x 100, 103 becomes 100. Centres are not considered
// here.
TvgPoint TvgCustomScene::SnapPointToLines(TvgPoint P) {
    TvgVisualObject* s = FSelected;
    if (!FSnapToLines || !s || !s->Parent()) return P;
    SnapSelectionToLines(false);
    if (FDesignGridLines.empty()) return P;
    auto* parent = dynamic_cast<TvgVisualObject*>(s->Parent());
    TvgPoint q = s->LocalToAbsolute(P);
    if (parent) q = parent->AbsoluteToLocal(q);
    for (TvgVisualObject* g : FDesignGridLines) {
        const float gx = g->Position()->X(), gy = g->Position()->Y();
        if (std::fabs(q.X - gx) < 4) q.X = gx;
        if (std::fabs(q.Y - gy) < 4) q.Y = gy;
        if (std::fabs(q.X - (gx + g->Width())) < 4) q.X = gx + g->Width();
        if (std::fabs(q.Y - (gy + g->Height())) < 4) q.Y = gy + g->Height();
    }
    if (parent) q = parent->LocalToAbsolute(q);
    return s->AbsoluteToLocal(q);
}

void TvgCustomScene::InvalidateGridLines() {
    TvgVisualObject* s = FSelected;
    if (!FDesignTime || !s || s->DisableDesignResize || !(FMoving || FGrip > TvgDesignGrip::Rotate) ||
        FDesignGridLines.empty())
        return;
    auto* parent = VisualParentOf(s);
    if (!parent) return;
    // A strip 2 units wide along each line, from S's point to G's, 1 unit longer at both ends.
    for (TvgVisualObject* g : FDesignGridLines)
        for (const GuideLine& l : GuideLines(*s, *g)) {
            // A shared line has a rect without width or height, so it is widened in the parent's
            // coordinates before it is converted.
            TvgRect strip = vgNormalizeRect(vgRect(l.a.X, l.a.Y, l.b.X, l.b.Y));
            vgInflateRect(strip, 1, 1);
            const TvgPoint a = parent->LocalToAbsolute(vgPoint(strip.Left, strip.Top));
            const TvgPoint b = parent->LocalToAbsolute(vgPoint(strip.Right, strip.Bottom));
            const TvgRect r = vgNormalizeRect(vgRect(a.X, a.Y, b.X, b.Y));
            // Several entries of GuideLines have the same end points, for example the two for
            // centres, and would otherwise add the same rect again.
            if (std::find(FUpdateRects.begin(), FUpdateRects.end(), r) == FUpdateRects.end()) AddUpdateRect(r);
        }
}

// ---------------------------------------------------------------- inserting

void TvgCustomScene::InsertObject(const std::string& ClassName) {
    const TClassInfo* cls = GetClass(ClassName);
    if (!cls) {
        FInsertObject.clear();
        return;
    }
    if (!cls->InheritsFrom(TvgObject::StaticClassInfo())) {
        FInsertObject = ClassName;
        return;
    }
    auto make = [&]() -> TvgObject* {
        auto* n = dynamic_cast<TvgObject*>(cls->Create(Owner()));
        return n;
    };
    if (!FSelected)
        if (auto* root = dynamic_cast<TvgVisualObject*>(Root())) FSelected = root;
    auto* form = ParentForm();
    // Converts the menu's screen position to the window's client area and then to the scene. A
    // client point (120, 80) with the scene at (20, 10) gives (100, 70).
    auto popupInClient = [&](TvgPoint& q) {
        int x = int(FPopupPos.X), y = int(FPopupPos.Y);
        if (FWindow) FWindow->ScreenToClient(x, y);
        q = vgPoint(float(x - FLeft), float(y - FTop));
    };
    if (TvgVisualObject* s = FSelected) {
        TvgObject* n = make();
        if (!n) return;
        s->AddObject(n);
        if (GlobalDesigner) {
            n->SetName(GlobalDesigner->UniqueName(Owner(), n->ClassName()));
            GlobalDesigner->AddObject(n);
            GlobalDesigner->SelectObject(Owner(), n, {});
        }
        if (DesignChangeSelection) DesignChangeSelection(this);
        if (GlobalDesigner) GlobalDesigner->Modified(Owner());
        if (auto* v = dynamic_cast<TvgVisualObject*>(n)) {
            // A string property "Text" starts as the class name without its first three
            // characters: "TvgButton" gives "Button". A name of three characters or fewer gives an
            // empty text.
            if (const TPropInfo* text = n->ClassInfo().FindProperty("Text"); text && text->Kind == TPropKind::String)
                SetPropValue(*n, "Text",
                             TVariant(n->ClassName().size() > 3 ? n->ClassName().substr(3) : std::string()));
            // The menu's position is used only if there is one, if it lies within the scene, and
            // if the class name does not contain "Item"; otherwise the object keeps the position
            // it was created with.
            if (form && FPopupPos.X > 0 && n->ClassName().find("Item") == std::string::npos) {
                TvgPoint q;
                popupInClient(q);
                if (vgPtInRect(q, vgRect(0, 0, float(FWidth), float(FHeight)))) v->SetPosition(s->AbsoluteToLocal(q));
            }
            // The position is used up, so a later insertion without a menu does not land on the
            // same spot.
            FPopupPos = vgPoint(-1, -1);
            FSelected = v;
            v->DesignSelect();
            v->DesignInsert();
        }
        s->Realign();
        return;
    }
    // Reached only without a selection and without a visual root to stand in for it; the new
    // object then becomes a top-level object of the scene.
    if (Count() == 0) {
        TvgObject* n = make();
        if (!n) return;
        if (GlobalDesigner) n->SetName(GlobalDesigner->UniqueName(Owner(), n->ClassName()));
        AddObject(n);
        if (GlobalDesigner) {
            GlobalDesigner->AddObject(n);
            GlobalDesigner->SelectObject(Owner(), n, {});
            GlobalDesigner->Modified(Owner());
        }
        if (DesignChangeSelection) DesignChangeSelection(this);
        if (auto* v = dynamic_cast<TvgVisualObject*>(n)) {
            if (form && FPopupPos.X > 0) {
                TvgPoint q;
                popupInClient(q);
                v->SetPosition(vgPoint(q.X + float(FLeft), q.Y + float(FTop)));
            }
            FPopupPos = vgPoint(-1, -1);
            FSelected = v;
            v->DesignSelect();
        }
    }
}

// ---------------------------------------------------------------- overlays

void TvgCustomScene::PaintDesignOverlays(TvgCanvas& C) {
    TvgVisualObject* s = FSelected;
    if (s && !s->DisableDesignResize && s->Scene() == this) {
        // Drawing in the object's own coordinates makes the frame and grips turn and scale with
        // it.
        C.SetMatrix(s->AbsoluteMatrix());
        C.Stroke().SetStyle(vgBrushSolid);
        C.Stroke().SetSolidColor(kFrameColor);
        C.StrokeThickness = 1;
        C.Fill().SetStyle(vgBrushSolid);
        C.Fill().SetSolidColor(0xFFFFFFFFu);
        TvgRect r = vgRect(0, 0, s->Width(), s->Height());
        // Half a unit inwards puts the 1-unit lines on whole pixels when nothing is scaled: an
        // object of 100 by 50 gets a frame from (0.5, 0.5) to (99.5, 49.5).
        vgInflateRect(r, -0.5f, -0.5f);
        C.SetStrokeDash(vgDashDash);
        C.DrawRect(r, 0, 0, AllCorners, 1);
        C.SetStrokeDash(vgDashSolid);
        auto grip = [&](TvgPoint c, bool round, bool hot) {
            const TvgRect g = vgRect(c.X - 3, c.Y - 3, c.X + 3, c.Y + 3);
            C.Fill().SetSolidColor(hot ? kHotColor : 0xFFFFFFFFu);
            if (round) {
                C.FillEllipse(g, 1);
                C.DrawEllipse(g, 1);
            } else {
                C.FillRect(g, 0, 0, AllCorners, 1);
                C.DrawRect(g, 0, 0, AllCorners, 1);
            }
        };
        const float mx = (r.Left + r.Right) / 2, my = (r.Top + r.Bottom) / 2;
        // The stem is drawn first, so the filled turning grip covers its upper end.
        C.DrawLine(vgPoint(mx, r.Top), vgPoint(mx, r.Top - 10), 1);
        grip(vgPoint(mx, r.Top - 10), true, FHot[int(TvgDesignGrip::Rotate)]);
        grip(vgPoint(r.Left, r.Top), true, FHot[int(TvgDesignGrip::LeftTop)]);
        grip(vgPoint(r.Right, r.Top), true, FHot[int(TvgDesignGrip::RightTop)]);
        grip(vgPoint(r.Left, r.Bottom), true, FHot[int(TvgDesignGrip::LeftBottom)]);
        grip(vgPoint(r.Right, r.Bottom), true, FHot[int(TvgDesignGrip::RightBottom)]);
        // Grips are 6 wide and the corner ones reach 3 inwards, so at a width of 12 the middle one
        // would fill the gap exactly. The sides follow the same rule for the height.
        if (s->Width() > 12) {
            grip(vgPoint(mx, r.Top), false, FHot[int(TvgDesignGrip::Top)]);
            grip(vgPoint(mx, r.Bottom), false, FHot[int(TvgDesignGrip::Bottom)]);
        }
        if (s->Height() > 12) {
            grip(vgPoint(r.Left, my), false, FHot[int(TvgDesignGrip::Left)]);
            grip(vgPoint(r.Right, my), false, FHot[int(TvgDesignGrip::Right)]);
        }
        auto* parent = VisualParentOf(s);
        if ((FMoving || FGrip > TvgDesignGrip::Rotate) && !FDesignGridLines.empty() && parent) {
            // GuideLines gives points in the parent's coordinates, so the object's matrix must be
            // replaced before they are drawn.
            C.SetMatrix(parent->AbsoluteMatrix());
            C.SetStrokeDash(vgDashDash);
            for (TvgVisualObject* g : FDesignGridLines)
                for (const GuideLine& l : GuideLines(*s, *g))
                    if (l.shared)
                        C.DrawLine(vgPoint(l.a.X + 0.5f, l.a.Y + 0.5f), vgPoint(l.b.X + 0.5f, l.b.Y + 0.5f), 1);
            C.SetStrokeDash(vgDashSolid);
        }
    }
    if (TvgVisualObject* p = FDesignPlaceObject) {
        // AbsoluteRect is already in scene coordinates, so no object's matrix may be in effect;
        // the outline therefore stays upright even around a turned object.
        C.SetMatrix(IdentityMatrix);
        const TvgRect pr = p->AbsoluteRect();
        C.Stroke().SetStyle(vgBrushSolid);
        C.Stroke().SetSolidColor(kPlaceColor);
        C.StrokeThickness = 1;
        C.DrawRect(pr, 0, 0, AllCorners, 1);
        C.Font().SetFamily("Tahoma");
        C.Font().SetStyle(vgFontRegular);
        C.Font().SetSize(9);
        TvgRect l = vgRect(pr.Left, pr.Top - 19, pr.Left + 160, pr.Top);
        C.Fill().SetStyle(vgBrushSolid);
        C.Fill().SetSolidColor(kPlaceColor);
        C.FillRect(l, 0, 0, AllCorners, 1);
        vgInflateRect(l, -2, -2);
        C.Fill().SetSolidColor(0xFFFFFFFFu);
        // An object without a name is shown by its class name.
        const std::string name = p->Name().empty() ? p->ClassName() : p->Name();
        C.FillText(l, l, "ALT-drag to place into [" + name + "]", false, 1, vgTextAlignNear, vgTextAlignCenter);
    }
}
