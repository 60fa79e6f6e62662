/*
 * Implements window frames as controls that draw nothing here themselves: they look up named parts
 * in the applied style and push their properties into them. Each class describes its streamable
 * properties in a StaticClassInfo table whose setters are the ordinary public ones. Changes then
 * take one of two paths: some setters hand the resource name back to SetResource, while most Hud
 * properties and both brushes go through PartsChanged, which reruns ApplyStyleParts on the
 * existing parts. ApplyStyleParts calls the base version first, and the Hud version relies on that
 * order.
 */
#include "vg_windows.h"

#include "vg_boxes.h"
#include "vg_shapes.h"

const TEnumInfo& vgCloseAlignInfo() {
    // The names stand in the order of the TvgCloseAlign values, because properties convert through
    // the integer: 0 is vgButtonAlignLeft and 1 is vgButtonAlignRight. A new value must be added
    // at the same position in both.
    static const TEnumInfo info{"TvgCloseAlign", {"vgButtonAlignLeft", "vgButtonAlignRight"}};
    return info;
}

// ---------------------------------------------------------------- window

const TClassInfo& TvgWindow::StaticClassInfo() {
    // Built once, on the first call. The parent's info is an argument of the constructor, so the
    // parent's table is complete before this one begins.
    static const TClassInfo info = [] {
        using C = TvgWindow;
        TClassInfo c("TvgWindow", &TvgTextControl::StaticClassInfo(), TComponent::Factory<C>());
        c.AddProperty<C>(
            "ShowCloseButton", TPropKind::Boolean, [](const C& o) { return o.FShowCloseButton; },
            [](C& o, const TVariant& v) { o.SetShowCloseButton(v.ToBool()); }, true);
        c.AddProperty<C>(
            "ShowSizeGrip", TPropKind::Boolean, [](const C& o) { return o.FShowSizeGrip; },
            [](C& o, const TVariant& v) { o.SetShowSizeGrip(v.ToBool()); }, true);
        c.AddProperty<C>(
            "AutoTranslate", TPropKind::Boolean, [](const C& o) { return o.AutoTranslate(); },
            [](C& o, const TVariant& v) { o.SetAutoTranslate(v.ToBool()); }, true);
        // The last argument has to agree with the value set in the constructor, just as the true
        // defaults above agree with the field initializers.
        c.AddEnum<C>(
            "TextAlign", vgTextAlignInfo(), [](const C& o) { return int64_t(o.TextAlign()); },
            [](C& o, const TVariant& v) { o.SetTextAlign(TvgTextAlign(v.ToInt())); }, int64_t(vgTextAlignNear));
        return c;
    }();
    return info;
}

TvgWindow::TvgWindow(TComponent* AOwner) : TvgTextControl(AOwner) {
    SetAutoTranslate(true);
    SetTextAlign(vgTextAlignNear);
    SetWidth(200);
    SetHeight(200);
    SetHitTest(false);
}

void TvgWindow::ApplyResource() {
    // Comparing addresses works because each class has one static info object. The test matches
    // only TvgWindow itself, so with an empty Resource a TvgHudWindow or TvgLayerWindow still goes
    // on to the inherited lookup.
    if (Resource().empty() && &ClassInfo() == &TvgWindow::StaticClassInfo()) return;
    TvgTextControl::ApplyResource();
}

void TvgWindow::ApplyStyleParts() {
    TvgTextControl::ApplyStyleParts();
    TvgObject* close = FindResource("close");
    // A style may lack the part or use another type for it; the cast then gives null and the step
    // is skipped.
    if (TvgVisualObject* v = dynamic_cast<TvgVisualObject*>(close)) v->SetVisible(FShowCloseButton);
    // The handler is handed to the button at this moment, so OnCloseClick should be assigned
    // before the style parts are applied. Without a handler the button keeps its own behaviour.
    if (auto* button = dynamic_cast<TvgCloseButton*>(close); button && OnCloseClick) {
        button->SetCloseForm(false);
        button->OnClick = OnCloseClick;
    }
    if (TvgVisualObject* grip = dynamic_cast<TvgVisualObject*>(FindResource("sizegrip")))
        grip->SetVisible(FShowSizeGrip);
}

void TvgWindow::SetShowCloseButton(bool Value) {
    if (Value == FShowCloseButton) return;
    FShowCloseButton = Value;
    // The flag takes effect in ApplyStyleParts, so the setter passes the current resource name
    // back to SetResource instead of changing the part directly.
    SetResource(Resource());
}

