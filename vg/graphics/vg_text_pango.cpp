// Text of the Cairo canvas with Pango: resolving the canvas font, laying text out in a rectangle
// with alignment and optional word wrap, drawing, measuring, outlines, and private fonts.
#include "vg_text_pango.h"

#include <fontconfig/fcfreetype.h>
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

namespace {

PangoFontMap* gFontMap = nullptr;
std::map<std::string, TvgFamilyStyles> gFamilyStyles;  // key: the family in lower case
std::map<std::string, std::string> gMatchedFamilies;    // key: the family as asked
std::vector<std::string> gPrivateFontFiles;

std::string Lower(std::string s)
{
    for (char& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

void NoteStyle(TvgFamilyStyles& s, int weight, int slant)
{
    const bool bold = weight >= FC_WEIGHT_DEMIBOLD;
    const bool italic = slant != FC_SLANT_ROMAN;
    s.Found = true;
    s.Regular |= !bold && !italic;
    s.Bold |= bold && !italic;
    s.Italic |= !bold && italic;
    s.BoldItalic |= bold && italic;
}

bool StyleIn(const TvgFamilyStyles& s, TvgFontStyle style)
{
    switch (style) {
    case vgFontBold:
        return s.Bold;
    case vgFontItalic:
        return s.Italic;
    case vgFontBoldItalic:
        return s.BoldItalic;
    default:
        return s.Regular;  // underline and strikeout are drawn over the regular face
    }
}

double MatrixFraction(const TvgMatrix& m)
{
    return std::fabs(m.m11 - std::trunc(m.m11)) + std::fabs(m.m22 - std::trunc(m.m22));
}

}  // namespace

PangoFontMap* vgSharedFontMap()
{
    if (!gFontMap) {
        gFontMap = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
        if (!gFontMap)
            gFontMap = pango_cairo_font_map_new();
    }
    return gFontMap;
}

void vgReleaseSharedFontMap()
{
    if (gFontMap)
        g_object_unref(gFontMap);
    gFontMap = nullptr;
}

void vgForgetFamilyStyles()
{
    gFamilyStyles.clear();
    gMatchedFamilies.clear();
}

TvgFamilyStyles vgInstalledFamilyStyles(const std::string& Family)
{
    const std::string key = Lower(Family);
    if (auto it = gFamilyStyles.find(key); it != gFamilyStyles.end())
        return it->second;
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
std::string vgMatchedFamily(const std::string& Family)
{
    if (auto it = gMatchedFamilies.find(Family); it != gMatchedFamilies.end())
        return it->second;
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

bool TvgPrivateFonts::Add(const std::vector<uint8_t>& Data)
{
    // Fontconfig and the font loader read fonts from files, so the bytes go to one first.
    std::error_code ec;
    const std::filesystem::path dir = std::filesystem::temp_directory_path(ec);
    std::string name = (ec ? std::filesystem::path("/tmp") : dir) / "vgfont-XXXXXX";
    const int fd = mkstemp(name.data());
    if (fd < 0)
        return false;
    size_t done = 0;
    while (done < Data.size()) {
        const ssize_t n = write(fd, Data.data() + done, Data.size() - done);
        if (n <= 0)
            break;
        done += size_t(n);
    }
    close(fd);
    auto* file = reinterpret_cast<const FcChar8*>(name.c_str());
    int count = 0;
    std::vector<TFace> faces;
    for (int index = 0; done == Data.size(); ++index) {
        FcPattern* face = FcFreeTypeQuery(file, index, nullptr, &count);
        if (!face)
            break;
        FcChar8* family = nullptr;
        int weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
        FcPatternGetInteger(face, FC_WEIGHT, 0, &weight);
        FcPatternGetInteger(face, FC_SLANT, 0, &slant);
        if (FcPatternGetString(face, FC_FAMILY, 0, &family) == FcResultMatch && family)
            faces.push_back({reinterpret_cast<const char*>(family), weight >= FC_WEIGHT_DEMIBOLD,
                             slant != FC_SLANT_ROMAN});
        FcPatternDestroy(face);
        if (index + 1 >= count)
            break;
    }
    if (faces.empty() || !FcConfigAppFontAddFile(FcConfigGetCurrent(), file)) {
        std::filesystem::remove(name, ec);
        return false;
    }
    gPrivateFontFiles.push_back(name);
    gMatchedFamilies.clear();  // an alias may name the new family
    // The shared font map sees the new file only after it is told.
    pango_fc_font_map_config_changed(PANGO_FC_FONT_MAP(vgSharedFontMap()));
    FFaces.insert(FFaces.end(), faces.begin(), faces.end());
    return true;
}

std::string TvgPrivateFonts::Find(const std::string& Family) const
{
    for (const TFace& f : FFaces)
        if (vgSameText(f.Family, Family))
            return f.Family;
    return {};
}

TvgFamilyStyles TvgPrivateFonts::Styles(const std::string& Family) const
{
    TvgFamilyStyles s;
    for (const TFace& f : FFaces)
        if (vgSameText(f.Family, Family))
            NoteStyle(s, f.Bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR, f.Italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    return s;
}

void vgRemovePrivateFontFiles()
{
    std::error_code ec;
    for (const std::string& f : gPrivateFontFiles)
        std::filesystem::remove(f, ec);
    gPrivateFontFiles.clear();
}

// ---- canvas text

void TvgCanvasCairo::EnsureTextObjects()
{
    if (FLayout)
        return;
    FPangoContext = pango_font_map_create_context(vgSharedFontMap());
    FLayout = pango_layout_new(FPangoContext);
    if (!FFontDesc)
        FontChanged(FFont.get());
    else
        SetTextQuality(FFont->ClearType());
}

void TvgCanvasCairo::ReleaseTextObjects()
{
    ForgetTextLayouts();
    if (FTextSurfaceOptions)
        cairo_font_options_destroy(FTextSurfaceOptions);
    FTextSurfaceOptions = nullptr;
    if (FLayout)
        g_object_unref(FLayout);
    if (FPangoContext)
        g_object_unref(FPangoContext);
    if (FFontDesc)
        pango_font_description_free(FFontDesc);
    if (FFontOptions)
        cairo_font_options_destroy(FFontOptions);
    FLayout = nullptr;
    FPangoContext = nullptr;
    FFontDesc = nullptr;
    FFontOptions = nullptr;
}

TvgFamilyStyles TvgCanvasCairo::FamilyStyles() const
{
    if (FPrivateFonts && !FPrivateFonts->Find(FFamily).empty())
        return FPrivateFonts->Styles(FFamily);
    return vgInstalledFamilyStyles(FFamily);
}

bool TvgCanvasCairo::FamilyHasStyle(TvgFontStyle Style) { return StyleIn(FamilyStyles(), Style); }

void TvgCanvasCairo::FontChanged(TPersistent*)
{
    // The family: private fonts first, then the installed ones, else the generic sans serif.
    const std::string& wanted = FFont->Family();
    std::string family = FPrivateFonts ? FPrivateFonts->Find(wanted) : std::string();
    if (family.empty() && vgInstalledFamilyStyles(wanted).Found)
        family = wanted;
    // A family known by another name (Arial by its metric-compatible stand-in) takes what the
    // configuration's aliases name; a family that only falls through to the default stays unknown.
    if (family.empty() && !wanted.empty()) {
        const std::string matched = vgMatchedFamily(wanted);
        if (!matched.empty() && matched != vgMatchedFamily("sans-serif") && vgInstalledFamilyStyles(matched).Found)
            family = matched;
    }
    if (family.empty())
        family = "sans-serif";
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
    pango_font_description_set_weight(desc, style == vgFontBold || style == vgFontBoldItalic ? PANGO_WEIGHT_BOLD
                                                                                            : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(desc, style == vgFontItalic || style == vgFontBoldItalic ? PANGO_STYLE_ITALIC
                                                                                             : PANGO_STYLE_NORMAL);
    // Controls assign their font before every text they draw: the same font keeps what was laid out.
    if (FFontDesc && pango_font_description_equal(desc, FFontDesc)) {
        pango_font_description_free(desc);
    } else {
        if (FFontDesc)
            pango_font_description_free(FFontDesc);
        FFontDesc = desc;
        ForgetTextLayouts();
    }
    SetTextQuality(FFont->ClearType());
}

void TvgCanvasCairo::SetTextQuality(bool GridFit)
{
    if (!FPangoContext)
        return;
    if (FFontOptions && FGridFit == GridFit)
        return;
    if (!FFontOptions)
        FFontOptions = cairo_font_options_create();
    FGridFit = GridFit;
    // Grid-fitted glyphs where the font asks for the crisp kind; plain antialiasing under scaled
    // matrices, where hinting would make glyphs jump.
    cairo_font_options_set_antialias(FFontOptions, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(FFontOptions, GridFit ? CAIRO_HINT_STYLE_SLIGHT : CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(FFontOptions, GridFit ? CAIRO_HINT_METRICS_ON : CAIRO_HINT_METRICS_OFF);
    pango_cairo_context_set_font_options(FPangoContext, FFontOptions);
    pango_layout_context_changed(FLayout);
}

void TvgCanvasCairo::UpdateTextContext(cairo_t* cr)
{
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
    if (FTextSurfaceOptions)
        cairo_font_options_destroy(FTextSurfaceOptions);
    FTextSurfaceOptions = options;
    FTextMatrix[0] = m.xx;
    FTextMatrix[1] = m.yx;
    FTextMatrix[2] = m.xy;
    FTextMatrix[3] = m.yy;
    pango_cairo_update_context(cr, FPangoContext);
}

void TvgCanvasCairo::ForgetTextLayouts()
{
    FTextLayoutIndex.clear();
    for (TCachedLayout& l : FTextLayouts)
        g_object_unref(l.Layout);
    FTextLayouts.clear();
    FTextLayout = nullptr;
}

namespace {
// Layouts kept for texts drawn again: a few screens of list rows and labels.
constexpr size_t kKeptTextLayouts = 256;
}

PangoLayout* TvgCanvasCairo::TextLayout(const std::string& AText, int Width, int Align, bool Bold, bool Italic)
{
    const bool underline = FFont->Style() == vgFontUnderline, strikeout = FFont->Style() == vgFontStrikeout;
    // The font's description is not in the key: another description forgets every layout.
    std::string key;
    key.reserve(AText.size() + sizeof(Width) + 2);
    key.append(reinterpret_cast<const char*>(&Width), sizeof(Width));
    key.push_back(char(Align));
    key.push_back(char(int(Bold) | int(Italic) << 1 | int(underline) << 2 | int(strikeout) << 3));
    key.append(AText);
    if (auto found = FTextLayoutIndex.find(key); found != FTextLayoutIndex.end()) {
        FTextLayouts.splice(FTextLayouts.begin(), FTextLayouts, found->second);
        return found->second->Layout;
    }
    PangoLayout* layout;
    if (FTextLayouts.size() >= kKeptTextLayouts) {
        layout = FTextLayouts.back().Layout;  // the least recently used, set up anew below
        FTextLayoutIndex.erase(FTextLayouts.back().Key);
        FTextLayouts.pop_back();
    } else {
        layout = pango_layout_new(FPangoContext);
    }
    pango_layout_set_font_description(layout, FFontDesc);
    if (Bold != (pango_font_description_get_weight(FFontDesc) >= PANGO_WEIGHT_BOLD) ||
        Italic != (pango_font_description_get_style(FFontDesc) != PANGO_STYLE_NORMAL)) {
        PangoFontDescription* d = pango_font_description_copy(FFontDesc);
        pango_font_description_set_weight(d, Bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
        pango_font_description_set_style(d, Italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
        pango_layout_set_font_description(layout, d);
        pango_font_description_free(d);
    }
    PangoAttrList* attrs = nullptr;
    if (underline || strikeout) {
        attrs = pango_attr_list_new();
        pango_attr_list_insert(attrs, underline ? pango_attr_underline_new(PANGO_UNDERLINE_SINGLE)
                                                : pango_attr_strikethrough_new(TRUE));
    }
    pango_layout_set_attributes(layout, attrs);
    if (attrs)
        pango_attr_list_unref(attrs);
    pango_layout_set_text(layout, AText.data(), int(AText.size()));
    pango_layout_set_width(layout, Width);
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    pango_layout_set_alignment(layout, PangoAlignment(Align));
    FTextLayouts.push_front({std::move(key), layout});
    FTextLayoutIndex.emplace(FTextLayouts.front().Key, FTextLayouts.begin());
    return layout;
}

TvgRect TvgCanvasCairo::LayoutText(cairo_t* cr, const TvgRect& ARect, const std::string& AText, bool WordWrap,
                                   TvgTextAlign ATextAlign, TvgTextAlign AVTextAlign, TvgFontStyle Style,
                                   TvgPoint& Origin)
{
    UpdateTextContext(cr);
    const double w = double(ARect.Right) - ARect.Left, h = double(ARect.Bottom) - ARect.Top;
    // A layout box without width is unbounded, as it is for text without word wrap.
    const bool wrap = WordWrap && w > 0;
    const PangoAlignment align = ATextAlign == vgTextAlignCenter ? PANGO_ALIGN_CENTER
                                 : ATextAlign == vgTextAlignFar  ? PANGO_ALIGN_RIGHT
                                                                 : PANGO_ALIGN_LEFT;
    PangoLayout* layout =
        TextLayout(AText, wrap ? int(std::min(w * PANGO_SCALE, double(INT32_MAX))) : -1, int(align),
                   Style == vgFontBold || Style == vgFontBoldItalic, Style == vgFontItalic || Style == vgFontBoldItalic);
    FTextLayout = layout;
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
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

void TvgCanvasCairo::FillText(const TvgRect& ARect, const TvgRect&, const std::string& AText, bool WordWrap,
                              float AOpacity, TvgTextAlign ATextAlign, TvgTextAlign AVTextAlign)
{
    if (FFill->Style() == vgBrushNone || AText.empty() || !Drawable())
        return;
    EnsureTextObjects();
    cairo_t* cr = FContext.get();
    // Full opacity draws at 0.99, as the text of this library always has.
    const float opacity = AOpacity == 1 ? 0.99f : AOpacity;
    const bool scaled = MatrixFraction(FMatrix) != 0;
    if (scaled)
        SetTextQuality(false);
    TvgPoint origin;
    LayoutText(cr, ARect, AText, WordWrap, ATextAlign, AVTextAlign, FDrawStyle, origin);
    cairo_new_path(cr);
    cairo_move_to(cr, origin.X, origin.Y);
    if (FFill->Style() == vgBrushSolid) {
        const uint32_t c = vgApplyOpacity(FFill->GetSolidColor(), opacity);
        cairo_set_source_rgba(cr, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0,
                              (c >> 24) / 255.0);
        pango_cairo_show_layout(cr, FTextLayout);
    } else {
        // Other brushes fill the glyph outlines, laid out over ARect.
        pango_cairo_layout_path(cr, FTextLayout);
        FillCurrentPath(ARect, opacity);
    }
    cairo_new_path(cr);
    if (scaled)
        SetTextQuality(FFont->ClearType());
}

void TvgCanvasCairo::MeasureText(TvgRect& ARect, const TvgRect&, const std::string& AText, bool WordWrap,
                                 TvgTextAlign ATextAlign, TvgTextAlign AVTextAlign)
{
    if (!WordWrap)
        ARect.Right = ARect.Left;
    if (AText.empty())
        return;
    EnsureTextObjects();
    // Without a surface of its own the canvas measures on a scratch one.
    cairo_t* cr = Drawable() ? FContext.get() : nullptr;
    cairo_surface_t* scratchSurface = nullptr;
    if (!cr) {
        scratchSurface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
        cr = cairo_create(scratchSurface);
    }
    const bool scaled = MatrixFraction(FMatrix) != 0;
    if (scaled)
        SetTextQuality(false);
    TvgPoint origin;
    ARect = LayoutText(cr, ARect, AText, WordWrap, ATextAlign, AVTextAlign, FDrawStyle, origin);
    if (scaled)
        SetTextQuality(FFont->ClearType());
    if (scratchSurface) {
        cairo_destroy(cr);
        cairo_surface_destroy(scratchSurface);
    }
}

bool TvgCanvasCairo::TextToPath(TvgPathData& Path, const TvgRect& ARect, const std::string& AText, bool WordWrap,
                                TvgTextAlign ATextAlign, TvgTextAlign AVTextAlign)
{
    if (AText.empty())
        return false;
    EnsureTextObjects();
    if (!FamilyHasStyle(FFont->Style()))
        return false;
    Path.Clear();
    // Outlines in world units, free of any device hinting.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_t* cr = cairo_create(surface);
    SetTextQuality(false);
    TvgPoint origin;
    LayoutText(cr, ARect, AText, WordWrap, ATextAlign, AVTextAlign, FFont->Style(), origin);
    cairo_move_to(cr, origin.X, origin.Y);
    pango_cairo_layout_path(cr, FTextLayout);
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
            if (!(pt(1) == last))
                Path.LineTo(pt(1));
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
            if (open)
                Path.ClosePath();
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

bool TvgCanvasCairo::LoadFontFromStream(TStream& AStream)
{
    const int64_t size = AStream.Size();
    if (size <= 0)
        return false;
    std::vector<uint8_t> data(size_t(size), 0);
    AStream.ReadBuffer(data.data(), data.size());  // EReadError when the stream is not at its start
    if (!FPrivateFonts)
        FPrivateFonts = std::make_unique<TvgPrivateFonts>();
    // The family in use stays; the next font change may name the new one.
    return FPrivateFonts->Add(data);
}

std::vector<std::string> vgInstalledFamilies()
{
    std::vector<std::string> out;
    PangoFontMap* map = vgSharedFontMap();
    if (!map)
        return out;
    PangoFontFamily** families = nullptr;
    int count = 0;
    pango_font_map_list_families(map, &families, &count);
    for (int i = 0; i < count; ++i)
        if (const char* name = pango_font_family_get_name(families[i]))
            out.emplace_back(name);
    g_free(families);
    auto lower = [](std::string s) {
        std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        return s;
    };
    std::sort(out.begin(), out.end(), [&](const std::string& a, const std::string& b) { return lower(a) < lower(b); });
    out.erase(std::unique(out.begin(), out.end(), [&](const std::string& a, const std::string& b) {
                  return lower(a) == lower(b);
              }), out.end());
    return out;
}
