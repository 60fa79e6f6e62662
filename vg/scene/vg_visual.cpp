/*
 * Implements the base node of a visual tree: where an object lies, how it looks, which area it
 * redraws and how focus, mouse, key and drag calls reach it. Absolute matrix, opacity, enabled
 * state and update area are cached beside stale flags: the Recalc methods mark them downwards
 * through the children, and the getters work them out on the next read, asking the visual parent
 * first. Changes reach the screen when Repaint hands the update area to the scene, before a change
 * for the old place and after it for the new. The child hooks keep tab list, effect flags and
 * caches in step with the tree.
 */
#include "vg_visual.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "vg_animation.h"
#include "vg_bitmap.h"
#include "vg_cast.h"
#include "vg_child_window.h"
#include "vg_control.h"
#include "vg_designer.h"
#include "vg_effects.h"
#include "vg_registry.h"

// While true, EnterFocus and KillFocus skip the "IsFocused" trigger animation and effect; the
// focus state and the focus handlers work as usual.
bool vgDisableFocusEffects = false;
TvgDesigner* GlobalDesigner = nullptr;

namespace {

// The child walks below skip a null result, which keeps non-visual children such as effects out of
// them.
TvgVisualObject* AsVisual(TvgObject* o) { return vgAsVisual(o); }

// A background's style is one surface with the background (a dialog's body, a page's backdrop).
bool IsBackgroundLook(const TvgVisualObject* o, TvgVisualObject* parent) {
    // A null parent gives a null cast and so the answer false; GetAbsoluteOpacity relies on that
    // for objects without a parent.
    const auto* bg = dynamic_cast<const TvgBackground*>(parent);
    return bg && bg->ResourceLink() == o;
}

// Parents that track their placed children (a long list's content), each with the children whose
// place was worked out since the parent's own place last went stale. Made with the first tracking
// parent and gone with the last, so objects destroyed after a thread's statics never reach it.
using PlacedMap = std::unordered_map<const TvgVisualObject*, std::unordered_set<TvgVisualObject*>>;
// Null means no parent is tracked on this thread, so trees without tracking pay for a pointer test
// and nothing more.
thread_local PlacedMap* gPlaced = nullptr;

// Erasing a parent that was never tracked does nothing. The call may delete the whole map, so no
// iterator or reference into it may be held across it.
void ForgetPlacedParent(const TvgVisualObject* Parent) {
    if (!gPlaced) return;
    gPlaced->erase(Parent);
    if (gPlaced->empty()) {
        delete gPlaced;
        gPlaced = nullptr;
    }
}

// Below this many children a pass over all of them costs less than finding the parent.
constexpr int kPlacedWalkMin = 64;

// The Align property moves the enum as a plain integer, so the names here and the values of
// TvgAlign have to keep the same order.
const TEnumInfo& AlignInfo() {
    static const TEnumInfo info{
        "TvgAlign", {"vaNone",       "vaTopLeft",  "vaTopRight", "vaBottomLeft", "vaBottomRight", "vaTop",
                     "vaLeft",       "vaRight",    "vaBottom",   "vaMostTop",    "vaMostBottom",  "vaMostLeft",
                     "vaMostRight",  "vaClient",   "vaContents", "vaCenter",     "vaVertCenter",  "vaHorzCenter",
                     "vaHorizontal", "vaVertical", "vaScale",    "vaFit",        "vaFitLeft",     "vaFitRight"}};
    return info;
}

const TEnumInfo& DragModeInfo() {
    static const TEnumInfo info{"TvgDragMode", {"vgDragManual", "vgDragAutomatic"}};
    return info;
}

}  // namespace

// Built once, on the first call. Most setters here go through the object's Set methods, so that a
// streamed or scripted value has the same side effects as one set in code; Hint, ShowHint,
// CanClipped and DragDisableHighlight write the field directly and trigger no redraw.
const TClassInfo& TvgVisualObject::StaticClassInfo() {
    static const TClassInfo info = [] {
        using V = TvgVisualObject;
        TClassInfo c("TvgVisualObject", &TvgObject::StaticClassInfo(), TComponent::Factory<V>());
        // The four state properties that start here can be read by name but have no setter and are
        // not stored. The same names are passed to StartTriggerAnimation further down, so a rename
        // has to be made in both places.
        c.AddProperty<V>(
             "IsMouseOver", TPropKind::Boolean, [](const V& o) { return o.FIsMouseOver; }, nullptr)
            .Stored = [](const TPersistent&) { return false; };
        c.AddProperty<V>(
             "IsDragOver", TPropKind::Boolean, [](const V& o) { return o.FIsDragOver; }, nullptr)
            .Stored = [](const TPersistent&) { return false; };
        c.AddProperty<V>(
             "IsFocused", TPropKind::Boolean, [](const V& o) { return o.FIsFocused; }, nullptr)
            .Stored = [](const TPersistent&) { return false; };
        c.AddProperty<V>(
             "IsVisible", TPropKind::Boolean, [](const V& o) { return o.FVisible; }, nullptr)
            .Stored = [](const TPersistent&) { return false; };
        c.AddEnum<V>(
            "Align", AlignInfo(), [](const V& o) { return int64_t(o.FAlign); },
            [](V& o, const TVariant& v) { o.SetAlign(TvgAlign(v.ToInt())); }, int64_t(vaNone));
        c.AddProperty<V>(
            "Cursor", TPropKind::Integer, [](const V& o) { return int64_t(o.FCursor); },
            [](V& o, const TVariant& v) { o.SetCursor(TCursor(v.ToInt())); }, int64_t(0));
        c.AddEnum<V>(
            "DragMode", DragModeInfo(), [](const V& o) { return int64_t(o.FDragMode); },
            [](V& o, const TVariant& v) { o.SetDragMode(TvgDragMode(v.ToInt())); }, int64_t(0));
        c.AddProperty<V>(
            "DragDisableHighlight", TPropKind::Boolean, [](const V& o) { return o.FDragDisableHighlight; },
            [](V& o, const TVariant& v) { o.FDragDisableHighlight = v.ToBool(); }, false);
        c.AddProperty<V>(
            "Enabled", TPropKind::Boolean, [](const V& o) { return o.FEnabled; },
            [](V& o, const TVariant& v) { o.SetEnabled(v.ToBool()); }, true);
        // Hands out the sub-object itself. A value written into it reaches this object through the
        // OnChange handlers set in the constructor, which is why no setter is needed.
        c.AddObject<V>("Position", [](V& o) { return static_cast<TPersistent*>(&o.FPosition); });
        c.AddProperty<V>(
            "RotateAngle", TPropKind::Float, [](const V& o) { return double(o.FRotateAngle); },
            [](V& o, const TVariant& v) { o.SetRotateAngle(float(v.ToFloat())); }, 0.0);
        c.AddObject<V>("RotateCenter", [](V& o) { return static_cast<TPersistent*>(&o.FRotateCenter); });
        c.AddProperty<V>(
            "Locked", TPropKind::Boolean, [](const V& o) { return o.FLocked; },
            [](V& o, const TVariant& v) { o.SetLocked(v.ToBool()); }, false);
        c.AddProperty<V>(
            "Width", TPropKind::Float, [](const V& o) { return double(o.FWidth); },
            [](V& o, const TVariant& v) { o.SetWidth(float(v.ToFloat())); });
        c.AddProperty<V>(
            "Height", TPropKind::Float, [](const V& o) { return double(o.FHeight); },
            [](V& o, const TVariant& v) { o.SetHeight(float(v.ToFloat())); });
        c.AddObject<V>("Margins", [](V& o) { return static_cast<TPersistent*>(&o.FMargins); });
        c.AddObject<V>("Padding", [](V& o) { return static_cast<TPersistent*>(&o.FPadding); });
        c.AddProperty<V>(
            "Opacity", TPropKind::Float, [](const V& o) { return double(o.FOpacity); },
            [](V& o, const TVariant& v) { o.SetOpacity(float(v.ToFloat())); }, 1.0);
        c.AddProperty<V>(
            "ClipChildren", TPropKind::Boolean, [](const V& o) { return o.FClipChildren; },
            [](V& o, const TVariant& v) { o.SetClipChildren(v.ToBool()); }, false);
        c.AddProperty<V>(
            "ClipParent", TPropKind::Boolean, [](const V& o) { return o.FClipParent; },
            [](V& o, const TVariant& v) { o.SetClipParent(v.ToBool()); }, false);
        c.AddProperty<V>(
            "HitTest", TPropKind::Boolean, [](const V& o) { return o.FHitTest; },
            [](V& o, const TVariant& v) { o.SetHitTest(v.ToBool()); }, true);
        c.AddProperty<V>(
            "Hint", TPropKind::String, [](const V& o) { return o.FHint; },
            [](V& o, const TVariant& v) { o.FHint = v.ToString(); }, "");
        c.AddProperty<V>(
            "ShowHint", TPropKind::Boolean, [](const V& o) { return o.FShowHint; },
            [](V& o, const TVariant& v) { o.FShowHint = v.ToBool(); }, false);
        c.AddProperty<V>(
            "CanClipped", TPropKind::Boolean, [](const V& o) { return o.FCanClipped; },
            [](V& o, const TVariant& v) { o.FCanClipped = v.ToBool(); }, true);
        // There is no platform menu: a streamed menu name is read and ignored.
        c.AddProperty<V>(
             "PopupMenu", TPropKind::String, [](const V&) { return std::string(); }, [](V&, const TVariant&) {}, "")
            .Stored = [](const TPersistent&) { return false; };
        c.AddReference<V>(
            "Popup", [](const V& o) { return reinterpret_cast<TPersistent*>(o.FPopup); },
            [](V& o, TPersistent* p) { o.SetPopup(reinterpret_cast<TvgPopup*>(dynamic_cast<TComponent*>(p))); });
        c.AddObject<V>("Scale", [](V& o) { return static_cast<TPersistent*>(&o.FScale); });
        // Kept and streamed for the pages that carry it; the local matrix does not use it.
        c.AddObject<V>("Skew", [](V& o) { return static_cast<TPersistent*>(&o.FSkew); });
        c.AddProperty<V>(
            "Visible", TPropKind::Boolean, [](const V& o) { return o.FVisible; },
            [](V& o, const TVariant& v) { o.SetVisible(v.ToBool()); }, true);
        c.AddProperty<V>(
            "DesignHide", TPropKind::Boolean, [](const V& o) { return o.FDesignHide; },
            [](V& o, const TVariant& v) { o.SetDesignHide(v.ToBool()); }, false);
        c.AddEvent<V>("OnApplyResource", "TNotifyEvent", &V::OnApplyResource);
        c.AddEvent<V>("OnBeforePaint", "TOnPaintEvent", &V::OnBeforePaint);
        c.AddEvent<V>("OnCanFocused", "TvgCanFocusedEvent", &V::OnCanFocused);
        c.AddEvent<V>("OnClick", "TNotifyEvent", &V::OnClick);
        c.AddEvent<V>("OnDblClick", "TNotifyEvent", &V::OnDblClick);
        c.AddEvent<V>("OnDragDrop", "TvgDragDropEvent", &V::OnDragDrop);
        c.AddEvent<V>("OnDragEnd", "TNotifyEvent", &V::OnDragEnd);
        c.AddEvent<V>("OnDragEnter", "TvgDragEnterEvent", &V::OnDragEnter);
        c.AddEvent<V>("OnDragLeave", "TNotifyEvent", &V::OnDragLeave);
        c.AddEvent<V>("OnDragOver", "TvgDragOverEvent", &V::OnDragOver);
        c.AddEvent<V>("OnEnterFocus", "TNotifyEvent", &V::OnEnterFocus);
        c.AddEvent<V>("OnKeyDown", "TvgKeyEvent", &V::OnKeyDown);
        c.AddEvent<V>("OnKeyUp", "TvgKeyEvent", &V::OnKeyUp);
        c.AddEvent<V>("OnKillFocus", "TNotifyEvent", &V::OnKillFocus);
        c.AddEvent<V>("OnMouseDown", "TvgMouseEvent", &V::OnMouseDown);
        c.AddEvent<V>("OnMouseEnter", "TNotifyEvent", &V::OnMouseEnter);
        c.AddEvent<V>("OnMouseLeave", "TNotifyEvent", &V::OnMouseLeave);
        c.AddEvent<V>("OnMouseMove", "TvgMouseMoveEvent", &V::OnMouseMove);
        c.AddEvent<V>("OnMouseUp", "TvgMouseEvent", &V::OnMouseUp);
        c.AddEvent<V>("OnMouseWheel", "TvgMouseWheelEvent", &V::OnMouseWheel);
        c.AddEvent<V>("OnPaint", "TOnPaintEvent", &V::OnPaint);
        return c;
    }();
    return info;
}

