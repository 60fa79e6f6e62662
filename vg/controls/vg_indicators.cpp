/*
 * Draws and drives three value controls: a bar whose indicator part is sized to a value, a busy
 * sign painted around its centre, and a dial turned with the mouse. Each setter drops an unchanged
 * value, stores a new one and then adjusts the style parts or repaints. The bar caches its style
 * parts by weak reference and shares one flag between value changes and layout, so that resizing
 * the indicator cannot start another resize. The busy sign takes its phase from the rotation of a
 * child layout turned by an animation. The dial remembers its value at the press, to decide on
 * release whether to report a change.
 */
#include "vg_indicators.h"

#include <algorithm>
#include <cmath>

#include "vg_animations.h"
#include "vg_canvas.h"
#include "vg_text_image.h"

namespace {

TvgVisualObject* AsVisual(TvgObject* O) { return O && O->IsVisual() ? static_cast<TvgVisualObject*>(O) : nullptr; }

// Strings and booleans do not count as numbers, so the SetData methods send them to their fallback
// value instead of converting them.
bool IsNumber(const TVariant& V) { return V.Type() == TVarType::Integer || V.Type() == TVarType::Float; }

template <class C>
void AddFloat(TClassInfo& c, const char* Name, float (C::*Get)() const, void (C::*Set)(float), double Def) {
    // The two member pointers are captured by value, since the accessors outlive this call. The
    // variant's number is narrowed to float before it reaches the setter.
    c.AddProperty<C>(
        Name, TPropKind::Float, [Get](const C& o) { return double((o.*Get)()); },
        [Set](C& o, const TVariant& v) { (o.*Set)(float(v.ToFloat())); }, Def);
}

const TEnumInfo& AniIndicatorStyleInfo() {
    // The names stand in the enum's order, because the property stores the enum as its integer: 0
    // is the line, 1 the circle.
    static const TEnumInfo info{"TvgAniIndicatorStyle", {"vgAniIndicatorLine", "vgAniIndicatorCircle"}};
    return info;
}

// The indicator's clock: a layout that draws nothing, whose rotation the animation turns; each
// turn asks the indicator to draw itself again.
class TvgAniIndicatorClock : public TvgVisualObject {
public:
    explicit TvgAniIndicatorClock(TComponent* AOwner) : TvgVisualObject(AOwner) {}
    void MatrixChanged(TPersistent* Sender) override {
        TvgVisualObject::MatrixChanged(Sender);
        // The parent is missing until SetParent has run, and one being destroyed must not be asked
        // to draw, so both cases end here.
        if (TvgVisualObject* p = AsVisual(Parent()); p && !p->IsDestroying()) p->Repaint();
    }
};

}  // namespace

// ---------------------------------------------------------------- progress bar

const TClassInfo& TvgProgressBar::StaticClassInfo() {
    static const TClassInfo info = [] {
        using C = TvgProgressBar;
        TClassInfo c("TvgProgressBar", &TvgControl::StaticClassInfo(), TComponent::Factory<C>());
        AddFloat<C>(c, "Min", &C::Min, &C::SetMin, 0.0);
        AddFloat<C>(c, "Max", &C::Max, &C::SetMax, 100.0);
        c.AddEnum<C>(
            "Orientation", vgOrientationInfo(), [](const C& o) { return int64_t(o.FOrientation); },
            [](C& o, const TVariant& v) { o.SetOrientation(TvgOrientation(v.ToInt())); }, int64_t(vgHorizontal));
        AddFloat<C>(c, "Value", &C::Value, &C::SetValue, 0.0);
        return c;
    }();
    return info;
}

TvgProgressBar::TvgProgressBar(TComponent* AOwner) : TvgControl(AOwner) {
    SetCanFocused(false);
    SetWidth(100);
    SetHeight(20);
}

void TvgProgressBar::SetValue(float X) {
    if (X == FValue) return;
    FValue = X;
    // A value that arrives while the indicator is being laid out is only stored; starting a second
    // layout here would nest inside the first.
    if (FAligning) return;
    // A layout that does not match the bar's size (sized while off a scene) is made whole first;
    // else the value moves the indicator alone.
    if (Width() != LastWidth() || Height() != LastHeight()) {
        Realign();
        return;
    }
    // Resizing the indicator may bring the bar's Realign back in. With the flag up, that call
    // leaves the indicator alone.
    FAligning = true;
    UpdateIndicator();
    FAligning = false;
}

