/*
 * Implements the controls built round a style's text part, and the labels, panels and bars. The
 * control's own fields hold the text, font, alignment and glyph settings; the setters store a
 * value and see that it reaches the style part if there is one, while ApplyStyleParts hands the
 * stored values to the parts of a newly applied style. A setting made before the style exists is
 * therefore not lost. Each class describes its properties in StaticClassInfo, and
 * vgTextControlClasses collects the descriptions of the concrete controls.
 */
#include "vg_text_controls.h"

#include "DateTimeText.h"
#include "vg_registry.h"
#include "vg_resources.h"
#include "vg_text_image.h"

namespace {

// Borrows the enum description that another class has registered for a property, so both publish
// the same names. The property must exist in that class and be an enum, as both pointers are
// dereferenced directly.
const TEnumInfo& EnumOf(const TClassInfo& Class, const char* Property) { return *Class.FindProperty(Property)->Enum; }
const TEnumInfo& AlignEnum() { return EnumOf(TvgVisualObject::StaticClassInfo(), "Align"); }
const TEnumInfo& PathWrapEnum() { return EnumOf(TvgPath::StaticClassInfo(), "WrapMode"); }
const TEnumInfo& CalloutEnum() { return EnumOf(TvgCalloutRectangle::StaticClassInfo(), "CalloutPosition"); }

// A static_cast checks nothing at run time, so IsVisual is asked first; null and non-visual
// objects give nullptr.
TvgVisualObject* AsVisual(TvgObject* o) { return o && o->IsVisual() ? static_cast<TvgVisualObject*>(o) : nullptr; }

// One value for all four sides: 2 gives a padding of 2, 2, 2, 2.
void SetAllPadding(TvgVisualObject* o, float v) { o->Padding()->SetRect(vgRect(v, v, v, v)); }

}  // namespace

// ---------------------------------------------------------------- text control

const TClassInfo& TvgTextControl::StaticClassInfo() {
    // Built once, on the first call, and kept for the life of the program. The base class's info
    // is built on the way, since its address is needed here.
    static const TClassInfo info = [] {
        using C = TvgTextControl;
        TClassInfo c("TvgTextControl", &TvgControl::StaticClassInfo(), TComponent::Factory<C>());
        // Font and FontFill are handed out as the live objects, so a change to them arrives
        // through OnChanged and not through a setter.
        c.AddObject<C>("Font", [](C& o) { return static_cast<TPersistent*>(&o.FFont); });
        c.AddObject<C>("FontFill", [](C& o) { return static_cast<TPersistent*>(&o.FFontFill); });
        c.AddEnum<C>(
            "TextAlign", vgTextAlignInfo(), [](const C& o) { return int64_t(o.FTextAlign); },
            [](C& o, const TVariant& v) { o.SetTextAlign(TvgTextAlign(v.ToInt())); });
        c.AddEnum<C>(
            "VertTextAlign", vgTextAlignInfo(), [](const C& o) { return int64_t(o.FVertTextAlign); },
            [](C& o, const TVariant& v) { o.SetVertTextAlign(TvgTextAlign(v.ToInt())); }, int64_t(vgTextAlignCenter));
        c.AddProperty<C>(
            "AutoTranslate", TPropKind::Boolean, [](const C& o) { return o.AutoTranslate(); },
            [](C& o, const TVariant& v) { o.SetAutoTranslate(v.ToBool()); });
        c.AddProperty<C>(
            "Text", TPropKind::String, [](const C& o) { return o.FText; },
            [](C& o, const TVariant& v) { o.SetText(v.ToString()); }, "");
        return c;
    }();
    return info;
}

TvgTextControl::TvgTextControl(TComponent* AOwner) : TvgControl(AOwner) {
    FFont.OnChanged = [this](TPersistent* s) { FontChanged(s); };
    FFontFill.OnChanged = [this](TPersistent* s) { FontFillChanged(s); };
}

// The handlers capture this. The members are destroyed after this body, so they are detached first
// and no late change calls into a half-destroyed control.
TvgTextControl::~TvgTextControl() {
    FFont.OnChanged = nullptr;
    FFontFill.OnChanged = nullptr;
}

