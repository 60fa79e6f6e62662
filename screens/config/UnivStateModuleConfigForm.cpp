/*
 * Lets the user pick one mode of a universal state module from tiles spread over tab pages. Two
 * tables describe the tiles, and one running row number covers both, categories first. Prepare
 * checks the tile of the current mode and opens its page, Execute runs the dialog, and
 * OkButtonClick stores the checked mode in FChosenMode for Execute to return. The parts inside the
 * tiles are clones of a style, so colours, click handlers and texts are put on again after each
 * restyle. TabControlChange keeps the title, the OK button and the check marks in step with the
 * page shown.
 */
#include "UnivStateModuleConfigForm.h"

#include <array>
#include <iterator>

#include "MainForm.h"
#include "UnivConfigTiles.h"
#include "UnivModuleAboutForm.h"
#include "vg_boxes.h"
#include "vg_brush.h"
#include "vg_buttons.h"
#include "vg_path.h"
#include "vg_resources.h"
#include "vg_scene.h"
#include "vg_shapes.h"
#include "vg_tabs.h"
#include "vg_text_controls.h"
#include "vg_text_image.h"

TUnivStateModuleConfigForm* UnivStateModuleConfigForm = nullptr;

using namespace univcfg;

namespace {

struct TCategoryText {
    const char* Key;
    const char* Default;
};

// The closing number is the page holding the category's configurations: BreakerState has 2, as do
// the rows for modes 4 and 12 below.
const TCategoryRow kCategories[] = {
    {"GenericInputCategoryPanel", 0xFF738A9E, "GenericInputPathObject", 1},
    {"BreakerStateCategoryPanel", 0xFF9E7673, "BreakerStatePathObject", 2},
    {"ContactorStateCategoryPanel", 0xFF839E9D, "ContactorStatePathObject", 3},
    {"BreakerPositionCategoryPanel", 0xFF92839E, "BreakerPositionPathObject", 4},
    {"SpringStateCategoryPanel", 0xFF8C9E83, "SpringStatePathObject", 5},
};
// Runs parallel to kCategories and is read with the same row number, so a row added, removed or
// moved in one table needs the same change in the other.
const TCategoryText kCategoryTexts[] = {
    {"GenericInput", "Generic\ninput"},
    {"BreakerState", "Breaker\nstate"},
    {"ContactorState", "Contactor\nlatching\nrelay"},
    {"BreakerPosition", "Breaker\nposition\n(ACB)"},
    {"SpringState", "Spring\nstate\n(ACB)"},
};

// The two numbers after the icon are the mode and the page. The first two rows stand on page 0 and
// have icons of their own. Modes 8 apart, such as 4 and 12, share page, colour and led pattern.
const TConfigRow kConfigs[] = {
    {"DsConfigPanel", 0xFFAB967D, "DefaultSettingsPathObject", 255, 0, 0x00, "DefaultSettings", "Default\nsettings"},
    {"GtConfigPanel", 0xFFAAAB7D, "GeneralTrippedPathObject", 5, 0, 0x00, "GeneralTripped", "General\ntripped"},
    {"Gi1ConfigPanel", 0xFF738A9E, nullptr, 1, 1, 0x15, "GenericInput1", "Generic\nmodule"},
    {"Gi2ConfigPanel", 0xFF738A9E, nullptr, 2, 1, 0x00, "GenericInput2", "Generic\nmodule"},
    {"Bs4ConfigPanel", 0xFF9E7673, nullptr, 4, 2, 0x19, "BreakerState4", "Open/\nclosed/\ntripped"},
    {"Bs12ConfigPanel", 0xFF9E7673, nullptr, 12, 2, 0x19, "BreakerState12", "Open/\nclosed/\ntripped"},
    {"Cs6ConfigPanel", 0xFF839E9D, nullptr, 6, 3, 0x11, "ContactorState6", "Contactors\nand\nrelays"},
    {"Cs14ConfigPanel", 0xFF839E9D, nullptr, 14, 3, 0x11, "ContactorState14", "Contactors\nand\nrelays"},
    {"Bp3ConfigPanel", 0xFF92839E, nullptr, 3, 4, 0x15, "BreakerPosition3", "Insert/\ndrown-out/\ntest"},
    {"Bp11ConfigPanel", 0xFF92839E, nullptr, 11, 4, 0x15, "BreakerPosition11", "Insert/\ndrown-out/\ntest"},
    {"Ss7ConfigPanel", 0xFF8C9E83, nullptr, 7, 5, 0x14, "SpringState7", "Ready to close\ncharged"},
    {"Ss15ConfigPanel", 0xFF8C9E83, nullptr, 15, 5, 0x14, "SpringState15", "Ready to close\ncharged"},
};

// Indexed by the state that LedState returns: 0 off, 1 on, 2 blinking.
const char* const kLedShapes[3] = {"ledoff", "ledon", "ledblink"};
// Indexed by the led's position, not its state: the first is red, the second yellow, the third
// green.
const char* const kLedBrushes[3] = {"ledred", "ledyellow", "ledgreen"};

// Looked up at every showing: a language change shows in the next dialog.
std::array<std::string, 6> PageTitles()
{
    return {
        Text("StateTitle", "Universal state module configuration"),
        Text("GenericInputTitle", "Generic input module configuration"),
        Text("BreakerStateTitle", "Breaker state module configuration"),
        Text("ContactorStateTitle", "Contactor state module configuration"),
        Text("BreakerPositionTitle", "Breaker position module configuration"),
        Text("SpringStateTitle", "Spring state module configuration"),
    };
}

}  // namespace

