// Text of the Cairo canvas with Pango: resolving the canvas font, laying text out in a rectangle
// with alignment and optional word wrap, drawing, measuring, outlines, and private fonts.
#include "vg_text_pango.h"

#include <fontconfig/fcfreetype.h>
#include <hb-ot.h>
#include <pango/pangofc-fontmap.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "vg_backend.h"
#include "vg_canvas_cairo.h"
#include "vg_textdrawn.h"

std::function<void(const std::string&)> vgOnTextDrawn;

namespace {

PangoFontMap* gFontMap = nullptr;
std::map<std::string, TvgFamilyStyles> gFamilyStyles;  // key: the family in lower case
std::map<std::string, std::string> gMatchedFamilies;   // key: the family as asked
std::vector<std::string> gPrivateFontFiles;
// Counts changes of the fonts to choose from: a canvas font made before is made again.
unsigned gFontGeneration = 1;

std::string Lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

void NoteStyle(TvgFamilyStyles& s, int weight, int slant) {
    const bool bold = weight >= FC_WEIGHT_DEMIBOLD;
    const bool italic = slant != FC_SLANT_ROMAN;
    s.Found = true;
    s.Regular |= !bold && !italic;
    s.Bold |= bold && !italic;
    s.Italic |= !bold && italic;
    s.BoldItalic |= bold && italic;
}

bool StyleIn(const TvgFamilyStyles& s, TvgFontStyle style) {
    switch (style) {
    case vgFontBold: return s.Bold;
    case vgFontItalic: return s.Italic;
    case vgFontBoldItalic: return s.BoldItalic;
    default: return s.Regular;  // underline and strikeout are drawn over the regular face
    }
}

double MatrixFraction(const TvgMatrix& m) {
    return std::fabs(m.m11 - std::trunc(m.m11)) + std::fabs(m.m22 - std::trunc(m.m22));
}

}  // namespace

namespace {

// Outlines for every glyph: a font's embedded bitmap strikes (Tahoma's, at the controls' 11 px)
// would draw hinted text as 1-bit pixels beside the antialiased text of the pages.
void NoEmbeddedBitmaps(FcPattern* Pattern, gpointer) {
    FcPatternDel(Pattern, FC_EMBEDDED_BITMAP);
    FcPatternAddBool(Pattern, FC_EMBEDDED_BITMAP, FcFalse);
}

// Wine's Tahoma Bold has its bold only in its bitmap strikes: its outlines are the regular ones at
// bold widths. Drawn from outlines, it is emboldened.
void EmboldenWineTahomaBold() {
    static FcConfig* patched = nullptr;
    FcConfig* config = FcConfigGetCurrent();
    if (!config || config == patched) return;
    static const char* const kRule = R"(<?xml version="1.0"?>
<fontconfig>
  <match target="font">
    <test name="file" compare="contains"><string>/wine/</string></test>
    <test name="file" compare="contains"><string>tahomabd</string></test>
    <edit name="embolden" mode="assign"><bool>true</bool></edit>
  </match>
</fontconfig>
)";
    if (FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(kRule), FcFalse)) patched = config;
}

}  // namespace

PangoFontMap* vgSharedFontMap() {
    if (!gFontMap) {
        EmboldenWineTahomaBold();
        gFontMap = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
        if (!gFontMap) gFontMap = pango_cairo_font_map_new();
        if (PANGO_IS_FC_FONT_MAP(gFontMap))
            pango_fc_font_map_set_default_substitute(PANGO_FC_FONT_MAP(gFontMap), NoEmbeddedBitmaps, nullptr, nullptr);
    }
    return gFontMap;
}

void vgReleaseSharedFontMap() {
    if (gFontMap) g_object_unref(gFontMap);
    gFontMap = nullptr;
}

void vgForgetFamilyStyles() {
    ++gFontGeneration;
    gFamilyStyles.clear();
    gMatchedFamilies.clear();
}

TvgFamilyStyles vgInstalledFamilyStyles(const std::string& Family) {
    const std::string key = Lower(Family);
    if (auto it = gFamilyStyles.find(key); it != gFamilyStyles.end()) return it->second;
    TvgFamilyStyles styles;
    FcConfig* config = FcConfigGetCurrent();
    FcFontSet* system = FcConfigGetFonts(config, FcSetSystem);
    if (system && !Family.empty()) {
        FcPattern* pattern = FcPatternCreate();
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(Family.c_str()));
        FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_WEIGHT, FC_SLANT, nullptr);
        FcFontSet* sets[] = {system};
        if (FcFontSet* found = FcFontSetList(config, sets, 1, pattern, objects)) {
            for (int i = 0; i < found->nfont; ++i) {
                int weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
                FcPatternGetInteger(found->fonts[i], FC_WEIGHT, 0, &weight);
                FcPatternGetInteger(found->fonts[i], FC_SLANT, 0, &slant);
                NoteStyle(styles, weight, slant);
            }
            FcFontSetDestroy(found);
        }
        FcObjectSetDestroy(objects);
        FcPatternDestroy(pattern);
    }
    gFamilyStyles[key] = styles;
    return styles;
}