TvgText* TvgTextControl::TextPart() {
    // A control with no looks and no children has no part to find: a list's new rows ask it of
    // every setter before they are first shown.
    if (!ResourceLink() && ChildrenCount() == 0) return nullptr;
    // The cast gives nullptr when the part is absent or of another type, so callers test the
    // result.
    return dynamic_cast<TvgText*>(FindResource("text"));
}

void TvgTextControl::ApplyStyleParts() {
    TvgControl::ApplyStyleParts();
    // The style's foreground brush replaces the fill held so far, so a FontFill set before styling
    // survives only under a style without that part. The change reaches the text part through
    // FontFillChanged.
    if (auto* fg = dynamic_cast<TvgBrushObject*>(FindResource("foreground"))) FFontFill.Assign(*fg->Brush());
    if (TvgText* t = TextPart()) {
        t->SetText(FText);
        t->SetHorzTextAlign(FTextAlign);
        t->SetVertTextAlign(FVertTextAlign);
        t->SetWordWrap(FWordWrap);
        t->SetFont(FFont);
    }
    if (AutoTranslate()) {
        const std::string translated = Translate(FText);
        // The translation goes into FText itself, so Text returns it from then on. At design time,
        // or without a scene, the source text is kept.
        if (Scene() && !Scene()->GetDesignTime()) SetText(translated);
    }
}

void TvgTextControl::SetText(const std::string& Value) {
    if (Value == FText) return;
    FText = Value;
    // Three cases: a text part inside the style, a style whose root is itself the text, or no text
    // object at all, where a repaint is all that is left to do.
    if (TvgText* t = TextPart()) {
        t->SetText(FText);
        t->UpdateEffects();
    } else if (auto* own = dynamic_cast<TvgText*>(ResourceLink())) {
        own->SetText(FText);
    } else {
        Repaint();
    }
    UpdateEffects();
}

void TvgTextControl::SetDateTime(std::time_t Value) { SetText(LocaleDateTimeText(Value)); }

void TvgTextControl::SetFont(const TvgFont& Value) {
    // Every row a list makes is given the list's font, mostly the one it has: nothing to copy, but
    // the text part still takes it, as after a copy.
    if (Value.Size() == FFont.Size() && Value.Style() == FFont.Style() && Value.ClearType() == FFont.ClearType() &&
        Value.Family() == FFont.Family()) {
        FontChanged(&FFont);
        return;
    }
    FFont.Assign(Value);
}

void TvgTextControl::SetFontFill(const TvgBrush& Value) { FFontFill.Assign(Value); }

void TvgTextControl::FontChanged(TPersistent*) {
    if (TvgText* t = TextPart()) t->SetFont(FFont);
}

void TvgTextControl::FontFillChanged(TPersistent*) {
    if (TvgText* t = TextPart()) t->SetFill(FFontFill);
}

void TvgTextControl::SetTextAlign(TvgTextAlign Value) {
    // Stored and passed on even when unchanged, so a part whose alignment was altered elsewhere
    // takes the control's again.
    FTextAlign = Value;
    if (TvgText* t = TextPart())
        t->SetHorzTextAlign(Value);
    else
        Repaint();
}

void TvgTextControl::SetVertTextAlign(TvgTextAlign Value) {
    FVertTextAlign = Value;
    // A label sized by its text puts its part at the top when it takes its looks: one still
    // waiting for them takes them now, so that the alignment given here is the one drawn.
    if (LooksLeft()) TakeLooksLeft();
    if (TvgText* t = TextPart())
        t->SetVertTextAlign(Value);
    else
        Repaint();
}

void TvgTextControl::SetWordWrap(bool Value) {
    FWordWrap = Value;
    if (TvgText* t = TextPart()) t->SetWordWrap(Value);
}

TVariant TvgTextControl::GetData() { return TVariant(FText); }

