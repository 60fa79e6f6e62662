/*
 * Shows a hint window whose text may carry tags for bold, italic, underline, strike-out and
 * colour. DrawFormattedText does the layout for both passes: ShowHint measures with it through
 * CalcHintRect to size the window, and Paint draws with it through PaintTo, so the two passes must
 * use the same font and steps or the text would not match its window. ShowHint stores the caption,
 * replaces an earlier window and creates a canvas of the requested size, which Paint fills and
 * copies into the window's pixels. Window and canvas last until HideHint, which ShowHint also
 * calls.
 */
#include "FormattedHintWindow.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "EventLoop.h"
#include "TextCase.h"
#include "vg_canvas.h"
#include "vg_font.h"

namespace {

struct NamedColor {
    const char* Name;
    uint8_t R, G, B;
};

// ltgray and dkgray have no platform colour of those names; the two greys of the same palette serve.
constexpr NamedColor kColors[] = {
    {"black", 0, 0, 0},        {"maroon", 128, 0, 0},      {"green", 0, 128, 0},          {"olive", 128, 128, 0},
    {"navy", 0, 0, 128},       {"purple", 128, 0, 128},    {"teal", 0, 128, 128},         {"gray", 128, 128, 128},
    {"silver", 192, 192, 192}, {"red", 255, 0, 0},         {"lime", 0, 255, 0},           {"yellow", 255, 255, 0},
    {"blue", 0, 0, 255},       {"fuchsia", 255, 0, 255},   {"aqua", 0, 255, 255},         {"ltgray", 192, 192, 192},
    {"dkgray", 128, 128, 128}, {"white", 255, 255, 255},   {"moneygreen", 192, 220, 192}, {"skyblue", 166, 202, 240},
    {"cream", 255, 251, 240},  {"medgray", 160, 160, 164},
};

// These are flags, not counters: the first closing tag ends a style however often it was opened,
// and "/c" returns to the default colour, not to the one before.
struct FontState {
    bool Bold = false, Italic = false, Underline = false, StrikeOut = false;
    uint32_t Color = kHintText;
};

void ApplyFont(TvgCanvas& canvas, const FontState& f)
{
    // The font style is one of regular, bold, italic or both; lines are drawn by us.
    canvas.Font().SetStyle(f.Bold && f.Italic ? vgFontBoldItalic
                           : f.Bold           ? vgFontBold
                           : f.Italic         ? vgFontItalic
                                              : vgFontRegular);
}

// Takes the text between the angle brackets, in upper or lower case. An unknown tag changes
// nothing, and it is not drawn either, since the caller has already cut it out of the text.
void ApplyTag(std::string_view tag, FontState& f)
{
    std::string t(tag);
    for (char& c : t) c = AsciiLower(c);
    if (t == "b")
        f.Bold = true;
    else if (t == "/b")
        f.Bold = false;
    else if (t == "i")
        f.Italic = true;
    else if (t == "/i")
        f.Italic = false;
    else if (t == "u")
        f.Underline = true;
    else if (t == "/u")
        f.Underline = false;
    else if (t == "s")
        f.StrikeOut = true;
    else if (t == "/s")
        f.StrikeOut = false;
    else if (t == "/c")
        f.Color = kHintText;
    else if (t.rfind("c=", 0) == 0) {
        uint32_t c;
        // An unknown colour name leaves the current colour in force.
        if (HintColorOf(t.substr(2), c)) f.Color = c;
    }
}

}  // namespace

bool HintColorOf(std::string_view name, uint32_t& color)
{
    for (const NamedColor& c : kColors)
        if (EqualsNoCase(name, c.Name)) {
            // Alpha is always full: maroon (128, 0, 0) gives 0xFF800000. When no name matches, the
            // caller's variable is left untouched.
            color = 0xFF000000u | uint32_t(c.R) << 16 | uint32_t(c.G) << 8 | c.B;
            return true;
        }
    return false;
}

// Called before measuring and before painting, so that both work with the same widths.
void SetHintFont(TvgCanvas& canvas)
{
    canvas.Font().SetFamily("Tahoma");
    canvas.Font().SetSize(12);
    canvas.Font().SetStyle(vgFontRegular);
}

TFormattedHintWindow::TFormattedHintWindow() = default;

TFormattedHintWindow::~TFormattedHintWindow()
{
    // Detached first, so the window keeps no pointer to an object that is going away.
    if (window_) window_->SetClient(nullptr);
}

