#pragma once
// TvgFont: the typeface in which text is drawn; settings only, the canvas makes the actual font.
#include <string>

#include "vg_links.h"

enum TvgFontStyle { vgFontRegular, vgFontBold, vgFontItalic, vgFontBoldItalic, vgFontUnderline, vgFontStrikeout };

const TEnumInfo& vgFontStyleInfo();

class TvgFont : public TPersistent {
    VG_DECLARE_CLASS
public:
    TvgFont() = default;

    void Assign(const TPersistent& Source) override;

    float Size() const { return FSize; }
    void SetSize(float Value);
    const std::string& Family() const { return FFamily; }
    void SetFamily(const std::string& Value);
    TvgFontStyle Style() const { return FStyle; }
    void SetStyle(TvgFontStyle Value);
    bool ClearType() const { return FClearType; }
    void SetClearType(bool Value);

    TNotifyEvent OnChanged;

private:
    void Changed();

    float FSize = 11;  // logical pixels
    std::string FFamily = "Tahoma";
    TvgFontStyle FStyle = vgFontRegular;
    bool FClearType = true;
};
