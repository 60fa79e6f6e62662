/*
 * Holds the settings that say how shapes are filled and stroked, publishes them as named stream
 * properties and passes changes upward through chained events. A brush makes the part for a style
 * on first access and hooks that part's event to its own, so a listener on the brush also hears of
 * changes inside the part. Copying a brush or a gradient runs under an event pause and ends in one
 * notification. Resources and visual objects are linked, not owned: the holder registers for the
 * target's death notice and unregisters when it lets go first. Named resources are looked up when
 * their brush is asked for.
 */
#include "vg_brush.h"

#include <algorithm>

namespace {

// A chain of resource brushes longer than this is a cycle (a brush that refers to itself).
constexpr int kMaxResourceDepth = 32;

// Makes a handler for a part's event that fires the owner's event with the owner as sender. The
// target is captured by reference and tested at call time, so a listener attached to the owner
// later is still reached; in return the owner must outlive the part's use of the handler.
TNotifyEvent Forward(TNotifyEvent& target, TPersistent* self) {
    return [&target, self](TPersistent*) {
        if (target) target(self);
    };
}

}  // namespace

// The names stand in the order of the enum's values, because the properties convert between the
// two by plain casts of the ordinal: vgBrushGradient is 2 and has the third name. A new style
// needs its name at the same place. The two tables below follow the same rule.
const TEnumInfo& vgBrushStyleInfo() {
    static const TEnumInfo info{
        "TvgBrushStyle",
        {"vgBrushNone", "vgBrushSolid", "vgBrushGradient", "vgBrushBitmap", "vgBrushResource", "vgBrushVisual"}};
    return info;
}

const TEnumInfo& vgGradientStyleInfo() {
    static const TEnumInfo info{"TvgGradientStyle", {"vgLinearGradient", "vgRadialGradient"}};
    return info;
}

const TEnumInfo& vgWrapModeInfo() {
    static const TEnumInfo info{"TvgWrapMode", {"vgWrapTile", "vgWrapTileOriginal", "vgWrapTileStretch"}};
    return info;
}

// ---- TvgGradientPoint, TvgGradientPoints

const TClassInfo& TvgGradientPoint::StaticClassInfo() {
    static const TClassInfo info = [] {
        TClassInfo c("TvgGradientPoint", &TCollectionItem::StaticClassInfo(),
                     TClassInfo::ItemFactory<TvgGradientPoint>());
        c.AddProperty<TvgGradientPoint>(
            "Color", TPropKind::String, [](const TvgGradientPoint& p) { return p.GetColor(); },
            [](TvgGradientPoint& p, const TVariant& v) { p.SetColor(v.ToString()); });
        // The default registered here equals the field's initial value; keep the two in step.
        c.AddProperty<TvgGradientPoint>(
            "Offset", TPropKind::Float, [](const TvgGradientPoint& p) { return p.Offset; },
            [](TvgGradientPoint& p, const TVariant& v) { p.Offset = float(v.ToFloat()); }, TVariant(0.0));
        return c;
    }();
    return info;
}

TvgGradientPoint::TvgGradientPoint(TCollection* Collection) : TCollectionItem(Collection) {}

// Copies colour and position without an event, so the caller reports the change once its whole
// edit is done.
void TvgGradientPoint::Assign(const TPersistent& Source) {
    if (const auto* src = dynamic_cast<const TvgGradientPoint*>(&Source)) {
        IntColor = src->IntColor;
        Offset = src->Offset;
        return;
    }
    TCollectionItem::Assign(Source);
}

const TClassInfo& TvgGradientPoints::StaticClassInfo() {
    static const TClassInfo info("TvgGradientPoints", &TCollection::StaticClassInfo());
    return info;
}

// The item class handed to the base decides what Add creates; the static casts in GetPoint and in
// the gradient's constructor rely on it being TvgGradientPoint.
TvgGradientPoints::TvgGradientPoints() : TCollection(TvgGradientPoint::StaticClassInfo()) {}

// ---- TvgGradient

