#pragma once
// What the universal state and command dialogs share: their tables' rows, the configuration tiles
// (panels named "...ConfigPanel" whose radio button of group "config" holds the mode in Tag and
// the page in TagFloat) and the styling of a tile's parts.
#include <cstdint>
#include <string>
#include <vector>

#include "vg_object.h"

class TComponent;
class TvgPanel;
class TvgPathObject;
class TvgRadioButton;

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
inline constexpr char kConfigGroup[] = "config";

// A state mode with bit 3 set mirrors another module's state (255 is no mode).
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

void StyleCategoryTile(TvgPanel* tile, uint32_t colour, int page, TvgPathObject* icon, TNotifyEvent click);

}  // namespace univcfg
