// A page of the scene graph (the reference page of the scene tests, 890 x 640) painted whole and
// for a button-sized dirty rect, each against the same drawing done with Cairo and Pango directly.
// Prints the ratios: scene / direct for both, and the dirty rect's cost against the whole page.
#include <benchmark/benchmark.h>
#include <pango/pangocairo.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "BenchScene.h"
#include "vg_backend.h"
#include "vg_bitmap.h"
#include "vg_canvas.h"
#include "vg_effects.h"
#include "vg_registry.h"
#include "vg_shapes.h"
#include "vg_streams.h"
#include "vg_text_image.h"
#include "vg_text_pango.h"

namespace {

constexpr int kWidth = 890, kHeight = 640;

// The fixture is the text form of a form. It is converted to the binary form in memory, and the
// reader then fills the rectangle made here as the root, so the caller owns the whole tree through
// the returned pointer.
std::unique_ptr<TvgVisualObject> LoadPage()
{
    vgRegisterShapeClasses();
    std::ifstream in(std::string(JEK_FIXTURES) + "/pictures/scene-page.vgform", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const std::string s = text.str();
    TMemoryStream stream(TBytes(s.begin(), s.end())), bin;
    ObjectTextToBinary(stream, bin);
    // The conversion leaves the stream at the end of what it wrote; without the rewind the reader
    // would find nothing to read.
    bin.SetPosition(0);
    auto page = std::make_unique<TvgRectangle>(nullptr);
    TComponentReader reader;
    reader.ReadRootComponent(bin, *page);
    return page;
}

// Depth first, a parent before its children, and the first match wins. A match that is not a
// visual object gives null, which the calling level takes as "not found", so it goes on with the
// next sibling.
TvgVisualObject* Find(TvgObject* O, const std::string& Name)
{
    if (O->Name() == Name)
        return dynamic_cast<TvgVisualObject*>(O);
    for (int i = 0; i < O->ChildrenCount(); ++i)
        if (TvgVisualObject* f = Find(O->GetChild(i), Name))
            return f;
    return nullptr;
}

TvgRect gButton;  // the dirty rect of the runs, for the area figure
TvgRect ButtonRect(TvgVisualObject* page)
{
    // The rect is stored as well as returned, because main needs its area after the run has
    // destroyed the page.
    return gButton = Find(page, "ScanButton")->UpdateRect();
}

// ---------------------------------------------------------------- the direct drawing

void Source(cairo_t* cr, uint32_t c, double op = 1)
{
    // The colour is 0xAARRGGBB and not premultiplied; op scales the alpha alone. 0x80FF0000 gives
    // red 1, green and blue 0, alpha 128/255, about 0.5.
    cairo_set_source_rgba(cr, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0,
                          (c >> 24) / 255.0 * op);
}

// Only adds the outline to the path; the caller fills or strokes it. The corners are drawn as
// quarters of a unit circle in a space scaled by the radii, with the origin at the centre of the
// top left corner. For a 100 x 40 rect with radii of 10, w is 8 and h is 2, the distances between
// corner centres counted in radii.
void RoundRect(cairo_t* cr, TvgRect r, double rx, double ry)
{
    // A zero radius would divide by zero below and give Cairo a scale it can't invert, which puts
    // the context into an error state.
    if (rx <= 0 || ry <= 0) {
        cairo_rectangle(cr, r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
        return;
    }
    // Opposite corners may meet but not overlap: a radius of 30 on a 100 x 40 rect stays 30 across
    // and becomes 20 down, so h is 0 and the straight sides vanish.
    rx = std::min(rx, double(r.Right - r.Left) / 2);
    ry = std::min(ry, double(r.Bottom - r.Top) / 2);
    cairo_save(cr);
    cairo_new_sub_path(cr);
    cairo_translate(cr, r.Left + rx, r.Top + ry);
    cairo_scale(cr, rx, ry);
    const double w = (r.Right - r.Left - 2 * rx) / rx, h = (r.Bottom - r.Top - 2 * ry) / ry;
    // Clockwise from the top right corner. Cairo joins the end of one arc to the start of the next
    // with a line, and these lines are the straight sides.
    cairo_arc(cr, w, 0, 1, -M_PI / 2, 0);
    cairo_arc(cr, w, h, 1, 0, M_PI / 2);
    cairo_arc(cr, 0, h, 1, M_PI / 2, M_PI);
    cairo_arc(cr, 0, 0, 1, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
    // The path outlives the restore, but the scale does not, so a later stroke has an even width.
    cairo_restore(cr);
}

// Every object of the page as a step of plain Cairo and Pango calls, in paint order.
struct Direct {
    // The surface draws straight into this buffer, so the buffer has to outlive it; the destructor
    // body destroys the surface before the members go.
    std::vector<uint32_t> pixels = std::vector<uint32_t>(size_t(kWidth) * kHeight);
    cairo_surface_t* surface;
    cairo_t* cr;
    PangoContext* context;
    PangoLayout* layout;
    std::vector<std::function<void()>> steps;
    std::vector<std::pair<TvgRect, size_t>> extents;  // the absolute rect of each step
    // These surfaces borrow their pixels from bitmaps held by the page's images or by keep. The
    // steps hold raw pointers to page objects as well, so the page has to outlive this struct.
    std::vector<cairo_surface_t*> pictures;

    explicit Direct(TvgVisualObject* page)
    {
        surface = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels.data()),
                                                      CAIRO_FORMAT_ARGB32, kWidth, kHeight, kWidth * 4);
        cr = cairo_create(surface);
        context = pango_font_map_create_context(vgSharedFontMap());
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
        pango_cairo_context_set_font_options(context, options);
        // The context took its own copy of the options.
        cairo_font_options_destroy(options);
        // One layout serves every text step, so Text must set each property it depends on, or the
        // previous text's value would remain.
        layout = pango_layout_new(context);
        Collect(page);
    }
    ~Direct()
    {
        for (cairo_surface_t* s : pictures)
            cairo_surface_destroy(s);
        g_object_unref(layout);
        g_object_unref(context);
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }

    // Replaces the context's matrix instead of multiplying into it, so a step doesn't depend on
    // the steps before it and Draw can skip some. A point maps as x' = m11 x + m21 y + m31.
    void Matrix(const TvgMatrix& m)
    {
        cairo_matrix_t cm;
        cairo_matrix_init(&cm, m.m11, m.m12, m.m21, m.m22, m.m31, m.m32);
        cairo_set_matrix(cr, &cm);
    }

    // Paints the current path, the fill first and the stroke over it. Brushes that are not solid
    // draw nothing here. Open shapes pass false to leave the fill out.
    void FillStroke(TvgShape* s, bool fill = true)
    {
        const uint32_t f = s->Fill().GetSolidColor(), k = s->Stroke().GetSolidColor();
        const bool hasFill = fill && s->Fill().Style() == vgBrushSolid, hasStroke = s->Stroke().Style() == vgBrushSolid;
        if (hasFill) {
            // cairo_fill consumes the path, so it is preserved when a stroke still needs it.
            Source(cr, f);
            if (hasStroke)
                cairo_fill_preserve(cr);
            else
                cairo_fill(cr);
        }
        if (hasStroke) {
            cairo_set_line_width(cr, s->StrokeThickness());
            Source(cr, k);
            cairo_stroke(cr);
        }
        // With neither fill nor stroke the path would still be there and would join the next
        // step's shape.
        cairo_new_path(cr);
    }

    // The matrix is taken once, at collection, so looking it up is not part of a timed frame; an
    // object moved afterwards would still be drawn at its old place.
    void Add(TvgVisualObject* o, std::function<void()> step)
    {
        const TvgMatrix m = o->AbsoluteMatrix();
        extents.push_back({o->AbsoluteRect(), steps.size()});
        steps.push_back([this, m, step] {
            Matrix(m);
            step();
        });
    }

    // Records an object's shadows, then the object, then its children, which is the back to front
    // order that Draw replays. The first cast that fits wins, so a class that is also one of the
    // later types has to be tested before it.
    void Collect(TvgVisualObject* o)
    {
        if (auto* s = dynamic_cast<TvgShape*>(o)) {
            const TvgRect sr = s->ShapeRect();
            for (int i = 0; i < o->ChildrenCount(); ++i)
                if (auto* e = dynamic_cast<TvgEffect*>(o->GetChild(i)))
                    CollectShadow(o, e);
            if (auto* t = dynamic_cast<TvgText*>(o)) {
                Add(o, [this, t] { Text(t); });
            } else if (auto* c = dynamic_cast<TvgCalloutRectangle*>(o)) {
                // Brought up to date once here; the step only replays the finished path.
                c->UpdatePath();
                Add(o, [this, c] {
                    Path(c->Path());
                    FillStroke(c);
                });
            } else if (auto* r = dynamic_cast<TvgRectangle*>(o)) {
                Add(o, [this, r, sr] {
                    RoundRect(cr, sr, r->xRadius(), r->yRadius());
                    // A partial set of sides can't be stroked as the whole outline, so the fill is
                    // painted alone and the top edge follows as a line of its own.
                    if (r->Sides() == AllSides) {
                        FillStroke(r);
                        return;
                    }
                    Source(cr, r->Fill().GetSolidColor());
                    cairo_fill(cr);
                    cairo_move_to(cr, sr.Left, sr.Top);
                    cairo_line_to(cr, sr.Right, sr.Top);
                    cairo_set_line_width(cr, r->StrokeThickness());
                    Source(cr, r->Stroke().GetSolidColor());
                    cairo_stroke(cr);
                });
            } else if (auto* rr = dynamic_cast<TvgRoundRect*>(o)) {
                Add(o, [this, rr, sr] {
                    // Half the height makes the ends semicircles: 10 for a 100 x 20 shape.
                    // RoundRect caps it at half the width when the shape is narrower than high.
                    const float k = vgRectHeight(sr) / 2;
                    RoundRect(cr, sr, k, k);
                    FillStroke(rr);
                });
            } else if (auto* arc = dynamic_cast<TvgArc*>(o)) {
                Add(o, [this, arc] {
                    const double w = arc->Width(), h = arc->Height(), t = arc->StrokeThickness();
                    cairo_save(cr);
                    cairo_translate(cr, w / 2, h / 2);
                    // The radii are reduced by half the pen so the stroke stays inside the bounds:
                    // width 50 and thickness 6 give a radius of 22, and the pen reaches 25.
                    cairo_scale(cr, (w - t) / 2, (h - t) / 2);
                    // EndAngle is used as a sweep added to the start. The two ends are sorted
                    // because cairo_arc raises a smaller second angle by full turns: a start of 0
                    // with a sweep of -90 would otherwise draw the other 270 degrees.
                    const double a = vgDegToRad(arc->StartAngle()), b = a + vgDegToRad(arc->EndAngle());
                    cairo_arc(cr, 0, 0, 1, std::min(a, b), std::max(a, b));
                    cairo_restore(cr);
                    cairo_set_line_cap(cr, arc->StrokeCap() == vgCapRound ? CAIRO_LINE_CAP_ROUND : CAIRO_LINE_CAP_BUTT);
                    FillStroke(arc, false);
                    // The cap stays in the context between steps, so it is put back for the shapes
                    // that follow.
                    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
                });
            } else if (auto* pie = dynamic_cast<TvgPie*>(o)) {
                Add(o, [this, pie] {
                    // The path is built inside the step, so building it counts in every frame that
                    // draws the pie.
                    TvgPathData p;
                    pie->BuildPath(p);
                    Path(p);
                    FillStroke(pie);
                });
            } else if (auto* circle = dynamic_cast<TvgCircle*>(o)) {
                Add(o, [this, circle] {
                    const TvgRect c = circle->CircleRect();
                    cairo_arc(cr, (c.Left + c.Right) / 2, (c.Top + c.Bottom) / 2, (c.Right - c.Left) / 2, 0, 2 * M_PI);
                    FillStroke(circle);
                });
            } else if (auto* e = dynamic_cast<TvgEllipse*>(o)) {
                Add(o, [this, e, sr] {
                    cairo_save(cr);
                    cairo_translate(cr, (sr.Left + sr.Right) / 2, (sr.Top + sr.Bottom) / 2);
                    cairo_scale(cr, (sr.Right - sr.Left) / 2, (sr.Bottom - sr.Top) / 2);
                    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
                    cairo_restore(cr);
                    FillStroke(e);
                });
            } else if (auto* l = dynamic_cast<TvgLine*>(o)) {
                Add(o, [this, l, sr] {
                    cairo_move_to(cr, sr.Left, sr.Top);
                    cairo_line_to(cr, sr.Right, sr.Top);
                    FillStroke(l, false);
                });
            } else if (auto* path = dynamic_cast<TvgCustomPath*>(o)) {
                Add(o, [this, path, sr] {
                    // b starts as the path's own bounds and becomes the target rect within the
                    // shape. The copy is moved to the origin, scaled, then moved to b. With bounds
                    // (10, 10, 30, 20) and a 40 x 20 target, the corner (30, 20) goes to (20, 10),
                    // then (40, 20), then b's bottom right corner.
                    TvgRect b = path->Data().GetBounds();
                    vgFitRect(b, sr);
                    TvgPathData p;
                    p.Assign(path->Data());
                    const TvgRect o = path->Data().GetBounds();
                    p.Offset(-o.Left, -o.Top);
                    p.Scale(vgRectWidth(b) / vgRectWidth(o), vgRectHeight(b) / vgRectHeight(o));
                    p.Offset(b.Left, b.Top);
                    Path(p);
                    FillStroke(path);
                });
            }
        } else if (auto* img = dynamic_cast<TvgImage*>(o)) {
            TvgBitmap& b = img->Bitmap();
            // Wraps the bitmap's pixels without copying them, so the bitmap must keep this buffer
            // while the steps exist.
            cairo_surface_t* s =
                cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(b.StartLine()),
                                                    CAIRO_FORMAT_ARGB32, b.Width(), b.Height(), b.Width() * 4);
            pictures.push_back(s);
            Add(o, [this, s] {
                cairo_set_source_surface(cr, s, 0, 0);
                cairo_paint(cr);
            });
        }
        for (int i = 0; i < o->ChildrenCount(); ++i)
            if (TvgObject* c = o->GetChild(i); c->IsVisual())
                Collect(static_cast<TvgVisualObject*>(c));
    }

    // The shadow's picture is made once, as the scene caches it; drawing it is the per-frame cost.
    void CollectShadow(TvgVisualObject* o, TvgEffect* e)
    {
        std::unique_ptr<TvgBitmap> shot(o->MakeScreenshot());
        // r is the picture's area in the object's local coordinates, and off is where the object
        // itself lies inside that picture.
        const TvgRect r = e->GetRect(o->LocalRect());
        const TvgPoint off = e->GetOffset();
        auto* pic = new TvgBitmap(int(vgRectWidth(r)), int(vgRectHeight(r)));
        pic->Clear(0);
        pic->GetCanvas()->DrawBitmap(*shot, vgRect(0, 0, float(shot->Width()), float(shot->Height())),
                                     vgRect(off.X, off.Y, off.X + shot->Width(), off.Y + shot->Height()), 1);
        e->ProcessEffect(pic->GetCanvas(), *pic, 1);
        // The Cairo surface does not own its pixels, so the bitmap is kept here for as long as the
        // steps may draw it.
        keep.emplace_back(pic);
        cairo_surface_t* s =
            cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pic->StartLine()), CAIRO_FORMAT_ARGB32,
                                                pic->Width(), pic->Height(), pic->Width() * 4);
        pictures.push_back(s);
        Add(o, [this, s, r] {
            cairo_set_source_surface(cr, s, r.Left, r.Top);
            cairo_paint(cr);
        });
    }
    std::vector<std::unique_ptr<TvgBitmap>> keep;

    void Path(const TvgPathData& p)
    {
        cairo_new_path(cr);
        const auto& d = p.PathData;
        for (size_t i = 0; i < d.size(); ++i) {
            switch (d[i].Kind) {
            case vgPathPointMoveTo: cairo_move_to(cr, d[i].Point.X, d[i].Point.Y); break;
            case vgPathPointLineTo: cairo_line_to(cr, d[i].Point.X, d[i].Point.Y); break;
            case vgPathPointCurveTo:
                // A curve takes three entries in a row, two control points and the end point, so a
                // CurveTo must have two more entries after it. At i = 4 it reads 4, 5 and 6;
                // adding 2 here and 1 in the loop goes on at 7.
                cairo_curve_to(cr, d[i].Point.X, d[i].Point.Y, d[i + 1].Point.X, d[i + 1].Point.Y, d[i + 2].Point.X,
                               d[i + 2].Point.Y);
                i += 2;
                break;
            case vgPathPointClose: cairo_close_path(cr); break;
            }
        }
    }

    void Text(TvgText* t)
    {
        PangoFontDescription* font = pango_font_description_from_string(t->Font().Family().c_str());
        // An absolute size is in Pango units of 1/1024 and is not scaled by the font resolution:
        // size 12 becomes 12288.
        pango_font_description_set_absolute_size(font, t->Font().Size() * PANGO_SCALE);
        if (t->Font().Style() == vgFontBold)
            pango_font_description_set_weight(font, PANGO_WEIGHT_BOLD);
        pango_layout_set_font_description(layout, font);
        pango_font_description_free(font);
        // Pango takes the length in bytes of UTF-8, not in characters.
        pango_layout_set_text(layout, t->Text().data(), int(t->Text().size()));
        // A width of -1 turns wrapping off, and then Pango has no box to align a single line in; x
        // is worked out below for that case.
        pango_layout_set_width(layout, t->WordWrap() ? int(t->Width() * PANGO_SCALE) : -1);
        pango_layout_set_alignment(layout, t->HorzTextAlign() == vgTextAlignNear  ? PANGO_ALIGN_LEFT
                                           : t->HorzTextAlign() == vgTextAlignFar ? PANGO_ALIGN_RIGHT
                                                                                  : PANGO_ALIGN_CENTER);
        // Needed after the matrix was set, so that the layout is measured for the transformation
        // it will be drawn with.
        pango_cairo_update_layout(cr, layout);
        PangoRectangle logical;
        pango_layout_get_extents(layout, nullptr, &logical);
        double x = 0;
        // In a box 200 wide, a text 80 wide starts at 60 when centred and at 120 when aligned to
        // the far side.
        if (!t->WordWrap() && t->HorzTextAlign() != vgTextAlignNear)
            x = (t->Width() - logical.width / double(PANGO_SCALE)) / (t->HorzTextAlign() == vgTextAlignFar ? 1 : 2);
        cairo_move_to(cr, x, (t->Height() - logical.height / double(PANGO_SCALE)) / 2);
        Source(cr, t->Fill().GetSolidColor());
        pango_cairo_show_layout(cr, layout);
    }

    void Draw(const TvgRect& R)
    {
        // The last step left its own matrix behind, which would transform the clip rect. The old
        // clip has to go too, since cairo_clip can only narrow what is there.
        cairo_identity_matrix(cr);
        cairo_reset_clip(cr);
        cairo_rectangle(cr, R.Left, R.Top, R.Right - R.Left, R.Bottom - R.Top);
        cairo_clip(cr);
        // Steps run in the order they were collected. One whose rect misses R is skipped whole,
        // except that a rect wider than the page always runs.
        for (auto& [rect, i] : extents)
            if (vgRectsIntersect(rect, R) || rect.Right - rect.Left > kWidth)
                steps[i]();
        cairo_surface_flush(surface);
    }
};

