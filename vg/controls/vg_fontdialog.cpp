/*
 * Lets the user choose a font through three lists, a size box and a preview, working on a private
 * copy that reaches the caller only on OK. Picks and typed sizes go into FFont, which the preview
 * then shows; in the other direction ShowChoice writes FFont into the controls. Setting a control
 * can raise the same events as a user's pick, so FShowing is held while the code itself does the
 * setting. Accept and Cancel record the answer before calling OnDone, which the modal runner uses
 * to close its form.
 */
#include "vg_fontdialog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "EventLoop.h"
#include "vg_backend.h"
#include "vg_buttons.h"
#include "vg_form.h"
#include "vg_lists.h"
#include "vg_scene.h"
#include "vg_spinbox.h"
#include "vg_strings.h"
#include "vg_text_controls.h"

TvgFontDialog* vgFontDialog = nullptr;

namespace {

template <class T>
T* Make(TvgVisualObject* Parent, const std::string& Name, float X, float Y, float W, float H) {
    // The new control shares the parent's owner, or belongs to the parent itself when that has
    // none, so it is freed with the dialog's component tree. Stored is off because the constructor
    // builds these controls again each time.
    auto* o = new T(Parent->Owner() ? Parent->Owner() : Parent);
    o->SetName(Name);
    o->SetStored(false);
    o->SetBounds(X, Y, W, H);
    Parent->AddObject(o);
    return o;
}

TvgLabel* Caption(TvgVisualObject* Parent, const std::string& Name, const std::string& Text, float X, float Y,
                  float W) {
    auto* l = Make<TvgLabel>(Parent, Name, X, Y, W, 18);
    l->SetText(Text);
    l->SetTextAlign(vgTextAlignNear);
    l->SetWordWrap(false);
    return l;
}

void Fill(TvgListBox* List, const std::string& Prefix, const std::vector<std::string>& Texts) {
    // Old items are cleared first, so the list can be refilled at any time. Items are named by
    // prefix and index, which gives "Style0", "Style1" and so on; the index is also what the pick
    // handlers use to look up the value.
    List->BeginUpdate();
    List->Clear();
    for (size_t i = 0; i < Texts.size(); ++i) {
        auto* it = new TvgListBoxItem(List->Owner() ? List->Owner() : List);
        it->SetName(Prefix + std::to_string(i));
        it->SetStored(false);
        it->SetText(Texts[i]);
        it->SetTextAlign(vgTextAlignNear);
        List->AddObject(it);
    }
    List->EndUpdate();
}

// Whole sizes are written without a decimal: 12 gives "12" and 10.5 gives "10.5". The tolerance
// makes a value such as 12.0004 count as whole.
std::string SizeText(float Size) {
    char buf[32];
    if (std::fabs(Size - std::round(Size)) < 0.001f)
        std::snprintf(buf, sizeof buf, "%d", int(std::lround(Size)));
    else
        std::snprintf(buf, sizeof buf, "%.1f", double(Size));
    return buf;
}

}  // namespace

const TClassInfo& TvgFontDialog::StaticClassInfo() {
    static const TClassInfo info("TvgFontDialog", &TvgControl::StaticClassInfo(), TComponent::Factory<TvgFontDialog>());
    return info;
}

// The position in this list is cast straight to TvgFontStyle and back, so the order must stay that
// of the enum.
const std::vector<std::string>& TvgFontDialog::StyleNames() {
    static const std::vector<std::string> names{"Regular", "Bold", "Italic", "Bold Italic", "Underline", "Strikeout"};
    return names;
}

const std::vector<float>& TvgFontDialog::Sizes() {
    static const std::vector<float> sizes{8, 9, 10, 11, 12, 14, 16, 18, 20, 24, 28, 36, 48, 72};
    return sizes;
}

TvgFontDialog::TvgFontDialog(TComponent* AOwner) : TvgControl(AOwner), FFont(std::make_unique<TvgFont>()) {
    SetBounds(0, 0, 420, 300);
    Build();
    SetFamilies(vgInstalledFamilies());
}

