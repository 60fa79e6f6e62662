/*
 * Turns release note HTML into a scrollable picture on the canvas, with litehtml doing the parsing
 * and layout. Text goes through ValidUtf8 and is kept, then Build checks its nesting with Inspect
 * and creates the document, Layout renders it at the view's width, and PaintView draws it shifted
 * by the scroll position. Litehtml calls back into Container for fonts, measuring and drawing.
 * Container owns the fonts the document points to, and it has a canvas to draw on only while
 * PaintView runs. Added style sheets belong to the current page, so they must follow LoadHtml.
 */
#include "ReleaseNotesView.h"

#include <gumbo.h>
#include <litehtml.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "vg_canvas.h"

namespace {

// Our own defaults for the elements release notes use; the page's sheets and the added ones follow.
constexpr const char* kMasterCss = R"(
html { display: block; }
head, script, style, title, meta, link, noscript, template, iframe, object, embed { display: none; }
body { display: block; margin: 8px; }
div, p, section, article, header, footer, nav, main, aside, address, blockquote, figure, figcaption,
form, fieldset, center, dl, dd, dt, ol, ul, hr, pre, h1, h2, h3, h4, h5, h6 { display: block; }
p, dl, pre, blockquote, figure { margin-top: 1em; margin-bottom: 1em; }
blockquote, figure { margin-left: 40px; margin-right: 40px; }
dd { margin-left: 40px; }
h1 { font-size: 2em; margin: 0.67em 0; font-weight: bold; }
h2 { font-size: 1.5em; margin: 0.83em 0; font-weight: bold; }
h3 { font-size: 1.17em; margin: 1em 0; font-weight: bold; }
h4 { margin: 1.33em 0; font-weight: bold; }
h5 { font-size: 0.83em; margin: 1.67em 0; font-weight: bold; }
h6 { font-size: 0.67em; margin: 2.33em 0; font-weight: bold; }
ul, ol { margin-top: 1em; margin-bottom: 1em; padding-left: 40px; }
ul { list-style-type: disc; }
ol { list-style-type: decimal; }
ul ul, ol ul { list-style-type: circle; margin-top: 0; margin-bottom: 0; }
li { display: list-item; }
b, strong, th { font-weight: bold; }
i, em, cite, var, dfn { font-style: italic; }
u, ins { text-decoration: underline; }
s, strike, del { text-decoration: line-through; }
a { color: #1F6FD1; text-decoration: underline; }
code, kbd, samp, tt, pre { font-family: monospace; }
pre { white-space: pre; }
sub { vertical-align: sub; font-size: smaller; }
sup { vertical-align: super; font-size: smaller; }
small { font-size: smaller; }
big { font-size: larger; }
hr { border: 1px inset #C9D1DA; margin: 0.5em auto; }
br { display: block; }
table { display: table; border-spacing: 2px; }
thead { display: table-header-group; }
tbody { display: table-row-group; }
tfoot { display: table-footer-group; }
tr { display: table-row; }
td, th { display: table-cell; padding: 1px; }
caption { display: table-caption; text-align: center; }
img { display: inline-block; }
)";

// Packs the channels as 0xAARRGGBB, so an opaque #1F6FD1 becomes 0xFF1F6FD1.
uint32_t Argb(const litehtml::web_color& c)
{
    return uint32_t(c.alpha) << 24 | uint32_t(c.red) << 16 | uint32_t(c.green) << 8 | uint32_t(c.blue);
}

// Litehtml gives a corner and a size, the canvas wants edges: x 10 with width 30 becomes left 10,
// right 40.
TvgRect RectOf(const litehtml::position& p)
{
    return vgRect(float(p.x), float(p.y), float(p.x + p.width), float(p.y + p.height));
}

// The families we have: the page's Verdana and the generic names become DejaVu.
std::string FamilyFor(const std::string& list)
{
    // Only the first name of the list counts: "'Verdana', Arial" gives Verdana and so DejaVu Sans.
    // A first name that is not mapped below is returned in its own spelling, without trying the
    // rest of the list.
    std::string first = list.substr(0, list.find(','));
    // Quotes go before the trimming, so that blanks inside the quotes are trimmed as well.
    first.erase(std::remove_if(first.begin(), first.end(), [](char c) { return c == '"' || c == '\''; }), first.end());
    const auto b = first.find_first_not_of(" \t");
    const auto e = first.find_last_not_of(" \t");
    first = b == std::string::npos ? std::string() : first.substr(b, e - b + 1);
    std::string lower = first;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (lower.empty() || lower == "verdana" || lower == "sans-serif" || lower == "system-ui") return "DejaVu Sans";
    if (lower == "serif") return "DejaVu Serif";
    if (lower == "monospace") return "DejaVu Sans Mono";
    return first;
}

// Invalid UTF-8 sequences become U+FFFD: the text layout must never see broken text.
std::string ValidUtf8(const std::string& in)
{
    std::string out;
    out.reserve(in.size());
    const auto* s = reinterpret_cast<const unsigned char*>(in.data());
    const size_t n = in.size();
    for (size_t i = 0; i < n;) {
        // The lead byte gives the sequence's length and its top bits. A stray continuation byte or
        // an impossible lead byte matches no case, keeps len 0 and is rejected below.
        const unsigned char c = s[i];
        size_t len = 0;
        uint32_t cp = 0;
        if (c < 0x80)
            len = 1, cp = c;
        else if ((c & 0xE0) == 0xC0)
            len = 2, cp = c & 0x1F;
        else if ((c & 0xF0) == 0xE0)
            len = 3, cp = c & 0x0F;
        else if ((c & 0xF8) == 0xF0)
            len = 4, cp = c & 0x07;
        // The length is checked against the end first, so a sequence cut off at the end of the
        // input never reads past it.
        bool ok = len > 0 && i + len <= n;
        for (size_t k = 1; ok && k < len; ++k) {
            ok = (s[i + k] & 0xC0) == 0x80;
            cp = cp << 6 | (s[i + k] & 0x3F);
        }
        // Well-formed bytes can still be invalid: overlong forms (C0 80), values above U+10FFFF
        // and UTF-16 surrogates. NUL is replaced too, since the page is later passed on as a C
        // string and would end there.
        ok = ok && !(len == 2 && cp < 0x80) && !(len == 3 && cp < 0x800) &&
             !(len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) && !(cp >= 0xD800 && cp <= 0xDFFF) && cp != 0;
        if (ok) {
            out.append(in, i, len);
            i += len;
        } else {
            out += "\xEF\xBF\xBD";
            // Only one byte is skipped, so a valid character right after a broken sequence
            // survives: E2 82 41 gives two U+FFFD and then "A".
            ++i;
        }
    }
    return out;
}

// Makes plain text fit between tags, where Build puts it. Quotes stay as they are, so the result
// is not meant for attribute values. Going character by character means an ampersand added here is
// not escaped again.
std::string Escape(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '&': out += "&amp;"; break;
        default: out += c;
        }
    }
    return out;
}

