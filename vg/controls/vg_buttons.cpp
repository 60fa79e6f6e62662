/*
 * Turns mouse, keyboard and action input into a pressed look and clicks, and pushes each button's
 * glyph or corner settings onto the parts of its style. A left press sets FPressing and
 * FIsPressed, later moves and the release update them, and FirePressed shows the change. Space,
 * Enter, dialog keys, the repeat timer and double clicks end in the virtual Click, so an override
 * takes part in them too. Settings live in fields and reach the style parts in ApplyStyleParts,
 * which looks parts up by name and skips those it does not find. The class info functions publish
 * the same settings by name, and two process-wide hooks supply popup display and action images.
 */
#include "vg_buttons.h"

#include <cmath>

#include "vg_action.h"
#include "vg_owner_form.h"
#include "vg_text_image.h"
#include "vg_timer.h"

namespace {

// Accepts null and non-visual objects and answers nullptr for both, so a FindResource result can
// be looked up, cast and tested in one if.
TvgVisualObject* AsVisual(TvgObject* o) { return o && o->IsVisual() ? static_cast<TvgVisualObject*>(o) : nullptr; }

void SetAllPadding(TvgVisualObject* o, float v) { o->Padding()->SetRect(vgRect(v, v, v, v)); }

// A function-local static is built on first use, so a unit that installs its procedure during
// static initialisation never meets an unconstructed one. It stays empty until then, and callers
// test it before calling.
TvgPopupMenuProc& PopupMenuProc() {
    static TvgPopupMenuProc proc;
    return proc;
}

TvgActionImageProc& ActionImageProc() {
    static TvgActionImageProc proc;
    return proc;
}

// Places a glyph part by the layout: aligned to one side (or centred) at the glyph size, with the
// spacing towards the text.
void LayOutGlyph(TvgVisualObject* Part, TvgButtonLayout Layout, float Size, float Spacing) {
    // A side glyph gets only the dimension across its edge; the alignment gives the other. The
    // spacing replaces the padding on the side towards the text and is not added to it: with
    // padding 2 and spacing 0, vgGlyphLeft ends with 2 on three sides and 0 on the right. Callers
    // therefore set the overall padding first, which also clears the spacing left by an earlier
    // layout.
    switch (Layout) {
    case vgGlyphLeft:
        Part->SetAlign(vaLeft);
        Part->SetWidth(Size);
        Part->Padding()->SetRight(Spacing);
        break;
    case vgGlyphRight:
        Part->SetAlign(vaRight);
        Part->SetWidth(Size);
        Part->Padding()->SetLeft(Spacing);
        break;
    case vgGlyphTop:
        Part->SetAlign(vaTop);
        Part->SetHeight(Size);
        Part->Padding()->SetBottom(Spacing);
        break;
    case vgGlyphBottom:
        Part->SetAlign(vaBottom);
        Part->SetHeight(Size);
        Part->Padding()->SetTop(Spacing);
        break;
    case vgGlyphCenter:
        Part->SetAlign(vaCenter);
        Part->SetWidth(Size);
        Part->SetHeight(Size);
        // A centred glyph has no side facing the text, so the spacing replaces the caller's
        // padding on all four sides.
        SetAllPadding(Part, Spacing);
        break;
    }
}

}  // namespace

const TEnumInfo& vgButtonLayoutInfo() {
    // The names must stand in the order of the TvgButtonLayout values, because the layout
    // properties pass the enum as its number: 1 is vgGlyphTop, not vgGlyphRight.
    static const TEnumInfo info{"TvgButtonLayout",
                                {"vgGlyphLeft", "vgGlyphTop", "vgGlyphRight", "vgGlyphBottom", "vgGlyphCenter"}};
    return info;
}

// Replaces whatever was installed before; an empty function switches the popup off again, since
// Click tests for it.
void vgSetPopupMenuProc(TvgPopupMenuProc Proc) { PopupMenuProc() = std::move(Proc); }
void vgSetActionImageProc(TvgActionImageProc Proc) { ActionImageProc() = std::move(Proc); }

// ---------------------------------------------------------------- custom button