void vgRegisterVisualClasses() { RegisterClass(TvgVisualObject::StaticClassInfo()); }

// A null parent, or a call that asks for the state already in force, changes nothing. The stale
// marking has to come before the set is made: a child placed earlier would be missing from the
// set, and later walks would pass it by with an outdated place.
void vgTrackPlacedChildren(TvgVisualObject* Parent, bool On) {
    if (!Parent || On == vgTracksPlacedChildren(Parent)) return;
    if (!On) {
        ForgetPlacedParent(Parent);
        return;
    }
    // Every child's place stale first: from then on each one worked out is noted.
    Parent->RecalcAbsolute();
    // The bare index expression below inserts an empty set, and the presence of that entry is what
    // marks the parent as tracked.
    if (!gPlaced) gPlaced = new PlacedMap;
    (*gPlaced)[Parent];
}

bool vgTracksPlacedChildren(const TvgVisualObject* Parent) { return gPlaced && gPlaced->count(Parent) != 0; }

// ---------------------------------------------------------------- construction

TvgVisualObject::TvgVisualObject(TComponent* AOwner) : TvgObject(AOwner) {
    visual_ = true;
    // One handler serves the four parts that describe the place. It captures this, so it may not
    // outlive the object; the destructor clears it.
    auto onMatrix = [this](TPersistent* s) { MatrixChanged(s); };
    FPosition.OnChange = onMatrix;
    FScale.OnChange = onMatrix;
    FSkew.OnChange = onMatrix;
    FRotateCenter.OnChange = onMatrix;
    FMargins.OnChange = [this](TPersistent* s) { MarginsChanged(s); };
    FPadding.OnChange = [this](TPersistent* s) { PaddingChanged(s); };
}

namespace {
std::atomic<int> clipParentCount{0};  // objects that cut their parent, any thread
}  // namespace

// The counter moves only on a real change, so each object adds at most one to it. That lets the
// destructor call this with false at any time and take back exactly what the object had added.
void TvgVisualObject::SetClipParent(bool Value) {
    if (Value == FClipParent) return;
    FClipParent = Value;
    clipParentCount.fetch_add(Value ? 1 : -1, std::memory_order_relaxed);
}

// Relaxed order is enough, as the number stands alone and no other data is published through it.
// Zero means that no object on any thread cuts its parent.
int TvgVisualObject::ClipParentCount() { return clipParentCount.load(std::memory_order_relaxed); }

// The order matters: scene, tab list and tracking sets let go of the object while it still counts
// as visual, and the base destructor takes the tree apart afterwards.
TvgVisualObject::~TvgVisualObject() {
    Destroying();
    SetClipParent(false);
    // All sets are searched, not just the parent's, because GetAbsoluteMatrix files an object
    // under its visual parent, which can differ from the tree parent. The object's own entry goes
    // after the loop, since that step can delete the map.
    if (gPlaced) {
        // Its children are deleted after this, not removed: none of them is looked at again.
        for (auto& [parent, children] : *gPlaced) children.erase(this);
        ForgetPlacedParent(this);
    }
    // The scene would otherwise keep a pointer to a destroyed object as its focus.
    if (Scene() && FIsFocused && Scene()->GetFocused() == this) Scene()->SetFocused(nullptr);
    // The parent lets go of its children in the base destructor, when this is no longer seen as a
    // visual child: its tab list must forget this object here.
    if (auto* p = dynamic_cast<TvgVisualObject*>(Parent()); p && p->FTabList) std::erase(*p->FTabList, this);
    FTabList.reset();
    FEffectBitmap.reset();
    // The owned parts go before the tree teardown; their change handlers must not run any more.
    FMargins.OnChange = nullptr;
    FPadding.OnChange = nullptr;
    FPosition.OnChange = FScale.OnChange = FSkew.OnChange = FRotateCenter.OnChange = nullptr;
    visual_ = false;  // the base destructor sees a plain object, as a cast by type would
}

bool TvgVisualObject::DesignTime() const { return Scene() && Scene()->GetDesignTime(); }

