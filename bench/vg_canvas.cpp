// A screenful (890 x 640) of typical page content drawn through the canvas and the same drawing
// done with Cairo and Pango directly; prints the ratio of the two times.
#include <benchmark/benchmark.h>
#include <pango/pangocairo.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>

#include "vg_backend.h"
#include "vg_canvas.h"
#include "vg_canvas_cairo.h"
#include "vg_text_pango.h"

namespace {

// Draws one fixed page in two ways and compares the real time per page. Page holds the geometry
// and the icon pixels; DrawWithCanvas sends them through the canvas, while Direct issues matching
// Cairo and Pango calls on its own image surface. Setup stays outside the timed loops, so fonts,
// surfaces and the canvas are reused from page to page. A change to a colour, size or order on one
// side needs the same change on the other, or the ratio compares different work.
constexpr int kWidth = 890, kHeight = 640;

// The point is the top left corner of a text box that both drawing routines take as 20 high.
struct Label {
    float x, y;
    std::string text;
};

// The page: panels, labels, a few paths and icons.
struct Page {
    std::vector<TvgRect> panels;
    std::vector<Label> labels;
    std::vector<TvgPolygon> paths;
    std::vector<TvgRect> icons;
    TvgBitmap icon{32, 32};

    Page()
    {
        // Eight columns and five rows of 100 x 40 panels. Panel 9 is in column 1 of row 1, so it
        // spans 120 to 220 across and 130 to 170 down.
        for (int i = 0; i < 40; ++i)
            panels.push_back({float(10 + (i % 8) * 110), float(10 + (i / 8) * 120), float(110 + (i % 8) * 110),
                              float(50 + (i / 8) * 120)});
        // 25 rows of eight. The last label starts at 782, 607, so its box still ends inside the
        // page.
        for (int i = 0; i < 200; ++i)
            labels.push_back(
                {float(12 + (i % 8) * 110), float(55 + (i / 8) * 23), "Module " + std::to_string(i) + " output"});
        // Four corners and then the ClosePolygon marker, which is not a point to draw;
        // Direct::Draw relies on it being the last entry.
        for (int i = 0; i < 6; ++i)
            paths.push_back({{float(100 + i * 120), 580},
                             {float(140 + i * 120), 560},
                             {float(180 + i * 120), 620},
                             {float(120 + i * 120), 630},
                             ClosePolygon});
        // The targets are 24 x 24 and the bitmap is 32 x 32, so each icon is scaled by 0.75.
        for (int i = 0; i < 12; ++i)
            icons.push_back({float(20 + i * 70), 590, float(44 + i * 70), 614});
        // A chequerboard of 4 x 4 squares: x = 5, y = 0 gives 1 + 0, which is odd and takes the
        // first colour. The index counts on rows of exactly 32 pixels with no padding.
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                icon.StartLine()[y * 32 + x] = ((x / 4 + y / 4) % 2) ? 0xFF3070C0 : 0xC0E0E0E0;
        // The pixels were written straight into memory, so the bitmap has to be told that they
        // changed.
        icon.NeedUpdate = true;
    }
};

void DrawWithCanvas(TvgCanvas& c, Page& page)
{
    c.BeginScene();
    c.SetMatrix(IdentityMatrix);
    c.Clear(0xFFF4F4F4);
    // The canvas keeps its brush between pages and the previous page ended with a solid fill, so
    // the gradient style is chosen again each time.
    c.Fill().SetStyle(vgBrushGradient);
    c.Stroke().SetSolidColor(0xFF506070);
    c.StrokeThickness = 1;
    for (const TvgRect& r : page.panels) {
        c.FillRect(r, 5, 5, AllCorners, 1);
        c.DrawRect(r, 5, 5, AllCorners, 1);
    }
    // Text and paths need a plain colour, so the gradient is switched off once the panels are
    // done.
    c.Fill().SetStyle(vgBrushSolid);
    c.Fill().SetSolidColor(0xFF202020);
    for (const Label& l : page.labels)
        c.FillText({l.x, l.y, l.x + 105, l.y + 20}, {}, l.text, false, 1, vgTextAlignNear, vgTextAlignCenter);
    c.Fill().SetSolidColor(0xFF40A040);
    for (const TvgPolygon& p : page.paths) {
        c.FillPolygon(p, 1);
        c.DrawPolygon(p, 1);
    }
    for (const TvgRect& r : page.icons)
        c.DrawBitmap(page.icon, {0, 0, 32, 32}, r, 1, false);
    c.EndScene();
}

// Splits 0xAARRGGBB into the 0 to 1 channels Cairo expects, not multiplied by alpha: 0xFF506070
// gives about 0.31, 0.38, 0.44 and alpha 1.
void SetSource(cairo_t* cr, uint32_t c)
{
    cairo_set_source_rgba(cr, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0,
                          (c >> 24) / 255.0);
}

// Leaves a closed path for the caller to fill or stroke, running clockwise from the left edge.
// Each corner is one Bezier curve close to a quarter circle, with its control points k away from
// the corner; for a radius of 5, k is about 2.24. Both sides of the rectangle must be at least
// twice the radius, or the straight edges would run backwards.
void RoundRect(cairo_t* cr, const TvgRect& r, double rad)
{
    const double k = rad * 0.4477152502;
    cairo_new_path(cr);
    cairo_move_to(cr, r.Left, r.Top + rad);
    cairo_curve_to(cr, r.Left, r.Top + k, r.Left + k, r.Top, r.Left + rad, r.Top);
    cairo_line_to(cr, r.Right - rad, r.Top);
    cairo_curve_to(cr, r.Right - k, r.Top, r.Right, r.Top + k, r.Right, r.Top + rad);
    cairo_line_to(cr, r.Right, r.Bottom - rad);
    cairo_curve_to(cr, r.Right, r.Bottom - k, r.Right - k, r.Bottom, r.Right - rad, r.Bottom);
    cairo_line_to(cr, r.Left + rad, r.Bottom);
    cairo_curve_to(cr, r.Left + k, r.Bottom, r.Left, r.Bottom - k, r.Left, r.Bottom - rad);
    cairo_close_path(cr);
}

// The same page with Cairo and Pango alone: the cost of the libraries themselves.
struct Direct {
    // The surface draws into this memory without owning it. The vector must not be resized while
    // the surface exists, and it outlives it because the destructor body runs before the members
    // go.
    std::vector<uint32_t> pixels = std::vector<uint32_t>(size_t(kWidth) * kHeight);
    cairo_surface_t* surface;
    cairo_t* cr;
    PangoContext* context;
    PangoLayout* layout;
    PangoFontDescription* font;
    cairo_surface_t* icon;