// Walks the text run by run, a run being the text up to the next tag, and each run word by word. x
// and y are offsets from the top left of rect. With kHintCalcRect nothing is drawn or added to
// words; instead the right and bottom of rect become the measured extent. Returns the top of the
// last line, 0 for a single line.
float TFormattedHintWindow::DrawFormattedText(TvgCanvas& canvas, const std::string& textIn, TvgRect& rect,
                                              unsigned flags, std::vector<THintWord>* words)
{
    // Tags change the canvas font, so the caller's font is kept here and put back at the end.
    TvgFont saved;
    saved.Assign(canvas.Font());
    FontState font;
    ApplyFont(canvas, font);
    // Measured once in regular style, so lines keep one height and blanks one width whatever tags
    // follow.
    const float lineHeight = canvas.TextHeight("\xC3\x85y");
    const float spaceWidth = canvas.TextWidth(" ");
    float width = rect.Right - rect.Left;
    float x = 0, y = 0, maxX = 0;
    // Holds a blank back until the next word, even across a tag: in "a <b>b</b>" it is read with
    // the first run and added only when "b" is placed.
    bool pendingSpace = false;
    const bool measure = (flags & kHintCalcRect) != 0;
    std::string_view text(textIn);
    while (!text.empty()) {
        const size_t lt = text.find('<');
        const std::string_view run = text.substr(0, lt);
        size_t pos = 0;
        while (pos < run.size()) {
            size_t end = pos;
            while (end < run.size() && run[end] != ' ' && run[end] != '\n') ++end;
            const std::string word(run.substr(pos, end - pos));
            const float cx = word.empty() ? 0 : canvas.TextWidth(word);
            width = std::max({width, cx, x + cx});
            // Blanks in a row make empty words; they add no space of their own.
            if (!word.empty() && x != 0 && pendingSpace) {
                x += spaceWidth;
                pendingSpace = false;
            }
            if (!word.empty() && !measure) {
                const TvgRect r{rect.Left + x, rect.Top + y, rect.Left + width, rect.Top + y + lineHeight};
                canvas.Fill().SetStyle(vgBrushSolid);
                canvas.Fill().SetSolidColor(font.Color);
                canvas.FillText(r, r, word, false, 1, vgTextAlignNear, vgTextAlignNear);
                canvas.Stroke().SetStyle(vgBrushSolid);
                canvas.Stroke().SetSolidColor(font.Color);
                canvas.StrokeThickness = 1;
                // Lines at half pixels stay crisp.
                if (font.Underline) {
                    const float ly = std::floor(rect.Top + y + lineHeight * 0.88f) + 0.5f;
                    canvas.DrawLine({rect.Left + x, ly}, {rect.Left + x + cx, ly}, 1);
                }
                if (font.StrikeOut) {
                    const float ly = std::floor(rect.Top + y + lineHeight * 0.55f) + 0.5f;
                    canvas.DrawLine({rect.Left + x, ly}, {rect.Left + x + cx, ly}, 1);
                }
                if (words)
                    words->push_back(
                        {word, x, y, cx, font.Bold, font.Italic, font.Underline, font.StrikeOut, font.Color});
            }
            x += cx;
            maxX = std::max(maxX, x);
            if (end < run.size()) {
                if (run[end] == ' ')
                    pendingSpace = true;
                else {
                    // A line feed at the very end still opens a line, so "a\n" measures two line
                    // heights.
                    y += lineHeight;
                    x = 0;
                }
                pos = end + 1;
            } else {
                pos = end;
            }
        }
        if (lt == std::string_view::npos) break;
        text.remove_prefix(lt + 1);
        const size_t gt = text.find('>');
        if (gt == std::string_view::npos) break;  // a "<" without ">" ends the text
        ApplyTag(text.substr(0, gt), font);
        // Needed in measuring mode too, as bold or italic words can differ in width from regular
        // ones.
        ApplyFont(canvas, font);
        text.remove_prefix(gt + 1);
    }
    if (measure) {
        // The widest line counts, not the last. Empty text gives no width but still one line
        // height.
        rect.Right = rect.Left + maxX;
        rect.Bottom = rect.Top + y + lineHeight;
    }
    canvas.Font().Assign(saved);
    return y;
}

TvgRect TFormattedHintWindow::CalcHintRect(TvgCanvas& canvas, int maxWidth, const std::string& hint)
{
    TvgRect r{0, 0, float(maxWidth), 0};
    DrawFormattedText(canvas, hint, r, kHintCalcRect | kHintWordBreak | kHintNoPrefix);
    // Rounded up to whole pixels plus room: a text of 100.4 by 14.5 gives 107 by 17, from which
    // ShowHint makes a window of 109 by 19.
    r.Right = std::ceil(r.Right) + 6;
    r.Bottom = std::ceil(r.Bottom) + 2;
    return r;
}