// The separate flag tells a paint parent that was set to null from one that was never set: in the
// first case the object stands as a root for place, opacity and enabled state, whatever its tree
// parent is.
TvgVisualObject* TvgVisualObject::VisualParent() const { return AsVisual(FPaintParentSet ? FPaintParent : Parent()); }

// ---------------------------------------------------------------- geometry

bool TvgVisualObject::CanRepaint() { return Scene() && !Scene()->GetDisableUpdate() && !FInPaintTo && FUpdating == 0; }

// Points are row vectors here, so the left factor of a product acts first. An object is turned
// about its centre in its own unscaled coordinates, then scaled, then moved to its position.
void TvgVisualObject::RebuildLocalMatrix() {
    TvgMatrix m = IdentityMatrix;
    m.m31 = FPosition.X();
    m.m32 = FPosition.Y();
    m.m11 = FScale.X();
    m.m22 = FScale.Y();
    if (FRotateAngle != 0) {
        // The rotation centre is a fraction of the size: 0.5, 0.5 on an object of 100 by 40 turns
        // it about the point 50, 20.
        const float cx = FRotateCenter.X() * FWidth, cy = FRotateCenter.Y() * FHeight;
        TvgMatrix t1 = IdentityMatrix, t2 = IdentityMatrix;
        t1.m31 = -cx;
        t1.m32 = -cy;
        t2.m31 = cx;
        t2.m32 = cy;
        // Moves the centre to the origin, turns, and moves it back; without the two shifts the
        // object would swing about its top left corner.
        TvgMatrix r = vgMatrixMultiply(t1, vgCreateRotationMatrix(vgDegToRad(FRotateAngle)));
        r = vgMatrixMultiply(r, t2);
        m = vgMatrixMultiply(r, m);
    }
    FLocalMatrix = m;
}

// Common path for any change of place. It needs the new position, scale and angle stored already,
// but the caches still as they were.
void TvgVisualObject::MatrixChanged(TPersistent*) {
    // The matrix is not rebuilt yet, so this adds the area the object is leaving; the call at the
    // end adds the area it arrives at.
    if (CanRepaint()) Repaint();
    RebuildLocalMatrix();
    // Runs before RecalcUpdateRect, which then finds the place stale and need not walk the subtree
    // a second time.
    RecalcAbsolute();
    RecalcUpdateRect();
    UpdateEffects();
    if (CanRepaint()) Repaint();
}

// The change handler is taken away while the point is stored, so MatrixChanged does not run. Each
// caller has to rebuild the matrix itself afterwards.
void TvgVisualObject::StorePosition(TvgPoint Value) {
    auto handler = std::move(FPosition.OnChange);
    FPosition.SetPoint(Value);
    FPosition.OnChange = std::move(handler);
}

// A shortcut for an object that still stands alone: with no parent, scene or children there is
// nothing to redraw and nobody else to mark stale, so the matrix and its own flags are enough.
// Otherwise it is a normal SetPosition.
void TvgVisualObject::SetFirstPosition(TvgPoint Value) {
    if (Parent() || Scene() || ChildrenCount() > 0) {
        SetPosition(Value);
        return;
    }
    StorePosition(Value);
    RebuildLocalMatrix();
    FRecalcAbsolute = FRecalcUpdateRect = true;
    FFullExtentKnown = false;
}

// Works out a stale place from the local matrix, then the parent's children matrix, then the
// parent's absolute one, which brings stale ancestors up to date on the way. With X 10 in a parent
// that is scaled by 2 and lies at 100, the object starts at 10 * 2 + 100 = 120.
TvgMatrix TvgVisualObject::GetAbsoluteMatrix() {
    if (!FRecalcAbsolute) return FAbsoluteMatrix;
    TvgVisualObject* p = VisualParent();
    if (p)
        FAbsoluteMatrix =
            vgMatrixMultiply(vgMatrixMultiply(FLocalMatrix, p->GetChildrenMatrix()), p->GetAbsoluteMatrix());
    else
        FAbsoluteMatrix = FLocalMatrix;
    FRecalcAbsolute = false;
    // A new place is a new area: read first (a part's place works out its parents' on the way),
    // the cached area would stay where the object was, and painting would skip it where it is.
    FRecalcUpdateRect = true;
    // The place is fresh from here on, so a tracked parent must visit this child in its next
    // RecalcAbsolute. The lookup uses find, as an index expression would start tracking the
    // parent.
    if (gPlaced && p)
        if (auto it = gPlaced->find(p); it != gPlaced->end()) it->second.insert(this);
    // Has to follow the clearing of FRecalcAbsolute: Repaint asks for the update area, which reads
    // this matrix again.
    if (CanRepaint()) Repaint();
    return FAbsoluteMatrix;
}

// Applied between a child's local matrix and this object's absolute one; the identity leaves the
// children where their own positions put them.
TvgMatrix TvgVisualObject::GetChildrenMatrix() { return IdentityMatrix; }

// Inverts a copy, so the cached matrix stays as it is.
TvgMatrix TvgVisualObject::InvertAbsoluteMatrix() {
    TvgMatrix m = GetAbsoluteMatrix();
    vgInvertMatrix(m);
    return m;
}

void TvgVisualObject::RecalcAbsolute() {
    // Counts nested calls, so that only the call that began the walk marks the ancestors' extents
    // at the end. Each thread has its own count, as it walks its own tree.
    static thread_local int depth = 0;
    // A place is worked out only after its parent's, so below an object whose place is already
    // stale every place is stale too: the walk stops there. A scrolled list of thousands of rows
    // walks only the rows painted since the last scroll, not all their parts.
    const bool stale = FRecalcAbsolute;
    // The flag goes up before the children are visited; the old value, kept in stale, decides
    // whether they need a visit at all.
    FRecalcAbsolute = true;
    FFullExtentKnown = false;
    ++depth;
    if (!stale) {
        auto* placed = gPlaced && ChildrenCount() >= kPlacedWalkMin ? gPlaced : nullptr;
        // The default iterator is only a filler: placed is tested first wherever tracked is used.
        auto tracked = placed ? placed->find(this) : PlacedMap::iterator();
        if (placed && tracked != placed->end()) {
            // Only the children placed since the last time can be fresh; the walk may place more.
            const std::vector<TvgVisualObject*> fresh(tracked->second.begin(), tracked->second.end());
            // Emptied before the walk and not after it, so that a child placed again during the
            // walk stays noted for the next time.
            tracked->second.clear();
            // A noted child may hang under another tree parent and have this object only as its
            // paint parent. The parent test leaves it out, just as the plain walk below does not
            // reach it.
            for (TvgVisualObject* v : fresh)
                if (v->Parent() == this) v->RecalcAbsolute();
        } else {
            for (int i = 0; i < ChildrenCount(); ++i)
                if (TvgVisualObject* v = AsVisual(GetChild(i))) v->RecalcAbsolute();
        }
    }
    --depth;
    if (depth > 0) return;
    // A subtree moved without its update rects marked (a scaled layout's new original size): the
    // extents that hold it are worked out again.
    for (TvgVisualObject* p = VisualParent(); p && !p->FClipChildren; p = p->VisualParent())
        p->FFullExtentKnown = false;
}

// An absolute opacity contains the factors of all its ancestors, so a change here makes the whole
// subtree stale.
void TvgVisualObject::RecalcOpacity() {
    FRecalcOpacity = true;
    for (int i = 0; i < ChildrenCount(); ++i)
        if (TvgVisualObject* v = AsVisual(GetChild(i))) v->RecalcOpacity();
}

void TvgVisualObject::RecalcEnabled() {
    FRecalcEnabled = true;
    for (int i = 0; i < ChildrenCount(); ++i)
        if (TvgVisualObject* v = AsVisual(GetChild(i))) v->RecalcEnabled();
}

void TvgVisualObject::RecalcUpdateRect() {
    // How deep in the subtree walk this call is: only the object the walk began at marks upwards.
    static thread_local int depth = 0;
    // Set even if the area was stale before: an ancestor may have been worked out since, and the
    // marking upwards must happen again.
    FRecalcUpdateRect = true;
    ++depth;
    // Below a stale place every place is stale, and an area on a stale place is worked out anew
    // anyway (GetUpdateRect): only a subtree whose place holds is walked.
    if (!FRecalcAbsolute)
        for (int i = 0; i < ChildrenCount(); ++i)
            if (TvgVisualObject* v = AsVisual(GetChild(i))) v->RecalcUpdateRect();
    --depth;
    if (depth > 0) return;
    // Every ancestor's area holds its children's (up to one that clips them), so all of them go
    // stale: painting skips a whole subtree on that cached area.
    for (TvgVisualObject* p = VisualParent(); p && !p->FClipChildren; p = p->VisualParent())
        p->FRecalcUpdateRect = true;
}

