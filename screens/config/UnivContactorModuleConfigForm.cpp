#include "UnivContactorModuleConfigForm.h"

#include <cmath>

#include <algorithm>
#include <iterator>

#include "Config.h"
#include "MainForm.h"
#include "ModelTypes.h"
#include "PageHelpers.h"
#include "vg_boxes.h"
#include "vg_brush.h"
#include "vg_buttons.h"
#include "vg_layouts.h"
#include "vg_path.h"
#include "vg_resources.h"
#include "vg_scene.h"
#include "vg_shapes.h"
#include "vg_text_controls.h"

TUnivContactorModuleConfigForm* UnivContactorModuleConfigForm = nullptr;

namespace {

constexpr char kSection[] = "Univ. config";
constexpr TSectionText Text{kSection};

struct TBitRow {
    const char* Tile;
    uint32_t On, Off;
    const char* Icon0;
    const char* Icon1;
    const char* Hint0;
    const char* Hint1;
};
const TBitRow kBits[4] = {
    {"Csc0Panel", 0xFF738A9E, 0xFFADADAD, "Csc00PathObject", "Csc01PathObject", "Impulsive relay", "Hold relay"},
    {"Csc1Panel", 0xFF9E9483, 0xFFC2BFB8, "Csc10PathObject", "Csc11PathObject", "1 module width", "2 modules width"},
    {"Csc2Panel", 0xFF839E9D, 0xFFB9C3C2, "Csc20PathObject", "Csc21PathObject", "Other contactors",
     "Contactor for peak-hours tariff"},
    {"Csc3Panel", 0xFF9E7673, 0xFFC1B3B2, "Csc30PathObject", "Csc31PathObject", "Device without front handle",
     "Device with front handle"},
};

// The values a contactor module has a function for: hold relay only with the front handle (1 and 3
// would be ignored by the module, and the list page would refuse them after OK).
constexpr int32_t kAccepted[] = {0, 8, 9, 10, 11, 13, 15};

}  // namespace

const TClassInfo& TUnivContactorModuleConfigForm::StaticClassInfo()
{
    static const TClassInfo info("TUnivContactorModuleConfigForm", &TvgForm::StaticClassInfo(),
                                 TComponent::Factory<TUnivContactorModuleConfigForm>());
    return info;
}

TUnivContactorModuleConfigForm::TUnivContactorModuleConfigForm(TComponent* AOwner) : TvgForm(AOwner)
{
    UnivContactorModuleConfigForm = this;
    BindMember("vgScene", vgScene);
    BindMember("Root", Root);
    BindMember("Background", Background);
    BindMember("Layout", Layout);
    BindMember("Csc0Panel", Csc0Panel);
    BindMember("Csc1Panel", Csc1Panel);
    BindMember("Csc2Panel", Csc2Panel);
    BindMember("Csc3Panel", Csc3Panel);
    BindMember("HintLabel", HintLabel);
    BindMember("OkButton", OkButton);
    SetLayered(true);
    OnCreate = [this](TPersistent*) {
        if (MainForm) vgScene->SetStyle(MainForm->vgResources);
        // The tiles' parts and the title bar's elements are clones of the styles: hooked again
        // whenever the styles are applied.
        Root->OnApplyResource = [this](TPersistent* s) { RootApplyResource(s); };
        TvgPanel* tiles[4] = {Csc0Panel, Csc1Panel, Csc2Panel, Csc3Panel};
        for (int b = 0; b < 4; ++b) tiles[b]->OnApplyResource = [this, b](TPersistent*) { StyleBit(b); };
        Background->OnApplyResource = [this](TPersistent* s) { RootApplyResource(s); };
        OkButton->OnClick = [this](TPersistent* s) { OkButtonClick(s); };
        RootApplyResource(Root);
        ApplyTexts();
    };
}

TUnivContactorModuleConfigForm::~TUnivContactorModuleConfigForm()
{
    if (UnivContactorModuleConfigForm == this) UnivContactorModuleConfigForm = nullptr;
}