const TClassInfo& TvgCustomButton::StaticClassInfo() {
    // The lambda runs once, on the first call, and the finished table is then shared by all
    // callers. Taking the parent's StaticClassInfo builds the parent's table first.
    static const TClassInfo info = [] {
        using C = TvgCustomButton;
        TClassInfo c("TvgCustomButton", &TvgTextControl::StaticClassInfo(), TComponent::Factory<C>());
        c.AddProperty<C>(
            "StaysPressed", TPropKind::Boolean, [](const C& o) { return o.FStaysPressed; },
            [](C& o, const TVariant& v) { o.SetStaysPressed(v.ToBool()); }, false);
        // SetIsPressed drops the value while StaysPressed is false, so whoever sets both by name
        // has to set StaysPressed first; it is also registered first.
        c.AddProperty<C>(
            "IsPressed", TPropKind::Boolean, [](const C& o) { return o.FIsPressed; },
            [](C& o, const TVariant& v) { o.SetIsPressed(v.ToBool()); }, false);
        // No default is given here or for RepeatClick, as subclasses start with other values:
        // TvgSpeedButton turns focus off and repeating on.
        c.AddProperty<C>(
            "CanFocused", TPropKind::Boolean, [](const C& o) { return o.CanFocused(); },
            [](C& o, const TVariant& v) { o.SetCanFocused(v.ToBool()); });
        c.AddProperty<C>(
            "DisableFocusEffect", TPropKind::Boolean, [](const C& o) { return o.DisableFocusEffect(); },
            [](C& o, const TVariant& v) { o.SetDisableFocusEffect(v.ToBool()); }, false);
        c.AddProperty<C>(
            "ModalResult", TPropKind::Integer, [](const C& o) { return int64_t(o.FModalResult); },
            [](C& o, const TVariant& v) { o.SetModalResult(int(v.ToInt())); }, int64_t(0));
        c.AddProperty<C>(
            "RepeatClick", TPropKind::Boolean, [](const C& o) { return o.FRepeat; },
            [](C& o, const TVariant& v) { o.SetRepeatClick(v.ToBool()); });
        c.AddProperty<C>(
            "WordWrap", TPropKind::Boolean, [](const C& o) { return o.WordWrap(); },
            [](C& o, const TVariant& v) { o.SetWordWrap(v.ToBool()); }, false);
        return c;
    }();
    return info;
}

TvgCustomButton::TvgCustomButton(TComponent* AOwner) : TvgTextControl(AOwner) {
    SetWidth(80);
    SetHeight(22);
    // Capture keeps the mouse events coming after the pointer leaves the button, which MouseMove
    // needs to see it go out and come back while held.
    SetAutoCapture(true);
    SetCanFocused(true);
    SetAutoTranslate(true);
}

TvgCustomButton::~TvgCustomButton() {
    // The timer's handlers capture this, so it is stopped before the button comes apart. It is not
    // deleted here because the button owns it as a component.
    if (FRepeatTimer) FRepeatTimer->SetEnabled(false);
}

// Starts the animations and effects tied to the IsPressed trigger. Callers store the new
// FIsPressed first and then call this.
void TvgCustomButton::FirePressed() {
    StartTriggerAnimation(this, "IsPressed");
    ApplyTriggerEffect(this, "IsPressed");
}

void TvgCustomButton::SetIsPressed(bool Value) {
    // Only toggle buttons can be set from outside. The mouse handlers write FIsPressed directly,
    // because this guard would refuse them on an ordinary button.
    if (!FStaysPressed || Value == FIsPressed) return;
    FIsPressed = Value;
    FirePressed();
}

void TvgCustomButton::MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y) {
    TvgTextControl::MouseDown(Button, Shift, X, Y);
    if (Button != mbLeft) return;
    // Set only for the left button; MouseMove and the release branch of MouseUp do nothing without
    // it.
    FPressing = true;
    if (FStaysPressed) {
        // A toggle flips on the press, not on the release, and MouseMove and MouseUp then leave
        // FIsPressed alone.
        FIsPressed = !FIsPressed;
    } else {
        FIsPressed = true;
        if (FRepeat) {
            // Made at the first repeating press and kept for later ones, so buttons that never
            // repeat carry no timer.
            if (!FRepeatTimer) FRepeatTimer = new TvgTimer(this);
            // An earlier press may have left the timer at its 100 ms clicking stage. Stopping it
            // and setting handler and interval again makes each press start with the long wait.
            FRepeatTimer->SetEnabled(false);
            FRepeatTimer->SetOnTimer([this](TPersistent* s) { RepeatFirst(s); });
            // The tick at 500 ms does not click, it only shortens the interval, so a held button
            // clicks at about 600, 700 and 800 ms after the press. A press shorter than that gives
            // no repeated click.
            FRepeatTimer->SetInterval(500);
            FRepeatTimer->SetEnabled(true);
        }
    }
    FirePressed();
}

// The first tick only turns to clicking, every 100 ms from now on.
void TvgCustomButton::RepeatFirst(TPersistent*) {
    FRepeatTimer->SetOnTimer([this](TPersistent* s) { RepeatNext(s); });
    FRepeatTimer->SetInterval(100);
}