const TClassInfo& TvgGradient::StaticClassInfo() {
    static const TClassInfo info = [] {
        TClassInfo c("TvgGradient", &TPersistent::StaticClassInfo(), TClassInfo::Factory<TvgGradient>());
        c.AddObject<TvgGradient>("Points", [](TvgGradient& g) { return g.FPoints; });
        c.AddEnum<TvgGradient>(
            "Style", vgGradientStyleInfo(), [](const TvgGradient& g) { return int(g.FStyle); },
            [](TvgGradient& g, const TVariant& v) {
                g.SetStyle(TvgGradientStyle(vgEnumOrdinal(v, vgGradientStyleInfo())));
            },
            TVariant(int(vgLinearGradient)));
        // The two predicates look at the style of the gradient being saved, so only the geometry
        // that style uses is written: the two positions for a linear gradient, the transform for a
        // radial one.
        auto linear = [](const TPersistent& o) {
            return static_cast<const TvgGradient&>(o).FStyle == vgLinearGradient;
        };
        auto radial = [](const TPersistent& o) {
            return static_cast<const TvgGradient&>(o).FStyle == vgRadialGradient;
        };
        c.AddObject<TvgGradient>("StartPosition", [](TvgGradient& g) { return g.FStartPosition; }).Stored = linear;
        c.AddObject<TvgGradient>("StopPosition", [](TvgGradient& g) { return g.FStopPosition; }).Stored = linear;
        c.AddObject<TvgGradient>("RadialTransform", [](TvgGradient& g) { return g.FRadialTransform; }).Stored = radial;
        return c;
    }();
    return info;
}

// A new gradient is linear from black to white, with relative positions (0, 0) and (0, 1). The
// Cairo canvas scales these to the painted rectangle: for one 200 by 100 at (10, 20) the line runs
// from (10, 20) to (10, 120), top to bottom.
TvgGradient::TvgGradient()
    : FPoints(new TvgGradientPoints),
      FStartPosition(new TvgPosition({0, 0})),
      FStopPosition(new TvgPosition({0, 1})),
      FRadialTransform(new TvgTransform) {
    auto* first = static_cast<TvgGradientPoint*>(FPoints->Add());
    first->IntColor = 0xFF000000;
    first->Offset = 0;
    auto* last = static_cast<TvgGradientPoint*>(FPoints->Add());
    last->IntColor = 0xFFFFFFFF;
    last->Offset = 1;
    // Only the geometry parts are hooked up. The points have no such link, which is why code that
    // edits stops must call Change itself.
    FStartPosition->OnChange = Forward(OnChanged, this);
    FStopPosition->OnChange = Forward(OnChanged, this);
    FRadialTransform->OnChanged = Forward(OnChanged, this);
}

TvgGradient::~TvgGradient() {
    delete FStartPosition;
    delete FStopPosition;
    delete FRadialTransform;
    delete FPoints;
}

void TvgGradient::Change() {
    if (OnChanged) OnChanged(this);
}

void TvgGradient::Assign(const TPersistent& Source) {
    const auto* src = dynamic_cast<const TvgGradient*>(&Source);
    if (!src) {
        TPersistent::Assign(Source);
        return;
    }
    {
        // Clearing and refilling the parts would otherwise report half-copied states through the
        // forwarding handlers. The block ends the pause before Change sends the one notification.
        TvgEventPause pause(OnChanged);
        FPoints->Clear();
        for (int i = 0; i < src->FPoints->Count(); ++i) FPoints->Add()->Assign(*src->FPoints->GetPoint(i));
        FStyle = src->FStyle;
        // Only the geometry of the copied style is taken over; that of the other style keeps what
        // this gradient had before.
        if (FStyle == vgRadialGradient) {
            FRadialTransform->Assign(*src->FRadialTransform);
        } else {
            FStopPosition->Assign(*src->FStopPosition);
            FStartPosition->Assign(*src->FStartPosition);
        }
    }
    Change();
}

void TvgGradient::SetStyle(TvgGradientStyle Value) {
    if (Value == FStyle) return;
    FStyle = Value;
    Change();
}

