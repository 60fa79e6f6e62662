/*
 * Holds a font's settings, publishes them as named properties and reports changes through
 * OnChanged. Property writes go through the same setters as direct calls, and a setter returns
 * early when the value is already held, so nothing fires without a change. Assign bypasses the
 * setters and fires once, after the fields are copied.
 */
#include "vg_font.h"

const TEnumInfo& vgFontStyleInfo() {
    static const TEnumInfo info{
        "TvgFontStyle",
        {"vgFontRegular", "vgFontBold", "vgFontItalic", "vgFontBoldItalic", "vgFontUnderline", "vgFontStrikeout"}};
    return info;
}

const TClassInfo& TvgFont::StaticClassInfo() {
    static const TClassInfo info = [] {
        TClassInfo c("TvgFont", &TPersistent::StaticClassInfo(), TClassInfo::Factory<TvgFont>());
        c.AddProperty<TvgFont>(
            "ClearType", TPropKind::Boolean, [](const TvgFont& f) { return f.FClearType; },
            [](TvgFont& f, const TVariant& v) { f.SetClearType(v.ToBool()); }, TVariant(true));
        c.AddProperty<TvgFont>(
            "Family", TPropKind::String, [](const TvgFont& f) { return f.FFamily; },
            [](TvgFont& f, const TVariant& v) { f.SetFamily(v.ToString()); }, TVariant("Tahoma"));
        c.AddProperty<TvgFont>(
            "Size", TPropKind::Float, [](const TvgFont& f) { return f.FSize; },
            [](TvgFont& f, const TVariant& v) { f.SetSize(float(v.ToFloat())); }, TVariant(11.0));
        // A style may arrive as a name or as an ordinal: "vgFontBold" and 1 both give vgFontBold.
        // vgEnumOrdinal throws EConvertError for anything else, so the cast stays in range.
        c.AddEnum<TvgFont>(
            "Style", vgFontStyleInfo(), [](const TvgFont& f) { return int(f.FStyle); },
            [](TvgFont& f, const TVariant& v) { f.SetStyle(TvgFontStyle(vgEnumOrdinal(v, vgFontStyleInfo()))); },
            TVariant(int(vgFontRegular)));
        return c;
    }();
    return info;
}

void TvgFont::Changed() {
    // Calling an empty std::function would throw std::bad_function_call, so a font without a
    // listener is tested for here.
    if (OnChanged) OnChanged(this);
}

void TvgFont::Assign(const TPersistent& Source) {
    const auto* src = dynamic_cast<const TvgFont*>(&Source);
    if (!src) {
        TPersistent::Assign(Source);
        return;
    }
    FFamily = src->FFamily;
    FSize = src->FSize;
    FStyle = src->FStyle;
    FClearType = src->FClearType;
    Changed();
}

void TvgFont::SetSize(float Value) {
    if (Value == FSize) return;
    FSize = Value;
    Changed();
}

void TvgFont::SetFamily(const std::string& Value) {
    if (Value == FFamily) return;
    FFamily = Value;
    Changed();
}

void TvgFont::SetStyle(TvgFontStyle Value) {
    if (Value == FStyle) return;
    FStyle = Value;
    Changed();
}

void TvgFont::SetClearType(bool Value) {
    if (Value == FClearType) return;
    FClearType = Value;
    Changed();
}