// Walks the parsed tree without recursion: the deepest element nesting and the text in order.
struct TreeFacts {
    // The root element counts as 1; text nodes and skipped subtrees do not add to it.
    int Depth = 0;
    std::string Text;
};
// An explicit stack replaces recursion, so the depth of the page cannot exhaust the call stack in
// this walk, which decides whether the recursive layout may run. If the parser returns nothing,
// the result is depth 0 and no text.
TreeFacts Inspect(const std::string& html)
{
    TreeFacts facts;
    GumboOutput* out = gumbo_parse_with_options(&kGumboDefaultOptions, html.data(), html.size());
    if (!out) return facts;
    std::vector<std::pair<const GumboNode*, int>> stack{{out->root, 1}};
    while (!stack.empty()) {
        const auto [node, depth] = stack.back();
        stack.pop_back();
        if (node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_WHITESPACE || node->type == GUMBO_NODE_CDATA) {
            facts.Text += node->v.text.text;
            continue;
        }
        if (node->type != GUMBO_NODE_ELEMENT && node->type != GUMBO_NODE_TEMPLATE) continue;
        const GumboTag tag = node->v.element.tag;
        // The whole subtree is left out, for the depth as well as for the text, since its children
        // are never pushed.
        if (tag == GUMBO_TAG_SCRIPT || tag == GUMBO_TAG_STYLE || tag == GUMBO_TAG_HEAD) continue;
        // A line break before these elements keeps their texts apart; Build later makes one
        // paragraph of each line.
        if (tag == GUMBO_TAG_P || tag == GUMBO_TAG_BR || tag == GUMBO_TAG_LI || tag == GUMBO_TAG_DIV ||
            (tag >= GUMBO_TAG_H1 && tag <= GUMBO_TAG_H6))
            facts.Text += "\n";
        facts.Depth = std::max(facts.Depth, depth);
        const GumboVector& children = node->v.element.children;
        // Children are pushed last to first, so the first one is popped next and the text comes
        // out in document order. Counting down to 1 and using i - 1 keeps the unsigned index from
        // wrapping when there are no children.
        for (unsigned i = children.length; i > 0; --i)
            stack.emplace_back(static_cast<const GumboNode*>(children.data[i - 1]), depth + 1);
    }
    // The nodes and their strings belong to the parser's output; the text was copied into facts,
    // so it outlives this call.
    gumbo_destroy_output(&kGumboDefaultOptions, out);
    return facts;
}