TvgPanel* TUnivContactorModuleConfigForm::BitTile(int b)
{
    TvgPanel* tiles[4] = {Csc0Panel, Csc1Panel, Csc2Panel, Csc3Panel};
    TvgPanel* tile = b >= 0 && b < 4 ? tiles[b] : nullptr;
    // A tile styled while the form was being read, before the program's style was there, has the
    // plain panel look: styled again once its own style can be found.
    if (tile && !tile->IsLoading() && !FRestyling && !tile->FindResource("config0radiobutton")) {
        FRestyling = true;
        tile->UpdateResource();
        FRestyling = false;
    }
    return tile;
}

TvgRadioButton* TUnivContactorModuleConfigForm::BitRadio(int b, int v)
{
    TvgPanel* tile = BitTile(b);
    return tile ? dynamic_cast<TvgRadioButton*>(tile->FindResource("config" + std::to_string(v) + "radiobutton"))
                : nullptr;
}

void TUnivContactorModuleConfigForm::StyleBitTile(TvgPanel* tile, uint32_t onColour, uint32_t offColour, int bit,
                                                  TvgPathObject* icon0, TvgPathObject* icon1)
{
    if (auto* on = dynamic_cast<TvgBrushObject*>(tile->FindResource("oncolor"))) on->Brush()->SetSolidColor(onColour);
    if (auto* off = dynamic_cast<TvgBrushObject*>(tile->FindResource("offcolor")))
        off->Brush()->SetSolidColor(offColour);
    TvgPathObject* icons[2] = {icon0, icon1};
    for (int v = 0; v < 2; ++v) {
        if (auto* icon = dynamic_cast<TvgPath*>(tile->FindResource("icon" + std::to_string(v))))
            icon->Data().SetResource(icons[v]);
        if (auto* radio =
                dynamic_cast<TvgRadioButton*>(tile->FindResource("config" + std::to_string(v) + "radiobutton"))) {
            radio->SetGroupName("bit" + std::to_string(bit));
            radio->Tag = v + 16 * bit;
            radio->OnClick = [this](TPersistent* s) { ChooseBitValue(s); };
            // Space, Enter and the arrows check a half without a click: the check is the choice.
            radio->OnChange = [this](TPersistent* s) {
                if (auto* r = dynamic_cast<TvgRadioButton*>(s); r && r->IsChecked()) ChooseBitValue(s);
            };
        }
    }
}

void TUnivContactorModuleConfigForm::RootApplyResource(TPersistent*)
{
    for (int b = 0; b < 4; ++b) StyleBit(b);
    Background->SetBinding("closebutton", MethodToVariant([this](TPersistent* s) { CloseButtonClick(s); }, this));
    Background->SetBinding("caption", TVariant(FCaption));
}

void TUnivContactorModuleConfigForm::StyleBit(int b)
{
    TvgPanel* tile = BitTile(b);
    if (!tile) return;
    auto icon = [this](const char* name) { return dynamic_cast<TvgPathObject*>(FindComponent(name)); };
    StyleBitTile(tile, kBits[b].On, kBits[b].Off, b, icon(kBits[b].Icon0), icon(kBits[b].Icon1));
    for (int v = 0; v < 2; ++v) {
        if (auto* hint = dynamic_cast<TvgVisualObject*>(tile->FindResource("hint" + std::to_string(v)))) {
            hint->SetHint(FHints[b][v]);
            hint->SetShowHint(true);
        }
        // The pictogram's choice carries the hint of its "?", which takes no focus: F1 shows it.
        if (TvgRadioButton* radio = BitRadio(b, v)) {
            radio->SetHint(FHints[b][v]);
            radio->SetShowHint(true);
        }
    }
    // A style applied again shows the value being edited.
    if (TvgRadioButton* radio = BitRadio(b, (FConfigBits >> b) & 1)) {
        radio->SetIsChecked(true);
        ChooseBitValue(radio);
    }
}

void TUnivContactorModuleConfigForm::Dispatch(TvgMessage& Message)
{
    if (Message.Msg == UM_TEXTS_CHANGED)
        ApplyTexts();
    else
        TvgForm::Dispatch(Message);
}

