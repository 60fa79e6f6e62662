/*
 * Finds the named parts inside styled tiles, fills them and hooks their handlers, and supplies the
 * frame on which the dialogs are built. A tile's mode and page are kept in its radio button, so
 * the choice is not stored separately: FindCheckedConfig scans the form's tiles for the checked
 * button. Parts are replaced when a style is applied, so they are looked up by name each time, and
 * OnTilesStyled lets a dialog set them up again. Most helpers skip a missing tile or part without
 * a word.
 */
#include "UnivConfigTiles.h"

#include <cmath>

#include "MainForm.h"
#include "vg_boxes.h"
#include "vg_buttons.h"
#include "vg_control.h"
#include "vg_path.h"
#include "vg_resources.h"
#include "vg_scene.h"
#include "vg_shapes.h"
#include "vg_tabs.h"
#include "vg_text_controls.h"
#include "vg_text_image.h"
#include "vg_visual.h"

namespace univcfg {

// The none value is ruled out first so that its bits aren't read as a mode. 9 (binary 1001) is a
// replica, 7 (0111) is not.
bool IsReplica(int mode) { return mode != kUnivNoMode && (mode & 0x08) != 0; }

uint32_t ReplicaColour(uint32_t colour)
{
    // Multiplied before dividing, to keep the integer precision: 0xFF gives 255 * 80 / 100 = 204,
    // or 0xCC.
    const uint32_t alpha = (colour >> 24) * 80 / 100;
    return (alpha << 24) | (colour & 0x00FFFFFF);
}

// Two bits per LED, LED 1 lowest. Binary 100100 gives 0, 1 and 2 for k = 1, 2 and 3. k must be at
// least 1, since 0 would make the shift negative.
int LedState(int pattern, int k) { return (pattern >> (2 * (k - 1))) & 3; }

std::vector<TvgPanel*> ConfigTiles(TComponent* form)
{
    static const std::string suffix = "ConfigPanel";
    std::vector<TvgPanel*> tiles;
    for (int i = 0; i < form->ComponentCount(); ++i) {
        auto* tile = dynamic_cast<TvgPanel*>(form->Component(i));
        if (!tile) continue;
        const std::string& name = tile->Name();
        // The length test comes first, as the subtraction would wrap round for a shorter name. A
        // panel renamed without the suffix drops out of the choice.
        if (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            tiles.push_back(tile);
    }
    return tiles;
}

TvgRadioButton* ConfigRadio(TvgPanel* tile)
{
    TvgPanel* styled = Styled(tile, "background");
    return styled ? dynamic_cast<TvgRadioButton*>(styled->FindResource("configradiobutton")) : nullptr;
}

TvgRadioButton* FindCheckedConfig(TComponent* form)
{
    for (TvgPanel* tile : ConfigTiles(form))
        if (TvgRadioButton* radio = ConfigRadio(tile); radio && radio->IsChecked()) return radio;
    return nullptr;
}

// TagFloat is rounded, not cut off, to get the page back. Null gives -1, which equals no page.
int PageOf(const TvgRadioButton* radio) { return radio ? int(std::lround(radio->TagFloat)) : -1; }

void ShowChecks(TComponent* form)
{
    for (TvgPanel* tile : ConfigTiles(form))
        if (TvgRadioButton* radio = ConfigRadio(tile)) radio->StartTriggerAnimation(radio, "IsChecked");
}

TvgPanel* Styled(TvgPanel* tile, const char* part)
{
    // UpdateResource can fire the tile's OnApplyResource, whose handler calls Styled again;
    // without the guard a style lacking the part would recurse endlessly. The flag is shared, so
    // no other tile is restyled during that time either.
    static bool restyling = false;
    if (tile && !tile->IsLoading() && !restyling && !tile->FindResource(part)) {
        restyling = true;
        tile->UpdateResource();
        restyling = false;
    }
    return tile;
}

void SetPartText(TvgPanel* tile, const char* part, const std::string& text)
{
    if (!tile) return;
    TvgObject* o = tile->FindResource(part);
    // Text sits either in a plain text shape or in a control such as a button; a part of another
    // kind is left alone.
    if (auto* t = dynamic_cast<TvgText*>(o))
        t->SetText(text);
    else if (auto* c = dynamic_cast<TvgControl*>(o))
        c->SetText(text);
}

void SetPartColour(TvgPanel* tile, const char* part, uint32_t colour)
{
    if (auto* shape = tile ? dynamic_cast<TvgShape*>(tile->FindResource(part)) : nullptr)
        shape->Fill().SetSolidColor(colour);
}

bool FillPart(TvgPanel* tile, const char* part, const char* brush)
{
    auto* shape = tile ? dynamic_cast<TvgShape*>(tile->FindResource(part)) : nullptr;
    auto* source = tile ? dynamic_cast<TvgBrushObject*>(tile->FindResource(brush)) : nullptr;
    // Both are checked before the fill is touched, so a false result leaves the shape as it was.
    if (!shape || !source) return false;
    shape->Fill().Assign(*source->Brush());
    return true;
}

void SetPartIcon(TvgPanel* tile, const char* part, TvgPathObject* icon)
{
    auto* path = tile ? dynamic_cast<TvgPath*>(tile->FindResource(part)) : nullptr;
    if (!path) return;
    if (icon) {
        path->Data().SetResource(icon);
    } else {
        // Unlinking and then clearing leaves nothing of an earlier icon behind.
        path->Data().SetResource(nullptr);
        path->Data().Clear();
    }
}

void StyleCategoryTile(TComponent* form, const TCategoryRow& row, TNotifyEvent click)
{
    // The select button is the sign that the category style is in place; configuration tiles are
    // tested by their background.
    TvgPanel* tile = Styled(dynamic_cast<TvgPanel*>(form->FindComponent(row.Tile)), "selectbutton");
    if (!tile) return;
    SetPartColour(tile, "background", row.Colour);
    if (TvgObject* background = tile->FindResource("background")) {
        // CategoryClick reads the page from whichever part was clicked, so the background and the
        // button both carry it.
        background->Tag = row.Page;
        if (auto* v = dynamic_cast<TvgVisualObject*>(background)) v->OnClick = click;
    }
    SetPartIcon(tile, "icon", dynamic_cast<TvgPathObject*>(form->FindComponent(row.Icon)));
    if (auto* select = dynamic_cast<TvgCustomButton*>(tile->FindResource("selectbutton"))) {
        select->Tag = row.Page;
        select->OnClick = click;
    }
}

void SetCategoryTexts(TvgPanel* tile, const std::string& text)
{
    SetPartText(tile, "text", text);
    SetPartText(tile, "selectbutton", Text("SelectButton", "Select"));
}

// The tile must not be null. Call this again after each styling, because the new parts come
// without handlers and tags.
void HookConfigParts(TvgPanel* tile, int mode, int page, TNotifyEvent about, TNotifyEvent config)
{
    if (auto* button = dynamic_cast<TvgCustomButton*>(tile->FindResource("aboutbutton"))) {
        button->Tag = mode;
        button->OnClick = std::move(about);
    }
    if (auto* radio = dynamic_cast<TvgRadioButton*>(tile->FindResource("configradiobutton"))) {
        radio->SetGroupName(kConfigGroup);
        radio->Tag = mode;
        radio->TagFloat = float(page);
        // Space or Enter on the focused tile chooses it as a click does (the radio checks itself).
        radio->OnKeyDown = [radio, config](TPersistent*, uint16_t& Key, char32_t&, TShiftState) {
            if (Key == vk::Space || Key == vk::Return) config(radio);
        };
        radio->OnClick = std::move(config);
    }
}

void OnTilesStyled(TComponent* form, std::span<const TCategoryRow> categories, std::span<const TConfigRow> configs,
                   const std::function<void(int)>& restyle)
{
    const auto hook = [&](const char* name, int r) {
        if (auto* tile = dynamic_cast<TvgPanel*>(form->FindComponent(name)))
            tile->OnApplyResource = [restyle, r](TPersistent*) { restyle(r); };
    };
    for (size_t r = 0; r < categories.size(); ++r) hook(categories[r].Tile, int(r));
    // Configuration rows continue the count: with three categories, configuration row 1 arrives as
    // 4.
    for (size_t r = 0; r < configs.size(); ++r) hook(configs[r].Tile, int(categories.size() + r));
}

}  // namespace univcfg

using namespace univcfg;

TUnivTileConfigForm::TUnivTileConfigForm(TComponent* AOwner) : TvgForm(AOwner)
{
    BindMember("vgScene", vgScene);
    BindMember("Root", Root);
    BindMember("Background", Background);
    BindMember("TabControl", TabControl);
    BindMember("OkButton", OkButton);
    BindMember("BackButton", BackButton);
}

TvgPanel* TUnivTileConfigForm::Tile(const std::string& name) { return dynamic_cast<TvgPanel*>(FindComponent(name)); }

// The qualification is needed, as the member's own name hides the free function here.
TvgRadioButton* TUnivTileConfigForm::FindCheckedConfig() { return univcfg::FindCheckedConfig(this); }

int TUnivTileConfigForm::CheckedMode()
{
    // Searches the tiles of all pages, not just the one shown.
    TvgRadioButton* chosen = FindCheckedConfig();
    return chosen ? int(chosen->Tag) : -1;
}

void TUnivTileConfigForm::Dispatch(TvgMessage& Message)
{
    if (Message.Msg == UM_TEXTS_CHANGED)
        ApplyTexts();
    else
        TvgForm::Dispatch(Message);
}

int TUnivTileConfigForm::ShowPageTitle(std::span<const std::string> titles)
{
    const int page = TabControl->ItemIndex();
    // Kept in a member so that BindTitleBar can restore it after the background is styled again.
    // An index without a title gives an empty caption.
    FCaption = page >= 0 && page < int(titles.size()) ? titles[size_t(page)] : std::string();
    Background->SetBinding("caption", TVariant(FCaption));
    BackButton->SetVisible(page != 0);
    return page;
}

void TUnivTileConfigForm::BindTitleBar()
{
    Background->SetBinding("closebutton", MethodToVariant([this](TPersistent* s) { CloseButtonClick(s); }, this));
    Background->SetBinding("caption", TVariant(FCaption));
}

void TUnivTileConfigForm::CategoryClick(TPersistent* Sender)
{
    if (auto* part = dynamic_cast<TvgObject*>(Sender)) TabControl->SetItemIndex(int(part->Tag));
}

// Stores no mode; the check itself is the choice and is read when OK is clicked.
void TUnivTileConfigForm::ConfigClick(TPersistent*) { OkButton->SetEnabled(true); }

// The checked tile stays checked, so going back doesn't lose the choice.
void TUnivTileConfigForm::BackButtonClick(TPersistent*) { TabControl->SetItemIndex(0); }

void TUnivTileConfigForm::CloseButtonClick(TPersistent*) { SetModalResult(mrCancel); }