const TClassInfo& TUnivStateModuleConfigForm::StaticClassInfo()
{
    static const TClassInfo info("TUnivStateModuleConfigForm", &TvgForm::StaticClassInfo(),
                                 TComponent::Factory<TUnivStateModuleConfigForm>());
    return info;
}

TUnivStateModuleConfigForm::TUnivStateModuleConfigForm(TComponent* AOwner) : TUnivTileConfigForm(AOwner)
{
    UnivStateModuleConfigForm = this;
    BindMember("NoConfigRadioButton", NoConfigRadioButton);
    BindMember("LedLegendOnPath", LedLegendOnPath);
    BindMember("LedLegendOffPath", LedLegendOffPath);
    BindMember("LedLegendBlinkPath", LedLegendBlinkPath);
    BindMember("LedLegendOnText", LedLegendOnText);
    BindMember("LedLegendOffText", LedLegendOffText);
    BindMember("LedLegendBlinkText", LedLegendBlinkText);
    SetLayered(true);
    OnCreate = [this](TPersistent*) {
        if (MainForm) vgScene->SetStyle(MainForm->vgResources);
        // The tiles' parts and the title bar's elements are clones of the styles: hooked again
        // whenever a style is applied.
        Root->OnApplyResource = [this](TPersistent* s) { RootApplyResource(s); };
        Background->OnApplyResource = [this](TPersistent* s) { RootApplyResource(s); };
        // With five categories, r = 7 is configuration row 2, Gi1ConfigPanel. The texts come after
        // the styling because they are written into the parts the style has just supplied.
        OnTilesStyled(this, kCategories, kConfigs, [this](int r) {
            if (r < int(std::size(kCategories)))
                StyleCategory(r);
            else
                StyleConfig(r - int(std::size(kCategories)));
            ApplyTileTexts(r);
        });
        TabControl->OnChange = [this](TPersistent* s) { TabControlChange(s); };
        BackButton->OnClick = [this](TPersistent* s) { BackButtonClick(s); };
        OkButton->OnClick = [this](TPersistent* s) { OkButtonClick(s); };
        // Puts the hidden button into the group of the tiles, which is what lets Prepare clear
        // their choice by checking it.
        NoConfigRadioButton->SetGroupName(kConfigGroup);
        // The style was set before the hooks existed, so the first styling is started by hand.
        RootApplyResource(Root);
        ApplyTexts();
    };
}

TUnivStateModuleConfigForm::~TUnivStateModuleConfigForm()
{
    if (UnivStateModuleConfigForm == this) UnivStateModuleConfigForm = nullptr;
}