// Goes through the virtual Click, so each tick does all that a click does, including handing over
// a modal result.
void TvgCustomButton::RepeatNext(TPersistent*) { Click(); }

void TvgCustomButton::MouseMove(TShiftState Shift, float X, float Y, float Dx, float Dy) {
    TvgTextControl::MouseMove(Shift, X, Y, Dx, Dy);
    // Both tests are needed: the left button may be down from a press that began on another
    // control, and then FPressing is false here.
    if (!(Shift & ssLeft) || !FPressing) return;
    const bool inside = vgPtInRect(vgPoint(X, Y), GetLocalRect());
    // Fires only when the pointer crosses the edge, so moving about inside does not restart the
    // animation. Dragging out lifts the look and dragging back in presses it again.
    if (inside != FIsPressed && !FStaysPressed) {
        FIsPressed = inside;
        FirePressed();
    }
}

void TvgCustomButton::MouseUp(TMouseButton Button, TShiftState Shift, float X, float Y) {
    if (FPressing) {
        // The timer stops and the pressed state is cleared before the inherited MouseUp runs, so
        // whatever that triggers finds the press already over and no repeat pending.
        if (FRepeatTimer) FRepeatTimer->SetEnabled(false);
        FPressing = false;
        if (!FStaysPressed) {
            FIsPressed = false;
            FirePressed();
        }
    }
    TvgTextControl::MouseUp(Button, Shift, X, Y);
}

void TvgCustomButton::KeyDown(uint16_t& Key, char32_t& KeyChar, TShiftState Shift) {
    // The inherited handler goes first and can consume the key by setting it to 0, in which case
    // the test below no longer matches.
    TvgTextControl::KeyDown(Key, KeyChar, Shift);
    // A button disabled or hidden under the focus clicks no more; Enter then falls to the default
    // button.
    if ((Key == 13 || Key == 32) && GetAbsoluteEnabled() && CheckParentVisible()) {
        Click();
        Key = 0;  // answered: no default button answers Enter too, and Space types nothing
    }
}

void TvgCustomButton::Click() {
    // A ModalResult of 0 means the button has none to give. The result goes to the form before the
    // inherited Click, so an OnClick handler runs with it already handed over. Outside a scene
    // there is no form to reach and this step is skipped.
    if (FModalResult != 0 && Scene()) vgSetOwnerModalResult(Scene()->GetComponent(), FModalResult);
    TvgTextControl::Click();
}

void TvgCustomButton::DblClick() {
    TvgTextControl::DblClick();
    // A double click counts as a click as well, and through the virtual call it also opens the
    // menu of a TvgPopupButton.
    Click();
}

void TvgCustomButton::SetData(const TVariant& Value) {
    if (!VariantIsMethod(Value)) return;
    TvgMethod m = VariantToMethod(Value);
    // An empty method reference leaves the present OnClick in place, so this cannot be used to
    // clear the handler.
    if (m) OnClick = m;
}

void TvgCustomButton::ApplyStyleParts() {
    TvgTextControl::ApplyStyleParts();
    // Fresh style parts do not know the state yet; firing the trigger again gives a toggle that is
    // down its pressed look on the new parts.
    FirePressed();
}

// ---------------------------------------------------------------- button and plain variants

const TClassInfo& TvgButton::StaticClassInfo() {
    static const TClassInfo info = [] {
        using C = TvgButton;
        TClassInfo c("TvgButton", &TvgCustomButton::StaticClassInfo(), TComponent::Factory<C>());
        c.AddProperty<C>(
            "Default", TPropKind::Boolean, [](const C& o) { return o.FDefault; },
            [](C& o, const TVariant& v) { o.SetDefault(v.ToBool()); }, false);
        c.AddProperty<C>(
            "Cancel", TPropKind::Boolean, [](const C& o) { return o.FCancel; },
            [](C& o, const TVariant& v) { o.SetCancel(v.ToBool()); }, false);
        return c;
    }();
    return info;
}

void TvgButton::DialogKey(uint16_t& Key, TShiftState Shift) {
    // If the inherited handling sets Key to 0, neither branch matches. With both flags set, Enter
    // is matched by the first branch and Esc by the second, so one key gives one click.
    TvgCustomButton::DialogKey(Key, Shift);
    if (FDefault && Key == 13) {
        Click();
        Key = 0;
    } else if (FCancel && Key == 27) {
        Click();
        Key = 0;
    }
}