void TvgProgressBar::SetOrientation(TvgOrientation Value) {
    if (Value == FOrientation) return;
    FOrientation = Value;
    // At design time the bar turns with its orientation by swapping its sides: 100 by 20 becomes
    // 20 by 100. While loading it keeps the size it is given. The new orientation is stored
    // beforehand, so a layout set off by SetBounds already uses it.
    if (Scene() && Scene()->GetDesignTime() && !IsLoading())
        SetBounds(Position()->X(), Position()->Y(), Height(), Width());
    Realign();
}

TVariant TvgProgressBar::GetData() { return TVariant(double(FValue)); }

void TvgProgressBar::SetData(const TVariant& Value) {
    // Data that is not a number, such as an empty variant, resets the bar to its minimum rather
    // than to zero.
    if (IsNumber(Value))
        SetValue(float(Value.ToFloat()));
    else
        SetValue(FMin);
}

namespace {
const char* const kProgressParts[] = {"htrack", "vtrack", "track", "hindicator", "vindicator"};
}

void TvgProgressBar::FindParts() {
    // Kept only with a style: without one, the parts are looked up among the bar's own children
    // each time, as they may come and go.
    FPartsFound = ResourceLink() != nullptr;
    // The mask is rebuilt with the references. It later tells a part the style never had (bit
    // clear) from one that was found and has since been destroyed (bit set, reference empty).
    FPartsHeld = 0;
    for (int i = 0; i < ptCount; ++i) {
        TvgObject* o = FPartsFound ? FindResource(kProgressParts[i]) : nullptr;
        FParts[size_t(i)] = TWeakRef<TvgObject>(o);
        if (o) FPartsHeld |= 1u << i;
    }
}

TvgObject* TvgProgressBar::Part(TPart P) {
    // The first call after the cache was dropped fills it. If FindParts leaves the flag down there
    // is no style, and the part is looked up directly without being kept.
    if (!FPartsFound) FindParts();
    if (!FPartsFound) return FindResource(kProgressParts[P]);
    TvgObject* o = FParts[size_t(P)].Get();
    // Only a part that was once found is searched for again. One the style lacks returns nullptr
    // at once, which spares a lookup on each value change.
    if (!o && (FPartsHeld & (1u << P))) {
        FindParts();
        o = FParts[size_t(P)].Get();
    }
    return o;
}

TvgVisualObject* TvgProgressBar::Indicator() {
    return AsVisual(Part(FOrientation == vgVertical ? ptVIndicator : ptHIndicator));
}

namespace {

// The indicator takes its new length and visibility while its own repaints wait: its parent
// places it (an aligned part reaches its place in one step instead of being drawn in between,
// half moved), then where it was and where it is are repainted.
void Resize(TvgVisualObject* Indicator, float W, float H, bool Shown) {
    // Nothing is repainted when size and visibility stay the same, as with values that keep the
    // indicator at the track's full length.
    if (W == Indicator->Width() && H == Indicator->Height() && Shown == Indicator->Visible()) return;
    Indicator->Repaint();
    Indicator->BeginUpdate();
    if (W != Indicator->Width()) Indicator->SetWidth(W);
    if (H != Indicator->Height()) Indicator->SetHeight(H);
    Indicator->SetVisible(Shown);
    Indicator->EndUpdate();
    Indicator->Repaint();
}

}  // namespace

void TvgProgressBar::UpdateIndicator() {
    const bool horz = FOrientation == vgHorizontal;
    if (TvgVisualObject* other = AsVisual(Part(horz ? ptVTrack : ptHTrack))) other->SetVisible(false);
    TvgObject* track = Part(horz ? ptHTrack : ptVTrack);
    if (!track) track = Part(ptTrack);
    // A style without a track part: the indicator runs along the style's own body, else it
    // would keep the length the style drew it with, whatever the value.
    if (!track) track = ResourceLink() ? ResourceLink() : this;
    TvgVisualObject* t = AsVisual(track);
    // An empty or reversed range would divide by zero or turn the bar round, so the indicator
    // keeps its present size.
    if (!t || !(FMax > FMin)) return;
    TvgVisualObject* hi = AsVisual(Part(ptHIndicator));
    TvgVisualObject* vi = AsVisual(Part(ptVIndicator));
    // Beyond Max the indicator stops at the track's end; below Min it hides and keeps no negative
    // size. Only the indicator is resized: its own parent places it and repaints the track.
    const float part = std::min(1.0f, (FValue - FMin) / (FMax - FMin));
    if (horz) {
        if (hi) {
            // The track's margins and the indicator's padding are taken off before scaling. With a
            // range of 0 to 100, a track 100 wide, no margins and padding of 2 on each side, the
            // value 25 gives 0.25 * 96 = 24. The value 2 gives 1.92, which is not above 2, so the
            // indicator is hidden.
            const float w = part * (t->Width() - t->Margins()->Left() - t->Margins()->Right() - hi->Padding()->Left() -
                                    hi->Padding()->Right());
            Resize(hi, w > 0 ? w : 0, hi->Height(), w > 2);
        }
        if (vi) vi->SetVisible(false);
    } else {
        if (vi) {
            const float h = part * (t->Height() - t->Margins()->Top() - t->Margins()->Bottom() - vi->Padding()->Top() -
                                    vi->Padding()->Bottom());
            Resize(vi, vi->Width(), h > 0 ? h : 0, h > 2);
        }
        if (hi) hi->SetVisible(false);
    }
}