void TUnivStateModuleConfigForm::StyleCategory(int row)
{
    StyleCategoryTile(this, kCategories[row], [this](TPersistent* s) { CategoryClick(s); });
}

void TUnivStateModuleConfigForm::StyleConfig(int row)
{
    // A row without an icon name passes null, and StyleConfigTile then leaves the icon part as the
    // style made it.
    const TConfigRow& c = kConfigs[row];
    StyleConfigTile(Tile(c.Tile), c.Colour, c.Mode, c.Page, c.Leds,
                    c.Icon ? dynamic_cast<TvgPathObject*>(FindComponent(c.Icon)) : nullptr);
}

void TUnivStateModuleConfigForm::StyleConfigTile(TvgPanel* tile, uint32_t colour, int mode, int page, int ledPattern,
                                                 TvgPathObject* icon)
{
    // From here on tile is what Styled returned; on null the tile is skipped, with no part
    // coloured or hooked.
    tile = Styled(tile, "configradiobutton");
    if (!tile) return;
    const bool replica = IsReplica(mode);
    SetPartColour(tile, "background", replica ? ReplicaColour(colour) : colour);
    // Set both ways, since replicas and ordinary tiles use the same style and the mark has to be
    // hidden explicitly on the latter.
    if (auto* mark = dynamic_cast<TvgVisualObject*>(tile->FindResource("replica"))) mark->SetVisible(replica);
    HookConfigParts(
        tile, mode, page, [this](TPersistent* s) { AboutClick(s); }, [this](TPersistent* s) { ConfigClick(s); });
    if (icon) SetPartIcon(tile, "icon", icon);
    for (int k = 1; k <= 3; ++k) {
        const std::string name = "led" + std::to_string(k);
        auto* led = dynamic_cast<TvgPath*>(tile->FindResource(name));
        // A style lacking one of the leds loses that led alone; the others are still drawn.
        if (!led) continue;
        const int state = LedState(ledPattern, k);
        if (state > 2) continue;  // not a pattern of ours
        // The outline is copied from a shape in the tile's own style, so a style can change how
        // the led states look without a change here.
        if (auto* shape = dynamic_cast<TvgPathObject*>(tile->FindResource(kLedShapes[state])))
            led->Data().Assign(*shape->Path());
        FillPart(tile, name.c_str(), kLedBrushes[k - 1]);
    }
}

void TUnivStateModuleConfigForm::StyleLegend()
{
    // The led shapes live inside the tile style, so the legend borrows them from one configuration
    // tile. Without that tile the legend paths keep their outlines.
    TvgPanel* source = Styled(Tile("Gi1ConfigPanel"), "configradiobutton");
    TvgPath* paths[3] = {LedLegendOnPath, LedLegendOffPath, LedLegendBlinkPath};
    // In the order of paths above, on before off, which differs from kLedShapes; the two arrays
    // cannot be swapped for each other.
    const char* shapes[3] = {"ledon", "ledoff", "ledblink"};
    for (int i = 0; i < 3; ++i)
        if (auto* shape = source ? dynamic_cast<TvgPathObject*>(source->FindResource(shapes[i])) : nullptr)
            paths[i]->Data().Assign(*shape->Path());
    if (auto* brush = dynamic_cast<TvgBrushObject*>(FindObjectByResourceName("BrushUnivCfgLegendStyle"))) {
        TvgShape* shapesToFill[6] = {LedLegendOnPath, LedLegendOffPath, LedLegendBlinkPath,
                                     LedLegendOnText, LedLegendOffText, LedLegendBlinkText};
        // Marks and captions of the legend take the same brush, copied into each; without the
        // brush object their fills stay as they are.
        for (TvgShape* s : shapesToFill) s->Fill().Assign(*brush->Brush());
    }
}

void TUnivStateModuleConfigForm::RootApplyResource(TPersistent*)
{
    for (int r = 0; r < int(std::size(kCategories)); ++r) StyleCategory(r);
    for (int r = 0; r < int(std::size(kConfigs)); ++r) StyleConfig(r);
    StyleLegend();
    BindTitleBar();
}

