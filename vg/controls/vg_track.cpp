/*
 * Implements controls that hold a value between Min and Max and let the user change it by
 * dragging, paging or keys. A press on the thumb records the grab, moves turn the pointer's place
 * into SetValue on the track, and the track snaps, clamps, notifies and then puts its thumb back
 * in place in Realign. A scroll bar keeps its own copy of the range, pushes it into both tracks
 * and the arrow buttons of its style in Realign, and takes changes back through the tracks'
 * OnChange. The thumb knows its track only after the track has called GetThumb, which Realign
 * does.
 */
#include "vg_track.h"

#include <cmath>

#include "vg_registry.h"

namespace {

// Halves to even, as the snapping and placement rules want (the default rounding mode).
float RoundEven(float V) { return std::nearbyint(V); }

TvgVisualObject* AsVisual(TvgObject* O) { return O && O->IsVisual() ? static_cast<TvgVisualObject*>(O) : nullptr; }

bool IsNumber(const TVariant& V) { return V.Type() == TVarType::Integer || V.Type() == TVarType::Float; }

// The published float properties of the range classes share one shape.
template <class C, class G, class S>
void AddFloat(TClassInfo& c, const char* Name, G Get, S Set, double Def) {
    c.AddProperty<C>(
        Name, TPropKind::Float, [Get](const C& o) { return double((o.*Get)()); },
        [Set](C& o, const TVariant& v) { (o.*Set)(float(v.ToFloat())); }, Def);
}

}  // namespace

const TEnumInfo& vgOrientationInfo() {
    static const TEnumInfo info{"TvgOrientation", {"vgHorizontal", "vgVertical"}};
    return info;
}

// ---------------------------------------------------------------- thumb

const TClassInfo& TvgThumb::StaticClassInfo() {
    static const TClassInfo info("TvgThumb", &TvgControl::StaticClassInfo(), TComponent::Factory<TvgThumb>());
    return info;
}

TvgThumb::TvgThumb(TComponent* AOwner) : TvgControl(AOwner) {
    SetCanFocused(false);
    SetAutoCapture(true);
}

// Starts a drag. FDownOffset ends up in the track's coordinates as the distance from the value's
// place to the pointer: on a 200 wide track running 0 to 100 with value 50, the value sits at 100,
// so a press at 110 stores 10. Without a track, or with an empty range, the thumb's own
// coordinates stay in it.
void TvgThumb::MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y) {
    TvgControl::MouseDown(Button, Shift, X, Y);
    if (Button != mbLeft || !GetAbsoluteEnabled()) return;
    FPressed = true;
    FDownOffset = vgPoint(X, Y);
    // The grab is measured from the value's place on the track, not from the thumb's corner: a
    // thumb inset from its track would otherwise jump by the inset on the first move.
    if (TvgCustomTrack* t = FTrack; t && t->Max() > t->Min()) {
        const TvgPoint p = t->AbsoluteToLocal(LocalToAbsolute(vgPoint(X, Y)));
        const float range = t->Max() - t->Min();
        FDownOffset = vgPoint(p.X - (t->Value() - t->Min()) / range * t->Width(),
                              p.Y - (t->Value() - t->Min()) / range * t->Height());
    }
    // The thumb cannot take focus itself, so the press hands it to the track.
    if (FTrack) FTrack->SetFocus();
}

void TvgThumb::MouseMove(TShiftState Shift, float X, float Y, float Dx, float Dy) {
    TvgControl::MouseMove(Shift, X, Y, Dx, Dy);
    if (!FPressed || !FTrack || !GetAbsoluteEnabled() || !AsVisual(Parent())) return;
    TvgCustomTrack* t = FTrack;
    const bool horz = t->Orientation() == vgHorizontal;
    // X and Y are relative to the thumb, which itself moves during the drag, so they are converted
    // to the track's coordinates.
    const TvgPoint p = t->AbsoluteToLocal(LocalToAbsolute(horz ? vgPoint(X, 0) : vgPoint(0, Y)));
    const float range = t->Max() - t->Min();
    const float along = horz ? p.X : p.Y;
    const float grab = horz ? FDownOffset.X : FDownOffset.Y;
    const float length = horz ? t->Width() : t->Height();
    if (length <= 0) return;
    // With a viewport the grab distance is taken off, so the thumb keeps its place under the
    // pointer: with a grab of 10 on a 200 long track over 0 to 100, a pointer at 130 gives 120 and
    // so value 60. Without a viewport the value goes straight to the pointer, here 65.
    const float start = t->ViewportSize() > 0 ? along - grab : along;
    t->SetValue(t->Min() + start / length * range);
}

