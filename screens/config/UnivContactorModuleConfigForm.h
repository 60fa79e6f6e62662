#pragma once
// The configuration of a universal contactor state and command module: four two-way choices that
// make a 4-bit value, of which only some are accepted by the module.
#include <string>

#include "vg_form.h"

class TvgScene;
class TvgBackground;
class TvgLayout;
class TvgPanel;
class TvgLabel;
class TvgPathButton;
class TvgPathObject;
class TvgRadioButton;

class TUnivContactorModuleConfigForm : public TvgForm {
    VG_DECLARE_CLASS
public:
    explicit TUnivContactorModuleConfigForm(TComponent* AOwner);
    ~TUnivContactorModuleConfigForm() override;

    TvgScene* vgScene = nullptr;
    // The four tiles at the form's place; fewer centred in the dialog.
    void CentreTiles();

    // Edits the value modally; the value on OK, else -1.
    int Execute(int value);
    // Execute's preparation alone (tests look at the dialog without its modal run).
    void Prepare(int value);
    int ConfigBits() const { return FConfigBits; }
    // The radio button of the value v (0, 1) in the tile of the bit b.
    TvgRadioButton* BitRadio(int b, int v);

    void Dispatch(TvgMessage& Message) override;
    void ApplyTexts();

private:
    TvgBackground* Root = nullptr;
    TvgBackground* Background = nullptr;
    TvgLayout* Layout = nullptr;
    TvgPanel* Csc0Panel = nullptr;
    TvgPanel* Csc1Panel = nullptr;
    TvgPanel* Csc2Panel = nullptr;
    TvgPanel* Csc3Panel = nullptr;
    TvgLabel* HintLabel = nullptr;
    TvgPathButton* OkButton = nullptr;

    // Handlers, bound to the layout's objects, the tiles and the title bar.
    void RootApplyResource(TPersistent* Sender);
    void OkButtonClick(TPersistent* Sender);
    void CloseButtonClick(TPersistent* Sender);
    void ChooseBitValue(TPersistent* Sender);

    void StyleBitTile(TvgPanel* tile, uint32_t onColour, uint32_t offColour, int bit, TvgPathObject* icon0,
                      TvgPathObject* icon1);
    TvgPanel* BitTile(int b);
    // Styles the tile of the bit b and shows the value being edited on it.
    void StyleBit(int b);
    std::string FHints[4][2];
    bool FRestyling = false;
    int32_t FConfigBits = 0;
    float FLayoutLeft = -1;  // the layout's place from the form, taken once
    float FLayoutWidth = 0;
    std::string FCaption;
};

extern TUnivContactorModuleConfigForm* UnivContactorModuleConfigForm;