void TvgGradient::SetColor(const std::string& Value) {
    if (FPoints->Count() > 0) FPoints->GetPoint(0)->SetColor(Value);
}

void TvgGradient::SetColor1(const std::string& Value) {
    if (FPoints->Count() > 1) FPoints->GetPoint(1)->SetColor(Value);
}

// Gives the colour at a position along the gradient, reading the stops in collection order; they
// are expected to ascend by Offset, as nothing here sorts them.
uint32_t TvgGradient::InterpolateColor(float Offset) const {
    const int n = FPoints->Count();
    // With fewer than two stops there is nothing to blend, and the result is 0, which is fully
    // transparent.
    if (n < 2) return 0;
    Offset = vgClampFloat(Offset, 0, 1);
    const TvgGradientPoint* first = FPoints->GetPoint(0);
    const TvgGradientPoint* last = FPoints->GetPoint(n - 1);
    // Positions before the first stop or after the last take that stop's colour: with stops at 0.2
    // and 0.8, a position of 0.1 gives the first colour unchanged.
    if (first->Offset > Offset) return first->IntColor;
    if (last->Offset < Offset) return last->IntColor;
    uint32_t result = 0;
    for (int i = 0; i < n - 1; ++i) {
        const TvgGradientPoint* a = FPoints->GetPoint(i);
        const TvgGradientPoint* b = FPoints->GetPoint(i + 1);
        // The loop does not stop at the first match; each later segment that starts at or before
        // the position overwrites the result, so the last one counts. With stops at 0, 0.5 and 1
        // and a position of 0.75, the first segment yields a ratio of 1.5, which is then replaced
        // by the second segment's (0.75 - 0.5) / 0.5 = 0.5.
        if (a->Offset > Offset) continue;
        const float span = b->Offset - a->Offset;
        // Two stops at the same position make a hard colour edge with a span of 0; taking the
        // first one's colour avoids dividing by zero.
        result = span <= 0 ? a->IntColor : vgInterpolateColor(a->IntColor, b->IntColor, (Offset - a->Offset) / span);
    }
    return result;
}

// ---- TvgBrushBitmap

const TClassInfo& TvgBrushBitmap::StaticClassInfo() {
    static const TClassInfo info = [] {
        TClassInfo c("TvgBrushBitmap", &TPersistent::StaticClassInfo(), TClassInfo::Factory<TvgBrushBitmap>());
        c.AddObject<TvgBrushBitmap>("Bitmap", [](TvgBrushBitmap& b) { return b.FBitmap; });
        c.AddEnum<TvgBrushBitmap>(
            "WrapMode", vgWrapModeInfo(), [](const TvgBrushBitmap& b) { return int(b.FWrapMode); },
            [](TvgBrushBitmap& b, const TVariant& v) {
                b.SetWrapMode(TvgWrapMode(vgEnumOrdinal(v, vgWrapModeInfo())));
            },
            TVariant(int(vgWrapTile)));
        return c;
    }();
    return info;
}

TvgBrushBitmap::TvgBrushBitmap() : FBitmap(new TvgBitmap(0, 0)) {}

TvgBrushBitmap::~TvgBrushBitmap() { delete FBitmap; }

// Copies the content into the owned bitmap instead of keeping the pointer, so the caller keeps
// ownership of Value.
void TvgBrushBitmap::SetBitmap(const TvgBitmap* Value) {
    if (Value) FBitmap->Assign(*Value);
}

void TvgBrushBitmap::SetWrapMode(TvgWrapMode Value) {
    if (Value == FWrapMode) return;
    FWrapMode = Value;
    if (OnChanged) OnChanged(this);
}

void TvgBrushBitmap::Assign(const TPersistent& Source) {
    const auto* src = dynamic_cast<const TvgBrushBitmap*>(&Source);
    if (!src) {
        TPersistent::Assign(Source);
        return;
    }
    // The field is written directly, as SetWrapMode would fire an event of its own before the
    // bitmap is copied.
    FWrapMode = src->FWrapMode;
    FBitmap->Assign(*src->FBitmap);
    if (OnChanged) OnChanged(this);
}