void TvgTextControl::SetData(const TVariant& Value) {
    // A null value clears the text rather than being converted to a string.
    if (Value.IsNull()) {
        SetText({});
        return;
    }
    SetText(Value.ToString());
}

// ---------------------------------------------------------------- labels

const TClassInfo& TvgLabel::StaticClassInfo() {
    static const TClassInfo info = [] {
        using C = TvgLabel;
        TClassInfo c("TvgLabel", &TvgTextControl::StaticClassInfo(), TComponent::Factory<C>());
        c.AddProperty<C>(
            "AutoSize", TPropKind::Boolean, [](const C& o) { return o.FAutoSize; },
            [](C& o, const TVariant& v) { o.SetAutoSize(v.ToBool()); }, false);
        c.AddProperty<C>(
            "WordWrap", TPropKind::Boolean, [](const C& o) { return o.FLabelWordWrap; },
            [](C& o, const TVariant& v) { o.SetWordWrap(v.ToBool()); }, true);
        return c;
    }();
    return info;
}

TvgLabel::TvgLabel(TComponent* AOwner) : TvgTextControl(AOwner) {
    SetWidth(120);
    SetHeight(15);
    // The mouse passes through a label to what lies beneath it.
    SetHitTest(false);
    SetAutoTranslate(true);
}

// The label has its own wrap flag beside the one of TvgTextControl. ApplyStyleParts puts the
// inherited one on the part first and this one after it, so this one wins.
void TvgLabel::SetWordWrap(bool Value) {
    if (Value == FLabelWordWrap) return;
    FLabelWordWrap = Value;
    if (TvgText* t = TextPart()) t->SetWordWrap(Value);
}

void TvgLabel::SetAutoSize(bool Value) {
    if (Value == FAutoSize) return;
    FAutoSize = Value;
    // Turning it on measures at once; turning it off leaves the label at the size it has.
    if (FAutoSize) ApplyStyleParts();
}

void TvgLabel::SetText(const std::string& Value) {
    if (Value == Text()) return;
    TvgTextControl::SetText(Value);
    // The size depends on the text, so a new text is measured by the same path as a new style.
    if (FAutoSize) ApplyStyleParts();
}

void TvgLabel::ApplyStyleParts() {
    TvgTextControl::ApplyStyleParts();
    TvgText* t = TextPart();
    if (!t) return;
    t->SetWordWrap(FLabelWordWrap);
    if (!FAutoSize) return;
    // The label is measured without wrapping, so the stored wrap flag goes false as well and stays
    // so after AutoSize is switched off.
    FLabelWordWrap = false;
    t->SetWordWrap(false);
    // Only the part is set to near; the label's own alignment fields keep their values and go back
    // to the part when it is next styled without AutoSize.
    t->SetVertTextAlign(vgTextAlignNear);
    t->SetHorzTextAlign(vgTextAlignNear);
    // An aligned part would be sized by the label, which is itself about to be sized by the part.
    // So the alignment is taken off while the part measures its text: a text of 63 by 14 makes the
    // label 63 by 14. Afterwards the part stops sizing itself and is aligned in the label again as
    // the style laid down.
    const TvgAlign kept = t->Align();
    t->SetAlign(vaNone);
    t->SetAutoSize(true);
    SetWidth(t->Width());
    SetHeight(t->Height());
    t->SetAutoSize(false);
    t->SetAlign(kept);
}

const TClassInfo& TvgValueLabel::StaticClassInfo() {
    static const TClassInfo info = [] {
        using C = TvgValueLabel;
        TClassInfo c("TvgValueLabel", &TvgLabel::StaticClassInfo(), TComponent::Factory<C>());
        // Both properties are published again with a default of false, which matches what the
        // constructor sets; the label's own WordWrap default is true.
        c.AddProperty<C>(
            "AutoTranslate", TPropKind::Boolean, [](const C& o) { return o.AutoTranslate(); },
            [](C& o, const TVariant& v) { o.SetAutoTranslate(v.ToBool()); }, false);
        c.AddProperty<C>(
            "WordWrap", TPropKind::Boolean, [](const C& o) { return o.WordWrap(); },
            [](C& o, const TVariant& v) { o.SetWordWrap(v.ToBool()); }, false);
        return c;
    }();
    return info;
}