// The global may already point to another dialog, so it is cleared only when it still names this
// one.
TvgFontDialog::~TvgFontDialog() {
    if (vgFontDialog == this) vgFontDialog = nullptr;
}

void TvgFontDialog::Build() {
    Caption(this, "FamilyLabel", "Font:", 12, 8, 200);
    Caption(this, "StyleLabel", "Style:", 220, 8, 100);
    Caption(this, "SizeLabel", "Size:", 328, 8, 80);
    FFamilyList = Make<TvgListBox>(this, "FamilyList", 12, 28, 200, 180);
    FStyleList = Make<TvgListBox>(this, "StyleList", 220, 28, 100, 180);
    FSizeBox = Make<TvgNumberBox>(this, "SizeBox", 328, 28, 80, 22);
    FSizeBox->SetMin(1);
    FSizeBox->SetMax(400);
    FSizeBox->SetValueType(vgValueFloat);
    FSizeBox->SetDecimalDigits(1);
    FSizeList = Make<TvgListBox>(this, "SizeList", 328, 56, 80, 152);
    Caption(this, "PreviewLabel", "Preview:", 12, 214, 200);
    auto* field = Make<TvgControl>(this, "PreviewField", 12, 232, 396, 30);
    field->SetResource("fontpreviewstyle");
    field->SetHitTest(false);
    FPreview = Make<TvgLabel>(field, "Preview", 6, 0, 384, 30);
    FPreview->SetWordWrap(false);
    FPreview->SetTextAlign(vgTextAlignNear);
    FPreview->SetText("AaBbCc 0123 ÄÖÜ àéî");
    FPreview->SetHitTest(false);
    FOk = Make<TvgButton>(this, "OkButton", 252, 270, 76, 24);
    FOk->SetText("OK");
    FOk->SetDefault(true);
    FOk->SetResource("defaultbuttonstyle");
    FOk->OnClick = [this](TPersistent*) { Accept(); };
    FCancel = Make<TvgButton>(this, "CancelButton", 332, 270, 76, 24);
    FCancel->SetText("Cancel");
    FCancel->SetCancel(true);
    FCancel->OnClick = [this](TPersistent*) { Cancel(); };

    // All three choices stay visible while another list has the focus.
    for (TvgListBox* l : {FFamilyList, FStyleList, FSizeList}) l->SetHideSelectionUnfocused(false);
    // The lists are filled before the handlers below are attached, so filling them cannot count as
    // a pick.
    Fill(FStyleList, "Style", StyleNames());
    std::vector<std::string> sizes;
    for (float s : Sizes()) sizes.push_back(SizeText(s));
    Fill(FSizeList, "Size", sizes);
    FFamilyList->OnChange = [this](TPersistent*) { FamilyPicked(); };
    FStyleList->OnChange = [this](TPersistent*) { StylePicked(); };
    FSizeList->OnChange = [this](TPersistent*) { SizePicked(); };
    FSizeBox->OnChange = [this](TPersistent*) { SizeTyped(); };
}

void TvgFontDialog::SetFamilies(const std::vector<std::string>& Families) {
    FFamilies = Families;
    Fill(FFamilyList, "Family", FFamilies);
    ShowChoice();
}

void TvgFontDialog::SetFont(const TvgFont& Value) {
    FFont->Assign(Value);
    ShowChoice();
}

// An index of -1 leaves a list without a selection. That happens for a family that is not
// installed or a size outside the list, say 13; FFont still keeps that value, because the handlers
// return while FShowing is set.
void TvgFontDialog::ShowChoice() {
    FShowing = true;
    int family = -1;
    for (size_t i = 0; i < FFamilies.size(); ++i)
        if (vgSameText(FFamilies[i], FFont->Family())) family = int(i);
    FFamilyList->SetItemIndex(family);
    FStyleList->SetItemIndex(int(FFont->Style()));
    const auto& sizes = Sizes();
    auto at = std::find_if(sizes.begin(), sizes.end(), [&](float s) { return std::fabs(s - FFont->Size()) < 0.001f; });
    FSizeList->SetItemIndex(at == sizes.end() ? -1 : int(at - sizes.begin()));
    FSizeBox->SetValue(FFont->Size());
    FPreview->SetFont(*FFont);
    FShowing = false;
}

