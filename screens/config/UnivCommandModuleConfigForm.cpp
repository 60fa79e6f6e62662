/*
 * Runs the dialog that turns a command module's settings into one mode number. Prepare checks the
 * tile whose Tag equals the given mode, or falls back to the generic page, and opens the page
 * found; TabControlChange then sets the title and decides whether OK is available. On the generic
 * page four radio pairs are packed into a pattern looked up in kGeneric, and the result goes to
 * FChosenMode at once, while on the other pages OkButtonClick reads the checked tile. The tiles'
 * look comes from the tables and is applied again after each restyling, so the styling steps must
 * be repeatable.
 */
#include "UnivCommandModuleConfigForm.h"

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

TUnivCommandModuleConfigForm* UnivCommandModuleConfigForm = nullptr;

using namespace univcfg;

namespace {

// Must equal the Page given to GenericCommandCategoryPanel and GcConfigPanel in the tables below.
constexpr int kGenericPage = 1;
constexpr uint32_t kGenericColour = 0xFF738A9E, kUnsupportedColour = 0xFFADADAD, kUnlit = 0xFF797979;

// Page is the tab index a click leads to. kCategoryTexts is read with the same row number, so both
// tables need the same order and length.
const TCategoryRow kCategories[] = {
    {"GenericCommandCategoryPanel", 0xFF738A9E, "GenericCommandPathObject", 1},
    {"BreakerCommandCategoryPanel", 0xFF9E7673, "BreakerCommandPathObject", 2},
    {"ContactorCommandCategoryPanel", 0xFF839E9D, "ContactorCommandPathObject", 3},
};
const struct {
    const char* Key;
    const char* Default;
} kCategoryTexts[] = {
    {"GenericCommand", "Generic\ncommand"},
    {"BreakerCommand", "Breaker\ncommand"},
    {"ContactorCommand", "Contactor\ncommand"},
};

// Mode ends up in the Tag of the tile's radio button and Page in its TagFloat, so a mode must
// stand in one row only. Leds bit 0 turns led1 red and bit 1 led2: the 2 of Bc15ConfigPanel gives
// green, red. GcConfigPanel must stay at index 1, which OnCreate relies on.
const TConfigRow kConfigs[] = {
    {"DsConfigPanel", 0xFFAB967D, "DefaultSettingsPathObject", 255, 0, 0, "DefaultSettings", "Default\nsettings"},
    {"GcConfigPanel", 0xFF738A9E, nullptr, 0, 1, 0, nullptr, nullptr},
    {"Bc12ConfigPanel", 0xFF9E7673, nullptr, 12, 2, 0, "BreakerCommand12", "Hold\nindependent"},
    {"Bc13ConfigPanel", 0xFF9E7673, nullptr, 13, 2, 0, "BreakerCommand13", "Impulsive\nindependent"},
    {"Bc14ConfigPanel", 0xFF9E7673, nullptr, 14, 2, 0, "BreakerCommand14", "Impulsive\nlocked"},
    {"Bc15ConfigPanel", 0xFF9E7673, nullptr, 15, 2, 2, "BreakerCommand15", "Hold\nlocked"},
    {"Cc3ConfigPanel", 0xFF839E9D, nullptr, 3, 3, 0, "ContactorCommand3", "Relay"},
    {"Cc4ConfigPanel", 0xFF839E9D, nullptr, 4, 3, 0, "ContactorCommand4", "Contactor"},
};

// Row 0 is the fallback of a combination the module does not accept.
struct TGenericRow {
    int Mode;
    // One hex digit per pair, pair k at bits 4k, 1 meaning its second option. 0x1100 reads as
    // independent, hold, relay 1 and relay 2 normally closed.
    int Pattern;
};
// Rows 0 and 1 share the pattern 0x0000, so searches start at row 1; starting at 0 would turn the
// valid mode 1 into the fallback. A pattern in no row, such as 0x0001 (locked, with first options
// elsewhere), is unsupported.
const TGenericRow kGeneric[10] = {
    {-1, 0x0000}, {1, 0x0000}, {2, 0x0010}, {5, 0x1100},  {6, 0x1110},
    {7, 0x1101},  {8, 0x1000}, {9, 0x1010}, {10, 0x1011}, {11, 0x1001},
};

// Indexed by tab page, with the category page at 0. The texts are fetched on each call, so a title
// follows the language in force when its page is shown.
std::array<std::string, 4> PageTitles()
{
    return {
        Text("CommandTitle", "Universal command module configuration"),
        Text("GenericCommandTitle", "Generic command module configuration"),
        Text("BreakerCommandTitle", "Breaker command module configuration"),
        Text("ContactorCommandTitle", "Contactor command module configuration"),
    };
}

// The unlit LED of the result tile, as its style gives it.
void FillUnlit(TvgPanel* tile, const char* part)
{
    auto* led = tile ? dynamic_cast<TvgShape*>(tile->FindResource(part)) : nullptr;
    if (!led) return;
    // The style's led1 serves as the model for whichever part is asked for; kUnlit steps in when
    // the style or that shape can't be found.
    auto* style = dynamic_cast<TvgObject*>(FindObjectByResourceName("PanelUnivCfgConfigurableStyle"));
    auto* styleLed = style ? dynamic_cast<TvgShape*>(style->FindResource("led1")) : nullptr;
    if (styleLed)
        led->Fill().Assign(styleLed->Fill());
    else
        led->Fill().SetSolidColor(kUnlit);
}

}  // namespace