TvgPoint TvgVisualObject::LocalToAbsolute(TvgPoint P) {
    return vgPointFromVector(vgVectorTransform(vgVector(P.X, P.Y), GetAbsoluteMatrix()));
}

TvgPoint TvgVisualObject::AbsoluteToLocal(TvgPoint P) {
    return vgPointFromVector(vgVectorTransform(vgVector(P.X, P.Y), InvertAbsoluteMatrix()));
}

TvgVector TvgVisualObject::LocalToAbsoluteVector(TvgVector P) {
    return vgVectorTransform(vgVector(P.X, P.Y, 0), GetAbsoluteMatrix());
}

TvgVector TvgVisualObject::AbsoluteToLocalVector(TvgVector P) {
    return vgVectorTransform(vgVector(P.X, P.Y, 0), InvertAbsoluteMatrix());
}

// Multiplies the scale factors up to the root, so 2 inside a parent of 1.5 gives 3. Rotation and
// GetChildrenMatrix play no part, and a mirrored ancestor gives a negative factor.
TvgPoint TvgVisualObject::GetAbsoluteScale() {
    TvgPoint s = FScale.GetPoint();
    for (TvgVisualObject* p = VisualParent(); p; p = p->VisualParent()) {
        s.X *= p->FScale.X();
        s.Y *= p->FScale.Y();
    }
    return s;
}

float TvgVisualObject::AbsoluteWidth() { return LocalToAbsoluteVector(vgVector(FWidth, FHeight, 0)).X; }
float TvgVisualObject::AbsoluteHeight() { return LocalToAbsoluteVector(vgVector(FWidth, FHeight, 0)).Y; }

TvgRect TvgVisualObject::GetLocalRect() { return vgRect(0, 0, FWidth, FHeight); }
TvgRect TvgVisualObject::GetBoundsRect() { return vgRect(0, 0, FWidth, FHeight); }
TvgRect TvgVisualObject::GetClipRect() { return vgRect(0, 0, FWidth, FHeight); }

// Shifts by the position only; scale and rotation are left out, so it is not the area the object
// covers in its parent once either is in use.
TvgRect TvgVisualObject::GetParentedRect() {
    TvgRect r = GetLocalRect();
    vgOffsetRect(r, FPosition.X(), FPosition.Y());
    return r;
}

TvgRect TvgVisualObject::GetAbsoluteRect() {
    const TvgRect l = GetLocalRect();
    // LocalToAbsolute's transform with the matrix fetched once: every paint pass asks this of
    // many objects.
    const TvgMatrix m = GetAbsoluteMatrix();
    auto at = [&m](float x, float y) { return TvgPoint{x * m.m11 + y * m.m21 + m.m31, x * m.m12 + y * m.m22 + m.m32}; };
    // All four corners are needed, since a rotation can make any of them the outermost: 100 by 40
    // turned by 90 degrees gives bounds 40 wide and 100 high.
    const TvgPoint pts[4] = {at(l.Left, l.Top), at(l.Right, l.Top), at(l.Right, l.Bottom), at(l.Left, l.Bottom)};
    return vgBoundsOfPoints(pts);
}

// Each effect is given the plain local rectangle, not the one widened so far, so reaches do not
// add up: effects that need 5 and 8 units beyond the edge widen it by 8, not 13.
TvgRect TvgVisualObject::GetEffectsRect() {
    TvgRect r = GetLocalRect();
    const TvgRect local = r;
    for (int i = 0; i < ChildrenCount(); ++i)
        if (auto* e = vgCastTo<TvgEffect>(GetChild(i)); e && e->Enabled()) r = vgUnionRect(r, e->GetRect(local));
    return r;
}

// Takes the new rectangle in the object's own coordinates and finds the position that keeps its
// centre in place. At position 10, 10, unscaled and unrotated with centre 0.5, the rectangle 5, 0
// to 25, 20 has its centre at 15, 10, which is 25, 20 in the parent; half the size of 20 taken off
// gives position 15, 10.
void TvgVisualObject::SetBoundsRect(const TvgRect& R) {
    Repaint();
    FWidth = R.Right - R.Left;
    FHeight = R.Bottom - R.Top;
    // Must still use the old matrix, in whose coordinates the rectangle is given. The new size
    // does not disturb that, as the size enters the matrix only when it is rebuilt.
    TvgPoint c = LocalToAbsolute({FRotateCenter.X() * FWidth + R.Left, FRotateCenter.Y() * FHeight + R.Top});
    if (TvgVisualObject* p = VisualParent()) c = p->AbsoluteToLocal(c);
    // The matrix is rebuilt once below.
    StorePosition({c.X - FScale.X() * FRotateCenter.X() * FWidth, c.Y - FScale.Y() * FRotateCenter.Y() * FHeight});
    // A rectangle whose right edge lies left of its left edge mirrors the object: a width of -30
    // is stored as 30 and the horizontal scale changes sign, so the stored size stays positive.
    if (FWidth < 0) {
        FWidth = -FWidth;
        FScale.SetX(-FScale.X());
    }
    if (FHeight < 0) {
        FHeight = -FHeight;
        FScale.SetY(-FScale.Y());
    }
    MatrixChanged(this);
    Realign();
}

// The stored angle is a normalised one and is compared with the raw value, so an equal angle
// written another way still runs the full update.
void TvgVisualObject::SetRotateAngle(float Value) {
    if (Value == FRotateAngle) return;
    FRotateAngle = vgNormalizeAngle(Value);
    MatrixChanged(this);
}

// The old area is added first, while the old size is still in the cached rectangle. Only at design
// time does a negative width turn into a mirrored scale; otherwise it is stored as given.
void TvgVisualObject::SetWidth(float Value) {
    if (Value == FWidth) return;
    Repaint();
    if (DesignTime() && Value < 0) {
        FWidth = -Value;
        FScale.SetX(-FScale.X());
    } else {
        FWidth = Value;
    }
    // While the object is being read, or is on no scene, just the number is kept. Loaded does the
    // matrix and the alignment later, when all values are in.
    if (IsLoading() || !Scene()) return;
    UpdateEffects();
    RecalcUpdateRect();
    // The parent comes first, as it may give an aligned object yet another size, and the children
    // are then laid out in the final one. A parent that is scroll content realigns even for a
    // child that is not aligned.
    if (TvgVisualObject* p = VisualParent())
        if (FAlign != vaNone || p->IsScrollContent()) p->Realign();
    if (ChildrenCount() > 0) Realign();
}

// Takes the same path as SetWidth with the other axis; a change to one belongs in both.
void TvgVisualObject::SetHeight(float Value) {
    if (Value == FHeight) return;
    Repaint();
    if (DesignTime() && Value < 0) {
        FHeight = -Value;
        FScale.SetY(-FScale.Y());
    } else {
        FHeight = Value;
    }
    if (IsLoading() || !Scene()) return;
    UpdateEffects();
    RecalcUpdateRect();
    if (TvgVisualObject* p = VisualParent())
        if (FAlign != vaNone || p->IsScrollContent()) p->Realign();
    if (ChildrenCount() > 0) Realign();
}

// Sets all four values with at most one realign of the parent and one of the children, where the
// single setters would realign for each size in turn.
void TvgVisualObject::SetBounds(float X, float Y, float AWidth, float AHeight) {
    Repaint();
    bool sizeChanged = false;
    auto store = [&](float v, float& field, bool horizontal) {
        if (v == field) return;
        sizeChanged = true;
        if (DesignTime() && v < 0) {
            field = -v;
            if (horizontal)
                FScale.SetX(-FScale.X());
            else
                FScale.SetY(-FScale.Y());
        } else {
            field = v;
        }
    };
    store(AHeight, FHeight, false);
    store(AWidth, FWidth, true);
    // Comes after the sizes are stored, as the rotation centre in the matrix is a fraction of
    // them.
    if (X != FPosition.X() || Y != FPosition.Y()) {
        StorePosition({X, Y});
        MatrixChanged(this);
    }
    if (IsLoading()) return;
    if (sizeChanged) {
        if (TvgVisualObject* p = VisualParent(); p && FAlign != vaNone) p->Realign();
        if (ChildrenCount() > 0) Realign();
    }
    // If only the size changed, MatrixChanged did not run and the cached area is still the old
    // one; it has to go stale before the last Repaint.
    RecalcUpdateRect();
    Repaint();
}