const TClassInfo& TvgRoundButton::StaticClassInfo() {
    // Adds no properties of its own, so the table is built directly; the class differs from
    // TvgButton by its name.
    static const TClassInfo info("TvgRoundButton", &TvgButton::StaticClassInfo(),
                                 TComponent::Factory<TvgRoundButton>());
    return info;
}

const TClassInfo& TvgCircleButton::StaticClassInfo() {
    static const TClassInfo info("TvgCircleButton", &TvgButton::StaticClassInfo(),
                                 TComponent::Factory<TvgCircleButton>());
    return info;
}

TvgCircleButton::TvgCircleButton(TComponent* AOwner) : TvgButton(AOwner) {
    // Equal sides replace the 80 by 22 that TvgCustomButton sets, because its constructor has
    // already run.
    SetWidth(21);
    SetHeight(21);
}

// ---------------------------------------------------------------- popup button

const TClassInfo& TvgPopupButton::StaticClassInfo() {
    static const TClassInfo info = [] {
        using C = TvgPopupButton;
        TClassInfo c("TvgPopupButton", &TvgButton::StaticClassInfo(), TComponent::Factory<C>());
        c.AddReference<C>(
            "PopupMenu", [](const C& o) { return static_cast<TPersistent*>(o.FPopupMenu); },
            [](C& o, TPersistent* v) { o.SetPopupMenu(dynamic_cast<TComponent*>(v)); });
        return c;
    }();
    return info;
}

TvgPopupButton::TvgPopupButton(TComponent* AOwner) : TvgButton(AOwner) {}

// Takes the button off the menu's notification list, so a menu that outlives it does not notify a
// destroyed object.
TvgPopupButton::~TvgPopupButton() { SetPopupMenu(nullptr); }

// The button does not own the menu. It asks to be told when the menu is freed, and gives up the
// old registration before taking the new one, so just the current menu is watched.
void TvgPopupButton::SetPopupMenu(TComponent* Value) {
    if (Value == FPopupMenu) return;
    if (FPopupMenu) FPopupMenu->RemoveFreeNotification(this);
    FPopupMenu = Value;
    if (FPopupMenu) FPopupMenu->FreeNotification(this);
}

void TvgPopupButton::Notification(TComponent* AComponent, TOperation Operation) {
    TvgButton::Notification(AComponent, Operation);
    // The pointer is cleared directly, not through SetPopupMenu, which would call back into a
    // component that is already being removed.
    if (Operation == TOperation::opRemove && AComponent == FPopupMenu) FPopupMenu = nullptr;
}

void TvgPopupButton::Click() {
    // An OnClick handler may destroy this button. The weak reference is tested first afterwards,
    // before any member is read.
    TWeakRef<TvgPopupButton> self(this);
    TvgButton::Click();
    if (!self || !FPopupMenu || !Scene()) return;
    // The point (0, Height()) is the bottom-left corner in the button's own coordinates; it is
    // taken to scene coordinates and then to the screen.
    TvgPoint p = Scene()->LocalToScreen(LocalToAbsolute(vgPoint(0, Height())));
    // Whole screen units, with halves rounded away from zero: 10.5 becomes 11 and 10.4 becomes 10.
    p = vgPoint(float(std::lround(p.X)), float(std::lround(p.Y)));
    if (PopupMenuProc()) PopupMenuProc()(FPopupMenu, p);
}

// ---------------------------------------------------------------- bitmap buttons

const TClassInfo& TvgBitmapButton::StaticClassInfo() {
    static const TClassInfo info = [] {
        using C = TvgBitmapButton;
        TClassInfo c("TvgBitmapButton", &TvgCustomButton::StaticClassInfo(), TComponent::Factory<C>());
        c.AddObject<C>("Bitmap", [](C& o) { return static_cast<TPersistent*>(o.FBitmap.get()); });
        // Has no default, because TvgToolButton starts with vgGlyphTop where this class starts
        // with vgGlyphLeft. The defaults given below repeat the field initialisers in the header
        // and must change with them.
        c.AddEnum<C>(
            "BitmapLayout", vgButtonLayoutInfo(), [](const C& o) { return int64_t(o.FBitmapLayout); },
            [](C& o, const TVariant& v) { o.SetBitmapLayout(TvgButtonLayout(v.ToInt())); });
        c.AddProperty<C>(
            "BitmapSpacing", TPropKind::Float, [](const C& o) { return double(o.FBitmapSpacing); },
            [](C& o, const TVariant& v) { o.SetBitmapSpacing(float(v.ToFloat())); }, 0.0);
        c.AddProperty<C>(
            "BitmapSize", TPropKind::Float, [](const C& o) { return double(o.FBitmapSize); },
            [](C& o, const TVariant& v) { o.SetBitmapSize(float(v.ToFloat())); }, 32.0);
        c.AddProperty<C>(
            "BitmapPadding", TPropKind::Float, [](const C& o) { return double(o.FBitmapPadding); },
            [](C& o, const TVariant& v) { o.SetBitmapPadding(float(v.ToFloat())); }, 2.0);
        return c;
    }();
    return info;
}