const TClassInfo& TUnivCommandModuleConfigForm::StaticClassInfo()
{
    static const TClassInfo info("TUnivCommandModuleConfigForm", &TvgForm::StaticClassInfo(),
                                 TComponent::Factory<TUnivCommandModuleConfigForm>());
    return info;
}

TUnivCommandModuleConfigForm::TUnivCommandModuleConfigForm(TComponent* AOwner) : TUnivTileConfigForm(AOwner)
{
    UnivCommandModuleConfigForm = this;
    BindMember("GcConfigPanel", GcConfigPanel);
    BindMember("GcRadioButton", GcRadioButton);
    BindMember("GcRelaysRelationLabel", GcRelaysRelationLabel);
    BindMember("GcRelayCommandLabel", GcRelayCommandLabel);
    BindMember("GcRelay1Label", GcRelay1Label);
    BindMember("GcRelay2Label", GcRelay2Label);
    BindMember("GcRelaysIndipendentRadioButton", GcRelaysIndipendentRadioButton);
    BindMember("GcRelaysLockedRadioButton", GcRelaysLockedRadioButton);
    BindMember("GcRelayCommandHoldRadioButton", GcRelayCommandHoldRadioButton);
    BindMember("GcRelayCommandImpulsiveRadioButton", GcRelayCommandImpulsiveRadioButton);
    BindMember("GcRelay1NoRadioButton", GcRelay1NoRadioButton);
    BindMember("GcRelay1NcRadioButton", GcRelay1NcRadioButton);
    BindMember("GcRelay2NoRadioButton", GcRelay2NoRadioButton);
    BindMember("GcRelay2NcRadioButton", GcRelay2NcRadioButton);
    SetLayered(true);
    // The constructor just registers the bindings; whatever dereferences the bound members waits
    // for OnCreate.
    OnCreate = [this](TPersistent*) {
        if (MainForm) vgScene->SetStyle(MainForm->vgResources);
        Root->OnApplyResource = [this](TPersistent* s) { RootApplyResource(s); };
        Background->OnApplyResource = [this](TPersistent* s) { RootApplyResource(s); };
        // r runs over both tables: 0 to 2 are the categories, 3 to 10 the configurations.
        OnTilesStyled(this, kCategories, kConfigs, [this](int r) {
            const int categories = int(std::size(kCategories));
            if (r < categories)
                StyleCategory(r);
            else
                StyleConfig(r - categories);
            ApplyTileTexts(r);
            // This is the result tile (r is 4). StyleConfig has just given it the table's plain
            // look, so the result is worked out again. The non-null sender matters: nullptr would
            // throw away the user's choices and load the given mode.
            if (r == categories + 1 && TabControl->ItemIndex() == kGenericPage)
                GenericCommandRadioButtonChange(GcRadioButton);
        });
        for (int k = 0; k < 4; ++k)
            for (int o = 0; o < 2; ++o)
                if (TvgRadioButton* radio = PairRadio(k, o))
                    radio->OnChange = [this](TPersistent* s) { GenericCommandRadioButtonChange(s); };
        TabControl->OnChange = [this](TPersistent* s) { TabControlChange(s); };
        BackButton->OnClick = [this](TPersistent* s) { BackButtonClick(s); };
        OkButton->OnClick = [this](TPersistent* s) { OkButtonClick(s); };
        // In the same group as the tiles' radio buttons, so checking it in Prepare leaves no tile
        // chosen.
        GcRadioButton->SetGroupName(kConfigGroup);
        // Styling comes before the texts: SetPartText silently does nothing while a tile lacks its
        // parts.
        RootApplyResource(Root);
        ApplyTexts();
    };
}