const TvgRect kPage{0, 0, kWidth, kHeight};

// One frame each, kept out of line so that a profiler can count a frame of either side.
[[gnu::noinline]] void LoopPaint(BenchScene& scene, const TvgRect& r)
{
    scene.Paint(r);
}
[[gnu::noinline]] void LoopDraw(Direct& direct, const TvgRect& r)
{
    direct.Draw(r);
}

void BM_ScenePage(benchmark::State& state)
{
    // The inner block makes sure the page and the scene are gone before the backend stops.
    vgStartBackend();
    {
        auto page = LoadPage();
        BenchScene scene{kWidth, kHeight};
        scene.root = page.get();
        page->SetScene(&scene);
        const TvgRect r = state.range(0) ? ButtonRect(page.get()) : kPage;
        scene.Paint(kPage);  // effect pictures made once, as on screen
        for (auto _ : state)
            LoopPaint(scene, r);
        // The scene is declared after the page and so is destroyed first; the page must let go of
        // it before that.
        page->SetScene(nullptr);
    }
    vgStopBackend();
}
BENCHMARK(BM_ScenePage)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_DirectPage(benchmark::State& state)
{
    vgStartBackend();
    {
        auto page = LoadPage();
        BenchScene scene{kWidth, kHeight};
        scene.root = page.get();
        page->SetScene(&scene);
        const TvgRect r = state.range(0) ? ButtonRect(page.get()) : kPage;
        // Built outside the loop, so collecting the steps and making the shadow pictures are not
        // timed. Being declared last, it is destroyed before the page whose objects and pixels it
        // uses.
        Direct direct(page.get());
        for (auto _ : state)
            LoopDraw(direct, r);
        page->SetScene(nullptr);
    }
    vgStopBackend();
}
BENCHMARK(BM_DirectPage)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Keeps one time per run name, such as "BM_ScenePage/0", and then prints the usual table. With
    // repetitions each one overwrites the last, and the mean, reported after them, is what
    // remains.
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration || r.aggregate_name == "mean")
                times[r.run_name.str()] = r.GetAdjustedRealTime();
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
    // A benchmark left out by a filter gives 0 here, so each ratio is printed only when both of
    // its times are above 0.
    auto t = [&](const char* n) { return reporter.times[n]; };
    const double page = t("BM_ScenePage/0"), rect = t("BM_ScenePage/1");
    const double dpage = t("BM_DirectPage/0"), drect = t("BM_DirectPage/1");
    if (page > 0 && dpage > 0)
        std::printf("whole page, scene / direct Cairo and Pango: %.2f\n", page / dpage);
    if (rect > 0 && drect > 0)
        std::printf("button rect, scene / direct Cairo and Pango: %.2f\n", rect / drect);
    // The button rect has been set if this time exists, since the same run stores it. A button of
    // 89 x 32 would be 2848 of 569600 pixels, or 0.005 of the page.
    if (rect > 0 && page > 0) {
        std::printf("button rect / whole page: %.3f (its area: %.3f of the page)\n", rect / page,
                    double(vgRectWidth(gButton) * vgRectHeight(gButton)) / (kWidth * kHeight));
    }
    benchmark::Shutdown();
    return 0;
}