TvgBitmapButton::TvgBitmapButton(TComponent* AOwner)
    : TvgCustomButton(AOwner),
      FBitmap(std::make_unique<TvgBitmap>(1, 1)) {
    SetWidth(50);
    SetHeight(60);
    // Editing the bitmap in place, through Bitmap() or the published property, refreshes the style
    // image without a call to a setter.
    FBitmap->OnChange = [this](TPersistent*) { UpdateImage(); };
}

// The handler captures this, so it is detached before the members are destroyed.
TvgBitmapButton::~TvgBitmapButton() { FBitmap->OnChange = nullptr; }

void TvgBitmapButton::UpdateImage() {
    auto* image = dynamic_cast<TvgImage*>(FindResource("image"));
    if (!image) return;
    image->SetBitmap(*FBitmap);
    // Comes before LayOutGlyph, which then overwrites the side facing the text, or all sides when
    // centred.
    SetAllPadding(image, FBitmapPadding);
    const TvgBitmap& b = image->Bitmap();
    // One dimension of 1 is enough to count as no picture, so 1 by 20 is treated like 1 by 1. A
    // bitmap with a resource name is laid out whatever its size. Without a picture the image loses
    // its alignment, so it takes no room from the text.
    if ((b.Width() == 1 || b.Height() == 1) && b.GetResourceName().empty()) {
        image->SetAlign(vaNone);
        return;
    }
    LayOutGlyph(image, FBitmapLayout, FBitmapSize, FBitmapSpacing);
}

void TvgBitmapButton::ApplyStyleParts() {
    TvgCustomButton::ApplyStyleParts();
    UpdateImage();
    if (TvgVisualObject* t = AsVisual(FindResource("text"))) SetAllPadding(t, FBitmapPadding);
}

void TvgBitmapButton::ActionChanged(TvgAction* Sender, bool CheckDefaults) {
    TvgCustomButton::ActionChanged(Sender, CheckDefaults);
    // The action's image only fills a gap: a bitmap wider than 1 that the button already has is
    // kept.
    if (!Sender || FBitmap->Width() > 1 || !ActionImageProc()) return;
    float width = 0;
    if (const TvgBitmap* b = ActionImageProc()(Sender, width)) {
        // Written to the field before Assign, because the change that Assign reports runs
        // UpdateImage, which reads the size. With a list width of 16 the image is laid out at 16
        // at once, not first at the default 32.
        FBitmapSize = width;
        FBitmap->Assign(*b);
    }
}

void TvgBitmapButton::SetBitmapLayout(TvgButtonLayout Value) {
    if (Value == FBitmapLayout) return;
    FBitmapLayout = Value;
    ApplyStyleParts();
}

void TvgBitmapButton::SetBitmapSpacing(float Value) {
    if (Value == FBitmapSpacing) return;
    FBitmapSpacing = Value;
    // While loading the value is only stored, which spares a style pass for each property read.
    // The size and padding setters do the same.
    if (!IsLoading()) ApplyStyleParts();
}

void TvgBitmapButton::SetBitmapSize(float Value) {
    if (Value == FBitmapSize) return;
    FBitmapSize = Value;
    if (!IsLoading()) ApplyStyleParts();
}

void TvgBitmapButton::SetBitmapPadding(float Value) {
    if (Value == FBitmapPadding) return;
    FBitmapPadding = Value;
    if (!IsLoading()) ApplyStyleParts();
}

const TClassInfo& TvgToolButton::StaticClassInfo() {
    static const TClassInfo info("TvgToolButton", &TvgBitmapButton::StaticClassInfo(),
                                 TComponent::Factory<TvgToolButton>());
    return info;
}

TvgToolButton::TvgToolButton(TComponent* AOwner) : TvgBitmapButton(AOwner) {
    // Without focus, a click on a tool button leaves the keyboard where it was, for instance in an
    // editor.
    SetCanFocused(false);
    // The setter already runs ApplyStyleParts during construction, so that code has to cope with
    // parts that are not there.
    SetBitmapLayout(vgGlyphTop);
}

// ---------------------------------------------------------------- path buttons

