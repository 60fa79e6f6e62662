#pragma once
// Fonts of the Cairo canvas on Pango and fontconfig: the font map the canvases share, family
// look-ups among the installed fonts, and the private fonts a canvas loads from streams.
// Only back-end files include this header.
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>

#include <string>
#include <vector>

// The font map of every canvas, made on first use over fontconfig's current configuration.
PangoFontMap* vgSharedFontMap();
void vgReleaseSharedFontMap();

// Styles of one family among the installed fonts (fonts added by programs do not count).
struct TvgFamilyStyles {
    bool Found = false;
    bool Regular = false, Bold = false, Italic = false, BoldItalic = false;
};
TvgFamilyStyles vgInstalledFamilyStyles(const std::string& Family);
// Forgets what vgInstalledFamilyStyles learnt (after the font configuration changed).
void vgForgetFamilyStyles();
// The family of the font file fontconfig would actually use for Family.
std::string vgMatchedFamily(const std::string& Family);

// Fonts one canvas loaded from streams: their families and styles.
class TvgPrivateFonts {
public:
    // Adds the font file held in Data; false when it holds no font fontconfig can read.
    bool Add(const std::vector<uint8_t>& Data);
    // The family name as the font file spells it, empty when none of these fonts has it.
    std::string Find(const std::string& Family) const;
    TvgFamilyStyles Styles(const std::string& Family) const;

private:
    struct TFace {
        std::string Family;
        bool Bold, Italic;
    };
    std::vector<TFace> FFaces;
};

// Removes the files that private fonts were loaded from; called at the back-end's shut-down.
void vgRemovePrivateFontFiles();