// Stores the size and the last size together, so no difference between them is left. Nothing is
// redrawn, aligned or marked stale; that stays with the caller.
void TvgVisualObject::SetSizeWithoutChange(float AWidth, float AHeight) {
    FWidth = FLastWidth = AWidth;
    FHeight = FLastHeight = AHeight;
}

// ---------------------------------------------------------------- state

void TvgVisualObject::SetOpacity(float Value) {
    if (Value == FOpacity) return;
    // Clamps to the range 0 to 1: -0.2 becomes 0, and both 1.5 and NaN become 1.
    FOpacity = Value < 0 ? 0 : (Value <= 1 ? Value : 1);  // NaN is not at most 1
    RecalcOpacity();
    Repaint();
}

// An object at 0.5 in a parent at 0.8 comes out at 0.4. The result is kept until RecalcOpacity,
// which SetEnabled also calls, since the dimming of disabled objects is part of it.
float TvgVisualObject::GetAbsoluteOpacity() {
    if (!FRecalcOpacity) return FAbsoluteOpacity;
    TvgVisualObject* p = VisualParent();
    float o = p ? FOpacity * p->GetAbsoluteOpacity() : FOpacity;
    if (!GetAbsoluteEnabled()) {
        TvgObject* root = Scene() ? Scene()->GetRoot() : nullptr;
        // A background's look dims with the background, not a level below it: a dialog's body
        // under a box stays opaque, so its window lets nothing beneath it through.
        if (this != root && Parent() != root && !IsBackgroundLook(this, p)) o *= 0.8f;
        // Inside a part disabled of its own within a disabled whole (a page under a modal box): each
        // level is dimmed once more, as the part is on an enabled page, or it would look like its
        // enabled neighbours. The root and the bodies on it are the whole, never such a part; a
        // control on the root (a dialog's button) is one.
        if (this != root && Parent() != root && !IsBackgroundLook(this, p)) {
            // Finds the nearest object, from here upwards, that was switched off itself and not
            // just through a parent.
            TvgVisualObject* own = this;
            while (own && own->FEnabled) own = own->VisualParent();
            const bool part = own && own != root && (own->Parent() != root || vgIsA<TvgControl>(own));
            // Adds one further factor if something above that part is off too, and stops at the
            // first find. With the root off and all opacities 1, a panel on the body gets 0.8, and
            // a control in it that is off by itself gets 0.8 * 0.8 * 0.8 = 0.512.
            for (const TvgVisualObject* a = part ? own->VisualParent() : nullptr; a; a = a->VisualParent())
                if (!a->FEnabled) {
                    o *= 0.8f;
                    break;
                }
        }
    }
    FAbsoluteOpacity = o;
    FRecalcOpacity = false;
    return o;
}

// Opacity goes stale along with the enabled state, because GetAbsoluteOpacity dims whatever is
// disabled.
void TvgVisualObject::SetEnabled(bool Value) {
    if (Value == FEnabled) return;
    FEnabled = Value;
    RecalcEnabled();
    RecalcOpacity();
    Repaint();
}

// An object counts as enabled only if it and all its visual ancestors are, so the parent is asked
// first and this object's own flag matters only below an enabled parent.
bool TvgVisualObject::GetAbsoluteEnabled() {
    if (FRecalcEnabled) {
        TvgVisualObject* p = VisualParent();
        FAbsoluteEnabled = (p && !p->GetAbsoluteEnabled()) ? false : FEnabled;
        FRecalcEnabled = false;
    }
    // This read can change state: a focused object found disabled gives up the scene's focus.
    // Disabling an ancestor therefore takes the focus away on the next read and not at once.
    if (!FAbsoluteEnabled && FCanFocused && FIsFocused && Scene() && Scene()->GetFocused() == this)
        Scene()->SetFocused(nullptr);
    return FAbsoluteEnabled;
}

void TvgVisualObject::SetVisible(bool Value) {
    if (Value == FVisible) return;
    // Has to happen while the object still shows: once the flag is down, Repaint returns early at
    // run time and the old picture would stay.
    if (FVisible && Scene()) Scene()->AddUpdateRect(GetUpdateRect());
    FVisible = Value;
    // An aligned object takes or gives back space when it shows or hides, so its neighbours have
    // to be laid out again.
    if (!IsLoading() && FAlign != vaNone)
        if (TvgVisualObject* p = VisualParent()) p->Realign();
    if (FVisible) {
        // The ancestors' cached areas were worked out without this object, as hidden children are
        // left out of them, so they go stale before the area is added.
        RecalcUpdateRect();
        if (Scene()) Scene()->AddUpdateRect(GetUpdateRect());
        StartTriggerAnimation(this, "IsVisible");
        vgAnimationsMayShow();
    } else if (FCanFocused && FIsFocused && Scene() && Scene()->GetFocused() == this) {
        Scene()->SetFocused(nullptr);
    }
}

// Despite its name the test starts with the object itself; true means that it and all its visual
// ancestors are visible.
bool TvgVisualObject::CheckParentVisible() {
    for (TvgVisualObject* o = this; o; o = o->VisualParent())
        if (!o->FVisible) return false;
    return true;
}

// The update area takes in the children only when they are not clipped, so the cached area no
// longer holds once this changes.
void TvgVisualObject::SetClipChildren(bool Value) {
    if (Value == FClipChildren) return;
    FClipChildren = Value;
    RecalcUpdateRect();
    Repaint();
}

// Locks the whole subtree. EffectiveHitTest turns locked objects away at design time only, so the
// running program is not affected.
void TvgVisualObject::Lock() {
    FLocked = true;
    for (int i = 0; i < ChildrenCount(); ++i)
        if (TvgVisualObject* v = AsVisual(GetChild(i))) v->Lock();
}

void TvgVisualObject::SetDesignHide(bool Value) {
    if (Value == FDesignHide) return;
    FDesignHide = Value;
    // A hidden object cannot stay selected in the designer, so the selection passes to its parent.
    // DesignTime being true also proves that there is a scene.
    if (DesignTime() && Parent() && FDesignHide && Scene()->GetSelected() == this && GlobalDesigner)
        GlobalDesigner->SelectObject(Owner(), static_cast<TvgObject*>(Parent()), {});
    // The parent is repainted because Repaint on a design-hidden object returns at once at design
    // time.
    if (TvgVisualObject* p = VisualParent()) p->Repaint();
}

void TvgVisualObject::SetDesignHideSubtree(bool Value) {
    SetDesignHide(Value);
    for (int i = 0; i < ChildrenCount(); ++i)
        if (TvgVisualObject* v = AsVisual(GetChild(i))) v->SetDesignHideSubtree(Value);
}

void TvgVisualObject::SetPopup(TvgPopup* Value) { FPopup = Value; }

void TvgVisualObject::SetDisableEffect(bool Value) {
    if (Value == FDisableEffect) return;
    FDisableEffect = Value;
    RecalcHasEffect();
}

// ---------------------------------------------------------------- updates

void TvgVisualObject::SetUpdating(int Value) {
    // Sets the count instead of adding to it: a joining child takes over its parent's count, and a
    // leaving one goes to 0.
    FUpdating = Value;
    for (int i = 0; i < ChildrenCount(); ++i)
        if (TvgVisualObject* v = AsVisual(GetChild(i))) v->SetUpdating(Value);
}

// The count goes up in the whole subtree, so each object can test its own number without looking
// at its parents. Calls may be nested, but each needs its EndUpdate.
void TvgVisualObject::BeginUpdate() {
    ++FUpdating;
    for (int i = 0; i < ChildrenCount(); ++i)
        if (TvgVisualObject* v = AsVisual(GetChild(i))) v->BeginUpdate();
}

void TvgVisualObject::EndUpdate() {
    // The children finish before this object does, so alignment held back during the update runs
    // from the bottom up once the count reaches 0.
    --FUpdating;
    for (int i = 0; i < ChildrenCount(); ++i)
        if (TvgVisualObject* v = AsVisual(GetChild(i))) v->EndUpdate();
    if (FUpdating == 0) Realign();
}