TUnivCommandModuleConfigForm::~TUnivCommandModuleConfigForm()
{
    // The pointer may already belong to a form created later, which must keep it.
    if (UnivCommandModuleConfigForm == this) UnivCommandModuleConfigForm = nullptr;
}

TvgRadioButton* TUnivCommandModuleConfigForm::PairRadio(int k, int option) const
{
    // Built on each call because the members are filled in after construction. The row order fixes
    // which hex digit of TGenericRow::Pattern a pair owns, so it can't change without the kGeneric
    // table.
    TvgRadioButton* const radios[4][2] = {
        {GcRelaysIndipendentRadioButton, GcRelaysLockedRadioButton},
        {GcRelayCommandHoldRadioButton, GcRelayCommandImpulsiveRadioButton},
        {GcRelay1NoRadioButton, GcRelay1NcRadioButton},
        {GcRelay2NoRadioButton, GcRelay2NcRadioButton},
    };
    return k >= 0 && k < 4 && (option == 0 || option == 1) ? radios[k][option] : nullptr;
}

void TUnivCommandModuleConfigForm::StyleCategory(int row)
{
    StyleCategoryTile(this, kCategories[row], [this](TPersistent* s) { CategoryClick(s); });
}

void TUnivCommandModuleConfigForm::StyleConfig(int row)
{
    const TConfigRow& c = kConfigs[row];
    // A row without an icon name passes nullptr, which empties the tile's icon part.
    StyleConfigTile(Tile(c.Tile), c.Colour, c.Mode, c.Page, c.Leds,
                    c.Icon ? dynamic_cast<TvgPathObject*>(FindComponent(c.Icon)) : nullptr);
}

void TUnivCommandModuleConfigForm::StyleConfigTile(TvgPanel* tile, uint32_t colour, int mode, int page, int ledPattern,
                                                   TvgPathObject* icon)
{
    // Styled may have to apply the tile's style first; the parts looked up afterwards exist only
    // once that has happened.
    tile = Styled(tile, "background");
    if (!tile) return;
    SetPartColour(tile, "background", colour);
    HookConfigParts(
        tile, mode, page, [this](TPersistent* s) { AboutClick(s); }, [this](TPersistent* s) { ConfigClick(s); });
    SetPartIcon(tile, "icon", icon);
    // LEDs are optional in a tile's style and are filled only when both are there.
    if (tile->FindResource("led1") && tile->FindResource("led2")) {
        FillPart(tile, "led1", (ledPattern & 1) ? "ledred" : "ledgreen");
        FillPart(tile, "led2", (ledPattern & 2) ? "ledred" : "ledgreen");
    }
}

void TUnivCommandModuleConfigForm::RootApplyResource(TPersistent*)
{
    // Runs when either Root or Background is styled, and once directly from OnCreate. It replaces
    // handlers and fills rather than adding to them, so repeated runs do no harm.
    for (int r = 0; r < int(std::size(kCategories)); ++r) StyleCategory(r);
    for (int r = 0; r < int(std::size(kConfigs)); ++r) StyleConfig(r);
    BindTitleBar();
}

void TUnivCommandModuleConfigForm::ApplyTileTexts(int r)
{
    const int categories = int(std::size(kCategories));
    if (r < categories) {
        SetCategoryTexts(Tile(kCategories[r].Tile), Text(kCategoryTexts[r].Key, kCategoryTexts[r].Default));
        return;
    }
    const TConfigRow& c = kConfigs[r - categories];
    if (!c.TextKey) return;  // the result tile: its text is the generic-command page's
    TvgPanel* tile = Tile(c.Tile);
    SetPartText(tile, "text", Text(c.TextKey, c.TextDefault));
    // Only the breaker and contactor tiles, on pages 2 and 3, get a caption for their about
    // button.
    if (c.Page >= 2) SetPartText(tile, "aboutbutton", Text("AboutButton", "About"));
}

