#pragma once
// The font dialog, built of the library's own controls: the installed families (fontconfig's, as
// the drawing layer sees them), the style, the size typed or picked, and a preview of the choice.
// OK hands the choice to the caller's TvgFont; Cancel leaves it as it was.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "vg_control.h"
#include "vg_font.h"

class TvgButton;
class TvgLabel;
class TvgListBox;
class TvgNumberBox;

class TvgFontDialog : public TvgControl {
    VG_DECLARE_CLASS
public:
    explicit TvgFontDialog(TComponent* AOwner);
    ~TvgFontDialog() override;

    // The choice: starts as the caller's font; a family that is not installed stays the choice
    // until another is picked, so nothing is lost by opening and confirming.
    const TvgFont& Font() const { return *FFont; }
    void SetFont(const TvgFont& Value);
    // The families offered; by default the installed ones.
    void SetFamilies(const std::vector<std::string>& Families);
    const std::vector<std::string>& Families() const { return FFamilies; }
    static const std::vector<std::string>& StyleNames();  // "Regular" ... in TvgFontStyle order
    static const std::vector<float>& Sizes();

    void Accept();
    void Cancel();
    bool Done() const { return FDone; }
    bool Confirmed() const { return FConfirmed; }
    std::function<void()> OnDone;

    TvgListBox* FamilyList() const { return FFamilyList; }
    TvgListBox* StyleList() const { return FStyleList; }
    TvgListBox* SizeList() const { return FSizeList; }
    TvgNumberBox* SizeBox() const { return FSizeBox; }
    TvgLabel* Preview() const { return FPreview; }

private:
    void Build();
    void FillFamilies();
    void ShowChoice();  // lists, size box and preview from the choice
    void FamilyPicked();
    void StylePicked();
    void SizePicked();
    void SizeTyped();

    std::unique_ptr<TvgFont> FFont;
    std::vector<std::string> FFamilies;
    TvgListBox* FFamilyList = nullptr;
    TvgListBox* FStyleList = nullptr;
    TvgListBox* FSizeList = nullptr;
    TvgNumberBox* FSizeBox = nullptr;
    TvgLabel* FPreview = nullptr;
    TvgButton* FOk = nullptr;
    TvgButton* FCancel = nullptr;
    bool FShowing = false;  // the lists are being set from the choice: their events change nothing
    bool FDone = false;
    bool FConfirmed = false;
};

// Runs the dialog modally in a window of its own; on OK the font takes the choice and the answer
// is true. Without a display nothing is shown and the font stays as it was.
bool vgExecuteFontDialog(TvgFont& Font);
// The dialog being shown by vgExecuteFontDialog, nullptr when none.
extern TvgFontDialog* vgFontDialog;

const std::vector<const TClassInfo*>& vgFontDialogClasses();