// What litehtml holds as an opaque font handle. Ascent and Height are whole pixels, measured once
// in create_font and used again when drawing, so drawn text lines up with the layout.
struct FontHandle {
    std::string Family;
    float Size = 14;
    TvgFontStyle Style = vgFontRegular;
    unsigned Decoration = 0;
    int Ascent = 0, Height = 0;
};

}  // namespace

// Litehtml's host: it answers questions about fonts and the viewport and draws what the document
// asks for. Measuring uses a small canvas of its own, because layout happens outside painting,
// when Target is null.
class TReleaseNotesView::Container final : public litehtml::document_container {
public:
    Container()
    {
        FContext.load_master_stylesheet(kMasterCss);
        // Without a canvas class there is nothing to measure with, and the font methods fall back
        // to estimates from the font size.
        FMeasure = DefaultCanvasClass ? DefaultCanvasClass->Create(8, 8) : nullptr;
    }

    litehtml::context FContext;
    litehtml::document::ptr Document;
    std::unique_ptr<TvgCanvas> FMeasure;
    TvgCanvas* Target = nullptr;  // the canvas being drawn on
    int Width = 0, Height = 0;
    // Each font is allocated separately, so the address given out as a handle stays valid when the
    // vector grows.
    std::vector<std::unique_ptr<FontHandle>> Fonts;

    static void Apply(TvgCanvas& c, const FontHandle& f)
    {
        c.Font().SetFamily(f.Family);
        c.Font().SetSize(f.Size);
        c.Font().SetStyle(f.Style);
    }