// Row r of the category table, then the configuration table from r = 5.
void TUnivStateModuleConfigForm::ApplyTileTexts(int r)
{
    const int categories = int(std::size(kCategories));
    if (r < categories) {
        SetCategoryTexts(Tile(kCategories[r].Tile), Text(kCategoryTexts[r].Key, kCategoryTexts[r].Default));
        return;
    }
    const TConfigRow& c = kConfigs[r - categories];
    TvgPanel* tile = Tile(c.Tile);
    SetPartText(tile, "text", Text(c.TextKey, c.TextDefault));
    // The tiles on page 0 get no text for an About button.
    if (c.Page != 0) SetPartText(tile, "aboutbutton", Text("AboutButton", "About"));
    if (IsReplica(c.Mode)) SetPartText(tile, "replica", Text("Replica", "REPLICA"));
}

void TUnivStateModuleConfigForm::ApplyTexts()
{
    // Covers rows 0 to 16: five categories and twelve configurations.
    for (int r = 0; r < int(std::size(kCategories) + std::size(kConfigs)); ++r) ApplyTileTexts(r);
    LedLegendOnText->SetText(Text("LegendLedOn", "Led ON"));
    LedLegendOffText->SetText(Text("LegendLedOff", "Led OFF"));
    LedLegendBlinkText->SetText(Text("LegendLedBlink", "Flashing led"));
    OkButton->SetText(Text("OkButton", "OK"));
    BackButton->SetText(Text("BackButton", "Back"));
}

void TUnivStateModuleConfigForm::Prepare(int mode)
{
    // Each opening starts afresh: the part clicked to end the last one (OK, the close element) keeps
    // no focus ring into the next.
    vgScene->SetFocused(nullptr);
    // A radio group never unchecks its last checked button: the hidden button of the group takes
    // the choice away from every tile.
    NoConfigRadioButton->SetIsChecked(true);
    // The first tile whose tag equals the mode wins. Mode 12 opens page 2 with its tile checked; a
    // mode without a tile, such as 9, opens page 0 with nothing chosen.
    TvgRadioButton* remembered = nullptr;
    int page = 0;
    for (TvgPanel* tile : ConfigTiles(this)) {
        TvgRadioButton* radio = ConfigRadio(tile);
        if (radio && radio->Tag == mode && !remembered) {
            remembered = radio;
            page = PageOf(radio);
        }
    }
    if (remembered) remembered->SetIsChecked(true);
    TabControl->SetItemIndex(page);
    // Called outright so that the title and the OK button are right even if setting the index
    // raises no change, as when the page is already the one shown. It has to follow the checking
    // above, because it reads the checked tile.
    TabControlChange(TabControl);
}

int TUnivStateModuleConfigForm::Execute(int mode)
{
    Prepare(mode);
    // FChosenMode may still hold the choice of an earlier run, so it is read only when the dialog
    // ended with OK.
    return ShowModal() == mrOk ? FChosenMode : -1;
}

void TUnivStateModuleConfigForm::TabControlChange(TPersistent*)
{
    const int page = ShowPageTitle(PageTitles());
    TvgRadioButton* chosen = FindCheckedConfig();
    // OK needs a choice on the page in view: with mode 4 checked it is enabled on page 2 and
    // disabled on page 3, so a choice out of sight cannot be confirmed. The null test comes first
    // because PageOf needs a button.
    OkButton->SetEnabled(chosen && PageOf(chosen) == page);
    ShowChecks(this);
}

void TUnivStateModuleConfigForm::AboutClick(TPersistent* Sender)
{
    // The clicked part carries its mode in Tag. Without an about box the click does nothing;
    // otherwise the box runs modally on top of this dialog and leaves the choice here untouched.
    if (auto* part = dynamic_cast<TvgObject*>(Sender); part && UnivModuleAboutForm)
        UnivModuleAboutForm->ShowMode(TUnivKind::State, int(part->Tag));
}

void TUnivStateModuleConfigForm::OkButtonClick(TPersistent*)
{
    // Stored before the modal run is ended, since Execute reads it as soon as ShowModal returns.
    FChosenMode = CheckedMode();
    SetModalResult(mrOk);
}
