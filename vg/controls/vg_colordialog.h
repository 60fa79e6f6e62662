#pragma once
// The colour dialog, built of the library's own controls: the colour panel (saturation and
// lightness square, hue strip, alpha strip when asked), the old and the new colour side by side,
// the colour as hexadecimal text, OK and Cancel.
#include <functional>
#include <string>
#include <vector>

#include "vg_colors.h"
#include "vg_control.h"

class TvgButton;
class TvgColorBox;
class TvgColorPanel;
class TvgLabel;
class TvgTextBox;

class TvgColorDialog : public TvgControl {
    VG_DECLARE_CLASS
public:
    explicit TvgColorDialog(TComponent* AOwner);

    // The colour shown when the dialog opens (also the "old" swatch) and the one chosen so far.
    void SetStartColor(TvgColor Value);
    TvgColor Color() const;
    void SetColor(TvgColor Value);
    // Off: the alpha strip is hidden and the colour chosen is opaque.
    bool UseAlpha() const;
    void SetUseAlpha(bool Value);

    void Accept();
    void Cancel();
    bool Done() const { return FDone; }
    bool Confirmed() const { return FConfirmed; }
    std::function<void()> OnDone;

    TvgColorPanel* Panel() const { return FPanel; }
    TvgTextBox* HexBox() const { return FHex; }

private:
    void PanelChange();
    void HexChange();
    void Finish(bool Confirmed);

    TvgColorPanel* FPanel = nullptr;
    TvgColorBox* FOld = nullptr;
    TvgColorBox* FNew = nullptr;
    TvgTextBox* FHex = nullptr;
    TvgButton* FOk = nullptr;
    TvgButton* FCancel = nullptr;
    bool FDone = false;
    bool FConfirmed = false;
    bool FSyncing = false;
};

struct TvgColorDialogOptions {
    std::string Title = "Color";
    TvgColor Color = 0xFF000000;
    bool UseAlpha = false;
};
struct TvgColorDialogResult {
    bool Confirmed = false;
    TvgColor Color = 0;
};
// Runs the dialog in a window of its own until the user chooses or cancels; without a display it
// answers "not confirmed".
TvgColorDialogResult vgExecuteColorDialog(const TvgColorDialogOptions& Options);

const std::vector<const TClassInfo*>& vgColorDialogClasses();