TvgValueLabel::TvgValueLabel(TComponent* AOwner) : TvgLabel(AOwner) {
    SetAutoTranslate(false);
    SetWordWrap(false);
}

const TClassInfo& TvgHudLabel::StaticClassInfo() {
    static const TClassInfo info("TvgHudLabel", &TvgLabel::StaticClassInfo(), TComponent::Factory<TvgHudLabel>());
    return info;
}

// ---------------------------------------------------------------- panels

const TClassInfo& TvgPanel::StaticClassInfo() {
    static const TClassInfo info("TvgPanel", &TvgControl::StaticClassInfo(), TComponent::Factory<TvgPanel>());
    return info;
}

TvgPanel::TvgPanel(TComponent* AOwner) : TvgControl(AOwner) {
    SetWidth(120);
    SetHeight(100);
}

const TClassInfo& TvgHudPanel::StaticClassInfo() {
    static const TClassInfo info("TvgHudPanel", &TvgPanel::StaticClassInfo(), TComponent::Factory<TvgHudPanel>());
    return info;
}

TvgPathGlyph::TvgPathGlyph()
    : Path(std::make_unique<TvgPathData>()),
      Fill(std::make_unique<TvgBrush>(vgBrushSolid, 0xFFFFFFFF)),
      Stroke(std::make_unique<TvgBrush>(vgBrushSolid, 0xFF000000)) {}

// Hands the glyph to a style's path part. The shape comes from Path in either case; fill and
// stroke come from the glyph's own settings or, with StyledPath, from the style.
void TvgPathGlyph::Serve(TvgCustomPath* Part) {
    Part->SetData(*Path);
    // The style's own look is copied once, on the first call, before the lines below overwrite it
    // in the part. With a style stroke thickness of 2 and a glyph thickness of 1, an unstyled call
    // leaves 1 in the part, and turning StyledPath on brings back 2 from the copy, which the part
    // itself could no longer tell.
    if (!StyleFill) {
        StyleFill = std::make_unique<TvgBrush>();
        StyleFill->Assign(Part->Fill());
        StyleStroke = std::make_unique<TvgBrush>();
        StyleStroke->Assign(Part->Stroke());
        StyleStrokeThickness = Part->StrokeThickness();
        StyleStrokeCap = Part->StrokeCap();
        StyleStrokeJoin = Part->StrokeJoin();
        StyleStrokeDash = Part->StrokeDash();
    }
    const bool styled = StyledPath;
    Part->SetFill(styled ? *StyleFill : *Fill);
    Part->SetStroke(styled ? *StyleStroke : *Stroke);
    Part->SetStrokeThickness(styled ? StyleStrokeThickness : StrokeThickness);
    Part->SetStrokeCap(styled ? StyleStrokeCap : StrokeCap);
    Part->SetStrokeJoin(styled ? StyleStrokeJoin : StrokeJoin);
    Part->SetStrokeDash(styled ? StyleStrokeDash : StrokeDash);
}