    explicit Direct(Page& page)
    {
        surface = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels.data()),
                                                      CAIRO_FORMAT_ARGB32, kWidth, kHeight, kWidth * 4);
        cr = cairo_create(surface);
        context = pango_font_map_create_context(vgSharedFontMap());
        cairo_font_options_t* options = cairo_font_options_create();  // as the canvas sets them
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
        // The context takes a copy of the options, so they can be destroyed at once.
        pango_cairo_context_set_font_options(context, options);
        cairo_font_options_destroy(options);
        layout = pango_layout_new(context);
        font = pango_font_description_from_string("Tahoma");
        // An absolute size is in device units, not points: 11 pixels, stored as 11 * 1024.
        pango_font_description_set_absolute_size(font, 11 * PANGO_SCALE);
        pango_layout_set_font_description(layout, font);
        // Wraps the page's own pixels without copying them, so the page has to outlive this
        // object; the benchmark declares it first for that reason.
        icon = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(page.icon.StartLine()),
                                                   CAIRO_FORMAT_ARGB32, 32, 32, 32 * 4);
    }
    ~Direct()
    {
        cairo_surface_destroy(icon);
        pango_font_description_free(font);
        g_object_unref(layout);
        g_object_unref(context);
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }

    void Draw(Page& page)
    {
        cairo_set_source_rgb(cr, 0xF4 / 255.0, 0xF4 / 255.0, 0xF4 / 255.0);
        cairo_paint(cr);
        cairo_set_line_width(cr, 1);
        for (const TvgRect& r : page.panels) {
            RoundRect(cr, r, 5);
            // Both ends share the same x, so the gradient runs straight down, from black at the
            // top to white at the bottom.
            cairo_pattern_t* g = cairo_pattern_create_linear(r.Left, r.Top, r.Left, r.Bottom);
            cairo_pattern_add_color_stop_rgba(g, 0, 0, 0, 0, 1);
            cairo_pattern_add_color_stop_rgba(g, 1, 1, 1, 1, 1);
            cairo_set_source(cr, g);
            // Keeps the path for the outline; the stroke below then uses it up.
            cairo_fill_preserve(cr);
            // The context holds its own reference to the pattern, so dropping ours here only
            // prevents a leak.
            cairo_pattern_destroy(g);
            SetSource(cr, 0xFF506070);
            cairo_stroke(cr);
        }
        SetSource(cr, 0xFC202020);
        // Once is enough for all the labels, because the transformation does not change between
        // them.
        pango_cairo_update_context(cr, context);
        for (const Label& l : page.labels) {
            pango_layout_set_text(layout, l.text.data(), int(l.text.size()));
            PangoRectangle logical;
            pango_layout_get_extents(layout, nullptr, &logical);
            // Centres the line in the 20 high box. Extents come in Pango units, so a height of
            // 13312 is 13 pixels and moves the text down by 3.5.
            cairo_move_to(cr, l.x, l.y + (20 - logical.height / double(PANGO_SCALE)) / 2);
            pango_cairo_show_layout(cr, layout);
        }
        for (const TvgPolygon& p : page.paths) {
            cairo_new_path(cr);
            cairo_move_to(cr, p[0].X, p[0].Y);
            // Stops before the last entry, the closing marker: with five entries, i runs from 1 to
            // 3.
            for (size_t i = 1; i + 1 < p.size(); ++i)
                cairo_line_to(cr, p[i].X, p[i].Y);
            cairo_close_path(cr);
            SetSource(cr, 0xFF40A040);
            cairo_fill_preserve(cr);
            SetSource(cr, 0xFF506070);
            cairo_stroke(cr);
        }
        for (const TvgRect& r : page.icons) {
            // The clip and the scale of one icon would otherwise carry over to the next icon and
            // to the next page.
            cairo_save(cr);
            // The clip is set in page coordinates, so it has to come before the translation and
            // the scaling.
            cairo_rectangle(cr, r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
            cairo_clip(cr);
            cairo_translate(cr, r.Left, r.Top);
            cairo_scale(cr, (r.Right - r.Left) / 32.0, (r.Bottom - r.Top) / 32.0);
            cairo_set_source_surface(cr, icon, 0, 0);
            // Repeats the edge pixels outwards, so that filtering at the border does not mix in
            // transparency.
            cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
            cairo_paint(cr);
            cairo_restore(cr);
        }
        // Finishes pending drawing into the pixel memory, so its cost falls inside the timed
        // iteration.
        cairo_surface_flush(surface);
    }
};