void TvgProgressBar::Realign() {
    // A nested call skips the indicator but still runs the inherited layout below, so the other
    // children are placed either way.
    if (!FAligning) {
        FAligning = true;
        UpdateIndicator();
        FAligning = false;
    }
    TvgControl::Realign();
}

void TvgProgressBar::ApplyStyleParts() {
    TvgControl::ApplyStyleParts();
    // The parts are looked up afresh before anything uses them, since references from an earlier
    // style would point at the wrong objects.
    FindParts();
    if (TvgVisualObject* ind = AsVisual(Part(FOrientation == vgVertical ? ptVIndicator : ptHIndicator)))
        ind->StartTriggerAnimation(ind, "IsVisible");
    Realign();
}

void TvgProgressBar::FreeStyleParts() {
    // The cache is dropped before the style goes, so that the next Part call searches again
    // instead of trusting the old references.
    FPartsFound = false;
    TvgControl::FreeStyleParts();
}

// A child of the bar's own may hold a part, or take the place of one.
void TvgProgressBar::ChildAdded(TvgObject* AObject) {
    FPartsFound = false;
    TvgControl::ChildAdded(AObject);
}

void TvgProgressBar::ChildRemoving(TvgObject* AObject) {
    // A removed child can live on, and its weak reference would then stay filled. Dropping the
    // flag keeps the bar from resizing an object that no longer belongs to it.
    FPartsFound = false;
    TvgControl::ChildRemoving(AObject);
}

// ---------------------------------------------------------------- activity indicator

const TClassInfo& TvgAniIndicator::StaticClassInfo() {
    static const TClassInfo info = [] {
        using C = TvgAniIndicator;
        TClassInfo c("TvgAniIndicator", &TvgControl::StaticClassInfo(), TComponent::Factory<C>());
        // This property leads to the class's own SetEnabled, so a loaded value of true starts the
        // animation.
        c.AddProperty<C>(
            "Enabled", TPropKind::Boolean, [](const C& o) { return o.FEnabled; },
            [](C& o, const TVariant& v) { o.SetEnabled(v.ToBool()); }, false);
        c.AddEnum<C>(
            "Style", AniIndicatorStyleInfo(), [](const C& o) { return int64_t(o.FStyle); },
            [](C& o, const TVariant& v) { o.SetStyle(TvgAniIndicatorStyle(v.ToInt())); }, int64_t(vgAniIndicatorLine));
        return c;
    }();
    return info;
}

TvgAniIndicator::TvgAniIndicator(TComponent* AOwner) : TvgControl(AOwner) {
    FLayout = new TvgAniIndicatorClock(this);
    FLayout->SetParent(this);
    FLayout->SetAlign(vaContents);
    // It draws nothing; it stays visible because an animation does not run under a hidden parent.
    FLayout->SetLocked(true);
    FLayout->SetHitTest(false);
    FLayout->SetStored(false);
    FAni = new TvgFloatAnimation(this);
    // The animation sits under the layout so that it turns the layout's angle and not the
    // indicator's own; the indicator stays upright and only reads the angle.
    FAni->SetParent(FLayout);
    FAni->SetStored(false);
    FAni->PropertyName = "RotateAngle";
    FAni->StartValue = 0;
    FAni->StopValue = 360;
    FAni->SetDuration(10);
    FAni->SetLoop(true);
}

void TvgAniIndicator::SetEnabled(bool Value) {
    if (Value == FEnabled) return;
    FEnabled = Value;
    if (FEnabled)
        FAni->Start();
    else
        FAni->Stop();
}