    // Builds the font and reports its metrics. The height is at least 1.2 times the size, or the
    // measured height if greater, and the extra is split evenly above and below. Size 14 with
    // nothing taller measured gives height 17, ascent 13 and descent 4; a measured height of 20
    // gives ascent 15 and descent 5.
    litehtml::uint_ptr create_font(const litehtml::tchar_t* faceName, int size, int weight, litehtml::font_style italic,
                                   unsigned int decoration, litehtml::font_metrics* fm) override
    {
        auto f = std::make_unique<FontHandle>();
        f->Family = FamilyFor(faceName ? faceName : "");
        f->Size = float(std::clamp(size, 1, 400));
        const bool bold = weight >= 600;
        const bool it = italic == litehtml::fontStyleItalic;
        f->Style = bold && it ? vgFontBoldItalic : bold ? vgFontBold : it ? vgFontItalic : vgFontRegular;
        f->Decoration = decoration;
        float height = f->Size * 1.2f;
        if (FMeasure) {
            Apply(*FMeasure, *f);
            height = std::max(height, FMeasure->TextHeight("Xg"));
        }
        f->Height = int(std::ceil(height));
        f->Ascent = int(std::round(f->Size * 0.95f + (height - f->Size * 1.2f) / 2));
        if (fm) {
            fm->height = f->Height;
            fm->ascent = f->Ascent;
            fm->descent = f->Height - f->Ascent;
            fm->x_height = int(std::round(f->Size * 0.53f));
            // Spaces need drawing only when underlined, so that the line runs on between words.
            fm->draw_spaces = (decoration & litehtml::font_decoration_underline) != 0;
        }
        Fonts.push_back(std::move(f));
        return reinterpret_cast<litehtml::uint_ptr>(Fonts.back().get());
    }
    void delete_font(litehtml::uint_ptr) override {}  // freed with the container
    int text_width(const litehtml::tchar_t* text, litehtml::uint_ptr hFont) override
    {
        const auto* f = reinterpret_cast<const FontHandle*>(hFont);
        if (!f || !text || !*text) return 0;
        // The estimate is half the font size for each byte: four letters at size 14 are 28 pixels
        // wide.
        if (!FMeasure) return int(std::strlen(text) * f->Size / 2);
        Apply(*FMeasure, *f);
        // Rounded up, so the box litehtml reserves is not narrower than the measured text.
        return int(std::ceil(FMeasure->TextWidth(text)));
    }
    void draw_text(litehtml::uint_ptr, const litehtml::tchar_t* text, litehtml::uint_ptr hFont,
                   litehtml::web_color color, const litehtml::position& pos) override
    {
        const auto* f = reinterpret_cast<const FontHandle*>(hFont);
        if (!Target || !f || !text) return;
        Apply(*Target, *f);
        Target->Fill().SetStyle(vgBrushSolid);
        Target->Fill().SetSolidColor(Argb(color));
        // The box is one font size wider than the layout's, so small differences between measured
        // and drawn width do not cut off the last letter.
        const TvgRect r =
            vgRect(float(pos.x), float(pos.y), float(pos.x + pos.width + f->Size), float(pos.y + f->Height));
        Target->FillText(r, r, text, false, 1, vgTextAlignNear, vgTextAlignNear);
        if (f->Decoration & (litehtml::font_decoration_underline | litehtml::font_decoration_linethrough)) {
            Target->Stroke().SetStyle(vgBrushSolid);
            Target->Stroke().SetSolidColor(Argb(color));
            // The line grows with the text but never gets thinner than a pixel: size 14 gives 1,
            // size 28 gives 2.
            Target->StrokeThickness = std::max(1.0f, f->Size / 14);
            // An underline sits 1.5 pixels below the baseline, a strike-through slightly below the
            // middle of the line height.
            const float y = (f->Decoration & litehtml::font_decoration_underline) ? float(pos.y + f->Ascent) + 1.5f
                                                                                  : float(pos.y) + f->Height * 0.55f;
            Target->DrawLine({float(pos.x), y}, {float(pos.x + pos.width), y}, 1);
        }
    }
    // At 96 pixels per inch, 12 pt is 16 px. Multiplying first keeps the precision: 10 pt gives
    // 13, where dividing first would give 0.
    int pt_to_px(int pt) const override { return pt * 96 / 72; }
    int get_default_font_size() const override { return 14; }
    const litehtml::tchar_t* get_default_font_name() const override { return "DejaVu Sans"; }
    void draw_list_marker(litehtml::uint_ptr, const litehtml::list_marker& marker) override
    {
        if (!Target) return;
        Target->Fill().SetStyle(vgBrushSolid);
        Target->Fill().SetSolidColor(Argb(marker.color));
        Target->Stroke().SetStyle(vgBrushSolid);
        Target->Stroke().SetSolidColor(Argb(marker.color));
        Target->StrokeThickness = 1;
        const TvgRect r = RectOf(marker.pos);
        switch (marker.marker_type) {
        case litehtml::list_style_type_circle: Target->DrawEllipse(r, 1); break;
        case litehtml::list_style_type_square: Target->FillRect(r, 0, 0, TvgCorners{}, 1); break;
        case litehtml::list_style_type_none: break;
        // All these kinds draw the item's index and a dot, such as "12.".
        case litehtml::list_style_type_decimal:
        case litehtml::list_style_type_decimal_leading_zero:
        case litehtml::list_style_type_lower_alpha:
        case litehtml::list_style_type_upper_alpha:
        case litehtml::list_style_type_lower_latin:
        case litehtml::list_style_type_upper_latin:
        case litehtml::list_style_type_lower_roman:
        case litehtml::list_style_type_upper_roman:
            if (const auto* f = reinterpret_cast<const FontHandle*>(marker.font)) {
                Apply(*Target, *f);
                const std::string text = std::to_string(marker.index) + ".";
                const float w = FMeasure ? (Apply(*FMeasure, *f), FMeasure->TextWidth(text)) : f->Size;
                // Puts the baseline one pixel above the bottom of the marker's box.
                const float top = r.Bottom - float(f->Ascent) - 1;
                // The text starts its own width plus 4 to the left of the box's right edge, so
                // longer numbers grow to the left, away from the item's text.
                const TvgRect t = vgRect(r.Right - w - 4, top, r.Right + 2, top + float(f->Height));
                Target->FillText(t, t, text, false, 1, vgTextAlignNear, vgTextAlignNear);
            }
            break;
        default: Target->FillEllipse(r, 1); break;
        }
    }
    // Nothing is loaded from anywhere: images keep no size and are not drawn.
    void load_image(const litehtml::tchar_t*, const litehtml::tchar_t*, bool) override {}
    void get_image_size(const litehtml::tchar_t*, const litehtml::tchar_t*, litehtml::size& sz) override
    {
        sz.width = sz.height = 0;
    }
    // Paints the background colour only; a fully transparent one, as on elements with no
    // background set, costs no drawing.
    void draw_background(litehtml::uint_ptr, const litehtml::background_paint& bg) override
    {
        if (!Target || bg.color.alpha == 0) return;
        Target->Fill().SetStyle(vgBrushSolid);
        Target->Fill().SetSolidColor(Argb(bg.color));
        Target->FillRect(RectOf(bg.clip_box), 0, 0, TvgCorners{}, 1);
    }
    void draw_borders(litehtml::uint_ptr, const litehtml::borders& b, const litehtml::position& p, bool) override
    {
        if (!Target) return;
        // Each side is a filled strip, and every style except none and hidden is drawn solid.
        auto side = [this](const litehtml::border& s, const TvgRect& r) {
            if (s.width <= 0 || s.style == litehtml::border_style_none || s.style == litehtml::border_style_hidden ||
                s.color.alpha == 0)
                return;
            Target->Fill().SetStyle(vgBrushSolid);
            Target->Fill().SetSolidColor(Argb(s.color));
            Target->FillRect(r, 0, 0, TvgCorners{}, 1);
        };
        const float l = float(p.x), t = float(p.y), r = float(p.x + p.width), btm = float(p.y + p.height);
        // The strips lie inside the box and overlap at the corners, where the later side covers
        // the earlier. For a box from y 10 to 30, a bottom border of 2 fills 28 to 30.
        side(b.top, vgRect(l, t, r, t + float(b.top.width)));
        side(b.bottom, vgRect(l, btm - float(b.bottom.width), r, btm));
        side(b.left, vgRect(l, t, l + float(b.left.width), btm));
        side(b.right, vgRect(r - float(b.right.width), t, r, btm));
    }
    void set_caption(const litehtml::tchar_t*) override {}
    void set_base_url(const litehtml::tchar_t*) override {}
    void link(const std::shared_ptr<litehtml::document>&, const litehtml::element::ptr&) override {}
    void on_anchor_click(const litehtml::tchar_t*, const litehtml::element::ptr&) override {}
    void set_cursor(const litehtml::tchar_t*) override {}
    // Works byte by byte and leaves other transforms, such as capitalize, alone. The cast to
    // unsigned char is needed because the character functions are undefined for negative values.
    void transform_text(litehtml::tstring& text, litehtml::text_transform tt) override
    {
        if (tt == litehtml::text_transform_uppercase)
            for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
        else if (tt == litehtml::text_transform_lowercase)
            for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
    }
    // Style sheets of other files or servers are never read.
    void import_css(litehtml::tstring& text, const litehtml::tstring&, litehtml::tstring&) override { text.clear(); }
    // Clips asked for by the page are ignored; drawing is limited by the clip PaintView sets on
    // the canvas.
    void set_clip(const litehtml::position&, const litehtml::border_radiuses&, bool, bool) override {}
    void del_clip() override {}
    // Reports the size that Layout last copied from the view.
    void get_client_rect(litehtml::position& client) const override
    {
        client.x = client.y = 0;
        client.width = Width;
        client.height = Height;
    }
    std::shared_ptr<litehtml::element> create_element(const litehtml::tchar_t*, const litehtml::string_map&,
                                                      const std::shared_ptr<litehtml::document>&) override
    {
        // Null tells litehtml to create its own built-in element for the tag.
        return nullptr;
    }
    void get_media_features(litehtml::media_features& media) const override
    {
        media.type = litehtml::media_type_screen;
        media.width = media.device_width = Width;
        media.height = media.device_height = Height;
        media.color = 8;
        media.monochrome = 0;
        media.color_index = 256;
        // Matches the 96 pixels per inch that pt_to_px uses.
        media.resolution = 96;
    }
    void get_language(litehtml::tstring& language, litehtml::tstring& culture) const override
    {
        language = "en";
        culture.clear();
    }
};