void BM_PageThroughCanvas(benchmark::State& state)
{
    vgStartBackend();
    Page page;
    auto canvas = DefaultCanvasClass->Create(kWidth, kHeight);
    for (auto _ : state)
        DrawWithCanvas(*canvas, page);
    vgStopBackend();
}
BENCHMARK(BM_PageThroughCanvas)->Unit(benchmark::kMillisecond);

void BM_PageWithCairoAndPango(benchmark::State& state)
{
    // Needed on this side too, although nothing goes through the canvas: Direct takes its font map
    // from vgSharedFontMap.
    vgStartBackend();
    Page page;
    Direct direct(page);
    for (auto _ : state)
        direct.Draw(page);
    vgStopBackend();
}
BENCHMARK(BM_PageWithCairoAndPango)->Unit(benchmark::kMillisecond);

// Keeps the times of both runs to print their ratio at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        // Only plain runs and the mean are kept; a median or a deviation under the same name would
        // overwrite the time.
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration || r.aggregate_name == "mean")
                times[r.run_name.function_name] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // A benchmark that did not run reads as 0, and then no ratio is printed.
    const double canvas = reporter.times["BM_PageThroughCanvas"];
    const double direct = reporter.times["BM_PageWithCairoAndPango"];
    if (canvas > 0 && direct > 0)
        std::printf("canvas / direct Cairo and Pango: %.2f\n", canvas / direct);
    benchmark::Shutdown();
    return 0;
}
