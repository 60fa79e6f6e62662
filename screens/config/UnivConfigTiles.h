#pragma once
// What the universal state and command dialogs share: their frame, their tables' rows, the
// configuration tiles (panels named "...ConfigPanel" whose radio button of group "config" holds the
// mode in Tag and the page in TagFloat) and the styling of a tile's parts.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "ModelTypes.h"
#include "PageHelpers.h"
#include "vg_form.h"
#include "vg_object.h"

class TComponent;
class TvgBackground;
class TvgPanel;
class TvgPathButton;
class TvgPathObject;
class TvgRadioButton;
class TvgScene;
class TvgTabControl;

namespace univcfg {

struct TCategoryRow {
    const char* Tile;
    uint32_t Colour;
    const char* Icon;
    int Page;
};

struct TConfigRow {
    const char* Tile;
    uint32_t Colour;
    const char* Icon;  // nullptr: none
    int Mode;
    int Page;
    int Leds;
    const char* TextKey;
    const char* TextDefault;
};

inline constexpr char kSection[] = "Univ. config";
inline constexpr TSectionText Text{kSection};
inline constexpr char kConfigGroup[] = "config";

// A state mode with bit 3 set mirrors another module's state (kUnivNoMode is none).
bool IsReplica(int mode);
// The tile colour of a replica: alpha x 80 / 100, the colour bytes kept.
uint32_t ReplicaColour(uint32_t colour);
// The state of the LED k (1..3) in a state tile's pattern: 0 off, 1 on, 2 flashing.
int LedState(int pattern, int k);

// The configuration tiles of the form, in component order.
std::vector<TvgPanel*> ConfigTiles(TComponent* form);
TvgRadioButton* ConfigRadio(TvgPanel* tile);
// The checked radio button of the configuration tiles, or nullptr.
TvgRadioButton* FindCheckedConfig(TComponent* form);
// The page a radio button's tile stands on.
int PageOf(const TvgRadioButton* radio);

// The tile with the parts of its own style: a tile styled while the form was read, before the
// program's style was there, has the plain panel look and is styled again.
TvgPanel* Styled(TvgPanel* tile, const char* part);

void SetPartText(TvgPanel* tile, const char* part, const std::string& text);
void SetPartColour(TvgPanel* tile, const char* part, uint32_t colour);
// Fills a shape part with the brush of the tile's brush resource; false when either is missing.
bool FillPart(TvgPanel* tile, const char* part, const char* brush);
// Points the path part at the path object; none clears it.
void SetPartIcon(TvgPanel* tile, const char* part, TvgPathObject* icon);

// The radio buttons' marks follow their state: a mark's animation does not run while its page is
// hidden, so a tile checked or unchecked there would show the old state when its page comes up.
void ShowChecks(TComponent* form);

// A category tile of the form: colour, icon, and a click on it or its select button going to its page.
void StyleCategoryTile(TComponent* form, const TCategoryRow& row, TNotifyEvent click);
// A category tile's text and its select button's text.
void SetCategoryTexts(TvgPanel* tile, const std::string& text);
// A configuration tile's about button and radio button: the mode in Tag, the page in TagFloat, the
// radio in the dialog's one group.
void HookConfigParts(TvgPanel* tile, int mode, int page, TNotifyEvent about, TNotifyEvent config);
// The tiles' parts are clones of the styles: restyle(r) runs whenever the tile of row r is styled
// again, r counting the category rows first, then the configuration rows.
void OnTilesStyled(TComponent* form, std::span<const TCategoryRow> categories, std::span<const TConfigRow> configs,
                   const std::function<void(int)>& restyle);

}  // namespace univcfg

// The frame of the universal state and command dialogs: a title bar, category pages in a tab
// control, Back and OK, and one configuration tile chosen across all pages.
class TUnivTileConfigForm : public TvgForm {
public:
    TvgScene* vgScene = nullptr;

    int ChosenMode() const { return FChosenMode; }
    // The tile of a configuration row, by its name.
    TvgPanel* Tile(const std::string& name);
    TvgRadioButton* FindCheckedConfig();

    void Dispatch(TvgMessage& Message) override;
    virtual void ApplyTexts() = 0;

protected:
    explicit TUnivTileConfigForm(TComponent* AOwner);
    TvgBackground* Root = nullptr;
    TvgBackground* Background = nullptr;
    TvgTabControl* TabControl = nullptr;
    TvgPathButton* OkButton = nullptr;
    TvgPathButton* BackButton = nullptr;
    // Handlers, bound to the tiles, Back and the title bar by the dialogs.
    void CategoryClick(TPersistent* Sender);
    void ConfigClick(TPersistent* Sender);
    void BackButtonClick(TPersistent* Sender);
    void CloseButtonClick(TPersistent* Sender);
    // The title of the page shown and Back off the main page; returns the page.
    int ShowPageTitle(std::span<const std::string> titles);
    // The title bar's close element and caption, bound again whenever the frame is styled.
    void BindTitleBar();
    // The chosen tile's mode, or -1.
    int CheckedMode();
    int FChosenMode = -1;
    std::string FCaption;
};