const TClassInfo& TvgPathButton::StaticClassInfo() {
    static const TClassInfo info = [] {
        using C = TvgPathButton;
        TClassInfo c("TvgPathButton", &TvgCustomButton::StaticClassInfo(), TComponent::Factory<C>());
        c.AddObject<C>("Path", [](C& o) { return static_cast<TPersistent*>(o.FGlyph.Path.get()); });
        c.AddEnum<C>(
            "PathLayout", vgButtonLayoutInfo(), [](const C& o) { return int64_t(o.FPathLayout); },
            [](C& o, const TVariant& v) { o.SetPathLayout(TvgButtonLayout(v.ToInt())); });
        c.AddProperty<C>(
            "PathSize", TPropKind::Float, [](const C& o) { return double(o.FPathSize); },
            [](C& o, const TVariant& v) { o.SetPathSize(float(v.ToFloat())); }, 32.0);
        c.AddProperty<C>(
            "PathSpacing", TPropKind::Float, [](const C& o) { return double(o.FPathSpacing); },
            [](C& o, const TVariant& v) { o.SetPathSpacing(float(v.ToFloat())); }, 0.0);
        c.AddProperty<C>(
            "PathPadding", TPropKind::Float, [](const C& o) { return double(o.FPathPadding); },
            [](C& o, const TVariant& v) { o.SetPathPadding(float(v.ToFloat())); }, 2.0);
        c.AddProperty<C>(
            "StyledPath", TPropKind::Boolean, [](const C& o) { return o.FGlyph.StyledPath; },
            [](C& o, const TVariant& v) { o.SetStyledPath(v.ToBool()); }, false);
        c.AddObject<C>("PathFill", [](C& o) { return static_cast<TPersistent*>(o.FGlyph.Fill.get()); });
        c.AddObject<C>("PathStroke", [](C& o) { return static_cast<TPersistent*>(o.FGlyph.Stroke.get()); });
        c.AddEnum<C>(
            "PathStrokeCap", vgStrokeCapInfo(), [](const C& o) { return int64_t(o.FGlyph.StrokeCap); },
            [](C& o, const TVariant& v) { o.SetPathStrokeCap(TvgStrokeCap(v.ToInt())); }, int64_t(vgCapFlat));
        c.AddEnum<C>(
            "PathStrokeDash", vgStrokeDashInfo(), [](const C& o) { return int64_t(o.FGlyph.StrokeDash); },
            [](C& o, const TVariant& v) { o.SetPathStrokeDash(TvgStrokeDash(v.ToInt())); }, int64_t(vgDashSolid));
        c.AddEnum<C>(
            "PathStrokeJoin", vgStrokeJoinInfo(), [](const C& o) { return int64_t(o.FGlyph.StrokeJoin); },
            [](C& o, const TVariant& v) { o.SetPathStrokeJoin(TvgStrokeJoin(v.ToInt())); }, int64_t(vgJoinMiter));
        c.AddProperty<C>(
            "PathStrokeThickness", TPropKind::Float, [](const C& o) { return double(o.FGlyph.StrokeThickness); },
            [](C& o, const TVariant& v) { o.SetPathStrokeThickness(float(v.ToFloat())); }, 1.0);
        return c;
    }();
    return info;
}

TvgPathButton::TvgPathButton(TComponent* AOwner) : TvgCustomButton(AOwner) {
    SetWidth(50);
    SetHeight(60);
    // The path, fill and stroke can each be edited in place, and one handler answers for all
    // three.
    FGlyph.Path->OnChanged = [this](TPersistent* s) { GlyphChanged(s); };
    FGlyph.Fill->OnChanged = [this](TPersistent* s) { GlyphChanged(s); };
    FGlyph.Stroke->OnChanged = [this](TPersistent* s) { GlyphChanged(s); };
}

TvgPathButton::~TvgPathButton() {
    // These handlers capture this too, and are detached before FGlyph is destroyed.
    FGlyph.Path->OnChanged = nullptr;
    FGlyph.Fill->OnChanged = nullptr;
    FGlyph.Stroke->OnChanged = nullptr;
}

void TvgPathButton::GlyphChanged(TPersistent*) {
    Repaint();
    ApplyStyleParts();
}