// Ends the drag. With Tracking off, DoSetValue held back OnChange and the bindings while the thumb
// was pressed, so they are sent here once, even when the thumb was not moved.
void TvgThumb::MouseUp(TMouseButton Button, TShiftState Shift, float X, float Y) {
    TvgControl::MouseUp(Button, Shift, X, Y);
    if (!FPressed) return;
    if (TvgCustomTrack* t = FTrack; t && !t->Tracking() && t->OnChange) {
        // The value already stands; it is sent once more as a tracked change. A forced send rather
        // than a placeholder value, which a value equal to the placeholder would have swallowed.
        t->FTracking = true;
        // FPressed is still set here, so the send counts as part of the drag and fires OnTracking
        // before OnChange.
        t->SetValueForced(t->Value());
        t->FTracking = false;
    }
    FPressed = false;
}

// ---------------------------------------------------------------- track

const TClassInfo& TvgCustomTrack::StaticClassInfo() {
    static const TClassInfo info = [] {
        using C = TvgCustomTrack;
        TClassInfo c("TvgCustomTrack", &TvgControl::StaticClassInfo());
        AddFloat<C>(c, "Min", &C::Min, &C::SetMin, 0.0);
        AddFloat<C>(c, "Max", &C::Max, &C::SetMax, 100.0);
        AddFloat<C>(c, "Frequency", &C::Frequency, &C::SetFrequency, 0.0);
        c.AddEnum<C>(
            "Orientation", vgOrientationInfo(), [](const C& o) { return int64_t(o.FOrientation); },
            [](C& o, const TVariant& v) { o.SetOrientation(TvgOrientation(v.ToInt())); }, int64_t(vgHorizontal));
        AddFloat<C>(c, "Value", &C::Value, &C::SetValue, 0.0);
        AddFloat<C>(c, "ViewportSize", &C::ViewportSize, &C::SetViewportSize, 0.0);
        c.AddProperty<C>(
            "FixedSizeThumb", TPropKind::Boolean, [](const C& o) { return o.FFixedSizeThumb; },
            [](C& o, const TVariant& v) { o.SetFixedSizeThumb(v.ToBool()); }, false);
        c.AddProperty<C>(
            "Tracking", TPropKind::Boolean, [](const C& o) { return o.FTracking; },
            [](C& o, const TVariant& v) { o.SetTracking(v.ToBool()); }, true);
        return c;
    }();
    return info;
}

TvgCustomTrack::TvgCustomTrack(TComponent* AOwner) : TvgControl(AOwner) {
    SetWidth(100);
    SetHeight(15);
}

TvgThumb* TvgCustomTrack::GetThumb() {
    auto* thumb = dynamic_cast<TvgThumb*>(FindResource("thumb"));
    if (thumb) thumb->FTrack = this;
    return thumb;
}

bool TvgCustomTrack::IsTracking() {
    auto* thumb = dynamic_cast<TvgThumb*>(FindResource("thumb"));
    return thumb && thumb->Pressed();
}

void TvgCustomTrack::SetValue(float X) { DoSetValue(X, false); }

void TvgCustomTrack::SetValueForced(float X) { DoSetValue(X, true); }

