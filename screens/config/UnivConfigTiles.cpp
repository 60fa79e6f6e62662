#include "UnivConfigTiles.h"

#include <cmath>

#include "vg_boxes.h"
#include "vg_buttons.h"
#include "vg_control.h"
#include "vg_path.h"
#include "vg_resources.h"
#include "vg_shapes.h"
#include "vg_text_controls.h"
#include "vg_text_image.h"
#include "vg_visual.h"

namespace univcfg {

bool IsReplica(int mode)
{
    return mode != 255 && (mode & 0x08) != 0;
}

uint32_t ReplicaColour(uint32_t colour)
{
    const uint32_t alpha = (colour >> 24) * 80 / 100;
    return (alpha << 24) | (colour & 0x00FFFFFF);
}

int LedState(int pattern, int k)
{
    return (pattern >> (2 * (k - 1))) & 3;
}

std::vector<TvgPanel*> ConfigTiles(TComponent* form)
{
    static const std::string suffix = "ConfigPanel";
    std::vector<TvgPanel*> tiles;
    for (int i = 0; i < form->ComponentCount(); ++i) {
        auto* tile = dynamic_cast<TvgPanel*>(form->Component(i));
        if (!tile)
            continue;
        const std::string& name = tile->Name();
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
        if (TvgRadioButton* radio = ConfigRadio(tile); radio && radio->IsChecked())
            return radio;
    return nullptr;
}

int PageOf(const TvgRadioButton* radio)
{
    return radio ? int(std::lround(radio->TagFloat)) : -1;
}

void ShowChecks(TComponent* form)
{
    for (TvgPanel* tile : ConfigTiles(form))
        if (TvgRadioButton* radio = ConfigRadio(tile))
            radio->StartTriggerAnimation(radio, "IsChecked");
}

TvgPanel* Styled(TvgPanel* tile, const char* part)
{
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
    if (!tile)
        return;
    TvgObject* o = tile->FindResource(part);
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
    if (!shape || !source)
        return false;
    shape->Fill().Assign(*source->Brush());
    return true;
}

void SetPartIcon(TvgPanel* tile, const char* part, TvgPathObject* icon)
{
    auto* path = tile ? dynamic_cast<TvgPath*>(tile->FindResource(part)) : nullptr;
    if (!path)
        return;
    if (icon) {
        path->Data().SetResource(icon);
    } else {
        path->Data().SetResource(nullptr);
        path->Data().Clear();
    }
}

void StyleCategoryTile(TvgPanel* tile, uint32_t colour, int page, TvgPathObject* icon, TNotifyEvent click)
{
    tile = Styled(tile, "selectbutton");
    if (!tile)
        return;
    SetPartColour(tile, "background", colour);
    if (TvgObject* background = tile->FindResource("background")) {
        background->Tag = page;
        if (auto* v = dynamic_cast<TvgVisualObject*>(background))
            v->OnClick = click;
    }
    SetPartIcon(tile, "icon", icon);
    if (auto* select = dynamic_cast<TvgCustomButton*>(tile->FindResource("selectbutton"))) {
        select->Tag = page;
        select->OnClick = click;
    }
}

}  // namespace univcfg
