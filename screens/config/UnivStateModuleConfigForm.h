#pragma once
// The configuration of a universal state module: the state modes as tiles on five category pages,
// plus the default settings and general tripped tiles of the main page. One tile is chosen at a
// time in the whole dialog; OK returns its mode.
#include <string>

#include "UnivConfigTiles.h"

class TvgRadioButton;
class TvgPanel;
class TvgPath;
class TvgText;
class TvgPathObject;

class TUnivStateModuleConfigForm : public TUnivTileConfigForm {
    VG_DECLARE_CLASS
public:
    explicit TUnivStateModuleConfigForm(TComponent* AOwner);
    ~TUnivStateModuleConfigForm() override;

    // Chooses a mode modally, opened on the tile of mode; the chosen mode on OK, else -1.
    int Execute(int mode);
    // Execute's preparation alone (tests look at the dialog without its modal run).
    void Prepare(int mode);

    void ApplyTexts() override;

private:
    TvgRadioButton* NoConfigRadioButton = nullptr;
    TvgPath* LedLegendOnPath = nullptr;
    TvgPath* LedLegendOffPath = nullptr;
    TvgPath* LedLegendBlinkPath = nullptr;
    TvgText* LedLegendOnText = nullptr;
    TvgText* LedLegendOffText = nullptr;
    TvgText* LedLegendBlinkText = nullptr;

    // Handlers, bound to the layout's objects and the tiles.
    void RootApplyResource(TPersistent* Sender);
    void TabControlChange(TPersistent* Sender);
    void OkButtonClick(TPersistent* Sender);
    void AboutClick(TPersistent* Sender);

    void StyleCategory(int row);
    void StyleConfig(int row);
    void StyleConfigTile(TvgPanel* tile, uint32_t colour, int mode, int page, int ledPattern, TvgPathObject* icon);
    void StyleLegend();
    void ApplyTileTexts(int row);
};

extern TUnivStateModuleConfigForm* UnivStateModuleConfigForm;