void TvgPathButton::ApplyStyleParts() {
    TvgCustomButton::ApplyStyleParts();
    // Two parts share the work: "path" receives the glyph and its settings, while "pathowner" is
    // the box that is aligned and sized. Either may be missing without affecting the other.
    if (auto* p = dynamic_cast<TvgPath*>(FindResource("path"))) FGlyph.Serve(p);
    if (TvgVisualObject* owner = AsVisual(FindResource("pathowner"))) {
        SetAllPadding(owner, FPathPadding);
        // An empty path gives up its alignment, so the text gets the whole room.
        if (!FGlyph.Path->IsEmpty())
            LayOutGlyph(owner, FPathLayout, FPathSize, FPathSpacing);
        else
            owner->SetAlign(vaNone);
    }
    if (TvgVisualObject* t = AsVisual(FindResource("text"))) SetAllPadding(t, FPathPadding);
}

void TvgPathButton::SetPathLayout(TvgButtonLayout Value) {
    if (Value == FPathLayout) return;
    FPathLayout = Value;
    ApplyStyleParts();
}

void TvgPathButton::SetPathSize(float Value) {
    if (Value == FPathSize) return;
    FPathSize = Value;
    if (!IsLoading()) ApplyStyleParts();
}

void TvgPathButton::SetPathSpacing(float Value) {
    if (Value == FPathSpacing) return;
    FPathSpacing = Value;
    if (!IsLoading()) ApplyStyleParts();
}

void TvgPathButton::SetPathPadding(float Value) {
    if (Value == FPathPadding) return;
    FPathPadding = Value;
    if (!IsLoading()) ApplyStyleParts();
}

void TvgPathButton::StrokeSettingChanged() {
    // With StyledPath on, a stroke setting is stored but causes no style pass. Turning StyledPath
    // off applies the styles again, and the stored values are there by then.
    if (!IsLoading() && !FGlyph.StyledPath) ApplyStyleParts();
}

void TvgPathButton::SetPathStrokeCap(TvgStrokeCap Value) {
    if (Value == FGlyph.StrokeCap) return;
    FGlyph.StrokeCap = Value;
    StrokeSettingChanged();
}

void TvgPathButton::SetPathStrokeDash(TvgStrokeDash Value) {
    if (Value == FGlyph.StrokeDash) return;
    FGlyph.StrokeDash = Value;
    StrokeSettingChanged();
}

void TvgPathButton::SetPathStrokeJoin(TvgStrokeJoin Value) {
    if (Value == FGlyph.StrokeJoin) return;
    FGlyph.StrokeJoin = Value;
    StrokeSettingChanged();
}

void TvgPathButton::SetPathStrokeThickness(float Value) {
    if (Value == FGlyph.StrokeThickness) return;
    FGlyph.StrokeThickness = Value;
    StrokeSettingChanged();
}

void TvgPathButton::SetStyledPath(bool Value) {
    if (Value == FGlyph.StyledPath) return;
    FGlyph.StyledPath = Value;
    Repaint();
    ApplyStyleParts();
}

const TClassInfo& TvgToolPathButton::StaticClassInfo() {
    static const TClassInfo info("TvgToolPathButton", &TvgPathButton::StaticClassInfo(),
                                 TComponent::Factory<TvgToolPathButton>());
    return info;
}

TvgToolPathButton::TvgToolPathButton(TComponent* AOwner) : TvgPathButton(AOwner) {
    SetCanFocused(false);
    // Overrides the vgGlyphLeft start value, which is why PathLayout is registered without a
    // default.
    SetPathLayout(vgGlyphTop);
}

// ---------------------------------------------------------------- speed and corner buttons

const TClassInfo& TvgSpeedButton::StaticClassInfo() {
    static const TClassInfo info("TvgSpeedButton", &TvgCustomButton::StaticClassInfo(),
                                 TComponent::Factory<TvgSpeedButton>());
    return info;
}

TvgSpeedButton::TvgSpeedButton(TComponent* AOwner) : TvgCustomButton(AOwner) {
    // Holding the button down keeps clicking, by the timer that MouseDown starts.
    SetRepeatClick(true);
    SetCanFocused(false);
    SetWidth(23);
    SetHeight(23);
}

