// The parts of object input that need more than the object itself: the context popup and the
// editing caret.
#include <cfenv>
#include <cmath>
#include <memory>

#include "vg_bitmap.h"
#include "vg_brush.h"
#include "vg_canvas.h"
#include "vg_object.h"
#include "vg_visual.h"

namespace {

// A local static is built on first use, so the procedure can be set from another unit's static
// initialiser. It stays empty until vgSetPopupModalProc is called.
TvgPopupModalProc& PopupModal() {
    static TvgPopupModalProc proc;
    return proc;
}

// Round half to even, whatever the current rounding mode.
float RoundEven(float V) {
    // nearbyint follows the current mode, so that is switched and then restored: 2.5 gives 2, 3.5
    // gives 4.
    const int saved = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const float r = std::nearbyint(V);
    std::fesetround(saved);
    return r;
}

}  // namespace

void vgSetPopupModalProc(TvgPopupModalProc Proc) { PopupModal() = std::move(Proc); }

// No platform menu exists: only a vector popup is shown, modally, with StaysOpen cleared by the
// popup unit's procedure.
void TvgVisualObject::ContextMenu(TvgPoint ScreenPosition) {
    if (FPopup && PopupModal()) PopupModal()(FPopup, ScreenPosition);
}

// ---------------------------------------------------------------- caret

TvgVisualObject* TvgVisualObject::MakeCaret() {
    // Built once on first need; the show, position, size and colour methods all come through here,
    // so they may be called in any order.
    if (FCaret) return FCaret;
    // The rectangle class lives with the shapes; it is reached through the class registry.
    const TClassInfo* shape = GetClass("TvgRectangle");
    // The inheritance test is what makes the static_cast below valid; without a suitable class a
    // plain visual object serves as the caret.
    TPersistent* made = shape && shape->InheritsFrom(TvgVisualObject::StaticClassInfo()) ? shape->Create(this)
                                                                                         : new TvgVisualObject(this);
    auto* caret = static_cast<TvgVisualObject*>(made);
    caret->SetWidth(3);
    caret->SetHeight(20);
    // Unstored children are skipped by TvgObject::GetChildren, which keeps the caret out of
    // streams.
    caret->SetStored(false);
    caret->SetHitTest(false);
    caret->SetLocked(true);
    if (HasProperty(*caret, "Fill.Color")) {
        SetPropValue(*caret, "Fill.Style", "vgBrushSolid");
        SetPropValue(*caret, "Fill.Color", "#FF0000FF");
    }
    if (HasProperty(*caret, "Stroke.Style")) SetPropValue(*caret, "Stroke.Style", "vgBrushNone");
    caret->SetVisible(false);
    AddObject(caret);
    // Decided once, when the caret is built; a later change of GetAnimatedCaret does not alter
    // this caret.
    if (Scene() && Scene()->GetAnimatedCaret())
        if (const TClassInfo* ani = GetClass("TvgFloatAnimation")) {
            auto* a = dynamic_cast<TvgObject*>(ani->Create(this));
            if (a) {
                // ShowCaretProc finds the animation by this binding name, so the two strings must
                // agree.
                a->SetBindingName("caret");
                SetPropValue(*a, "PropertyName", "Opacity");
                SetPropValue(*a, "StartValue", 1.0);
                SetPropValue(*a, "StopValue", 0.0);
                SetPropValue(*a, "Duration", 0.1);
                SetPropValue(*a, "AutoReverse", true);
                SetPropValue(*a, "Loop", true);
                // Left disabled here; ShowCaretProc calls Start when the caret is shown.
                SetPropValue(*a, "Enabled", false);
                caret->AddObject(a);
            }
        }
    FCaret = caret;
    return caret;
}

void TvgVisualObject::ShowCaretProc() {
    TvgVisualObject* c = MakeCaret();
    c->SetVisible(true);
    // A running animation is left alone, so repeated calls do not restart it.
    if (auto* ani = dynamic_cast<IvgAnimation*>(c->FindBinding("caret")); ani && !ani->GetRunning()) ani->Start();
}

void TvgVisualObject::HideCaret() {
    // Reads FCaret directly, so hiding never creates a caret; the animation is not stopped.
    if (FCaret) FCaret->SetVisible(false);
}

void TvgVisualObject::SetCaretPos(TvgPoint APoint) {
    // Lands on whole coordinates: (10.5, 11.5) becomes (10, 12).
    MakeCaret()->SetPosition(vgPoint(RoundEven(APoint.X), RoundEven(APoint.Y)));
}

void TvgVisualObject::SetCaretSize(TvgPoint ASize) {
    TvgVisualObject* c = MakeCaret();
    // Unlike the position, the size is passed on unrounded and replaces the initial 3 by 20.
    c->SetWidth(ASize.X);
    c->SetHeight(ASize.Y);
}

void TvgVisualObject::SetCaretColor(uint32_t AColor) {
    TvgVisualObject* c = MakeCaret();
    if (!HasProperty(*c, "Fill.Color")) return;
    SetPropValue(*c, "Fill.Style", "vgBrushSolid");
    SetPropValue(*c, "Fill.Color", vgColorToStr(AColor));
}