void TvgAniIndicator::SetStyle(TvgAniIndicatorStyle Value) {
    if (Value == FStyle) return;
    FStyle = Value;
    Repaint();
}

float TvgAniIndicator::Phase() const { return FLayout->RotateAngle(); }

void TvgAniIndicator::Paint() {
    TvgControl::Paint();
    TvgCanvas* c = Canvas();
    if (!c) return;
    const float R = std::min(Width(), Height()) / 2;
    // B is both the circle radius and the inset, so circles centred at distance P just touch the
    // radius R. In a square of 37, R is 18.5, B is 5 and P is 13.5.
    const float B = R / 3.7f, P = R - B;
    const float cx = Width() / 2, cy = Height() / 2;
    const float opacity = AbsoluteOpacity();
    const int angle = int(std::trunc(Phase()));
    auto shade = [angle](int i, int N) {
        // Each mark lags by its share of a 30 degree cycle, so the dark mark runs round twelve
        // times in one turn of the clock. Adding 30 keeps the remainder from going negative. At
        // angle 0 with N = 12, mark 0 gives 1, mark 3 gives 1 - 23/30, about 0.23, and mark 11
        // gives 1 - 3/30 = 0.9: the tail fades behind the head.
        float f = float((angle - int(std::trunc(float(i) / float(N) * 30)) + 30) % 30) / 30;
        if (f > 1) f = std::fabs(f - 2);
        return 1 - f;
    };
    auto at = [cx, cy](float degrees, float distance) {
        // The factor turns degrees into radians. As Y grows downwards, the marks run clockwise
        // from the right: mark 3 of the lines, at 90 degrees, lies straight below the centre.
        const float a = degrees * 0.017453292f;
        return vgPoint(cx + std::cos(a) * distance, cy + std::sin(a) * distance);
    };
    if (FStyle == vgAniIndicatorLine) {
        c->SetStrokeDash(vgDashSolid);
        c->StrokeThickness = B / 2;
        for (int i = 0; i < 12; ++i) {
            const TvgPoint from = at(float(i) * 30, P), to = at(float(i) * 30, P / 2);
            c->Stroke().SetStyle(vgBrushSolid);
            c->Stroke().SetSolidColor(0xFFBABABA);
            c->DrawLine(from, to, opacity);
            // The black coat goes over the grey mark with the shade as its opacity. A disabled
            // indicator shows the even grey marks alone.
            if (FEnabled) {
                c->Stroke().SetSolidColor(0xFF000000);
                c->DrawLine(from, to, shade(i, 12) * opacity);
            }
        }
    } else {
        // Seven phases for eight circles: the first and the last share their shade.
        for (int i = 0; i < 8; ++i) {
            const TvgPoint p = at(float(i) * 45, P);
            const TvgRect r = vgRect(p.X - B, p.Y - B, p.X + B, p.Y + B);
            c->Fill().SetStyle(vgBrushSolid);
            c->Fill().SetSolidColor(0xFFBABABA);
            c->FillEllipse(r, opacity);
            if (FEnabled) {
                c->Fill().SetSolidColor(0xFF000000);
                c->FillEllipse(r, shade(i, 7) * opacity);
            }
        }
    }
}

// ---------------------------------------------------------------- angle button

const TClassInfo& TvgAngleButton::StaticClassInfo() {
    static const TClassInfo info = [] {
        using C = TvgAngleButton;
        TClassInfo c("TvgAngleButton", &TvgControl::StaticClassInfo(), TComponent::Factory<C>());
        AddFloat<C>(c, "Frequency", &C::Frequency, &C::SetFrequency, 0.0);
        c.AddProperty<C>(
            "Tracking", TPropKind::Boolean, [](const C& o) { return o.FTracking; },
            [](C& o, const TVariant& v) { o.SetTracking(v.ToBool()); }, true);
        c.AddProperty<C>(
            "ShowValue", TPropKind::Boolean, [](const C& o) { return o.FShowValue; },
            [](C& o, const TVariant& v) { o.SetShowValue(v.ToBool()); }, false);
        AddFloat<C>(c, "Value", &C::Value, &C::SetValue, 0.0);
        return c;
    }();
    return info;
}

TvgAngleButton::TvgAngleButton(TComponent* AOwner) : TvgControl(AOwner) {
    SetWidth(30);
    SetHeight(30);
    // Capturing the mouse keeps the moves coming when the pointer leaves the small dial during a
    // drag.
    SetAutoCapture(true);
}