const TClassInfo& TvgPathPanel::StaticClassInfo() {
    static const TClassInfo info = [] {
        using C = TvgPathPanel;
        TClassInfo c("TvgPathPanel", &TvgPanel::StaticClassInfo(), TComponent::Factory<C>());
        c.AddObject<C>("Path", [](C& o) { return static_cast<TPersistent*>(o.FGlyph.Path.get()); });
        c.AddEnum<C>(
            "PathAlign", AlignEnum(), [](const C& o) { return int64_t(o.FPathAlign); },
            [](C& o, const TVariant& v) { o.SetPathAlign(TvgAlign(v.ToInt())); }, int64_t(vaClient));
        c.AddProperty<C>(
            "PathPadding", TPropKind::Float, [](const C& o) { return double(o.FPathPadding); },
            [](C& o, const TVariant& v) { o.SetPathPadding(float(v.ToFloat())); }, 2.0);
        c.AddProperty<C>(
            "PathHeight", TPropKind::Float, [](const C& o) { return double(o.FPathHeight); },
            [](C& o, const TVariant& v) { o.SetPathHeight(float(v.ToFloat())); }, 32.0);
        c.AddProperty<C>(
            "PathWidth", TPropKind::Float, [](const C& o) { return double(o.FPathWidth); },
            [](C& o, const TVariant& v) { o.SetPathWidth(float(v.ToFloat())); }, 32.0);
        c.AddEnum<C>(
            "PathWrapMode", PathWrapEnum(), [](const C& o) { return int64_t(o.FPathWrapMode); },
            [](C& o, const TVariant& v) { o.SetPathWrapMode(TvgPathWrap(v.ToInt())); }, int64_t(vgPathOriginal));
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
        c.AddProperty<C>(
            "StyledPath", TPropKind::Boolean, [](const C& o) { return o.FGlyph.StyledPath; },
            [](C& o, const TVariant& v) { o.SetStyledPath(v.ToBool()); }, false);
        return c;
    }();
    return info;
}

TvgPathPanel::TvgPathPanel(TComponent* AOwner) : TvgPanel(AOwner) {
    // The path, fill and stroke are objects that can be changed directly, past any setter of the
    // panel; each change repaints and serves the glyph again.
    FGlyph.Path->OnChanged = [this](TPersistent* s) { GlyphChanged(s); };
    FGlyph.Fill->OnChanged = [this](TPersistent* s) { GlyphChanged(s); };
    FGlyph.Stroke->OnChanged = [this](TPersistent* s) { GlyphChanged(s); };
}

// Detached while the panel is still whole, as the handlers capture it and the glyph's objects are
// destroyed after this body.
TvgPathPanel::~TvgPathPanel() {
    FGlyph.Path->OnChanged = nullptr;
    FGlyph.Fill->OnChanged = nullptr;
    FGlyph.Stroke->OnChanged = nullptr;
}

void TvgPathPanel::GlyphChanged(TPersistent*) {
    Repaint();
    ApplyStyleParts();
}

void TvgPathPanel::ApplyStyleParts() {
    TvgControl::ApplyStyleParts();
    // The two parts are looked for separately, and a style may lack either: "path" gets the
    // drawing, "pathowner" the place and size.
    if (auto* p = dynamic_cast<TvgPath*>(FindResource("path"))) {
        FGlyph.Serve(p);
        p->SetWrapMode(FPathWrapMode);
    }
    if (TvgVisualObject* owner = AsVisual(FindResource("pathowner"))) {
        SetAllPadding(owner, FPathPadding);
        owner->SetAlign(FPathAlign);
        owner->SetHeight(FPathHeight);
        owner->SetWidth(FPathWidth);
    }
}

void TvgPathPanel::SetPathAlign(TvgAlign Value) {
    if (Value == FPathAlign) return;
    FPathAlign = Value;
    ApplyStyleParts();
}

void TvgPathPanel::SetPathPadding(float Value) {
    if (Value == FPathPadding) return;
    FPathPadding = Value;
    // While loading, the value is only stored; the next ApplyStyleParts reads it from the field,
    // so the panel is not restyled for each property that is loaded.
    if (!IsLoading()) ApplyStyleParts();
}

void TvgPathPanel::SetPathHeight(float Value) {
    if (Value == FPathHeight) return;
    FPathHeight = Value;
    if (!IsLoading()) ApplyStyleParts();
}

void TvgPathPanel::SetPathWidth(float Value) {
    if (Value == FPathWidth) return;
    FPathWidth = Value;
    if (!IsLoading()) ApplyStyleParts();
}

void TvgPathPanel::SetPathWrapMode(TvgPathWrap Value) {
    if (Value == FPathWrapMode) return;
    FPathWrapMode = Value;
    if (!IsLoading()) ApplyStyleParts();
}

void TvgPathPanel::StrokeSettingChanged() {
    // With StyledPath on, the part shows the style's stroke, so restyling would change nothing;
    // the value waits in the glyph until StyledPath goes off. During loading it is only stored as
    // well.
    if (!IsLoading() && !FGlyph.StyledPath) ApplyStyleParts();
}

