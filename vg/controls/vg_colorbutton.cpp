/*
 * Turns a button into a colour chooser that keeps its colour as text and paints it on a part of
 * its style. A click hands the current colour to one of two dialog runners, and a confirmed answer
 * comes back through SetColor, which repaints the part and fires OnChange. Both runners first ask
 * a replaceable procedure held in a static, so a host can answer without a window. The standard
 * route works on $00BBGGRR numbers and the brush route on colour text.
 */
#include "vg_colorbutton.h"

#include "EventLoop.h"
#include "vg_brushdesign.h"
#include "vg_colordialog.h"
#include "vg_colors.h"
#include "vg_shapes.h"

namespace {

// Held inside a function so that it is built on first use; a host may install its procedure from
// another static initialiser.
TvgColorDialogProc& DialogProc() {
    static TvgColorDialogProc proc;
    return proc;
}

TvgBrushColorDialogProc& BrushProc() {
    static TvgBrushColorDialogProc proc;
    return proc;
}

}  // namespace

// For example, 0xFF112233 becomes 0x00332211; the way back gives 0xFF112233 again, whatever the
// alpha was before.
uint32_t vgColorToDialogColor(TvgColor Color) { return vgSwapRedBlue(Color) & 0x00FFFFFFu; }

TvgColor vgDialogColorToColor(uint32_t Value) { return vgSwapRedBlue(Value) | 0xFF000000u; }

void vgSetColorDialogProc(TvgColorDialogProc Proc) { DialogProc() = std::move(Proc); }

std::optional<uint32_t> vgRunColorDialog(uint32_t DialogColor) {
    if (DialogProc()) return DialogProc()(DialogColor);
    TvgColorDialogOptions o;
    o.Color = vgDialogColorToColor(DialogColor);
    o.UseAlpha = false;
    const TvgColorDialogResult r = vgExecuteColorDialog(o);
    if (!r.Confirmed) return std::nullopt;
    return vgColorToDialogColor(r.Color);
}

void vgSetBrushColorDialogProc(TvgBrushColorDialogProc Proc) { BrushProc() = std::move(Proc); }

std::optional<std::string> vgRunBrushColorDialog(const std::string& Color) {
    if (BrushProc()) return BrushProc()(Color);
    if (!TEventLoop::Instance().Windows()) return std::nullopt;  // no display: nothing to choose in
    TvgBrushDialog dialog(nullptr);
    dialog.Brush().SetStyle(vgBrushSolid);
    dialog.Brush().SetColor(Color);
    dialog.SetShowStyles(vgBrushStyleBit(vgBrushSolid));
    if (!dialog.Execute()) return std::nullopt;
    return dialog.Brush().GetColor();
}

const TClassInfo& TvgColorButton::StaticClassInfo() {
    static const TClassInfo info = [] {
        using C = TvgColorButton;
        TClassInfo c("TvgColorButton", &TvgCustomButton::StaticClassInfo(), TComponent::Factory<C>());
        c.AddProperty<C>(
            "Color", TPropKind::String, [](const C& o) { return o.FColor; },
            [](C& o, const TVariant& v) { o.SetColor(v.ToString()); }, std::string("#FF000000"));
        c.AddProperty<C>(
            "UseStandardDialog", TPropKind::Boolean, [](const C& o) { return o.FUseStandardDialog; },
            [](C& o, const TVariant& v) { o.SetUseStandardDialog(v.ToBool()); }, true);
        c.AddEvent<C>("OnChange", "TNotifyEvent", &C::OnChange);
        return c;
    }();
    return info;
}

TvgColorButton::TvgColorButton(TComponent* AOwner) : TvgCustomButton(AOwner) { SetAutoTranslate(false); }

void TvgColorButton::ApplyStyleParts() {
    TvgCustomButton::ApplyStyleParts();
    if (auto* s = dynamic_cast<TvgShape*>(FindResource("fill"))) {
        FFill = s;
        // A newly applied style brings its own fill, so the stored colour is painted over it here.
        FFill->Fill().SetSolidColor(vgStrToColor(FColor));
    }
}

void TvgColorButton::FreeStyleParts() {
    // Dropped before the inherited call, so SetColor cannot reach a part of the old style.
    FFill = nullptr;
    TvgCustomButton::FreeStyleParts();
}

void TvgColorButton::SetColor(const std::string& Value) {
    FColor = Value;
    if (FFill) FFill->Fill().SetSolidColor(vgStrToColor(FColor));
    if (!IsLoading() && OnChange) OnChange(this);
}

void TvgColorButton::Click() {
    TvgCustomButton::Click();
    if (FUseStandardDialog) {
        // The trip through a dialog colour loses alpha: confirming #80112233 unchanged stores
        // #FF112233. A cancelled dialog leaves the colour alone and fires nothing.
        if (const auto chosen = vgRunColorDialog(vgColorToDialogColor(vgStrToColor(FColor))))
            SetColor(vgColorToStr(vgDialogColorToColor(*chosen)));
    } else if (const auto chosen = vgRunBrushColorDialog(FColor)) {
        SetColor(*chosen);
    }
}

const std::vector<const TClassInfo*>& vgColorButtonClasses() {
    static const std::vector<const TClassInfo*> classes = {&TvgColorButton::StaticClassInfo()};
    return classes;
}
