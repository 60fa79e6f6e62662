#include "vg_colordialog.h"

#include "EventLoop.h"
#include "vg_buttons.h"
#include "vg_colorcontrols.h"
#include "vg_colortext.h"
#include "vg_form.h"
#include "vg_scene.h"
#include "vg_shapes.h"
#include "vg_text_controls.h"
#include "vg_textbox.h"

namespace {

template <class T>
T* Part(TvgColorDialog* Dialog, const char* Name, float X, float Y, float W, float H) {
    auto* t = new T(Dialog);
    if (Name && *Name) t->SetName(Name);
    t->SetParent(Dialog);
    t->SetBounds(X, Y, W, H);
    t->SetStored(false);
    t->SetLocked(true);
    return t;
}

TvgLabel* Caption(TvgColorDialog* Dialog, const char* Text, float X, float Y, float W) {
    auto* l = Part<TvgLabel>(Dialog, "", X, Y, W, 18);
    l->SetText(Text);
    l->SetTextAlign(vgTextAlignNear);
    l->SetHitTest(false);
    return l;
}

}  // namespace

const TClassInfo& TvgColorDialog::StaticClassInfo() {
    static const TClassInfo info("TvgColorDialog", &TvgControl::StaticClassInfo(),
                                 TComponent::Factory<TvgColorDialog>());
    return info;
}

// Fixed geometry: a 220 x 220 colour panel at the left, a column of 88 at the right with the new
// and the old colour, the hexadecimal text and the two buttons.
TvgColorDialog::TvgColorDialog(TComponent* AOwner) : TvgControl(AOwner) {
    SetWidth(340);
    SetHeight(240);
    FPanel = Part<TvgColorPanel>(this, "ColorPanel", 10, 10, 220, 220);
    Caption(this, "New", 242, 8, 88);
    FNew = Part<TvgColorBox>(this, "NewColor", 242, 26, 88, 30);
    FOld = Part<TvgColorBox>(this, "OldColor", 242, 56, 88, 30);
    // One frame round the pair, so a new colour equal to the old one still reads as two halves.
    auto* frame = Part<TvgRectangle>(this, "", 241.5f, 25.5f, 89, 61);
    frame->SetHitTest(false);
    frame->Fill().SetStyle(vgBrushNone);
    frame->Stroke().SetSolidColor(0xFFC9D1DA);
    auto* divider = Part<TvgRectangle>(this, "", 242, 55.5f, 88, 1);
    divider->SetHitTest(false);
    divider->Fill().SetStyle(vgBrushNone);
    divider->Stroke().SetSolidColor(0xFFC9D1DA);
    Caption(this, "Old", 242, 88, 88);
    Caption(this, "Hex", 242, 116, 88);
    FHex = Part<TvgTextBox>(this, "HexBox", 242, 134, 88, 22);
    FHex->SetFilterChar("#0123456789abcdefABCDEF");
    FOk = Part<TvgButton>(this, "OkButton", 242, 172, 88, 25);
    FOk->SetText("OK");
    FOk->SetDefault(true);
    FOk->SetResource("defaultbuttonstyle");
    FCancel = Part<TvgButton>(this, "CancelButton", 242, 205, 88, 25);
    FCancel->SetText("Cancel");
    FCancel->SetCancel(true);

    FPanel->SetColorBox(FNew);
    FPanel->OnChange = [this](TPersistent*) { PanelChange(); };
    FHex->OnChange = [this](TPersistent*) { HexChange(); };
    // Enter on text that is no colour is refused where it was typed: the dialog stays open with the
    // current colour's text marked, and OK does not see the key.
    FHex->OnKeyDown = [this](TPersistent*, uint16_t& Key, char32_t&, TShiftState) {
        if (Key != vkReturn || vgTryStrToColor(FHex->Text())) return;
        FHex->SetText(vgColorToStr(Color()));
        FHex->SelectAll();
        Key = 0;
    };
    FOk->OnClick = [this](TPersistent*) { Accept(); };
    FCancel->OnClick = [this](TPersistent*) { Cancel(); };
    SetUseAlpha(false);
    SetStartColor(0xFF000000);
}

bool TvgColorDialog::UseAlpha() const { return FPanel->UseAlpha(); }

void TvgColorDialog::SetUseAlpha(bool Value) {
    FPanel->SetUseAlpha(Value);
    if (!Value) SetColor(Color());
}

void TvgColorDialog::SetStartColor(TvgColor Value) {
    if (!UseAlpha()) Value |= 0xFF000000u;
    FOld->SetColor(Value);
    SetColor(Value);
}

TvgColor TvgColorDialog::Color() const {
    const TvgColor c = vgStrToColor(FPanel->GetColor());
    return UseAlpha() ? c : c | 0xFF000000u;
}

void TvgColorDialog::SetColor(TvgColor Value) {
    if (!UseAlpha()) Value |= 0xFF000000u;
    FPanel->SetColor(vgColorToStr(Value));  // runs PanelChange
}

void TvgColorDialog::PanelChange() {
    if (!UseAlpha() && (vgStrToColor(FPanel->GetColor()) >> 24) != 0xFF) {
        // An opaque chooser: the alpha strip is hidden, so its value must not linger at another.
        FPanel->AlphaTrack()->SetValue(1);
        return;  // the strip's change comes back here
    }
    FSyncing = true;
    FHex->SetText(vgColorToStr(Color()));
    FSyncing = false;
    Repaint();
}

void TvgColorDialog::HexChange() {
    if (FSyncing) return;
    // The typed forms every colour box reads; text that is no colour is refused.
    if (const std::optional<TvgColor> c = vgTryStrToColor(FHex->Text()))
        SetColor(*c);
    else
        FHex->SetText(vgColorToStr(Color()));  // no colour: the box shows the current one again
}

void TvgColorDialog::Accept() {
    // Enter reaches the dialog before the text box commits: take what was typed first.
    if (FHex->Text() != vgColorToStr(Color())) HexChange();
    Finish(true);
}

void TvgColorDialog::Cancel() { Finish(false); }

void TvgColorDialog::Finish(bool Confirmed) {
    if (FDone) return;
    FDone = true;
    FConfirmed = Confirmed;
    if (OnDone) OnDone();
}

TvgColorDialogResult vgExecuteColorDialog(const TvgColorDialogOptions& Options) {
    if (!TEventLoop::Instance().Windows()) return {};
    TvgForm form(nullptr);
    form.SetCaption(Options.Title);
    form.SetBounds(0, 0, 340, 240);
    form.SetPosition(poOwnerFormCenter);
    auto* scene = new TvgScene(&form);
    scene->SetAlign(alClient);
    auto* root = new TvgBackground(&form);
    root->SetHitTest(false);
    scene->AddObject(root);
    auto* dialog = new TvgColorDialog(&form);
    dialog->SetName("ColorDialog");
    dialog->SetAlign(vaClient);
    root->AddObject(dialog);
    dialog->SetUseAlpha(Options.UseAlpha);
    dialog->SetStartColor(Options.Color);
    dialog->OnDone = [&form] { form.SetModalResult(1); };
    // The keyboard starts on the hexadecimal text, all of it chosen: a colour can be typed at once.
    form.OnShow = [dialog](TPersistent*) {
        dialog->HexBox()->SetFocus();
        dialog->HexBox()->SelectAll();
    };
    form.ShowModal();
    if (!dialog->Done() || !dialog->Confirmed()) return {};
    return {true, dialog->Color()};
}

const std::vector<const TClassInfo*>& vgColorDialogClasses() {
    static const std::vector<const TClassInfo*> classes = {&TvgColorDialog::StaticClassInfo()};
    return classes;
}