// Returns, in absolute coordinates, the area that must be redrawn for this object and its
// unclipped children. Clipping comes before the margins for focus, design marks and effects, so
// those may reach past a clipping ancestor.
TvgRect TvgVisualObject::GetUpdateRect() {
    if (!FRecalcUpdateRect && !FRecalcAbsolute) return FUpdateRect;
    ++FUpdating;  // the absolute-matrix step must not repaint from here
    TvgRect r = GetAbsoluteRect();
    IvgScene* s = Scene();
    FFullExtentKnown = false;
    if (s && !s->GetDisableUpdate() && !IsLoading()) {
        if (const TvgRect o = GetOverflowRect(); o.Right > o.Left && o.Bottom > o.Top) {
            const TvgPoint pts[4] = {LocalToAbsolute({o.Left, o.Top}), LocalToAbsolute({o.Right, o.Top}),
                                     LocalToAbsolute({o.Right, o.Bottom}), LocalToAbsolute({o.Left, o.Bottom})};
            r = vgUnionRect(r, vgBoundsOfPoints(pts));
        }
        // Taken before the clipping below, so the extent goes on holding the full reach of the
        // object while the update area shrinks to what can be seen.
        TvgRect extent = r;
        for (TvgVisualObject* p = VisualParent(); p; p = p->VisualParent())
            if (p->FClipChildren) {
                TvgRect clipped;
                // An object that covers 0 to 200 under an ancestor that clips to 50 to 150 keeps
                // 50 to 150; one with no common part gets an empty rectangle.
                if (!vgIntersectRect(clipped, r, p->GetUpdateRect())) clipped = vgRect(0, 0, 0, 0);
                r = clipped;
            }
        if (FCanFocused && FIsFocused) vgInflateRect(r, 5, 5);
        // Makes room for what is drawn around an object at design time: the area of a selected one
        // whose top is at 100 starts at 100 - 4 - 13 = 83.
        if (s->GetDesignTime()) {
            if (s->GetSelected() == this) {
                vgInflateRect(r, 4, 4);
                r.Top -= 13;
            }
            if (s->GetDesignPlaceObject() == this) {
                vgInflateRect(r, 1, 1);
                r.Top -= 20;
                if (r.Right - r.Left < 160) r.Right = r.Left + 160;
            }
        }
        if (FHasEffect && !FClipChildren) {
            const TvgRect e = GetEffectsRect();
            const TvgPoint pts[4] = {LocalToAbsolute({e.Left, e.Top}), LocalToAbsolute({e.Right, e.Top}),
                                     LocalToAbsolute({e.Right, e.Bottom}), LocalToAbsolute({e.Left, e.Bottom})};
            r = vgUnionRect(r, vgBoundsOfPoints(pts));
        }
        // An object that clips its children already holds all they can show, so they are asked
        // only when it does not.
        if (!FClipChildren)
            for (int i = 0; i < ChildrenCount(); ++i)
                if (TvgVisualObject* v = AsVisual(GetChild(i)); v && v->FVisible) {
                    r = vgUnionRect(r, v->GetUpdateRect());
                    extent = vgUnionRect(extent, v->FullExtent());
                }
        FFullExtent = extent;
        FFullExtentKnown = true;
    }
    // Balances the increment at the top. A return placed between the two would leave the count
    // raised, and the object would no longer repaint.
    --FUpdating;
    FUpdateRect = r;
    FRecalcUpdateRect = false;
    return r;
}

// Gives the reach of the object and its visible children without any cut by ancestors. The value
// noted by GetUpdateRect is used while it holds; otherwise the extent is worked out for this call
// and not stored.
TvgRect TvgVisualObject::FullExtent() {
    if (!FRecalcUpdateRect && FFullExtentKnown) return FFullExtent;
    TvgRect r = GetAbsoluteRect();
    if (FClipChildren) return r;
    for (int i = 0; i < ChildrenCount(); ++i)
        if (TvgVisualObject* v = AsVisual(GetChild(i)); v && v->FVisible) r = vgUnionRect(r, v->FullExtent());
    return r;
}

void TvgVisualObject::Repaint() {
    IvgScene* s = Scene();
    if (!s) return;
    // First, before the walk up the parents: every row added in a list's update asks.
    if (FUpdating > 0) return;
    // At design time invisible objects still count as shown, and DesignHide takes the place of
    // Visible.
    const bool design = s->GetDesignTime();
    if (!FVisible && !design) return;
    if (design && FDesignHide) return;
    if (s->GetDisableUpdate()) return;
    if (!design)
        for (TvgVisualObject* p = VisualParent(); p; p = p->VisualParent())
            if (!p->FVisible) return;
    // An enabled effect with DisablePaint set has to be renewed whenever the object is redrawn, so
    // the mark is set here and not only when the effect changes.
    if (FHasEffect)
        for (int i = 0; i < ChildrenCount(); ++i)
            if (auto* e = vgCastTo<TvgEffect>(GetChild(i)); e && e->Enabled() && e->DisablePaint) {
                FUpdateEffects = true;
                break;
            }
    s->AddUpdateRect(GetUpdateRect());
}

// Adds just the given rectangle, in the object's own coordinates, with no margins for children,
// focus or effects. BeginUpdate does not hold it back as it does Repaint.
void TvgVisualObject::InvalidateRect(TvgRect ARect) {
    IvgScene* s = Scene();
    if (!s) return;
    const bool design = s->GetDesignTime();
    if ((!FVisible && !design) || (design && FDesignHide) || s->GetDisableUpdate()) return;
    if (!design)
        for (TvgVisualObject* p = VisualParent(); p; p = p->VisualParent())
            if (!p->FVisible) return;
    const TvgPoint a = LocalToAbsolute(ARect.TopLeft()), b = LocalToAbsolute(ARect.BottomRight());
    s->AddUpdateRect(vgRect(a.X, a.Y, b.X, b.Y));
}

// Goes all the way up, so that a change deep in the tree also renews the effects of the objects
// that contain it.
void TvgVisualObject::UpdateEffects() {
    if (FHasEffect) FUpdateEffects = true;
    for (TvgVisualObject* p = VisualParent(); p; p = p->VisualParent())
        if (p->FHasEffect) p->FUpdateEffects = true;
}

void TvgVisualObject::RecalcHasEffect() {
    bool has = false;
    if (!FDisableEffect)
        for (int i = 0; i < ChildrenCount() && !has; ++i)
            if (auto* e = vgCastTo<TvgEffect>(GetChild(i)); e && e->Enabled()) has = true;
    // Compared before the new value is stored. The area depends on the flag, since GetUpdateRect
    // adds the effects' reach only while it is set.
    if (has != FHasEffect) RecalcUpdateRect();
    FHasEffect = has;
    if (has) {
        UpdateEffects();
        Repaint();
    }
}

void TvgVisualObject::RecalcNeedAlign() {
    // Counts afresh because ChildAdded only ever raises the flag; after a removal the last aligned
    // child may be gone.
    FNeedAlign = false;
    for (int i = 0; i < ChildrenCount(); ++i)
        if (TvgVisualObject* v = AsVisual(GetChild(i)); v && v->FAlign != vaNone) FNeedAlign = true;
}

// ---------------------------------------------------------------- tree hooks

void TvgVisualObject::ChildAdded(TvgObject* AObject) {
    TvgVisualObject* v = AsVisual(AObject);
    if (v && v->FAlign != vaNone) FNeedAlign = true;
    // An effect is no visual object: a list's rows are not asked.
    if (auto* e = v ? nullptr : vgCastTo<TvgEffect>(AObject); e && e->Enabled() && !FDisableEffect) {
        FHasEffect = true;
        UpdateEffects();
        RecalcUpdateRect();  // the effect widens the area to redraw
    }
    if (!v) return;
    // The child takes over its parent's canvas and update count first. With the same count, the
    // parent's next EndUpdate brings both back to 0 together.
    if (FTempCanvas) v->SetTempCanvas(FTempCanvas);
    v->SetUpdating(FUpdating);
    // These values all depend on the chain of parents, which is new for the child, so nothing it
    // had cached before can be kept.
    v->RecalcOpacity();
    v->RecalcAbsolute();
    v->RecalcUpdateRect();
    v->RecalcEnabled();
    if (FHasEffect) {
        UpdateEffects();
        Repaint();
    }
    // Realign gives an aligned child its place; any other child already has one and only needs
    // drawing.
    if (v->FAlign != vaNone)
        Realign();
    else
        v->Repaint();
    // The list is made with the first visual child. New children go to the end, so the tab order
    // follows the order of adding until SetTabOrder changes it.
    if (!FTabList) FTabList = std::make_unique<std::vector<TvgVisualObject*>>();
    FTabList->push_back(v);
}