// ---- TvgBrushResource

const TClassInfo& TvgBrushResource::StaticClassInfo() {
    static const TClassInfo info = [] {
        TClassInfo c("TvgBrushResource", &TPersistent::StaticClassInfo(), TClassInfo::Factory<TvgBrushResource>());
        // The link itself is not stored; the name below is, and Brush finds the object again from
        // it after loading. An object that is no brush source casts to null and clears the link.
        c.AddReference<TvgBrushResource>(
             "Resource", [](const TvgBrushResource& r) { return r.FResource ? r.FResource->LinkObject() : nullptr; },
             [](TvgBrushResource& r, TPersistent* v) { r.SetResource(dynamic_cast<IvgBrushSource*>(v)); })
            .Stored = [](const TPersistent&) { return false; };
        c.AddProperty<TvgBrushResource>(
            "ResourceName", TPropKind::String, [](const TvgBrushResource& r) { return r.FResourceName; },
            [](TvgBrushResource& r, const TVariant& v) { r.SetResourceName(v.ToString()); }, TVariant(""));
        return c;
    }();
    return info;
}

TvgBrushResource::~TvgBrushResource() {
    // Without this the resource would keep a pointer to a destroyed listener and call it when it
    // dies.
    if (FResource) FResource->RemoveFreeNotify(this);
}

// The name is not passed along, so it survives the death of the resource and a later call of Brush
// can find a new object under it.
void TvgBrushResource::FreeNotification(TPersistent* AObject) { vgDropLink(FResource, FResourceObject, AObject); }

// OnChanged takes no part here, so the lookup that Brush does while the canvas is painting does
// not report a change of settings.
void TvgBrushResource::SetResource(IvgBrushSource* Value) {
    vgSetLink<IvgBrushSource>(this, FResource, FResourceObject, Value, FResourceName, TvgLinkName::BeforeNotify);
}

void TvgBrushResource::SetResourceName(const std::string& Value) {
    if (Value == FResourceName) return;
    FResourceName = Value;
    // A resource resolved under the old name is not the one the new name means.
    if (FResource) {
        // The link is undone by hand because SetResource also hands FResourceName to vgSetLink,
        // and the new name has just been put there. Both pointers must be cleared together.
        FResource->RemoveFreeNotify(this);
        FResource = nullptr;
        FResourceObject = nullptr;
    }
    if (OnChanged) OnChanged(this);
}

// Returns null for an empty name, for a name nobody bears and for an object that is no brush
// source. A failed lookup is not remembered, so the next call tries again and can find a resource
// created in the meantime.
TvgBrush* TvgBrushResource::Brush() {
    if (FResource) return FResource->GetResourceBrush();
    if (FResourceName.empty()) return nullptr;
    if (auto* source = dynamic_cast<IvgBrushSource*>(vgFindObjectByResourceName(FResourceName))) SetResource(source);
    return FResource ? FResource->GetResourceBrush() : nullptr;
}

void TvgBrushResource::Assign(const TPersistent& Source) {
    const auto* src = dynamic_cast<const TvgBrushResource*>(&Source);
    if (!src) {
        TPersistent::Assign(Source);
        return;
    }
    // The link goes first. If the name then already matches, SetResourceName returns at once and
    // the link stays; if it differs, the link is dropped again and Brush resolves the copied name
    // on next use.
    SetResource(src->FResource);
    SetResourceName(src->FResourceName);
}

// ---- TvgVisual

const TClassInfo& TvgVisual::StaticClassInfo() {
    static const TClassInfo info = [] {
        TClassInfo c("TvgVisual", &TPersistent::StaticClassInfo(), TClassInfo::Factory<TvgVisual>());
        c.AddReference<TvgVisual>(
            "VisualObject",
            [](const TvgVisual& v) { return v.FVisualObject ? v.FVisualObject->LinkObject() : nullptr; },
            [](TvgVisual& v, TPersistent* o) { v.SetVisualObject(vgAsLinkTarget(o)); });
        return c;
    }();
    return info;
}