TReleaseNotesView::TReleaseNotesView() : FContainer(std::make_unique<Container>()) {}

TReleaseNotesView::~TReleaseNotesView() = default;

void TReleaseNotesView::Navigate(const std::string& Path)
{
    std::string html;
    if (!Path.empty()) {
        // Binary mode passes the bytes on unchanged. A file that does not open leaves the text
        // empty, and LoadHtml still runs and reports completion.
        std::ifstream in(Path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        html = text.str();
    }
    LoadHtml(html);
}

void TReleaseNotesView::LoadHtml(const std::string& Html)
{
    // The cut comes before the check, because it can fall inside a multi-byte character; ValidUtf8
    // then replaces the leftover bytes.
    FHtml = ValidUtf8(Html.size() > kMaxBytes ? Html.substr(0, kMaxBytes) : Html);
    FStyleSheets.clear();
    FScrollTop = 0;
    Build();
    // Comes last, so a handler finds the finished page and can call AddStyleSheet. That rebuilds
    // the page without firing this event, so the handler does not trigger itself.
    if (OnDocumentComplete) OnDocumentComplete();
}

// Parses and lays out the whole page again for each sheet. The scroll position is kept, as far as
// the new height allows.
void TReleaseNotesView::AddStyleSheet(const std::string& Css)
{
    FStyleSheets.push_back(ValidUtf8(Css));
    Build();
}

void TReleaseNotesView::Build()
{
    Container& c = *FContainer;
    // The document goes first, since it holds raw pointers to the fonts cleared on the next line.
    c.Document.reset();
    c.Fonts.clear();
    FPlainText = false;
    std::string html = FHtml;
    // The layout follows nesting recursively: a page nested deeper than a release note ever is
    // shows its text instead of taking the program down.
    const TreeFacts facts = Inspect(html);
    // The html element is 1 and body 2, so 254 nested divs in the body reach 256 and are still
    // laid out; one more switches to plain text.
    if (facts.Depth > kMaxDepth) {
        FPlainText = true;
        std::string body;
        std::istringstream lines(facts.Text);
        // Blank lines are dropped and each remaining line is escaped, so text that looks like a
        // tag stays text. The new page is only three levels deep, and the added style sheets still
        // apply to it.
        for (std::string line; std::getline(lines, line);)
            if (line.find_first_not_of(" \t\r") != std::string::npos) body += "<p>" + Escape(line) + "</p>";
        html = "<html><body>" + body + "</body></html>";
    }
    litehtml::css user;
    std::string sheets;
    for (const auto& s : FStyleSheets) sheets += s + "\n";
    try {
        if (!sheets.empty()) {
            user.parse_stylesheet(sheets.c_str(), nullptr, nullptr, litehtml::media_query_list::ptr());
            // Litehtml applies selectors in their stored order, so they must be sorted by priority
            // after parsing for the cascade to come out right.
            user.sort_selectors();
        }
        c.Document =
            litehtml::document::createFromUTF8(html.c_str(), &c, &c.FContext, sheets.empty() ? nullptr : &user);
    } catch (...) {
        // A page that fails here leaves no document: its height is 0 and PaintView draws nothing.
        c.Document.reset();
    }
    // The new document has not been rendered yet, so the remembered width must not match even if
    // the view's size is unchanged.
    FLaidOutWidth = -1;
    Layout();
}

void TReleaseNotesView::Layout()
{
    Container& c = *FContainer;
    c.Width = Width();
    c.Height = Height();
    // Line breaks depend on the width alone, so an unchanged width needs no new render. A view
    // without a width yet waits here until SetBounds gives it one.
    if (!c.Document || Width() <= 0 || Width() == FLaidOutWidth) return;
    FLaidOutWidth = Width();
    try {
        c.Document->render(Width());
    } catch (...) {
        c.Document.reset();
    }
    // Moves nothing by itself, but pulls the scroll position back into range if the page became
    // shorter.
    ScrollBy(0);
}

void TReleaseNotesView::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    // The base class goes first, because Layout reads the new size through Width and Height.
    TvgHostedView::SetBounds(ALeft, ATop, AWidth, AHeight);
    Layout();
}