// Runs while the child is still linked, so that its scene and its old place can still be reached.
void TvgVisualObject::ChildRemoving(TvgObject* AObject) {
    if (AObject == FCaret) FCaret = nullptr;
    TvgVisualObject* v = AsVisual(AObject);
    if (!v) return;
    if (gPlaced)
        if (auto it = gPlaced->find(this); it != gPlaced->end()) it->second.erase(v);
    if (FTabList) {
        // A child taken out in the middle of an update would keep a raised count that no EndUpdate
        // lowers. At 0 it can also pass the test in Repaint below and clear the area it leaves.
        v->SetUpdating(0);
        std::erase(*FTabList, v);
    }
    v->Repaint();
}

void TvgVisualObject::ChildRemoved(TvgObject* AObject) {
    // Stands before the test for a visual child, as the object removed may be an effect.
    RecalcHasEffect();
    TvgVisualObject* v = AsVisual(AObject);
    if (!v) return;
    RecalcNeedAlign();
    if (v->FTempCanvas) v->SetTempCanvas(nullptr);
    // The child is now cut off from its former ancestors, and its cached place, opacity, enabled
    // state and area still contain theirs.
    v->RecalcAbsolute();
    v->RecalcOpacity();
    v->RecalcEnabled();
    v->RecalcUpdateRect();
}

void TvgVisualObject::ChildrenReordered() { Realign(); }
void TvgVisualObject::BroughtToFront() { Repaint(); }

void TvgVisualObject::ChildrenAdopted(TvgObject* Read) {
    if (TvgVisualObject* r = AsVisual(Read)) {
        // The last size becomes that of the object the children came from, so the alignment starts
        // from the size they were laid out in.
        FLastWidth = r->FWidth;
        FLastHeight = r->FHeight;
        Realign();
    }
}

void TvgVisualObject::SetTempCanvas(TvgCanvas* Value) {
    FTempCanvas = Value;
    for (int i = 0; i < ChildrenCount(); ++i)
        if (TvgVisualObject* v = AsVisual(GetChild(i))) v->SetTempCanvas(Value);
}

// Makes up for what the setters left out during reading: matrix, alignment and tab order are
// brought up to date once, from the final values.
void TvgVisualObject::Loaded() {
    TvgObject::Loaded();
    FLastWidth = FWidth;
    FLastHeight = FHeight;
    MatrixChanged(this);
    if (ChildrenCount() > 0) Realign();
    if (!Scene() || !FTabList || FTabList->empty()) return;
    const int n = int(FTabList->size());
    // One slot for each place in the tab list. Orders outside the list are ignored, and of two
    // children with the same order the later one wins.
    std::vector<TvgVisualObject*> slots(size_t(n), nullptr);
    for (int i = 0; i < ChildrenCount(); ++i)
        if (TvgVisualObject* v = AsVisual(GetChild(i)); v && v->FTabOrder >= 0 && v->FTabOrder < n)
            slots[size_t(v->FTabOrder)] = v;
    // Going upwards keeps the places already filled. For A, B, C with orders 2, 0, 1 the list
    // becomes B, A, C, then B, C, A, and the last step changes nothing.
    for (int i = 0; i < n; ++i)
        if (slots[size_t(i)]) slots[size_t(i)]->SetTabOrder(TTabOrder(i));
}

void TvgVisualObject::Notification(TComponent* AComponent, TOperation Operation) {
    TvgObject::Notification(AComponent, Operation);
    // Only addresses are compared, so the departing popup is not looked into.
    if (Operation == TOperation::opRemove && AComponent && static_cast<void*>(AComponent) == static_cast<void*>(FPopup))
        FPopup = nullptr;
}

void TvgVisualObject::SetScene(IvgScene* Value) {
    // Focus ends before the scene is let go, because the repaint in KillFocus still needs it.
    if (!Value && FIsFocused) KillFocus();
    TvgObject::SetScene(Value);
}

void TvgVisualObject::DeleteChildren() {
    // Tab list and caret point at children, so both are dropped before the children are deleted.
    // ChildAdded makes a new list when it needs one.
    FTabList.reset();
    FCaret = nullptr;
    TvgObject::DeleteChildren();
}

// ---------------------------------------------------------------- hit tests

bool TvgVisualObject::PointInObject(float X, float Y) {
    // The point arrives in absolute coordinates and is brought back into the object's own, so
    // rotated and scaled objects are tested exactly. The edges do not count, and an object of zero
    // width or height contains no point.
    const TvgPoint p = AbsoluteToLocal({X, Y});
    return p.X > 0 && p.X < FWidth && p.Y > 0 && p.Y < FHeight;
}

// The designer ignores HitTest, so that objects which let the mouse through at run time can still
// be picked there.
bool TvgVisualObject::EffectiveHitTest() const {
    if (Scene() && Scene()->GetDesignTime()) return !FLocked && !FDesignHide;
    return FHitTest;
}

// Searches from the last child to the first, so where two overlap the later one wins, and the
// object itself comes after all its children. HitTest being off hides only the object, not what it
// contains.
TvgVisualObject* TvgVisualObject::ObjectByPoint(float X, float Y) {
    const bool design = DesignTime();
    if (!design) {
        if (!FVisible) return nullptr;
        // A disabled control closes off its whole subtree; a disabled object of another kind is
        // still searched.
        if (ClassInfo().InheritsFrom("TvgControl") && !GetAbsoluteEnabled()) return nullptr;
    }
    if (FClipChildren && !PointInObject(X, Y)) return nullptr;
    if (!(design && FDesignHide))
        for (int i = ChildrenCount() - 1; i >= 0; --i) {
            TvgVisualObject* v = AsVisual(GetChild(i));
            if (!v || (!design && !v->FVisible)) continue;
            if (TvgVisualObject* hit = v->ObjectByPoint(X, Y)) return hit;
        }
    return PointInObject(X, Y) && EffectiveHitTest() ? this : nullptr;
}

// Walks the tree as ObjectByPoint does, but an object must also accept the dragged data, so one
// that refuses lets the search go on to what lies behind or around it.
TvgVisualObject* TvgVisualObject::FindTarget(TvgPoint APoint, const TvgDragObject& Data) {
    const bool design = DesignTime();
    if (!design) {
        if (!FVisible) return nullptr;
        if (ClassInfo().InheritsFrom("TvgControl") && !GetAbsoluteEnabled()) return nullptr;
    }
    if (!(design && FDesignHide))
        for (int i = ChildrenCount() - 1; i >= 0; --i) {
            TvgVisualObject* v = AsVisual(GetChild(i));
            if (!v || (!design && !v->FVisible)) continue;
            if (FClipChildren && !PointInObject(APoint.X, APoint.Y)) continue;
            if (TvgVisualObject* hit = v->FindTarget(APoint, Data)) return hit;
        }
    // Starts as false, and DragOver here changes it only through the OnDragOver handler, so an
    // object without one is no target.
    bool accept = false;
    DragOver(Data, APoint, accept);
    return PointInObject(APoint.X, APoint.Y) && EffectiveHitTest() && accept ? this : nullptr;
}

// ---------------------------------------------------------------- focus and input

void TvgVisualObject::SetFocus() {
    if (!FCanFocused) return;
    // The handler can refuse the focus by setting this to false; without a handler the focus is
    // granted.
    bool can = true;
    if (OnCanFocused) OnCanFocused(this, can);
    if (can && Scene()) Scene()->SetFocused(this);
}

void TvgVisualObject::EnterFocus() {
    if (!FCanFocused) return;
    // The ancestors are told from the nearest upwards until one answers true, which keeps the news
    // from those above it.
    for (TvgVisualObject* p = VisualParent(); p; p = p->VisualParent())
        if (p->ChildFocused(this)) break;
    FIsFocused = true;
    // The flag is already set here, so the area is worked out anew with the extra margin for
    // focus.
    RecalcUpdateRect();
    Repaint();
    if (OnEnterFocus) OnEnterFocus(this);
    if (!FDisableFocusEffect && !vgDisableFocusEffects) {
        StartTriggerAnimation(this, "IsFocused");
        ApplyTriggerEffect(this, "IsFocused");
    }
}