// A pick changes the choice and the preview; the list that was clicked keeps its own selection.
void TvgFontDialog::FamilyPicked() {
    const int i = FFamilyList->ItemIndex();
    if (FShowing || i < 0 || i >= int(FFamilies.size())) return;
    FFont->SetFamily(FFamilies[size_t(i)]);
    FPreview->SetFont(*FFont);
}

void TvgFontDialog::StylePicked() {
    const int i = FStyleList->ItemIndex();
    if (FShowing || i < 0 || i >= int(StyleNames().size())) return;
    FFont->SetStyle(TvgFontStyle(i));
    FPreview->SetFont(*FFont);
}

void TvgFontDialog::SizePicked() {
    const int i = FSizeList->ItemIndex();
    if (FShowing || i < 0 || i >= int(Sizes().size())) return;
    // The size box is set under FShowing, or its change event would run SizeTyped and set the list
    // and font a second time.
    FFont->SetSize(Sizes()[size_t(i)]);
    FShowing = true;
    FSizeBox->SetValue(FFont->Size());
    FShowing = false;
    FPreview->SetFont(*FFont);
}

void TvgFontDialog::SizeTyped() {
    if (FShowing) return;
    const float v = FSizeBox->Value();
    // Written as a negated range test so that a NaN is turned away as well. A size outside 1 to
    // 400 leaves the font and the preview as they were.
    if (!(v >= FSizeBox->Min() && v <= FSizeBox->Max())) return;
    FFont->SetSize(v);
    const auto& sizes = Sizes();
    auto at = std::find_if(sizes.begin(), sizes.end(), [&](float s) { return std::fabs(s - v) < 0.001f; });
    FShowing = true;
    FSizeList->SetItemIndex(at == sizes.end() ? -1 : int(at - sizes.begin()));
    FShowing = false;
    FPreview->SetFont(*FFont);
}

void TvgFontDialog::Accept() {
    // A size typed but not yet committed counts.
    if (!FShowing && FSizeBox->IsFocused()) SizeTyped();
    // Both flags are set before OnDone runs, because the handler reads Confirmed() to choose the
    // modal result.
    FDone = true;
    FConfirmed = true;
    if (OnDone) OnDone();
}

void TvgFontDialog::Cancel() {
    FDone = true;
    FConfirmed = false;
    if (OnDone) OnDone();
}

bool vgExecuteFontDialog(TvgFont& Font) {
    if (!TEventLoop::Instance().Windows()) return false;
    TvgForm form(nullptr);
    form.SetCaption("Font");
    form.SetBounds(140, 140, 420, 300);
    form.SetPosition(poScreenCenter);
    auto* scene = new TvgScene(&form);
    scene->SetAlign(alClient);
    // The form owns the scene and the dialog, so both live until this function returns and the
    // dialog can still be read after ShowModal.
    auto* dialog = new TvgFontDialog(&form);
    dialog->SetName("FontDialog");
    dialog->SetAlign(vaClient);
    scene->AddObject(dialog);
    dialog->SetFont(Font);
    dialog->OnDone = [&form, dialog] { form.SetModalResult(dialog->Confirmed() ? mrOk : mrCancel); };
    // The previous pointer is put back afterwards, so a font dialog opened while another is
    // running does not lose the outer one.
    TvgFontDialog* outer = vgFontDialog;
    vgFontDialog = dialog;
    const int result = form.ShowModal();
    vgFontDialog = outer;
    // The caller's font is touched only after this test; a window closed in some other way than OK
    // leaves it unchanged.
    if (result != mrOk || !dialog->Confirmed()) return false;
    Font.Assign(dialog->Font());
    return true;
}

const std::vector<const TClassInfo*>& vgFontDialogClasses() {
    static const std::vector<const TClassInfo*> classes{&TvgFontDialog::StaticClassInfo()};
    return classes;
}