void TvgCustomTrack::DoSetValue(float X, bool Force) {
    // Snapping comes before the clamp, so the ends of the range stay reachable even when they are
    // not multiples of the step. With a step of 30 and Max 100, 110 becomes 120 and is then cut to
    // 100. Halves go to the even multiple: with a step of 5, 12.5 gives 10.
    if (FFrequency != 0) X = RoundEven(X / FFrequency) * FFrequency;
    if (X == FValue && !Force) return;
    FValue = X;
    // A proportional thumb covers the viewport from Value to Value + ViewportSize, so the value
    // stops one viewport short of Max: 80 for Max 100 and a viewport of 20. A fixed-size thumb may
    // go up to Max itself.
    if (!FFixedSizeThumb) {
        if (FValue > FMax - FViewportSize) FValue = FMax - FViewportSize;
    } else if (FValue > FMax) {
        FValue = FMax;
    }
    if (FValue < FMin) FValue = FMin;
    // During a drag OnTracking fires for each change, while OnChange and the bindings also need
    // Tracking. Outside a drag OnChange fires whatever Tracking says, but the bindings still
    // follow it.
    const bool dragged = IsTracking();
    if (dragged && OnTracking) OnTracking(this);
    if (FTracking) UpdateBindingObjects();
    if ((!dragged || FTracking) && OnChange) OnChange(this);
    Realign();
}

void TvgCustomTrack::SetMin(float X) {
    if (X == FMin) return;
    FMin = X;
    Realign();
}

void TvgCustomTrack::SetMax(float X) {
    if (X == FMax) return;
    FMax = X;
    if (FMax < FMin) FMax = FMin + 0.001f;
    // The viewport is cut first because the value's limit depends on it. The value is written
    // straight to the field, so lowering Max moves it without OnChange.
    if (FMax - FMin < FViewportSize) FViewportSize = FMax - FMin;
    if (FMax - FViewportSize < FValue) FValue = FMax - FViewportSize;
    Realign();
}

void TvgCustomTrack::SetViewportSize(float X) {
    if (X == FViewportSize) return;
    FViewportSize = X;
    if (FViewportSize > FMax - FMin) FViewportSize = FMax - FMin;
    if (FMax - FViewportSize < FValue) SetValue(FMax - FViewportSize);
    Realign();
}

void TvgCustomTrack::SetFrequency(float X) {
    if (X == FFrequency) return;
    FFrequency = X;
    // Moves the present value onto the new grid. A step of 0 turns snapping off and leaves the
    // value alone.
    if (FFrequency != 0) SetValue(RoundEven(FValue / FFrequency) * FFrequency);
}

void TvgCustomTrack::SetOrientation(TvgOrientation Value) {
    if (Value == FOrientation) return;
    FOrientation = Value;
    // In the designer a turned track swaps its sides, so 100 by 15 becomes 15 by 100. During
    // loading the sizes are left as they are read.
    if (Scene() && Scene()->GetDesignTime() && !IsLoading())
        SetBounds(Position()->X(), Position()->Y(), Height(), Width());
    Realign();
}

void TvgCustomTrack::SetFixedSizeThumb(bool Value) {
    if (Value == FFixedSizeThumb) return;
    FFixedSizeThumb = Value;
    Realign();
}

TVariant TvgCustomTrack::GetData() { return TVariant(double(FValue)); }

// A method becomes OnChange, or clears it when the method is empty; an integer or float becomes
// the value; anything else, text with digits included, resets to Min.
void TvgCustomTrack::SetData(const TVariant& Value) {
    if (VariantIsMethod(Value)) {
        TvgMethod m = VariantToMethod(Value);
        OnChange = m ? TNotifyEvent(m) : TNotifyEvent();
    } else if (IsNumber(Value)) {
        SetValue(float(Value.ToFloat()));
    } else {
        SetValue(FMin);
    }
}