int TReleaseNotesView::ContentHeight() const { return FContainer->Document ? FContainer->Document->height() : 0; }

void TReleaseNotesView::ScrollBy(int Dy)
{
    // With a page of 1000 and a view of 300 the limit is 700, so scrolling by 100 from 650 stops
    // at 700. A page shorter than the view stays at 0.
    const int most = std::max(0, ContentHeight() - Height());
    FScrollTop = std::clamp(FScrollTop + Dy, 0, most);
}

// Parses the kept HTML again rather than asking the document, so it works before any layout and
// also when no document could be built.
std::string TReleaseNotesView::VisibleText() const { return Inspect(FHtml).Text; }

void TReleaseNotesView::PaintView(TvgCanvas* Canvas, const TvgRect& ARect)
{
    Container& c = *FContainer;
    if (!Canvas) return;
    const int w = int(ARect.Right - ARect.Left), h = int(ARect.Bottom - ARect.Top);
    // The page has to be laid out for the area it is drawn into, so a different size is taken over
    // before drawing.
    if (w != Width() || h != Height()) SetBounds(Left(), Top(), w, h);
    if (!c.Document) return;
    const uint32_t state = Canvas->SaveCanvas();
    Canvas->IntersectClipRect(ARect);
    c.Target = Canvas;
    litehtml::position clip;
    clip.x = int(ARect.Left);
    clip.y = int(ARect.Top);
    clip.width = w;
    clip.height = h;
    try {
        // Scrolling moves the page's origin up by FScrollTop while the clip stays on the view's
        // area, in canvas coordinates, so litehtml can pass over what lies outside.
        c.Document->draw(0, int(ARect.Left), int(ARect.Top) - FScrollTop, &clip);
    } catch (...) {
    }
    // Reached even when drawing throws, so no canvas pointer outlives this call and the saved
    // canvas state is restored.
    c.Target = nullptr;
    Canvas->RestoreCanvas(state);
}