// Asked on every font change (each canvas state restore): fontconfig's match is slow, so the
// answer is kept until the fonts change.
std::string vgMatchedFamily(const std::string& Family) {
    if (auto it = gMatchedFamilies.find(Family); it != gMatchedFamilies.end()) return it->second;
    std::string result;
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(""));
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(Family.c_str()));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult res;
    if (FcPattern* match = FcFontMatch(nullptr, pattern, &res)) {
        FcChar8* name = nullptr;
        if (FcPatternGetString(match, FC_FAMILY, 0, &name) == FcResultMatch && name)
            result = reinterpret_cast<const char*>(name);
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    gMatchedFamilies[Family] = result;
    return result;
}

// ---- private fonts

bool TvgPrivateFonts::Add(const std::vector<uint8_t>& Data) {
    // Fontconfig and the font loader read fonts from files, so the bytes go to one first.
    std::error_code ec;
    const std::filesystem::path dir = std::filesystem::temp_directory_path(ec);
    std::string name = (ec ? std::filesystem::path("/tmp") : dir) / "vgfont-XXXXXX";
    const int fd = mkstemp(name.data());
    if (fd < 0) return false;
    size_t done = 0;
    while (done < Data.size()) {
        const ssize_t n = write(fd, Data.data() + done, Data.size() - done);
        if (n <= 0) break;
        done += size_t(n);
    }
    close(fd);
    auto* file = reinterpret_cast<const FcChar8*>(name.c_str());
    int count = 0;
    std::vector<TFace> faces;
    for (int index = 0; done == Data.size(); ++index) {
        FcPattern* face = FcFreeTypeQuery(file, index, nullptr, &count);
        if (!face) break;
        FcChar8* family = nullptr;
        int weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
        FcPatternGetInteger(face, FC_WEIGHT, 0, &weight);
        FcPatternGetInteger(face, FC_SLANT, 0, &slant);
        if (FcPatternGetString(face, FC_FAMILY, 0, &family) == FcResultMatch && family)
            faces.push_back(
                {reinterpret_cast<const char*>(family), weight >= FC_WEIGHT_DEMIBOLD, slant != FC_SLANT_ROMAN});
        FcPatternDestroy(face);
        if (index + 1 >= count) break;
    }
    if (faces.empty() || !FcConfigAppFontAddFile(FcConfigGetCurrent(), file)) {
        std::filesystem::remove(name, ec);
        return false;
    }
    gPrivateFontFiles.push_back(name);
    gMatchedFamilies.clear();  // an alias may name the new family
    ++gFontGeneration;
    // The shared font map sees the new file only after it is told.
    pango_fc_font_map_config_changed(PANGO_FC_FONT_MAP(vgSharedFontMap()));
    FFaces.insert(FFaces.end(), faces.begin(), faces.end());
    return true;
}

std::string TvgPrivateFonts::Find(const std::string& Family) const {
    for (const TFace& f : FFaces)
        if (vgSameText(f.Family, Family)) return f.Family;
    return {};
}