TvgRect TvgCustomTrack::GetThumbRect() {
    TvgRect r = GetLocalRect();
    const float range = FMax - FMin;
    if (range <= 0) return r;
    const bool horz = FOrientation == vgHorizontal;
    const float L = horz ? Width() : Height();
    const float T = horz ? Height() : Width();
    TvgVisualObject* thumb = AsVisual(FindResource("thumb"));
    // On a 200 by 20 horizontal track over 0 to 100, value 50 and viewport 20 give start 100 and
    // length 40, so the thumb runs from 100 to 140 before the insets.
    const float len = FFixedSizeThumb && thumb ? (horz ? thumb->Width() : thumb->Height()) : FViewportSize / range * L;
    float start = RoundEven((FValue - FMin) / range * L);
    float end = start + len;
    // A thumb shorter than the track is thick is replaced by one about as long as the thickness,
    // centred on the value. With the same track and no viewport, value 50 gives 90 to 110.
    if (len < T && (!FFixedSizeThumb || horz)) {
        const float half = std::trunc(T / 2);
        end = start + half;
        start = start - half;
    }
    // Both shifts keep the length: value 100 gives 190 to 210, moved to 180 to 200, and value 0
    // gives -10 to 10, moved to 0 to 20.
    if (end > L) {
        start -= end - L;
        end = L;
    }
    if (start < 0) {
        end -= start;
        start = 0;
    }
    r = horz ? vgRect(start, 0, end, T) : vgRect(0, start, T, end);
    if (thumb)
        if (TvgVisualObject* parent = AsVisual(thumb->Parent())) {
            // Top and bottom are always inset; left and right only while something of the width
            // remains, so a narrow thumb is not turned inside out.
            const TvgBounds& m = *parent->Margins();
            const TvgBounds& p = *thumb->Padding();
            r.Top += m.Top() + p.Top();
            r.Bottom -= m.Bottom() + p.Bottom();
            if (r.Right - r.Left > m.Left() + p.Left() + m.Right() + p.Right()) {
                r.Left += m.Left() + p.Left();
                r.Right -= m.Right() + p.Right();
            }
        }
    return r;
}

// Places the thumb from the current fields without firing events, so code that writes the fields
// directly, as the scroll bar does, has to call this afterwards.
void TvgCustomTrack::Realign() {
    TvgControl::Realign();
    TvgThumb* thumb = GetThumb();
    if (!thumb) return;
    const TvgRect r = GetThumbRect();
    thumb->SetPosition(r.TopLeft());
    if (FFixedSizeThumb) return;
    const float w = std::round(r.Right - r.Left), h = std::round(r.Bottom - r.Top);
    if (w > 0) thumb->SetWidth(w);
    if (h > 0) thumb->SetHeight(h);
}

void TvgCustomTrack::ApplyStyleParts() {
    TvgControl::ApplyStyleParts();
    Realign();
}

// With no viewport the value jumps to the pointer; otherwise it moves one viewport towards it:
// from value 40 with a viewport of 20, a press at 70 leads to 60.
void TvgCustomTrack::MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y) {
    TvgControl::MouseDown(Button, Shift, X, Y);
    if (Button != mbLeft) return;
    const bool horz = FOrientation == vgHorizontal;
    const float length = horz ? Width() : Height();
    if (length <= 0) return;
    const float p = FMin + (horz ? X : Y) / length * (FMax - FMin);
    if (FViewportSize <= 0)
        SetValue(p);
    else if (p > FValue)
        SetValue(FValue + FViewportSize);
    else
        SetValue(FValue - FViewportSize);
}

void TvgCustomTrack::KeyDown(uint16_t& Key, char32_t& KeyChar, TShiftState Shift) {
    TvgControl::KeyDown(Key, KeyChar, Shift);
    // Without a frequency the keys step by 1. The result is snapped again, so from a clamped 100
    // with a frequency of 30 one step back asks for 70 and lands on 60.
    const float step = FFrequency != 0 ? FFrequency : 1;
    switch (Key) {
    case 35: SetValue(FMax); break;
    case 36: SetValue(FMin); break;
    case 37:
    case 38: SetValue(FValue - step); break;
    case 39:
    case 40: SetValue(FValue + step); break;
    default: return;
    }
    if (!FTracking && OnChange) OnChange(this);
    Key = 0;
}

const TClassInfo& TvgTrack::StaticClassInfo() {
    static const TClassInfo info("TvgTrack", &TvgCustomTrack::StaticClassInfo(), TComponent::Factory<TvgTrack>());
    return info;
}