const TClassInfo& TvgCornerButton::StaticClassInfo() {
    static const TClassInfo info = [] {
        using C = TvgCornerButton;
        TClassInfo c("TvgCornerButton", &TvgCustomButton::StaticClassInfo(), TComponent::Factory<C>());
        c.AddProperty<C>(
            "xRadius", TPropKind::Float, [](const C& o) { return double(o.FxRadius); },
            [](C& o, const TVariant& v) { o.SetxRadius(float(v.ToFloat())); }, 3.0);
        c.AddProperty<C>(
            "yRadius", TPropKind::Float, [](const C& o) { return double(o.FyRadius); },
            [](C& o, const TVariant& v) { o.SetyRadius(float(v.ToFloat())); }, 3.0);
        // Corners and Sides are sets passed as one integer; the defaults are the full sets, as in
        // the field initialisers.
        c.AddSet<C>(
            "Corners", vgCornersInfo(), [](const C& o) { return int64_t(o.FCorners); },
            [](C& o, const TVariant& v) { o.SetCorners(TvgCorners(v.ToInt())); }, int64_t(AllCorners));
        c.AddEnum<C>(
            "CornerType", vgCornerTypeInfo(), [](const C& o) { return int64_t(o.FCornerType); },
            [](C& o, const TVariant& v) { o.SetCornerType(TvgCornerType(v.ToInt())); }, int64_t(vgCornerRound));
        c.AddSet<C>(
            "Sides", vgSidesInfo(), [](const C& o) { return int64_t(o.FSides); },
            [](C& o, const TVariant& v) { o.SetSides(TvgSides(v.ToInt())); }, int64_t(AllSides));
        return c;
    }();
    return info;
}

void TvgCornerButton::ApplyStyleParts() {
    TvgCustomButton::ApplyStyleParts();
    // A style whose Background is not a TvgRectangle has nothing to shape and is left as it is.
    if (auto* r = dynamic_cast<TvgRectangle*>(FindResource("Background"))) {
        r->SetCornerType(FCornerType);
        r->SetCorners(FCorners);
        r->SetxRadius(FxRadius);
        r->SetyRadius(FyRadius);
        r->SetSides(FSides);
    }
}

void TvgCornerButton::SetxRadius(float Value) {
    if (Value == FxRadius) return;
    FxRadius = Value;
    // If no rectangle is found now, the value stays in its field and is applied by the next
    // ApplyStyleParts that finds one. The other setters of this class work the same way.
    ApplyStyleParts();
}

void TvgCornerButton::SetyRadius(float Value) {
    if (Value == FyRadius) return;
    FyRadius = Value;
    ApplyStyleParts();
}

void TvgCornerButton::SetCorners(TvgCorners Value) {
    if (Value == FCorners) return;
    FCorners = Value;
    ApplyStyleParts();
}

void TvgCornerButton::SetCornerType(TvgCornerType Value) {
    if (Value == FCornerType) return;
    FCornerType = Value;
    ApplyStyleParts();
}

void TvgCornerButton::SetSides(TvgSides Value) {
    if (Value == FSides) return;
    FSides = Value;
    ApplyStyleParts();
}

// ---------------------------------------------------------------- Hud variants

#define VG_PLAIN_CLASS(Class, Base)                                                                   \
    const TClassInfo& Class::StaticClassInfo() {                                                      \
        static const TClassInfo info(#Class, &Base::StaticClassInfo(), TComponent::Factory<Class>()); \
        return info;                                                                                  \
    }
// The macro turns the class name into the registered name, so the two cannot drift apart. The
// second argument must be the base named in the header, or inherited properties would come from
// the wrong table; note that TvgHudRoundButton derives from TvgButton, not TvgRoundButton.
VG_PLAIN_CLASS(TvgHudButton, TvgButton)
VG_PLAIN_CLASS(TvgHudRoundButton, TvgButton)
VG_PLAIN_CLASS(TvgHudCircleButton, TvgCircleButton)
VG_PLAIN_CLASS(TvgHudCornerButton, TvgCornerButton)
VG_PLAIN_CLASS(TvgHudSpeedButton, TvgSpeedButton)
#undef VG_PLAIN_CLASS

const std::vector<const TClassInfo*>& vgButtonClasses() {
    // A new button class has to be added here by hand. TvgCustomButton is left out, though its
    // properties still come in through the parent links. The pointers stay valid because each
    // table is a static.
    static const std::vector<const TClassInfo*> classes = {
        &TvgButton::StaticClassInfo(),          &TvgRoundButton::StaticClassInfo(),
        &TvgCircleButton::StaticClassInfo(),    &TvgPopupButton::StaticClassInfo(),
        &TvgBitmapButton::StaticClassInfo(),    &TvgToolButton::StaticClassInfo(),
        &TvgPathButton::StaticClassInfo(),      &TvgToolPathButton::StaticClassInfo(),
        &TvgSpeedButton::StaticClassInfo(),     &TvgCornerButton::StaticClassInfo(),
        &TvgHudButton::StaticClassInfo(),       &TvgHudRoundButton::StaticClassInfo(),
        &TvgHudCircleButton::StaticClassInfo(), &TvgHudCornerButton::StaticClassInfo(),
        &TvgHudSpeedButton::StaticClassInfo(),
    };
    return classes;
}