TvgVisual::~TvgVisual() {
    if (FVisualObject) FVisualObject->RemoveFreeNotify(this);
}

void TvgVisual::FreeNotification(TPersistent* AObject) {
    // Compares with the object pointer saved when the link was made, so the dying target need not
    // be asked for it. It is not told to unregister either, since it is going away.
    if (FVisualObject && FVisualLink == AObject) {
        FVisualObject = nullptr;
        FVisualLink = nullptr;
    }
}

void TvgVisual::SetVisualObject(IvgLinkTarget* Value) {
    if (Value == FVisualObject) return;
    // The old target must be left before the pointer is overwritten, or it would go on notifying
    // this object.
    if (FVisualObject) FVisualObject->RemoveFreeNotify(this);
    FVisualObject = Value;
    FVisualLink = Value ? Value->LinkObject() : nullptr;
    if (OnChanged) OnChanged(this);
    if (FVisualObject) FVisualObject->AddFreeNotify(this);
}

void TvgVisual::Assign(const TPersistent& Source) {
    if (const auto* src = dynamic_cast<const TvgVisual*>(&Source)) {
        SetVisualObject(src->FVisualObject);
        return;
    }
    TPersistent::Assign(Source);
}

// ---- TvgBrush

const TClassInfo& TvgBrush::StaticClassInfo() {
    static const TClassInfo info = [] {
        TClassInfo c("TvgBrush", &TPersistent::StaticClassInfo(), TClassInfo::Factory<TvgBrush>());
        // Builds a predicate that lets a part be stored only while its style is active. It reads
        // FStyle alone and so does not create the part, whereas the property getters below do
        // create it.
        auto styleIs = [](TvgBrushStyle s) {
            return [s](const TPersistent& o) { return static_cast<const TvgBrush&>(o).FStyle == s; };
        };
        c.AddProperty<TvgBrush>(
             "Color", TPropKind::String, [](const TvgBrush& b) { return b.GetColor(); },
             [](TvgBrush& b, const TVariant& v) { b.SetColor(v.ToString()); })
            .Stored = [](const TPersistent& o) {
            // A solid brush with default colour 0xFFFFFFFF writes its colour once it is
            // 0xFFFF0000, but writes nothing while it is still white.
            const auto& b = static_cast<const TvgBrush&>(o);
            return b.FStyle == vgBrushSolid && b.FColor != b.DefaultColor;
        };
        c.AddObject<TvgBrush>("Bitmap", [](TvgBrush& b) { return &b.Bitmap(); }).Stored = styleIs(vgBrushBitmap);
        c.AddEnum<TvgBrush>(
             "Style", vgBrushStyleInfo(), [](const TvgBrush& b) { return int(b.FStyle); },
             [](TvgBrush& b, const TVariant& v) { b.SetStyle(TvgBrushStyle(vgEnumOrdinal(v, vgBrushStyleInfo()))); })
            .Stored = [](const TPersistent& o) {
            const auto& b = static_cast<const TvgBrush&>(o);
            return b.FStyle != b.DefaultStyle;
        };
        c.AddObject<TvgBrush>("Gradient", [](TvgBrush& b) { return &b.Gradient(); }).Stored = styleIs(vgBrushGradient);
        c.AddObject<TvgBrush>("Resource", [](TvgBrush& b) { return &b.Resource(); }).Stored = styleIs(vgBrushResource);
        c.AddObject<TvgBrush>("Visual", [](TvgBrush& b) { return &b.Visual(); }).Stored = styleIs(vgBrushVisual);
        return c;
    }();
    return info;
}

// Style and colour start equal to their defaults, so an untouched brush stores neither.
TvgBrush::TvgBrush(TvgBrushStyle ADefaultStyle, uint32_t ADefaultColor)
    : DefaultStyle(ADefaultStyle),
      DefaultColor(ADefaultColor),
      FColor(ADefaultColor),
      FStyle(ADefaultStyle) {}