void TUnivCommandModuleConfigForm::ApplyTexts()
{
    for (int r = 0; r < int(std::size(kCategories) + std::size(kConfigs)); ++r) ApplyTileTexts(r);
    const struct {
        TvgLabel* Label;
        const char *Key, *Default, *HintKey;
        TvgRadioButton *Choice1, *Choice2;
    } labels[] = {
        {GcRelaysRelationLabel, "GcRelaysRelation", "Relays relation", "GcRelaysRelationHint",
         GcRelaysIndipendentRadioButton, GcRelaysLockedRadioButton},
        {GcRelayCommandLabel, "GcRelayCommand", "Command relay 1-2", "GcRelayCommandHint",
         GcRelayCommandHoldRadioButton, GcRelayCommandImpulsiveRadioButton},
        {GcRelay1Label, "GcRelay1", "Relay 1", "GcRelay1Hint", GcRelay1NoRadioButton, GcRelay1NcRadioButton},
        {GcRelay2Label, "GcRelay2", "Relay 2", "GcRelay2Hint", GcRelay2NoRadioButton, GcRelay2NcRadioButton},
    };
    for (const auto& l : labels) {
        l.Label->SetText(Text(l.Key, l.Default));
        // Without a translated hint the label's own default text is shown as the hint.
        const std::string hintText = Text(l.HintKey, l.Default);
        if (auto* hint = dynamic_cast<TvgVisualObject*>(l.Label->FindResource("hint"))) {
            hint->SetHint(hintText);
            hint->SetShowHint(true);
        }
        // The "?" takes no focus: its choices carry its hint, which F1 shows where the keyboard is.
        for (TvgRadioButton* r : {l.Choice1, l.Choice2}) {
            r->SetHint(hintText);
            r->SetShowHint(true);
        }
    }
    // Both relays share the keys GcRelayNO and GcRelayNC, so one translation serves two buttons.
    const struct {
        TvgRadioButton* Radio;
        const char *Key, *Default;
    } radios[] = {
        {GcRelaysIndipendentRadioButton, "GcRelaysIndipendent", "Independent"},
        {GcRelaysLockedRadioButton, "GcRelaysLocked", "Locked"},
        {GcRelayCommandHoldRadioButton, "GcRelayCommandHold", "Hold"},
        {GcRelayCommandImpulsiveRadioButton, "GcRelayCommandImpulsive", "Impulsive"},
        {GcRelay1NoRadioButton, "GcRelayNO", "Normally open"},
        {GcRelay2NoRadioButton, "GcRelayNO", "Normally open"},
        {GcRelay1NcRadioButton, "GcRelayNC", "Normally closed"},
        {GcRelay2NcRadioButton, "GcRelayNC", "Normally closed"},
    };
    for (const auto& r : radios) r.Radio->SetText(Text(r.Key, r.Default));
    OkButton->SetText(Text("OkButton", "OK"));
    BackButton->SetText(Text("BackButton", "Back"));
}

void TUnivCommandModuleConfigForm::Prepare(int mode)
{
    // Each opening starts afresh: the part clicked to end the last one (OK, the close element) keeps
    // no focus ring into the next.
    vgScene->SetFocused(nullptr);
    // Stored before the page is selected, because the generic page reads it as it comes up. Values
    // outside 0 to 15 become kUnivNoMode.
    FGivenMode = mode == kUnivNoMode || (mode >= 0 && mode <= 15) ? mode : kUnivNoMode;
    // The choice when no tile carries the mode: 14 finds its tile and opens page 2, 255 finds the
    // default settings on page 0, while 5 has no tile and stays on the generic page.
    TvgRadioButton* remembered = GcRadioButton;
    int page = kGenericPage;
    for (TvgPanel* tile : ConfigTiles(this)) {
        TvgRadioButton* radio = ConfigRadio(tile);
        if (!radio) continue;
        radio->SetIsChecked(false);
        // The mode as given, not the clamped one: 20 matches no tile.
        if (radio->Tag == mode) {
            remembered = radio;
            page = PageOf(radio);
        }
    }
    // Checking a button of the group unchecks every other: this one alone is chosen.
    remembered->SetIsChecked(true);
    TabControl->SetItemIndex(page);
    // Called directly so that title, OK and the generic choices are refreshed even if the page
    // index was already the right one.
    TabControlChange(TabControl);
}

int TUnivCommandModuleConfigForm::Execute(int mode)
{
    Prepare(mode);
    // Closing the dialog any way but OK gives -1, whatever FChosenMode holds by then.
    return ShowModal() == mrOk ? FChosenMode : -1;
}