TvgFamilyStyles TvgPrivateFonts::Styles(const std::string& Family) const {
    TvgFamilyStyles s;
    for (const TFace& f : FFaces)
        if (vgSameText(f.Family, Family))
            NoteStyle(s, f.Bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR, f.Italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    return s;
}

void vgRemovePrivateFontFiles() {
    std::error_code ec;
    for (const std::string& f : gPrivateFontFiles) std::filesystem::remove(f, ec);
    gPrivateFontFiles.clear();
}

// ---- canvas text

void TvgCanvasCairo::EnsureTextObjects() {
    if (FLayout) return;
    FPangoContext = pango_font_map_create_context(vgSharedFontMap());
    FLayout = pango_layout_new(FPangoContext);
    if (!FFontDesc)
        FontChanged(FFont.get());
    else
        SetTextQuality(FFont->ClearType());
}

void TvgCanvasCairo::ReleaseTextObjects() {
    ForgetTextLayouts();
    if (FTextSurfaceOptions) cairo_font_options_destroy(FTextSurfaceOptions);
    FTextSurfaceOptions = nullptr;
    if (FLayout) g_object_unref(FLayout);
    if (FPangoContext) g_object_unref(FPangoContext);
    if (FFontDesc) pango_font_description_free(FFontDesc);
    if (FFontOptions) cairo_font_options_destroy(FFontOptions);
    FLayout = nullptr;
    FPangoContext = nullptr;
    FFontDesc = nullptr;
    FFontOptions = nullptr;
}

TvgFamilyStyles TvgCanvasCairo::FamilyStyles() const {
    if (FPrivateFonts && !FPrivateFonts->Find(FFamily).empty()) return FPrivateFonts->Styles(FFamily);
    return vgInstalledFamilyStyles(FFamily);
}

bool TvgCanvasCairo::FamilyHasStyle(TvgFontStyle Style) { return StyleIn(FamilyStyles(), Style); }

void TvgCanvasCairo::FontChanged(TPersistent*) {
    // Controls set their font before every text they draw: the font made last is most often it.
    if (FFontDesc && FFontMade.Generation == gFontGeneration && FFontMade.Size == FFont->Size() &&
        FFontMade.Style == FFont->Style() && FFontMade.Family == FFont->Family()) {
        SetTextQuality(FFont->ClearType());
        return;
    }
    FFontMade = {FFont->Family(), FFont->Size(), FFont->Style(), gFontGeneration};
    // The family: private fonts first, then the installed ones, else the generic sans serif.
    const std::string& wanted = FFont->Family();
    std::string family = FPrivateFonts ? FPrivateFonts->Find(wanted) : std::string();
    if (family.empty() && vgInstalledFamilyStyles(wanted).Found) family = wanted;
    // A family known by another name (Arial by its metric-compatible stand-in) takes what the
    // configuration's aliases name; a family that only falls through to the default stays unknown.
    if (family.empty() && !wanted.empty()) {
        const std::string matched = vgMatchedFamily(wanted);
        if (!matched.empty() && matched != vgMatchedFamily("sans-serif") && vgInstalledFamilyStyles(matched).Found)
            family = matched;
    }
    if (family.empty()) family = "sans-serif";
    FFamily = family;

    // The style: the font's own when the family has it, else the first one it has.
    TvgFontStyle style = FFont->Style();
    const TvgFamilyStyles styles = FamilyStyles();
    if (!StyleIn(styles, style)) {
        for (TvgFontStyle s : {vgFontRegular, vgFontBold, vgFontItalic, vgFontBoldItalic}) {
            if (StyleIn(styles, s)) {
                style = s;
                break;
            }
        }
    }
    FDrawStyle = style;

    PangoFontDescription* desc = pango_font_description_new();
    pango_font_description_set_family(desc, FFamily.c_str());
    // The em height is Font.Size world units whatever the resolution.
    pango_font_description_set_absolute_size(desc, std::max(0.0, double(FFont->Size())) * PANGO_SCALE);
    pango_font_description_set_weight(
        desc, style == vgFontBold || style == vgFontBoldItalic ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(
        desc, style == vgFontItalic || style == vgFontBoldItalic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    // Controls assign their font before every text they draw: the same font keeps what was laid out.
    if (FFontDesc && pango_font_description_equal(desc, FFontDesc)) {
        pango_font_description_free(desc);
    } else {
        if (FFontDesc) pango_font_description_free(FFontDesc);
        FFontDesc = desc;
        ForgetTextLayouts();
    }
    SetTextQuality(FFont->ClearType());
}

void TvgCanvasCairo::SetTextQuality(bool GridFit) {
    if (!FPangoContext) return;
    if (FFontOptions && FGridFit == GridFit) return;
    if (!FFontOptions) FFontOptions = cairo_font_options_create();
    FGridFit = GridFit;
    // Grid-fitted glyphs where the font asks for the crisp kind; plain antialiasing under scaled
    // matrices, where hinting would make glyphs jump.
    cairo_font_options_set_antialias(FFontOptions, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(FFontOptions, GridFit ? CAIRO_HINT_STYLE_SLIGHT : CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(FFontOptions, GridFit ? CAIRO_HINT_METRICS_ON : CAIRO_HINT_METRICS_OFF);
    pango_cairo_context_set_font_options(FPangoContext, FFontOptions);
    pango_layout_context_changed(FLayout);
}

void TvgCanvasCairo::UpdateTextContext(cairo_t* cr) {
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_surface_get_font_options(cairo_get_target(cr), options);
    // Pango leaves the translation out of its context: only the rest counts.
    if (FTextSurfaceOptions && cairo_font_options_equal(options, FTextSurfaceOptions) && m.xx == FTextMatrix[0] &&
        m.yx == FTextMatrix[1] && m.xy == FTextMatrix[2] && m.yy == FTextMatrix[3]) {
        cairo_font_options_destroy(options);
        return;
    }
    if (FTextSurfaceOptions) cairo_font_options_destroy(FTextSurfaceOptions);
    FTextSurfaceOptions = options;
    FTextMatrix[0] = m.xx;
    FTextMatrix[1] = m.yx;
    FTextMatrix[2] = m.xy;
    FTextMatrix[3] = m.yy;
    pango_cairo_update_context(cr, FPangoContext);
}

void TvgCanvasCairo::TCachedLayout::FreeRuns() {
    for (TGlyphRun& r : Runs) {
        pango_glyph_string_free(r.Glyphs);
        g_object_unref(r.Font);
    }
    Runs.clear();
}

void TvgCanvasCairo::ForgetTextLayouts() {
    FTextLayoutIndex.clear();
    for (TCachedLayout& l : FTextLayouts) {
        if (l.Layout) g_object_unref(l.Layout);
        l.FreeRuns();
    }
    FTextLayouts.clear();
    FText = nullptr;
    ForgetAsciiItems();
}

void TvgCanvasCairo::ForgetAsciiItems() {
    for (TAsciiItem& a : FAsciiItems)
        if (a.Item) pango_item_free(a.Item);
    FAsciiItems.clear();
}

void TvgCanvasCairo::SetDirectShaping(bool Value) {
    if (Value == FDirectShaping) return;
    FDirectShaping = Value;
    ForgetTextLayouts();
}

bool TvgCanvasCairo::LastTextShapedDirectly() const { return FText && !FText->Layout; }

namespace {
// Layouts kept for texts drawn again: a few screens of list rows and labels.
constexpr size_t kKeptTextLayouts = 256;

// Text a layout would keep on one line as it stands: no line or paragraph separators, no tabs
// (a layout sets them to its tab stops), no other control characters, valid UTF-8.
bool PlainLine(const std::string& AText) {
    const auto* p = reinterpret_cast<const unsigned char*>(AText.data());
    const size_t n = AText.size();
    for (size_t i = 0; i < n; ++i) {
        const unsigned char c = p[i];
        if (c < 0x20 || c == 0x7F) return false;
        if (c == 0xC2 && i + 1 < n && p[i + 1] == 0x85)  // next line
            return false;
        if (c == 0xE2 && i + 2 < n && p[i + 1] == 0x80 && (p[i + 2] == 0xA8 || p[i + 2] == 0xA9))
            return false;  // line and paragraph separators
    }
    return g_utf8_validate(AText.data(), gssize(n), nullptr);
}

// The font as an attribute over the whole text, the way a layout passes its own to itemizing.
PangoAttrList* FontAttributes(const PangoFontDescription* Desc) {
    PangoAttrList* attrs = pango_attr_list_new();
    pango_attr_list_insert(attrs, pango_attr_font_desc_new(Desc));
    return attrs;
}

// Texts of printable ASCII characters only: 1 with a letter (their script is Latin), 0 without (no
// script of their own); -1 for any other text.
int AsciiKind(const std::string& AText) {
    int kind = 0;
    for (const char ch : AText) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c > 0x7E) return -1;
        if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') kind = 1;
    }
    return kind;
}
}  // namespace

const PangoItem* TvgCanvasCairo::AsciiItem(int Kind, const PangoFontDescription* Desc) {
    const unsigned serial = pango_context_get_serial(FPangoContext);
    const int key =
        Kind | int(pango_font_description_get_weight(Desc)) << 1 | int(pango_font_description_get_style(Desc)) << 12;
    for (const TAsciiItem& a : FAsciiItems)
        if (a.Serial == serial && a.Kind == key) return a.Item;
    // Each character goes to the first font that has it, and one item means one font has them all,
    // in the one script and language that every such text then gets.
    std::string probe;
    for (char c = 0x20; c <= 0x7E; ++c)
        if (Kind == 1 || !((c | 0x20) >= 'a' && (c | 0x20) <= 'z')) probe.push_back(c);
    PangoAttrList* attrs = FontAttributes(Desc);
    GList* items = pango_itemize_with_base_dir(FPangoContext, pango_context_get_base_dir(FPangoContext), probe.data(),
                                               0, int(probe.size()), attrs, nullptr);
    pango_attr_list_unref(attrs);
    PangoItem* item = nullptr;
    if (items && !items->next) {
        auto* only = static_cast<PangoItem*>(items->data);
        if (only->analysis.level == 0 && only->analysis.font && only->length == int(probe.size()))
            item = pango_item_copy(only);
    }
    g_list_free_full(items, reinterpret_cast<GDestroyNotify>(pango_item_free));
    std::erase_if(FAsciiItems, [&](const TAsciiItem& a) {
        if (a.Serial == serial && a.Kind != key) return false;
        if (a.Item) pango_item_free(a.Item);
        return true;
    });
    FAsciiItems.push_back({serial, key, item});
    return item;
}

namespace {

hb_script_t ItemScript(const PangoItem& Item) {
    return hb_script_from_iso15924_tag(hb_tag_t(g_unicode_script_to_iso15924(GUnicodeScript(Item.analysis.script))));
}

// A line through several fonts (a fallback font for some of its characters) stands each run on the
// baseline its first run's script hangs its text from (the ideographic one for CJK, the Roman one for
// Latin), taken in each run's own font, as the layout does. Fonts without a baseline table have one
// derived from their metrics, and these differ between fonts. Pango units, upwards.
int ScriptBaseline(const PangoItem& Item, hb_ot_layout_baseline_tag_t Tag) {
    hb_font_t* font = pango_font_get_hb_font(Item.analysis.font);
    if (!font) return 0;
    hb_tag_t scripts[HB_OT_MAX_TAGS_PER_SCRIPT], languages[HB_OT_MAX_TAGS_PER_LANGUAGE];
    unsigned scriptCount = HB_OT_MAX_TAGS_PER_SCRIPT, languageCount = HB_OT_MAX_TAGS_PER_LANGUAGE;
    hb_ot_tags_from_script_and_language(ItemScript(Item), HB_LANGUAGE_INVALID, &scriptCount, scripts, &languageCount,
                                        languages);
    hb_position_t baseline = 0;
    hb_ot_layout_get_baseline_with_fallback(font, Tag, HB_DIRECTION_LTR,
                                            scriptCount ? scripts[scriptCount - 1] : HB_OT_TAG_DEFAULT_SCRIPT,
                                            HB_OT_TAG_DEFAULT_LANGUAGE, &baseline);
    return baseline;
}

}  // namespace

bool TvgCanvasCairo::ShapeLine(TCachedLayout& Entry, const std::string& AText, const PangoFontDescription* Desc) {
    const char* text = AText.data();
    const int length = int(AText.size());
    // Text that reads right to left, or holds runs that do, is reordered and aligned by the layout:
    // any run off the left-to-right level sends the text there. Without such runs the layout's
    // paragraph direction and the context's give the same runs.
    const PangoDirection dir = pango_context_get_base_dir(FPangoContext);
    GList* items = nullptr;
    // Itemizing looks up each character's font: for plain ASCII the answer is known.
    if (const int kind = AsciiKind(AText); kind >= 0) {
        if (const PangoItem* known = AsciiItem(kind, Desc)) {
            PangoItem* item = pango_item_copy(const_cast<PangoItem*>(known));
            item->offset = 0;
            item->length = length;
            item->num_chars = length;
            items = g_list_prepend(nullptr, item);
        }
    }
    if (!items) {
        PangoAttrList* attrs = FontAttributes(Desc);
        items = pango_itemize_with_base_dir(FPangoContext, dir, text, 0, length, attrs, nullptr);
        pango_attr_list_unref(attrs);
    }
    const PangoShapeFlags flags =
        pango_context_get_round_glyph_positions(FPangoContext) ? PANGO_SHAPE_ROUND_POSITIONS : PANGO_SHAPE_NONE;
    bool plain = items != nullptr;
    // The line's logical box grows from the origin, as a layout line's does.
    int left = 0, right = 0, top = 0, bottom = 0, x = 0;
    // Where a line of more than one run aligns them.
    hb_ot_layout_baseline_tag_t baselineTag = HB_OT_LAYOUT_BASELINE_TAG_ROMAN;
    int lineBaseline = 0;
    for (GList* l = items; l && plain; l = l->next) {
        auto* item = static_cast<PangoItem*>(l->data);
        cairo_scaled_font_t* scaled =
            item->analysis.font ? pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(item->analysis.font)) : nullptr;
        if (item->analysis.level != 0 || !scaled || cairo_scaled_font_status(scaled) != CAIRO_STATUS_SUCCESS) {
            plain = false;
            break;
        }
        PangoGlyphString* glyphs = pango_glyph_string_new();
        pango_shape_with_flags(text + item->offset, item->length, text, length, &item->analysis, glyphs, flags);
        // Upwards; a line of one run stands on its own baseline.
        int rise = 0;
        if (items->next) {
            if (l == items) baselineTag = hb_ot_layout_get_horizontal_baseline_tag_for_script(ItemScript(*item));
            const int baseline = ScriptBaseline(*item, baselineTag);
            if (l == items) lineBaseline = baseline;
            rise = lineBaseline - baseline;
        }
        Entry.Runs.push_back({PANGO_FONT(g_object_ref(item->analysis.font)), glyphs, x, rise});
        for (int i = 0; i < glyphs->num_glyphs; ++i) {
            const PangoGlyph g = glyphs->glyphs[i].glyph;
            // Missing glyphs are drawn as boxes with their code by the layout's renderer.
            if (g != PANGO_GLYPH_EMPTY && (g & PANGO_GLYPH_UNKNOWN_FLAG)) plain = false;
        }
        PangoRectangle logical;
        pango_glyph_string_extents(glyphs, item->analysis.font, nullptr, &logical);
        if (logical.width < 0) plain = false;
        left = std::min(left, x + logical.x);
        right = std::max(right, x + logical.x + logical.width);
        top = std::min(top, logical.y - rise);
        bottom = std::max(bottom, logical.y - rise + logical.height);
        x += logical.width;
    }
    g_list_free_full(items, reinterpret_cast<GDestroyNotify>(pango_item_free));
    if (!plain || left != 0) {
        Entry.FreeRuns();
        return false;
    }
    Entry.Serial = pango_context_get_serial(FPangoContext);
    Entry.Width = right - left;
    Entry.Height = bottom - top;
    Entry.Baseline = -top;
    return true;
}

TvgCanvasCairo::TCachedLayout& TvgCanvasCairo::TextLayout(const std::string& AText, int Width, int Align, bool Bold,
                                                          bool Italic) {
    const bool underline = FFont->Style() == vgFontUnderline, strikeout = FFont->Style() == vgFontStrikeout;
    // The font's description is not in the key: another description forgets every layout.
    std::string key;
    key.reserve(AText.size() + sizeof(Width) + 2);
    key.append(reinterpret_cast<const char*>(&Width), sizeof(Width));
    key.push_back(char(Align));
    key.push_back(char(int(Bold) | int(Italic) << 1 | int(underline) << 2 | int(strikeout) << 3));
    key.append(AText);
    TCachedLayout* entry;
    if (auto found = FTextLayoutIndex.find(key); found != FTextLayoutIndex.end()) {
        FTextLayouts.splice(FTextLayouts.begin(), FTextLayouts, found->second);
        entry = &*found->second;
        // A layout follows its context by itself; runs are shaped again under a changed one.
        if (entry->Layout || entry->Serial == pango_context_get_serial(FPangoContext)) return *entry;
        entry->FreeRuns();
    } else {
        if (FTextLayouts.size() >= kKeptTextLayouts) {
            // The least recently used one is set up anew, its layout object kept.
            FTextLayoutIndex.erase(FTextLayouts.back().Key);
            FTextLayouts.splice(FTextLayouts.begin(), FTextLayouts, std::prev(FTextLayouts.end()));
            FTextLayouts.front().FreeRuns();
        } else {
            FTextLayouts.emplace_front();
        }
        entry = &FTextLayouts.front();
        entry->Key = std::move(key);
        FTextLayoutIndex.emplace(entry->Key, FTextLayouts.begin());
    }
    const PangoFontDescription* desc = FFontDesc;
    PangoFontDescription* styled = nullptr;
    if (Bold != (pango_font_description_get_weight(FFontDesc) >= PANGO_WEIGHT_BOLD) ||
        Italic != (pango_font_description_get_style(FFontDesc) != PANGO_STYLE_NORMAL)) {
        styled = pango_font_description_copy(FFontDesc);
        pango_font_description_set_weight(styled, Bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
        pango_font_description_set_style(styled, Italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
        desc = styled;
    }
    // Without a width there is nothing to wrap: a plain line needs no line breaking, only shaping.
    const bool direct = FDirectShaping && Width < 0 && !underline && !strikeout && PlainLine(AText);
    if (direct && ShapeLine(*entry, AText, desc)) {
        if (entry->Layout) g_object_unref(entry->Layout);
        entry->Layout = nullptr;
    } else {
        if (!entry->Layout) entry->Layout = pango_layout_new(FPangoContext);
        PangoLayout* layout = entry->Layout;
        pango_layout_set_font_description(layout, desc);
        PangoAttrList* attrs = nullptr;
        if (underline || strikeout) {
            attrs = pango_attr_list_new();
            pango_attr_list_insert(attrs, underline ? pango_attr_underline_new(PANGO_UNDERLINE_SINGLE)
                                                    : pango_attr_strikethrough_new(TRUE));
        }
        pango_layout_set_attributes(layout, attrs);
        if (attrs) pango_attr_list_unref(attrs);
        pango_layout_set_text(layout, AText.data(), int(AText.size()));
        pango_layout_set_width(layout, Width);
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
        pango_layout_set_alignment(layout, PangoAlignment(Align));
    }
    if (styled) pango_font_description_free(styled);
    return *entry;
}

TvgRect TvgCanvasCairo::LayoutText(cairo_t* cr, const TvgRect& ARect, const std::string& AText, bool WordWrap,
                                   TvgTextAlign ATextAlign, TvgTextAlign AVTextAlign, TvgFontStyle Style,
                                   TvgPoint& Origin) {
    UpdateTextContext(cr);
    const double w = double(ARect.Right) - ARect.Left, h = double(ARect.Bottom) - ARect.Top;
    // A layout box without width is unbounded, as it is for text without word wrap.
    const bool wrap = WordWrap && w > 0;
    const PangoAlignment align = ATextAlign == vgTextAlignCenter ? PANGO_ALIGN_CENTER
                                 : ATextAlign == vgTextAlignFar  ? PANGO_ALIGN_RIGHT
                                                                 : PANGO_ALIGN_LEFT;
    TCachedLayout& text = TextLayout(AText, wrap ? int(std::min(w * PANGO_SCALE, double(INT32_MAX))) : -1, int(align),
                                     Style == vgFontBold || Style == vgFontBoldItalic,
                                     Style == vgFontItalic || Style == vgFontBoldItalic);
    FText = &text;
    PangoRectangle logical{0, 0, text.Width, text.Height};
    if (text.Layout) pango_layout_get_extents(text.Layout, nullptr, &logical);
    const double lx = double(logical.x) / PANGO_SCALE, ly = double(logical.y) / PANGO_SCALE;
    const double lw = double(logical.width) / PANGO_SCALE, lh = double(logical.height) / PANGO_SCALE;

    double x = ARect.Left;  // where the layout's own box starts
    if (!wrap) {
        x = ATextAlign == vgTextAlignCenter ? ARect.Left + (w - lw) / 2 - lx
            : ATextAlign == vgTextAlignFar  ? ARect.Right - lw - lx
                                            : ARect.Left - lx;
    }
    const double top = AVTextAlign == vgTextAlignCenter ? ARect.Top + (h - lh) / 2
                       : AVTextAlign == vgTextAlignFar  ? ARect.Bottom - lh
                                                        : double(ARect.Top);
    const double y = top - ly;
    Origin = {float(x), float(y)};
    return {float(x + lx), float(y + ly), float(x + lx + lw), float(y + ly + lh)};
}

void TvgCanvasCairo::ShowText(cairo_t* cr, bool AsPath) {
    if (FText->Layout) {
        AsPath ? pango_cairo_layout_path(cr, FText->Layout) : pango_cairo_show_layout(cr, FText->Layout);
        return;
    }
    // Placed as the layout's renderer places them: from the current point, the baseline below it,
    // each run after the ones before, positions in Pango units added one by one.
    double x0, y0;
    cairo_get_current_point(cr, &x0, &y0);
    const double baseY = y0 + double(FText->Baseline) / PANGO_SCALE;
    std::vector<cairo_glyph_t> out;
    cairo_save(cr);
    for (const TGlyphRun& run : FText->Runs) {
        const double baseX = x0 + double(run.X) / PANGO_SCALE;
        const double runY = run.Rise == 0 ? baseY : baseY - double(run.Rise) / PANGO_SCALE;
        out.clear();
        int position = 0;
        for (int i = 0; i < run.Glyphs->num_glyphs; ++i) {
            const PangoGlyphInfo& g = run.Glyphs->glyphs[i];
            if (g.glyph != PANGO_GLYPH_EMPTY) {
                const double gy = g.geometry.y_offset == 0 ? runY : runY + double(g.geometry.y_offset) / PANGO_SCALE;
                out.push_back({g.glyph, baseX + double(position + g.geometry.x_offset) / PANGO_SCALE, gy});
            }
            position += g.geometry.width;
        }
        cairo_set_scaled_font(cr, pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(run.Font)));
        AsPath ? cairo_glyph_path(cr, out.data(), int(out.size())) : cairo_show_glyphs(cr, out.data(), int(out.size()));
    }
    cairo_restore(cr);
    // The path with the outlines stays: Cairo keeps paths out of its saved states.
}

void TvgCanvasCairo::FillText(const TvgRect& ARect, const TvgRect&, const std::string& AText, bool WordWrap,
                              float AOpacity, TvgTextAlign ATextAlign, TvgTextAlign AVTextAlign) {
    if (FFill->Style() == vgBrushNone || AText.empty() || !Drawable()) return;
    if (vgOnTextDrawn) vgOnTextDrawn(AText);
    EnsureTextObjects();
    cairo_t* cr = FContext.get();
    // Full opacity draws at 0.99, as the text of this library always has.
    const float opacity = AOpacity == 1 ? 0.99f : AOpacity;
    const bool scaled = MatrixFraction(FMatrix) != 0;
    if (scaled) SetTextQuality(false);
    TvgPoint origin;
    LayoutText(cr, ARect, AText, WordWrap, ATextAlign, AVTextAlign, FDrawStyle, origin);
    cairo_new_path(cr);
    cairo_move_to(cr, origin.X, origin.Y);
    if (FFill->Style() == vgBrushSolid) {
        const uint32_t c = vgApplyOpacity(FFill->GetSolidColor(), opacity);
        cairo_set_source_rgba(cr, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0,
                              (c >> 24) / 255.0);
        ShowText(cr, false);
    } else {
        // Other brushes fill the glyph outlines, laid out over ARect.
        ShowText(cr, true);
        FillCurrentPath(ARect, opacity);
    }
    cairo_new_path(cr);
    if (scaled) SetTextQuality(FFont->ClearType());
}

void TvgCanvasCairo::MeasureText(TvgRect& ARect, const TvgRect&, const std::string& AText, bool WordWrap,
                                 TvgTextAlign ATextAlign, TvgTextAlign AVTextAlign) {
    if (!WordWrap) ARect.Right = ARect.Left;
    if (AText.empty()) return;
    EnsureTextObjects();
    // Without a surface of its own the canvas measures on a scratch one.
    cairo_t* cr = Drawable() ? FContext.get() : nullptr;
    cairo_surface_t* scratchSurface = nullptr;
    if (!cr) {
        scratchSurface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
        cr = cairo_create(scratchSurface);
    }
    const bool scaled = MatrixFraction(FMatrix) != 0;
    if (scaled) SetTextQuality(false);
    TvgPoint origin;
    ARect = LayoutText(cr, ARect, AText, WordWrap, ATextAlign, AVTextAlign, FDrawStyle, origin);
    if (scaled) SetTextQuality(FFont->ClearType());
    if (scratchSurface) {
        cairo_destroy(cr);
        cairo_surface_destroy(scratchSurface);
    }
}

bool TvgCanvasCairo::TextToPath(TvgPathData& Path, const TvgRect& ARect, const std::string& AText, bool WordWrap,
                                TvgTextAlign ATextAlign, TvgTextAlign AVTextAlign) {
    if (AText.empty()) return false;
    EnsureTextObjects();
    if (!FamilyHasStyle(FFont->Style())) return false;
    Path.Clear();
    // Outlines in world units, free of any device hinting, on a surface without bounds: Cairo leaves
    // out glyphs far off a bounded one.
    cairo_surface_t* surface = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, nullptr);
    cairo_t* cr = cairo_create(surface);
    SetTextQuality(false);
    TvgPoint origin;
    LayoutText(cr, ARect, AText, WordWrap, ATextAlign, AVTextAlign, FFont->Style(), origin);
    cairo_move_to(cr, origin.X, origin.Y);
    ShowText(cr, true);
    cairo_path_t* path = cairo_copy_path(cr);
    TvgPoint last{}, start{};
    bool open = false;
    for (int i = 0; path->status == CAIRO_STATUS_SUCCESS && i < path->num_data; i += path->data[i].header.length) {
        const cairo_path_data_t* d = &path->data[i];
        auto pt = [d](int k) { return TvgPoint{float(d[k].point.x), float(d[k].point.y)}; };
        switch (d->header.type) {
        case CAIRO_PATH_MOVE_TO:
            // Cairo repeats the figure's start after every close; only a figure that goes on
            // from there needs it.
            last = start = pt(1);
            open = false;
            break;
        case CAIRO_PATH_LINE_TO:
            if (!open) {
                Path.MoveTo(start);
                open = true;
            }
            if (!(pt(1) == last)) Path.LineTo(pt(1));
            last = pt(1);
            break;
        case CAIRO_PATH_CURVE_TO:
            if (!open) {
                Path.MoveTo(start);
                open = true;
            }
            Path.CurveTo(pt(1), pt(2), pt(3));
            last = pt(3);
            break;
        case CAIRO_PATH_CLOSE_PATH:
            if (open) Path.ClosePath();
            open = false;
            last = start;
            break;
        }
    }
    cairo_path_destroy(path);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    SetTextQuality(FFont->ClearType());
    return true;
}

bool TvgCanvasCairo::LoadFontFromStream(TStream& AStream) {
    const int64_t size = AStream.Size();
    if (size <= 0) return false;
    std::vector<uint8_t> data(size_t(size), 0);
    AStream.ReadBuffer(data.data(), data.size());  // EReadError when the stream is not at its start
    if (!FPrivateFonts) FPrivateFonts = std::make_unique<TvgPrivateFonts>();
    // The family in use stays; the next font change may name the new one.
    return FPrivateFonts->Add(data);
}

std::vector<std::string> vgInstalledFamilies() {
    std::vector<std::string> out;
    PangoFontMap* map = vgSharedFontMap();
    if (!map) return out;
    PangoFontFamily** families = nullptr;
    int count = 0;
    pango_font_map_list_families(map, &families, &count);
    for (int i = 0; i < count; ++i)
        if (const char* name = pango_font_family_get_name(families[i])) out.emplace_back(name);
    g_free(families);
    auto lower = [](std::string s) {
        std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        return s;
    };
    std::sort(out.begin(), out.end(), [&](const std::string& a, const std::string& b) { return lower(a) < lower(b); });
    out.erase(std::unique(out.begin(), out.end(),
                          [&](const std::string& a, const std::string& b) { return lower(a) == lower(b); }),
              out.end());
    return out;
}