const TClassInfo& TvgTrackBar::StaticClassInfo() {
    static const TClassInfo info("TvgTrackBar", &TvgCustomTrack::StaticClassInfo(), TComponent::Factory<TvgTrackBar>());
    return info;
}

TvgTrackBar::TvgTrackBar(TComponent* AOwner) : TvgCustomTrack(AOwner) { SetCanFocused(true); }

const TClassInfo& TvgHudTrack::StaticClassInfo() {
    static const TClassInfo info("TvgHudTrack", &TvgTrack::StaticClassInfo(), TComponent::Factory<TvgHudTrack>());
    return info;
}

const TClassInfo& TvgHudTrackBar::StaticClassInfo() {
    static const TClassInfo info("TvgHudTrackBar", &TvgTrackBar::StaticClassInfo(),
                                 TComponent::Factory<TvgHudTrackBar>());
    return info;
}

// ---------------------------------------------------------------- scroll bar

const TClassInfo& TvgScrollBar::StaticClassInfo() {
    static const TClassInfo info = [] {
        using C = TvgScrollBar;
        TClassInfo c("TvgScrollBar", &TvgControl::StaticClassInfo(), TComponent::Factory<C>());
        AddFloat<C>(c, "Min", &C::Min, &C::SetMin, 0.0);
        AddFloat<C>(c, "Max", &C::Max, &C::SetMax, 100.0);
        c.AddEnum<C>(
            "Orientation", vgOrientationInfo(), [](const C& o) { return int64_t(o.FOrientation); },
            [](C& o, const TVariant& v) { o.SetOrientation(TvgOrientation(v.ToInt())); }, int64_t(vgHorizontal));
        AddFloat<C>(c, "Value", &C::Value, &C::SetValue, 0.0);
        AddFloat<C>(c, "ViewportSize", &C::ViewportSize, &C::SetViewportSize, 0.0);
        AddFloat<C>(c, "SmallChange", &C::SmallChange, &C::SetSmallChange, 1.0);
        c.AddProperty<C>(
            "FixedSizeThumb", TPropKind::Boolean, [](const C& o) { return o.FFixedSizeThumb; },
            [](C& o, const TVariant& v) { o.SetFixedSizeThumb(v.ToBool()); }, false);
        return c;
    }();
    return info;
}

TvgScrollBar::TvgScrollBar(TComponent* AOwner) : TvgControl(AOwner) {
    SetWidth(150);
    SetHeight(18);
}

// Clamps like the track but without snapping. The final Realign copies the result into both
// tracks, and the test at the top ends the round when a track reports the same value back.
void TvgScrollBar::SetValue(float X) {
    if (X == FValue) return;
    FValue = X;
    if (!FFixedSizeThumb) {
        if (FValue > FMax - FViewportSize) FValue = FMax - FViewportSize;
    } else if (FValue > FMax) {
        FValue = FMax;
    }
    if (FValue < FMin) FValue = FMin;
    UpdateBindingObjects();
    if (OnChange) OnChange(this);
    Realign();
}

void TvgScrollBar::SetMin(float X) {
    if (X == FMin) return;
    FMin = X;
    if (X > FValue) SetValue(X);
    Realign();
}

void TvgScrollBar::SetMax(float X) {
    if (X == FMax) return;
    FMax = X;
    if (FMax < FMin) FMax = FMin + 0.001f;
    if (FMax - FViewportSize < FValue) SetValue(FMax - FViewportSize);
    if (FMax - FMin < FViewportSize) FViewportSize = FMax - FMin;
    Realign();
}

void TvgScrollBar::SetViewportSize(float X) {
    if (X == FViewportSize) return;
    FViewportSize = X;
    if (FViewportSize > FMax - FMin) FViewportSize = FMax - FMin;
    if (FMax - FViewportSize < FValue) SetValue(FMax - FViewportSize);
    Realign();
}

void TvgScrollBar::SetOrientation(TvgOrientation Value) {
    if (Value == FOrientation) return;
    FOrientation = Value;
    if (Scene() && Scene()->GetDesignTime() && !IsLoading())
        SetBounds(Position()->X(), Position()->Y(), Height(), Width());
    Realign();
}

