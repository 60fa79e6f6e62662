#pragma once
// A push button that shows a colour through its style's "fill" part and lets the user choose
// another one: in the library's colour dialog (opaque colours) or, with UseStandardDialog off, in
// the brush dialog limited to solid brushes (alpha kept).
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "vg_buttons.h"

class TvgShape;

class TvgColorButton : public TvgCustomButton {
    VG_DECLARE_CLASS
public:
    explicit TvgColorButton(TComponent* AOwner);

    const std::string& Color() const { return FColor; }
    // No equality test: setting the same colour fires OnChange again.
    void SetColor(const std::string& Value);
    bool UseStandardDialog() const { return FUseStandardDialog; }
    void SetUseStandardDialog(bool Value) { FUseStandardDialog = Value; }
    // The bound style part; nullptr when the style has none.
    TvgShape* FillPart() const { return FFill; }

    TNotifyEvent OnChange;

    void Click() override;

protected:
    void ApplyStyleParts() override;
    void FreeStyleParts() override;

private:
    TvgShape* FFill = nullptr;
    std::string FColor = "#FF000000";
    bool FUseStandardDialog = true;
};

// The colour dialog's colour, like a native colour dialog's: $00BBGGRR, no alpha.
uint32_t vgColorToDialogColor(TvgColor Color);  // red and blue exchanged, alpha dropped
TvgColor vgDialogColorToColor(uint32_t Value);  // back, opaque

// Runs a colour dialog on a $00BBGGRR colour; the chosen one when confirmed. The default runs the
// library's colour dialog in a window of its own; tests and hosts may install another.
using TvgColorDialogProc = std::function<std::optional<uint32_t>(uint32_t DialogColor)>;
void vgSetColorDialogProc(TvgColorDialogProc Proc);  // an empty one puts the default back
std::optional<uint32_t> vgRunColorDialog(uint32_t DialogColor);

// Runs the brush dialog (TvgBrushDialog) with a solid brush of the colour text and only the solid
// style shown; the brush's colour text, alpha kept, when confirmed. Tests and hosts may install
// another.
using TvgBrushColorDialogProc = std::function<std::optional<std::string>(const std::string& Color)>;
void vgSetBrushColorDialogProc(TvgBrushColorDialogProc Proc);  // an empty one puts the default back
std::optional<std::string> vgRunBrushColorDialog(const std::string& Color);

const std::vector<const TClassInfo*>& vgColorButtonClasses();