void TvgWindow::SetShowSizeGrip(bool Value) {
    if (Value == FShowSizeGrip) return;
    FShowSizeGrip = Value;
    SetResource(Resource());
}

// ---------------------------------------------------------------- Hud window

const TClassInfo& TvgHudWindow::StaticClassInfo() {
    static const TClassInfo info = [] {
        using C = TvgHudWindow;
        TClassInfo c("TvgHudWindow", &TvgWindow::StaticClassInfo(), TComponent::Factory<C>());
        c.AddProperty<C>(
            "DisableShadowOnOSX", TPropKind::Boolean, [](const C& o) { return o.FDisableShadowOnOSX; },
            [](C& o, const TVariant& v) { o.SetDisableShadowOnOSX(v.ToBool()); }, true);
        // The brush itself is exposed and there is no setter: edits go straight into the object
        // and reach the window through its OnChanged. Stroke works the same way.
        c.AddObject<C>("Fill", [](C& o) { return static_cast<TPersistent*>(o.FFill.get()); });
        c.AddProperty<C>(
            "StrokeThickness", TPropKind::Float, [](const C& o) { return double(o.FStrokeThickness); },
            [](C& o, const TVariant& v) { o.SetStrokeThickness(float(v.ToFloat())); }, 1.0);
        c.AddObject<C>("Stroke", [](C& o) { return static_cast<TPersistent*>(o.FStroke.get()); });
        c.AddEnum<C>(
            "StrokeCap", vgStrokeCapInfo(), [](const C& o) { return int64_t(o.FStrokeCap); },
            [](C& o, const TVariant& v) { o.SetStrokeCap(TvgStrokeCap(v.ToInt())); }, int64_t(vgCapFlat));
        c.AddEnum<C>(
            "StrokeDash", vgStrokeDashInfo(), [](const C& o) { return int64_t(o.FStrokeDash); },
            [](C& o, const TVariant& v) { o.SetStrokeDash(TvgStrokeDash(v.ToInt())); }, int64_t(vgDashSolid));
        c.AddEnum<C>(
            "StrokeJoin", vgStrokeJoinInfo(), [](const C& o) { return int64_t(o.FStrokeJoin); },
            [](C& o, const TVariant& v) { o.SetStrokeJoin(TvgStrokeJoin(v.ToInt())); }, int64_t(vgJoinMiter));
        c.AddEnum<C>(
            "ButtonAlign", vgCloseAlignInfo(), [](const C& o) { return int64_t(o.FCloseAlign); },
            [](C& o, const TVariant& v) { o.SetButtonAlign(TvgCloseAlign(v.ToInt())); }, int64_t(vgButtonAlignLeft));
        c.AddProperty<C>(
            "ShowCaption", TPropKind::Boolean, [](const C& o) { return o.FShowCaption; },
            [](C& o, const TVariant& v) { o.SetShowCaption(v.ToBool()); }, true);
        return c;
    }();
    return info;
}

TvgHudWindow::TvgHudWindow(TComponent* AOwner) : TvgWindow(AOwner) {
    FFill = std::make_unique<TvgBrush>(vgBrushSolid, 0xEA2F2F2F);
    FStroke = std::make_unique<TvgBrush>(vgBrushSolid, 0x5B000000);
    // Connected only after both brushes exist, since PartsChanged can lead to ApplyStyleParts,
    // which dereferences both.
    FFill->OnChanged = [this](TPersistent*) { PartsChanged(); };
    FStroke->OnChanged = [this](TPersistent*) { PartsChanged(); };
    Font().SetStyle(vgFontBold);
}

TvgHudWindow::~TvgHudWindow() {
    // The brushes are destroyed after this body has run. Dropping the handlers first keeps a late
    // change from calling into a window that is already being torn down.
    FFill->OnChanged = nullptr;
    FStroke->OnChanged = nullptr;
}

void TvgHudWindow::PartsChanged() {
    // While loading, properties arrive one by one, so applying the parts after each would be
    // wasted work on half-set values.
    if (!IsLoading()) ApplyStyleParts();
}