void TvgPathPanel::SetPathStrokeCap(TvgStrokeCap Value) {
    if (Value == FGlyph.StrokeCap) return;
    FGlyph.StrokeCap = Value;
    StrokeSettingChanged();
}

void TvgPathPanel::SetPathStrokeDash(TvgStrokeDash Value) {
    if (Value == FGlyph.StrokeDash) return;
    FGlyph.StrokeDash = Value;
    StrokeSettingChanged();
}

void TvgPathPanel::SetPathStrokeJoin(TvgStrokeJoin Value) {
    if (Value == FGlyph.StrokeJoin) return;
    FGlyph.StrokeJoin = Value;
    StrokeSettingChanged();
}

void TvgPathPanel::SetPathStrokeThickness(float Value) {
    if (Value == FGlyph.StrokeThickness) return;
    FGlyph.StrokeThickness = Value;
    StrokeSettingChanged();
}

void TvgPathPanel::SetStyledPath(bool Value) {
    if (Value == FGlyph.StyledPath) return;
    // Serve now picks the other set of fill and stroke. It holds both the glyph's settings and the
    // style's copy, so switching works in either direction.
    FGlyph.StyledPath = Value;
    Repaint();
    ApplyStyleParts();
}

const TClassInfo& TvgCalloutPanel::StaticClassInfo() {
    static const TClassInfo info = [] {
        using C = TvgCalloutPanel;
        TClassInfo c("TvgCalloutPanel", &TvgPanel::StaticClassInfo(), TComponent::Factory<C>());
        c.AddProperty<C>(
            "CalloutLength", TPropKind::Float, [](const C& o) { return double(o.FCalloutLength); },
            [](C& o, const TVariant& v) { o.SetCalloutLength(float(v.ToFloat())); }, 11.0);
        c.AddProperty<C>(
            "CalloutWidth", TPropKind::Float, [](const C& o) { return double(o.FCalloutWidth); },
            [](C& o, const TVariant& v) { o.SetCalloutWidth(float(v.ToFloat())); }, 23.0);
        c.AddEnum<C>(
            "CalloutPosition", CalloutEnum(), [](const C& o) { return int64_t(o.FCalloutPosition); },
            [](C& o, const TVariant& v) { o.SetCalloutPosition(TvgCalloutPosition(v.ToInt())); },
            int64_t(vgCalloutTop));
        c.AddProperty<C>(
            "CalloutOffset", TPropKind::Float, [](const C& o) { return double(o.FCalloutOffset); },
            [](C& o, const TVariant& v) { o.SetCalloutOffset(float(v.ToFloat())); }, 0.0);
        return c;
    }();
    return info;
}

void TvgCalloutPanel::ApplyStyleParts() {
    TvgControl::ApplyStyleParts();
    // The part's name is spelt as the styles in use spell it.
    TvgObject* shape = FindResource("Backgound");
    // A style may also have the callout rectangle as its root, which ResourceLink then gives. A
    // shape of another type gets none of these settings.
    if (!shape) shape = ResourceLink();
    if (auto* r = dynamic_cast<TvgCalloutRectangle*>(shape)) {
        r->SetCalloutWidth(FCalloutWidth);
        r->SetCalloutLength(FCalloutLength);
        r->SetCalloutPosition(FCalloutPosition);
        r->SetCalloutOffset(FCalloutOffset);
    }
}

void TvgCalloutPanel::SetCalloutLength(float Value) {
    if (Value == FCalloutLength) return;
    FCalloutLength = Value;
    // The four callout setters restyle at once, also while loading.
    ApplyStyleParts();
}

void TvgCalloutPanel::SetCalloutWidth(float Value) {
    if (Value == FCalloutWidth) return;
    FCalloutWidth = Value;
    ApplyStyleParts();
}

void TvgCalloutPanel::SetCalloutPosition(TvgCalloutPosition Value) {
    if (Value == FCalloutPosition) return;
    FCalloutPosition = Value;
    ApplyStyleParts();
}

