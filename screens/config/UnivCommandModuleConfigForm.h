#pragma once
// The configuration of a universal command module: breaker and contactor command modes as tiles,
// the default settings tile, and a page where four two-way choices make one of nine generic
// command modes. OK returns the chosen mode.
#include <string>

#include "UnivConfigTiles.h"

class TvgRadioButton;
class TvgLabel;
class TvgPanel;
class TvgPathObject;

class TUnivCommandModuleConfigForm : public TUnivTileConfigForm {
    VG_DECLARE_CLASS
public:
    explicit TUnivCommandModuleConfigForm(TComponent* AOwner);
    ~TUnivCommandModuleConfigForm() override;

    // Chooses a mode modally; the chosen mode on OK, else -1.
    int Execute(int mode);
    // Execute's preparation alone (tests look at the dialog without its modal run).
    void Prepare(int mode);
    int GivenMode() const { return FGivenMode; }
    // The radio button of the option (0 first, 1 second) of the pair k (0..3).
    TvgRadioButton* PairRadio(int k, int option) const;

    void ApplyTexts() override;

private:
    TvgPanel* GcConfigPanel = nullptr;
    TvgRadioButton* GcRadioButton = nullptr;
    TvgLabel* GcRelaysRelationLabel = nullptr;
    TvgLabel* GcRelayCommandLabel = nullptr;
    TvgLabel* GcRelay1Label = nullptr;
    TvgLabel* GcRelay2Label = nullptr;
    TvgRadioButton* GcRelaysIndipendentRadioButton = nullptr;
    TvgRadioButton* GcRelaysLockedRadioButton = nullptr;
    TvgRadioButton* GcRelayCommandHoldRadioButton = nullptr;
    TvgRadioButton* GcRelayCommandImpulsiveRadioButton = nullptr;
    TvgRadioButton* GcRelay1NoRadioButton = nullptr;
    TvgRadioButton* GcRelay1NcRadioButton = nullptr;
    TvgRadioButton* GcRelay2NoRadioButton = nullptr;
    TvgRadioButton* GcRelay2NcRadioButton = nullptr;

    // Handlers, bound to the layout's objects and the tiles.
    void RootApplyResource(TPersistent* Sender);
    void TabControlChange(TPersistent* Sender);
    void GenericCommandRadioButtonChange(TPersistent* Sender);
    void OkButtonClick(TPersistent* Sender);
    void AboutClick(TPersistent* Sender);

    void StyleCategory(int row);
    void StyleConfig(int row);
    void StyleConfigTile(TvgPanel* tile, uint32_t colour, int mode, int page, int ledPattern, TvgPathObject* icon);
    void ApplyTileTexts(int row);
    void ShowGenericResult(int row, int pattern);
    int FGivenMode = kUnivNoMode;
};

extern TUnivCommandModuleConfigForm* UnivCommandModuleConfigForm;