void TUnivCommandModuleConfigForm::TabControlChange(TPersistent*)
{
    const int page = ShowPageTitle(PageTitles());
    if (page == kGenericPage) {
        // nullptr asks for the given mode to be loaded, so choices made here are dropped when the
        // user leaves the page and returns.
        GenericCommandRadioButtonChange(nullptr);
    } else {
        TvgRadioButton* chosen = FindCheckedConfig();
        // The checked tile may stand on another page: a breaker tile chosen earlier doesn't enable
        // OK on the contactor page, where it can't be seen.
        OkButton->SetEnabled(chosen && PageOf(chosen) == page);
    }
    ShowChecks(this);
}

void TUnivCommandModuleConfigForm::GenericCommandRadioButtonChange(TPersistent* Sender)
{
    if (!Sender) {
        // The page shows the given mode afresh whenever it comes up.
        const TGenericRow* given = &kGeneric[0];
        for (int r = 1; r < 10; ++r)
            if (kGeneric[r].Mode == FGivenMode) given = &kGeneric[r];
        for (int k = 0; k < 4; ++k)
            if (TvgRadioButton* radio = PairRadio(k, (given->Pattern >> (4 * k)) & 0xF ? 1 : 0))
                radio->SetIsChecked(true);
    }
    int pattern = 0;
    // Only the second option is read, so a pair with nothing checked counts as its first. Locked
    // plus relay 2 normally closed gives 0x0001 | 0x1000 = 0x1001, which is mode 11.
    for (int k = 0; k < 4; ++k)
        if (TvgRadioButton* second = PairRadio(k, 1); second && second->IsChecked()) pattern |= 1 << (4 * k);
    int row = 0;
    for (int r = 1; r < 10 && row == 0; ++r)
        if (kGeneric[r].Pattern == pattern) row = r;
    // Row 0 stores -1, and ShowGenericResult turns OK off for it.
    FChosenMode = kGeneric[row].Mode;
    ShowGenericResult(row, pattern);
}

void TUnivCommandModuleConfigForm::ShowGenericResult(int row, int pattern)
{
    TvgPanel* tile = Styled(GcConfigPanel, "background");
    auto* icon = tile ? dynamic_cast<TvgVisualObject*>(tile->FindResource("icon")) : nullptr;
    if (row > 0) {
        SetPartText(tile, "text", Text("GcConfiguredSettings", "Configured settings"));
        SetPartColour(tile, "background", kGenericColour);
        // The drawing is found by a name built from the mode, Gc5PathObject for mode 5. If there
        // is none the icon is hidden, but the mode stays valid.
        auto* drawing =
            dynamic_cast<TvgPathObject*>(FindComponent("Gc" + std::to_string(kGeneric[row].Mode) + "PathObject"));
        SetPartIcon(tile, "icon", drawing);
        if (icon) icon->SetVisible(drawing != nullptr);
        // The LEDs follow the relay digits, k = 2 for led1 and k = 3 for led2: normally closed is
        // red, normally open green.
        FillPart(tile, "led1", (pattern & 0x0100) ? "ledred" : "ledgreen");
        FillPart(tile, "led2", (pattern & 0x1000) ? "ledred" : "ledgreen");
        OkButton->SetEnabled(true);
    } else {
        SetPartText(tile, "text", Text("UnsupportedSettings", "Unsupported settings"));
        SetPartColour(tile, "background", kUnsupportedColour);
        if (icon) icon->SetVisible(false);
        FillUnlit(tile, "led1");
        FillUnlit(tile, "led2");
        OkButton->SetEnabled(false);
    }
}

void TUnivCommandModuleConfigForm::AboutClick(TPersistent* Sender)
{
    // Tag holds the mode that HookConfigParts stored in the about button.
    if (auto* part = dynamic_cast<TvgObject*>(Sender); part && UnivModuleAboutForm)
        UnivModuleAboutForm->ShowMode(TUnivKind::Command, int(part->Tag));
}

void TUnivCommandModuleConfigForm::OkButtonClick(TPersistent*)
{
    // On the generic-command page the page's own result stands.
    if (TabControl->ItemIndex() != kGenericPage) {
        // FChosenMode may still hold a result from the generic page, visited earlier in the same
        // run, so it is replaced by the checked tile's mode.
        FChosenMode = CheckedMode();
    }
    SetModalResult(mrOk);
}