void TvgCalloutPanel::SetCalloutOffset(float Value) {
    if (Value == FCalloutOffset) return;
    FCalloutOffset = Value;
    ApplyStyleParts();
}

// ---------------------------------------------------------------- bars

const TClassInfo& TvgStatusBar::StaticClassInfo() {
    static const TClassInfo info = [] {
        using C = TvgStatusBar;
        TClassInfo c("TvgStatusBar", &TvgControl::StaticClassInfo(), TComponent::Factory<C>());
        c.AddProperty<C>(
            "ShowSizeGrip", TPropKind::Boolean, [](const C& o) { return o.FShowSizeGrip; },
            [](C& o, const TVariant& v) { o.SetShowSizeGrip(v.ToBool()); }, true);
        return c;
    }();
    return info;
}

TvgStatusBar::TvgStatusBar(TComponent* AOwner) : TvgControl(AOwner) {
    SetHeight(22);
    SetAlign(vaBottom);
}

void TvgStatusBar::ApplyStyleParts() {
    TvgControl::ApplyStyleParts();
    if (TvgVisualObject* grip = AsVisual(FindResource("sizegrip"))) {
        grip->SetVisible(FShowSizeGrip);
        // Only in a running scene is the grip unlocked and opened to the mouse; at design time it
        // stays as the style made it.
        if (Scene() && !Scene()->GetDesignTime()) {
            grip->SetLocked(false);
            grip->SetHitTest(true);
        }
    }
}

void TvgStatusBar::SetShowSizeGrip(bool Value) {
    if (Value == FShowSizeGrip) return;
    FShowSizeGrip = Value;
    // The grip's visibility is written in ApplyStyleParts, so the resource is set again rather
    // than the part changed here.
    SetResource(Resource());
}

const TClassInfo& TvgHudStatusBar::StaticClassInfo() {
    static const TClassInfo info("TvgHudStatusBar", &TvgStatusBar::StaticClassInfo(),
                                 TComponent::Factory<TvgHudStatusBar>());
    return info;
}

const TClassInfo& TvgToolBar::StaticClassInfo() {
    static const TClassInfo info("TvgToolBar", &TvgControl::StaticClassInfo(), TComponent::Factory<TvgToolBar>());
    return info;
}

TvgToolBar::TvgToolBar(TComponent* AOwner) : TvgControl(AOwner) {
    SetHeight(40);
    SetAlign(vaTop);
}

const TClassInfo& TvgSelectionItem::StaticClassInfo() {
    static const TClassInfo info("TvgSelectionItem", &TvgControl::StaticClassInfo(),
                                 TComponent::Factory<TvgSelectionItem>());
    return info;
}

// With hit testing off, the mouse reaches what lies beneath this control.
TvgSelectionItem::TvgSelectionItem(TComponent* AOwner) : TvgControl(AOwner) { SetHitTest(false); }

void TvgSelectionItem::PaintChildren() {
    // The children are left unpainted while the control is being designed; otherwise they are
    // painted as inherited.
    if (IsDesigning()) return;
    TvgControl::PaintChildren();
}

const std::vector<const TClassInfo*>& vgTextControlClasses() {
    // TvgTextControl is not in the list, though the labels derive from it and it has class info of
    // its own. The pointers stay valid, as each info is a static of its function.
    static const std::vector<const TClassInfo*> classes = {
        &TvgLabel::StaticClassInfo(),        &TvgValueLabel::StaticClassInfo(),    &TvgHudLabel::StaticClassInfo(),
        &TvgPanel::StaticClassInfo(),        &TvgHudPanel::StaticClassInfo(),      &TvgPathPanel::StaticClassInfo(),
        &TvgCalloutPanel::StaticClassInfo(), &TvgStatusBar::StaticClassInfo(),     &TvgHudStatusBar::StaticClassInfo(),
        &TvgToolBar::StaticClassInfo(),      &TvgSelectionItem::StaticClassInfo(),
    };
    return classes;
}