void TvgScrollBar::SetFixedSizeThumb(bool Value) {
    if (Value == FFixedSizeThumb) return;
    FFixedSizeThumb = Value;
    Realign();
}

TVariant TvgScrollBar::GetData() { return TVariant(double(FValue)); }

void TvgScrollBar::SetData(const TVariant& Value) {
    if (VariantIsMethod(Value)) {
        TvgMethod m = VariantToMethod(Value);
        OnChange = m ? TNotifyEvent(m) : TNotifyEvent();
    } else if (IsNumber(Value)) {
        SetValue(float(Value.ToFloat()));
    } else {
        SetValue(FMin);
    }
}

void TvgScrollBar::TrackChanged(TPersistent* Sender) {
    if (auto* t = dynamic_cast<TvgCustomTrack*>(Sender)) SetValue(t->Value());
}

void TvgScrollBar::MinusButtonClick(TPersistent*) { SetValue(FValue - FSmallChange); }

void TvgScrollBar::PlusButtonClick(TPersistent*) { SetValue(FValue + FSmallChange); }

// Copies the scroll bar's state into one of its two tracks. The fields are written directly so
// that the track does not answer with OnChange for a value that came from here.
void TvgScrollBar::UpdateTrack(const char* Part, TvgOrientation Forced) {
    auto* t = dynamic_cast<TvgCustomTrack*>(FindResource(Part));
    if (!t) return;
    t->FOrientation = Forced;
    t->FMax = FMax;
    t->FMin = FMin;
    t->FValue = FValue;
    t->SetViewportSize(FViewportSize);
    t->SetFixedSizeThumb(FFixedSizeThumb);
    // Both tracks are kept up to date, but only the one lying in the scroll bar's direction is
    // shown.
    t->SetVisible(Forced == FOrientation);
    t->OnChange = [this](TPersistent* Sender) { TrackChanged(Sender); };
    t->SetCanFocused(false);
    // Direct field writes move nothing by themselves, and the setters return early when nothing
    // changed, so the thumb needs this call.
    if (t->Visible()) t->Realign();
}

// The arrow buttons are the push buttons of the style; any class derived from the button base
// takes the part, found through the class registry's names so that this unit needs no button code.
void TvgScrollBar::UpdateButton(const char* Part, bool Shown, bool Minus) {
    TvgVisualObject* b = AsVisual(FindResource(Part));
    if (!b || !b->ClassInfo().InheritsFrom("TvgCustomButton")) return;
    b->SetVisible(Shown);
    if (Minus)
        b->OnClick = [this](TPersistent* Sender) { MinusButtonClick(Sender); };
    else
        b->OnClick = [this](TPersistent* Sender) { PlusButtonClick(Sender); };
    b->SetCanFocused(false);
}

void TvgScrollBar::Realign() {
    // Adjusting a track can lead back here through its OnChange, TrackChanged and SetValue. The
    // flag makes such a nested call return at once.
    if (FAligning) return;
    FAligning = true;
    const bool horz = FOrientation == vgHorizontal;
    UpdateTrack("htrack", vgHorizontal);
    UpdateTrack("vtrack", vgVertical);
    UpdateButton("leftbutton", horz, true);
    UpdateButton("topbutton", !horz, true);
    UpdateButton("rightbutton", horz, false);
    UpdateButton("bottombutton", !horz, false);
    TvgControl::Realign();
    FAligning = false;
}

const TClassInfo& TvgSmallScrollBar::StaticClassInfo() {
    static const TClassInfo info("TvgSmallScrollBar", &TvgScrollBar::StaticClassInfo(),
                                 TComponent::Factory<TvgSmallScrollBar>());
    return info;
}

TvgSmallScrollBar::TvgSmallScrollBar(TComponent* AOwner) : TvgScrollBar(AOwner) { SetHeight(8); }

const TClassInfo& TvgHudScrollBar::StaticClassInfo() {
    static const TClassInfo info("TvgHudScrollBar", &TvgScrollBar::StaticClassInfo(),
                                 TComponent::Factory<TvgHudScrollBar>());
    return info;
}