namespace {
// Creates the part on first access and hooks its event to the brush. The pointer is not replaced
// afterwards, so the returned reference stays valid as long as the brush lives. Even a const
// accessor may therefore allocate.
template <class T>
T& MadeOnUse(T*& Part, TNotifyEvent& Changed, TPersistent* Self) {
    if (!Part) {
        Part = new T;
        Part->OnChanged = Forward(Changed, Self);
    }
    return *Part;
}
}  // namespace

TvgGradient& TvgBrush::Gradient() const {
    auto* self = const_cast<TvgBrush*>(this);
    return MadeOnUse(FGradient, self->OnChanged, self);
}

TvgBrushBitmap& TvgBrush::Bitmap() const {
    auto* self = const_cast<TvgBrush*>(this);
    return MadeOnUse(FBitmap, self->OnChanged, self);
}

TvgBrushResource& TvgBrush::Resource() const {
    auto* self = const_cast<TvgBrush*>(this);
    return MadeOnUse(FResource, self->OnChanged, self);
}

TvgVisual& TvgBrush::Visual() const {
    auto* self = const_cast<TvgBrush*>(this);
    return MadeOnUse(FVisual, self->OnChanged, self);
}

// Parts that were never asked for are null, and deleting null does nothing. Deleting the resource
// and visual parts also unregisters them from their targets.
TvgBrush::~TvgBrush() {
    delete FBitmap;
    delete FVisual;
    delete FResource;
    delete FGradient;
}

void TvgBrush::Changed() {
    if (OnChanged) OnChanged(this);
}

void TvgBrush::Assign(const TPersistent& Source) {
    const auto* src = dynamic_cast<const TvgBrush*>(&Source);
    if (!src) {
        TPersistent::Assign(Source);
        return;
    }
    // A gradient clears its own stops before reading the source's, so a brush copied onto itself
    // would lose them without this test.
    if (src == this) return;
    {
        TvgEventPause pause(OnChanged);
        DefaultStyle = src->DefaultStyle;
        DefaultColor = src->DefaultColor;
        // Takes the source's resolved colour, not its raw field: copying a resource brush that
        // leads to a red one leaves red in FColor here.
        SetSolidColor(src->GetSolidColor());
        FStyle = src->FStyle;
        // Only the part of the active style is copied, so unused parts are not allocated on either
        // side; those this brush already has keep their settings.
        switch (FStyle) {
        case vgBrushGradient: Gradient().Assign(src->Gradient()); break;
        case vgBrushBitmap: Bitmap().Assign(src->Bitmap()); break;
        case vgBrushResource: Resource().Assign(src->Resource()); break;
        case vgBrushVisual: Visual().Assign(src->Visual()); break;
        default: break;
        }
    }
    Changed();
}

void TvgBrush::SetColor(const std::string& Value) {
    SetSolidColor(vgStrToColor(Value));
    // In other styles an existing gradient keeps its stops untouched.
    if (FStyle == vgBrushGradient) Gradient().SetColor(Value);
}

// Follows resource brushes until one has another style or cannot be resolved, and returns that
// brush's own colour. A direct self-reference ends at once; in a loop of two brushes the depth
// limit ends the walk after 32 hops, with the colour of the brush reached there.
uint32_t TvgBrush::SolidColorAt(int depth) const {
    if (FStyle == vgBrushResource && depth < kMaxResourceDepth)
        if (TvgBrush* brush = FResource ? FResource->Brush() : nullptr; brush && brush != this)
            return brush->SolidColorAt(depth + 1);
    return FColor;
}

uint32_t TvgBrush::GetSolidColor() const { return SolidColorAt(0); }

void TvgBrush::SetSolidColor(uint32_t Value) {
    if (Value == FColor) return;
    FColor = Value;
    Changed();
}

// Switching neither creates nor discards a part: the new style's part is made when first asked
// for, and going back to an earlier style finds its settings as they were.
void TvgBrush::SetStyle(TvgBrushStyle Value) {
    if (Value == FStyle) return;
    FStyle = Value;
    Changed();
}