void TvgVisualObject::KillFocus() {
    if (!FCanFocused) return;
    // Redraws while the flag is still set, so the wider focused area is cleared. The area then
    // goes stale once more, as it shrinks when the flag falls.
    RecalcUpdateRect();
    Repaint();
    FIsFocused = false;
    RecalcUpdateRect();
    if (OnKillFocus) OnKillFocus(this);
    if (!FDisableFocusEffect && !vgDisableFocusEffects) {
        StartTriggerAnimation(this, "IsFocused");
        ApplyTriggerEffect(this, "IsFocused");
    }
}

// False lets EnterFocus carry on to the next ancestor.
bool TvgVisualObject::ChildFocused(TvgVisualObject*) { return false; }

// The order is the object's place in its visual parent's tab list, not the stored FTabOrder. -1
// means there is no parent, no list or no entry in it.
TTabOrder TvgVisualObject::GetTabOrder() const {
    TvgVisualObject* p = VisualParent();
    if (!p || !p->FTabList) return -1;
    auto it = std::find(p->FTabList->begin(), p->FTabList->end(), this);
    return it == p->FTabList->end() ? TTabOrder(-1) : TTabOrder(it - p->FTabList->begin());
}

void TvgVisualObject::SetTabOrder(TTabOrder Value) {
    // During reading the other children may not be there yet, so the wish is only stored; the
    // parent's Loaded puts it into effect.
    if (IsLoading()) {
        FTabOrder = Value;
        return;
    }
    const int cur = GetTabOrder();
    if (cur < 0) return;
    // An order of 0 or more has proved that both the parent and its list exist.
    auto& list = *VisualParent()->FTabList;
    const int to = std::clamp(int(Value), 0, int(list.size()) - 1);
    if (to == cur) return;
    // Taken out first, so the target index holds for the shortened list: moving A in A, B, C, D to
    // 2 leaves B, C, D and then gives B, C, A, D.
    list.erase(list.begin() + cur);
    list.insert(list.begin() + to, this);
}

// Appends without clearing the list. With Children set, each object is followed at once by its own
// descendants, so the tab order goes down into a child before it moves to the next.
void TvgVisualObject::GetTabOrderList(std::vector<TvgVisualObject*>& List, bool Children) {
    if (!FTabList) return;
    for (TvgVisualObject* v : *FTabList) {
        List.push_back(v);
        if (Children) v->GetTabOrderList(List, true);
    }
}

void TvgVisualObject::KeyDown(uint16_t& Key, char32_t& KeyChar, TShiftState Shift) {
    // This key opens the context menu at the middle of the object, and OnKeyDown does not see it.
    if (Key == 93) {
        TvgPoint p = LocalToAbsolute({FWidth / 2, FHeight / 2});
        if (Scene()) p = Scene()->LocalToScreen(p);
        ContextMenu(p);
        return;
    }
    if (OnKeyDown) OnKeyDown(this, Key, KeyChar, Shift);
}

void TvgVisualObject::KeyUp(uint16_t& Key, char32_t& KeyChar, TShiftState Shift) {
    if (OnKeyUp) OnKeyUp(this, Key, KeyChar, Shift);
}

// Key is passed by reference, so a child that uses it up sets it to 0, and the walk ends there.
void TvgVisualObject::DialogKey(uint16_t& Key, TShiftState Shift) {
    for (int i = 0; i < ChildrenCount() && Key != 0; ++i)
        if (TvgVisualObject* v = AsVisual(GetChild(i)); v && v->FVisible && v->GetAbsoluteEnabled())
            v->DialogKey(Key, Shift);
}

void TvgVisualObject::MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y) {
    IvgScene* s = Scene();
    if (s && s->GetDesignTime()) {
        if (Shift & ssDouble) s->SetDesignRoot(this);
    } else if (FCanFocused && !FIsFocused && (!s || s->GetFocused() != this)) {
        SetFocus();
    }
    if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
    // The right button stops here: the mouse is not captured and no press is noted, so its release
    // brings no Click.
    if (Button == mbRight) {
        TvgPoint p = LocalToAbsolute({X, Y});
        if (s) p = s->LocalToScreen(p);
        ContextMenu(p);
        return;
    }
    // Captured after the handler has run; MouseUp gives the capture back.
    if (FAutoCapture && s) s->SetCaptured(this);
    if (Shift & ssDouble) {
        // A double click may free the object (a file dialog's folder row refills its list).
        TWeakRef<TvgVisualObject> alive(this);
        DblClick();
        if (!alive) return;
        // Makes the release that follows end without a Click, which the double click has already
        // stood in for.
        FDoubleClick = true;
    } else if (Button == mbLeft) {
        FPressed = true;
    }
}

void TvgVisualObject::MouseMove(TShiftState Shift, float X, float Y, float Dx, float Dy) {
    if (OnMouseMove) OnMouseMove(this, Shift, X, Y, Dx, Dy);
}

void TvgVisualObject::MouseUp(TMouseButton Button, TShiftState Shift, float X, float Y) {
    if (Scene() && Scene()->GetCaptured() == this) Scene()->SetCaptured(nullptr);
    if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
    // A click needs a left press that began here and a release inside the bounds. Unlike in
    // PointInObject the edges count, so a release at X 0 still clicks.
    if (FPressed && !FDoubleClick && X >= 0 && X <= FWidth && Y >= 0 && Y <= FHeight) {
        FPressed = false;
        Click();
    }
    FPressed = false;
    FDoubleClick = false;
}

// Without a handler Handled is left as the caller set it. The handler gets the scene's mouse
// position, or 0, 0 when there is no scene.
void TvgVisualObject::MouseWheel(TShiftState Shift, int WheelDelta, bool& Handled) {
    if (!OnMouseWheel) return;
    OnMouseWheel(this, Shift, WheelDelta, Scene() ? Scene()->GetMousePos() : vgPoint(0, 0), Handled);
}

void TvgVisualObject::Click() {
    if (OnClick) OnClick(this);
}

void TvgVisualObject::DblClick() {
    if (OnDblClick) OnDblClick(this);
}

void TvgVisualObject::MouseEnter() {
    // Set before the triggers start, so that they find the new value when they read the property
    // of that name; the other enter and leave methods keep the same order.
    FIsMouseOver = true;
    StartTriggerAnimation(this, "IsMouseOver");
    ApplyTriggerEffect(this, "IsMouseOver");
    if (OnMouseEnter) OnMouseEnter(this);
}

void TvgVisualObject::MouseLeave() {
    FIsMouseOver = false;
    StartTriggerAnimation(this, "IsMouseOver");
    ApplyTriggerEffect(this, "IsMouseOver");
    if (OnMouseLeave) OnMouseLeave(this);
}

void TvgVisualObject::DragEnter(const TvgDragObject& Data, TvgPoint Point) {
    FIsDragOver = true;
    Repaint();
    StartTriggerAnimation(this, "IsDragOver");
    ApplyTriggerEffect(this, "IsDragOver");
    if (OnDragEnter) OnDragEnter(this, Data, Point);
}

// Accept stays as the caller set it when there is no handler.
void TvgVisualObject::DragOver(const TvgDragObject& Data, TvgPoint Point, bool& Accept) {
    if (OnDragOver) OnDragOver(this, Data, Point, Accept);
}

void TvgVisualObject::DragDrop(const TvgDragObject& Data, TvgPoint Point) {
    // A drop ends the drag-over state just as DragLeave does, so the highlight goes without a
    // separate call.
    FIsDragOver = false;
    Repaint();
    StartTriggerAnimation(this, "IsDragOver");
    ApplyTriggerEffect(this, "IsDragOver");
    if (OnDragDrop) OnDragDrop(this, Data, Point);
}

void TvgVisualObject::DragLeave() {
    FIsDragOver = false;
    Repaint();
    StartTriggerAnimation(this, "IsDragOver");
    ApplyTriggerEffect(this, "IsDragOver");
    if (OnDragLeave) OnDragLeave(this);
}

void TvgVisualObject::DragEnd() {
    // Plays a left release far outside the object. That frees the capture and clears the press
    // that began the drag, and as the point lies beyond the bounds no Click follows.
    if (FDragMode == vgDragAutomatic) MouseUp(mbLeft, ssLeft, 65535, 65535);
    if (OnDragEnd) OnDragEnd(this);
}