// Going through an integer drops the decimals and the sign of a negative zero: -0.4 is written as
// 0.
std::string TvgAngleButton::ValueText() const { return std::to_string(int64_t(std::nearbyint(FValue))) + "\u00B0"; }

void TvgAngleButton::SetValue(float X) {
    // The value snaps to the step before it is compared, so moves within one step report nothing.
    // With a frequency of 15, 52 becomes 3 * 15 = 45. A frequency of 0 leaves the value free.
    if (FFrequency != 0) X = std::nearbyint(X / FFrequency) * FFrequency;
    if (X == FValue) return;
    FValue = X;
    UpdateTick();
    UpdateText();
    // With Tracking off, changes during a press stay silent and MouseUp reports the result. Values
    // set from code outside a press are reported at once.
    if (!(FPressing && !FTracking) && OnChange) OnChange(this);
}

void TvgAngleButton::SetShowValue(bool Value) {
    if (Value == FShowValue) return;
    FShowValue = Value;
    UpdateText();
    Repaint();
}

void TvgAngleButton::UpdateTick() {
    // The dial's values grow counterclockwise while the part's rotation grows clockwise, hence the
    // minus sign. A style without this part gets a plain repaint.
    if (TvgVisualObject* tick = AsVisual(FindResource("tick")))
        tick->SetRotateAngle(-FValue);
    else
        Repaint();
}

void TvgAngleButton::UpdateText() {
    const std::string text = ValueText();
    if (auto* t = dynamic_cast<TvgText*>(FindResource("tracktext"))) {
        t->SetVisible(false);
        t->SetText(text);
    }
    if (auto* t = dynamic_cast<TvgText*>(FindResource("text"))) {
        t->SetVisible(FShowValue);
        t->SetOpacity(FShowValue ? 1 : 0);
        t->SetText(text);
    }
}

void TvgAngleButton::ApplyStyleParts() {
    // Newly applied parts know nothing of the current value, so the angle and the text are written
    // into them again, without calling OnChange.
    TvgControl::ApplyStyleParts();
    UpdateTick();
    UpdateText();
}

TVariant TvgAngleButton::GetData() { return TVariant(double(FValue)); }

void TvgAngleButton::SetData(const TVariant& Value) {
    // The same entry takes a handler or a value. A method variant replaces OnChange, and an empty
    // method clears it.
    if (VariantIsMethod(Value)) {
        TvgMethod m = VariantToMethod(Value);
        OnChange = m ? TNotifyEvent(m) : TNotifyEvent();
    } else if (IsNumber(Value)) {
        SetValue(float(Value.ToFloat()));
    } else {
        SetValue(0);
    }
}

void TvgAngleButton::MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y) {
    TvgControl::MouseDown(Button, Shift, X, Y);
    if (Button != mbLeft) return;
    FPressing = true;
    FOldPos = vgPoint(X, Y);
    // The press itself does not turn the dial; it records the value that MouseUp compares against.
    FSaveValue = FValue;
    UpdateText();
}

void TvgAngleButton::MouseMove(TShiftState Shift, float X, float Y, float Dx, float Dy) {
    TvgControl::MouseMove(Shift, X, Y, Dx, Dy);
    // A move counts only when the press began on this control and the left button is still down.
    if (!(Shift & ssLeft) || !FPressing) return;
    // 0 points right, 90 up, -90 down.
    const TvgVector d = vgVector(X - Width() / 2, Y - Height() / 2, 0);
    SetValue(vgVectorAngle(vgVector(1, 0, 0), d));
    FOldPos = vgPoint(X, Y);
    UpdateText();
}

void TvgAngleButton::MouseUp(TMouseButton Button, TShiftState Shift, float X, float Y) {
    TvgControl::MouseUp(Button, Shift, X, Y);
    if (!FPressing) return;
    // The flag falls before OnChange is called, so a SetValue made inside the handler is reported
    // even with Tracking off.
    FPressing = false;
    UpdateText();
    // A drag that ends on its starting value gives no final call. With Tracking on, this call
    // comes in addition to those made during the drag.
    if (FValue != FSaveValue && OnChange) OnChange(this);
}

const TClassInfo& TvgHudAngleButton::StaticClassInfo() {
    // The class adds no properties or behaviour of its own; it has its own name and factory and
    // takes the rest from its parent.
    static const TClassInfo info("TvgHudAngleButton", &TvgAngleButton::StaticClassInfo(),
                                 TComponent::Factory<TvgHudAngleButton>());
    return info;
}