void TFormattedHintWindow::PaintTo(TvgCanvas& canvas)
{
    const TvgRect client{0, 0, float(canvas.Width()), float(canvas.Height())};
    canvas.Fill().SetStyle(vgBrushSolid);
    canvas.Fill().SetSolidColor(kHintBackground);
    canvas.FillRect(client, 0, 0, AllCorners, 1);
    canvas.Stroke().SetStyle(vgBrushSolid);
    canvas.Stroke().SetSolidColor(kHintBorder);
    canvas.StrokeThickness = 1;
    canvas.DrawRect({0.5f, 0.5f, client.Right - 0.5f, client.Bottom - 0.5f}, 0, 0, AllCorners, 1);
    TvgRect r{client.Left + 2, client.Top + 2, client.Right, client.Bottom};
    SetHintFont(canvas);
    // Cleared so that the list holds the words of the latest painting only.
    painted_.clear();
    DrawFormattedText(canvas, caption_, r, kHintWordBreak | kHintNoPrefix, &painted_);
}

void TFormattedHintWindow::ShowHint(const std::string& hint, int screenX, int screenY)
{
    if (!DefaultCanvasClass) return;
    TWindowSystem* ws = TEventLoop::Instance().Windows();
    // One pixel is enough, as this canvas only measures text.
    auto measure = DefaultCanvasClass->Create(1, 1);
    SetHintFont(*measure);
    const TvgRect r = CalcHintRect(*measure, 600, hint);
    // Two pixels of margin on the left and top come from the painting; the right and bottom edges
    // get the same room.
    const int w = int(r.Right) + 2, h = int(r.Bottom) + 2;
    caption_ = hint;
    // Comes before the check of the window system, so an old hint disappears even when no new
    // window can be made.
    HideHint();
    if (!ws) return;
    TWindowOptions opt;
    opt.Border = TWindowBorder::None;
    opt.NoActivate = true;
    opt.StayOnTop = true;
    opt.Left = screenX;
    opt.Top = screenY + 20;  // below the cursor
    opt.Width = w;
    opt.Height = h;
    // Kept on the display the cursor is on: a hint at the right or bottom edge would run off it.
    for (const TDisplayInfo& d : ws->Displays()) {
        if (!d.Bounds.Contains(screenX, screenY)) continue;
        const TWinRect& area = d.UsableBounds.Empty() ? d.Bounds : d.UsableBounds;
        // With the area's right edge at 1920, a width of 200 and the cursor at 1850, Left becomes
        // 1720. The outer max lets the left edge win when the hint is wider than the area.
        opt.Left = std::max(area.Left, std::min(opt.Left, area.Right - w));
        // With the bottom at 1080, a height of 40 and the cursor at 1050, Top would be 1070 and
        // the hint would end at 1110, so it moves up to 1006.
        if (opt.Top + h > area.Bottom) opt.Top = std::max(area.Top, screenY - h - 4);  // above the cursor
        break;
    }
    window_ = ws->CreateWindow(opt);
    window_->SetClient(this);
    canvas_ = DefaultCanvasClass->Create(w, h);
    window_->Show();
    window_->InvalidateAll();
}

void TFormattedHintWindow::HideHint()
{
    if (window_) {
        window_->SetClient(nullptr);
        window_.reset();
    }
    canvas_.reset();
}

// Redraws the whole hint whatever part was asked for.
void TFormattedHintWindow::Paint(const TWinRect& rect)
{
    (void)rect;
    if (!window_ || !canvas_) return;
    if (!canvas_->BeginScene()) return;
    canvas_->Clear(kHintBackground);
    PaintTo(*canvas_);
    canvas_->EndScene();
    // The copy covers only what window and canvas both have, so a client area of another size is
    // not overrun.
    const int w = std::min(window_->ClientWidth(), canvas_->Width());
    const int h = std::min(window_->ClientHeight(), canvas_->Height());
    uint32_t* dst = window_->Pixels();
    const uint32_t* src = canvas_->BufferBits();
    if (!dst || !src) return;
    // Copied row by row because the window's stride can differ from the canvas width; both count
    // pixels of four bytes.
    for (int y = 0; y < h; ++y)
        std::memcpy(dst + size_t(y) * window_->Stride(), src + size_t(y) * canvas_->Width(), size_t(w) * 4);
}

// The callbacks hold a plain pointer to this object, so they must not be called after it is
// destroyed.
THintPresenter TFormattedHintWindow::Presenter()
{
    THintPresenter p;
    p.Show = [this](const std::string& hint, int x, int y) { ShowHint(hint, x, y); };
    p.Hide = [this] { HideHint(); };
    return p;
}