void TUnivContactorModuleConfigForm::ApplyTexts()
{
    FCaption = Text("ContactorTitle", "Universal contactor state and command module configuration");
    Background->SetBinding("caption", TVariant(FCaption));
    for (int b = 0; b < 4; ++b) {
        for (int v = 0; v < 2; ++v)
            FHints[b][v] = Text("ContactorBit" + std::to_string(b) + "Value" + std::to_string(v) + "Hint",
                                v ? kBits[b].Hint1 : kBits[b].Hint0);
        StyleBit(b);
    }
    HintLabel->SetText(Text("UnsupportedSettings", "Unsupported settings"));
    OkButton->SetText(Text("OkButton", "OK"));
}

void TUnivContactorModuleConfigForm::ChooseBitValue(TPersistent* Sender)
{
    auto* radio = dynamic_cast<TvgObject*>(Sender);
    if (!radio) return;
    const int b = int(radio->Tag >> 4), v = int(radio->Tag & 0xF);
    if (b < 0 || b > 3 || v > 1) return;
    const int32_t value = (FConfigBits & ~(int32_t(1) << b)) | (int32_t(v) << b);
    if (TvgPanel* tile = BitTile(b)) {
        auto colourOf = [tile](const char* name) {
            auto* brush = dynamic_cast<TvgBrushObject*>(tile->FindResource(name));
            return brush ? brush->Brush()->GetSolidColor() : 0u;
        };
        if (auto* chosen = dynamic_cast<TvgShape*>(tile->FindResource("background" + std::to_string(v))))
            chosen->Fill().SetSolidColor(colourOf("oncolor"));
        if (auto* other = dynamic_cast<TvgShape*>(tile->FindResource("background" + std::to_string(1 - v))))
            other->Fill().SetSolidColor(colourOf("offcolor"));
    }
    // Compared whole: a bit above the four makes the value unaccepted.
    const bool accepted = std::find(std::begin(kAccepted), std::end(kAccepted), value) != std::end(kAccepted);
    OkButton->SetEnabled(accepted);
    HintLabel->SetVisible(!accepted);
    FConfigBits = value;
}

void TUnivContactorModuleConfigForm::Prepare(int value)
{
    // Each opening starts afresh: the part clicked to end the last one (OK, the close element) keeps
    // no focus ring into the next.
    vgScene->SetFocused(nullptr);
    Csc2Panel->SetVisible(Config.BrandKey == "tessmor");
    CentreTiles();
    FConfigBits = value == kUnivNoMode ? 0 : value;
    for (int b = 0; b < 4; ++b)
        if (TvgRadioButton* radio = BitRadio(b, (FConfigBits >> b) & 1)) {
            radio->SetIsChecked(true);
            ChooseBitValue(radio);
        }
}

void TUnivContactorModuleConfigForm::CentreTiles()
{
    // The tiles sit side by side from the layout's left: the four keep the form's place, fewer are
    // centred in the dialog rather than left where the four would start.
    if (FLayoutLeft < 0) {
        FLayoutLeft = Layout->Position()->X();
        FLayoutWidth = Layout->Width();
    }
    float used = 0;
    bool all = true;
    for (TvgPanel* tile : {Csc0Panel, Csc1Panel, Csc2Panel, Csc3Panel}) {
        if (tile->Visible())
            used += tile->Width() + tile->Padding()->Right();
        else
            all = false;
    }
    // The background fills the form inside the root's padding; it may not be laid out yet.
    const float frame = float(ClientWidth()) - Root->Padding()->Left() - Root->Padding()->Right();
    Layout->Position()->SetX(all ? FLayoutLeft : std::floor((frame - used) / 2));
    Layout->SetWidth(all ? FLayoutWidth : used);
}

int TUnivContactorModuleConfigForm::Execute(int value)
{
    Prepare(value);
    return ShowModal() == mrOk ? FConfigBits : -1;
}

void TUnivContactorModuleConfigForm::OkButtonClick(TPersistent*) { SetModalResult(mrOk); }

void TUnivContactorModuleConfigForm::CloseButtonClick(TPersistent*) { SetModalResult(mrCancel); }