void TvgHudWindow::ApplyStyleParts() {
    // Must come first: it resets the close button to ShowCloseButton, undoing an earlier hide by
    // the caption. Without it, a button hidden by ShowCaption = false would fail the Visible test
    // below and stay hidden when the caption returns.
    TvgWindow::ApplyStyleParts();
    // A part shown or hidden with the caption is hidden in the designer exactly when it is hidden.
    auto showWithCaption = [this](TvgVisualObject* v) {
        v->SetVisible(FShowCaption);
        v->SetDesignHide(!FShowCaption);
    };
    if (auto* close = dynamic_cast<TvgCloseButton*>(FindResource("close"))) {
        close->SetAlign(FCloseAlign == vgButtonAlignRight ? vaRight : vaLeft);
        // The button shows only if both ShowCloseButton and ShowCaption are true; one already
        // hidden by the base call is left alone.
        if (close->Visible()) showWithCaption(close);
    }
    if (auto* back = dynamic_cast<TvgShape*>(FindResource("back"))) back->SetFill(*FFill);
    if (auto* stroke = dynamic_cast<TvgShape*>(FindResource("stroke"))) {
        stroke->SetStroke(*FStroke);
        stroke->SetStrokeThickness(FStrokeThickness);
        stroke->SetStrokeCap(FStrokeCap);
        stroke->SetStrokeDash(FStrokeDash);
        stroke->SetStrokeJoin(FStrokeJoin);
        stroke->Margins()->SetRect(vgRect(FStrokeThickness, FStrokeThickness, FStrokeThickness, FStrokeThickness));
    }
    if (TvgVisualObject* caption = dynamic_cast<TvgVisualObject*>(FindResource("caption"))) {
        // The height grows with the frame so that the top padding does not eat into the caption: a
        // thickness of 1 gives 21, a thickness of 3 gives 23, and 20 remain either way.
        caption->SetHeight(FStrokeThickness + 20);
        caption->Padding()->SetRect(vgRect(FStrokeThickness, FStrokeThickness, FStrokeThickness, 0));
        showWithCaption(caption);
    }
    if (TvgVisualObject* text = dynamic_cast<TvgVisualObject*>(FindResource("text"))) showWithCaption(text);
}

void TvgHudWindow::SetDisableShadowOnOSX(bool Value) {
    if (Value == FDisableShadowOnOSX) return;
    FDisableShadowOnOSX = Value;
    // Goes through SetResource like the TvgWindow setters, whereas the setters below only need the
    // existing parts updated.
    SetResource(Resource());
}

void TvgHudWindow::SetStrokeThickness(float Value) {
    // An unchanged value returns early, so the parts are not reapplied. The value is not clamped,
    // and it feeds the stroke, its margins and the caption height alike.
    if (Value == FStrokeThickness) return;
    FStrokeThickness = Value;
    PartsChanged();
}

void TvgHudWindow::SetStrokeCap(TvgStrokeCap Value) {
    if (Value == FStrokeCap) return;
    FStrokeCap = Value;
    PartsChanged();
}

void TvgHudWindow::SetStrokeDash(TvgStrokeDash Value) {
    if (Value == FStrokeDash) return;
    FStrokeDash = Value;
    PartsChanged();
}

void TvgHudWindow::SetStrokeJoin(TvgStrokeJoin Value) {
    if (Value == FStrokeJoin) return;
    FStrokeJoin = Value;
    PartsChanged();
}

void TvgHudWindow::SetButtonAlign(TvgCloseAlign Value) {
    if (Value == FCloseAlign) return;
    FCloseAlign = Value;
    PartsChanged();
}

void TvgHudWindow::SetShowCaption(bool Value) {
    if (Value == FShowCaption) return;
    FShowCaption = Value;
    PartsChanged();
}

const TClassInfo& TvgLayerWindow::StaticClassInfo() {
    // Adds no properties of its own, but a separate info object gives the class its own name and
    // factory for streams.
    static const TClassInfo info("TvgLayerWindow", &TvgHudWindow::StaticClassInfo(),
                                 TComponent::Factory<TvgLayerWindow>());
    return info;
}

const std::vector<const TClassInfo*>& vgWindowClasses() {
    // Base classes come before their descendants. The pointers refer to function-local statics, so
    // they stay valid after the call and callers must not delete them.
    static const std::vector<const TClassInfo*> classes{&TvgWindow::StaticClassInfo(), &TvgHudWindow::StaticClassInfo(),
                                                        &TvgLayerWindow::StaticClassInfo()};
    return classes;
}
