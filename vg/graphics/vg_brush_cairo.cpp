// Fills and strokes of the Cairo canvas: every filling or stroking call turns the canvas's Fill or
// Stroke into a fresh Cairo source laid out over the rectangle the call hands in, with the call's
// opacity folded in. Nothing is cached between calls.
#include <algorithm>
#include <cmath>
#include <vector>

#include "vg_canvas_cairo.h"

namespace {

void AddStop(cairo_pattern_t* p, double offset, uint32_t c) {
    cairo_pattern_add_color_stop_rgba(p, std::clamp(offset, 0.0, 1.0), ((c >> 16) & 0xFF) / 255.0,
                                      ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0, (c >> 24) / 255.0);
}

TvgCairoPattern SolidPattern(uint32_t c) {
    return TvgCairoPattern(cairo_pattern_create_rgba(((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0,
                                                     (c & 0xFF) / 255.0, (c >> 24) / 255.0));
}

struct TStop {
    double Offset;
    uint32_t Color;
};

// The gradient's points in collection order, with the first colour repeated at 0 and the last at
// 1 when the points do not reach the ends.
std::vector<TStop> GradientStops(const TvgGradient& G, float AOpacity) {
    const TvgGradientPoints& points = G.Points();
    const int n = points.Count();
    std::vector<TStop> stops;
    stops.reserve(size_t(n) + 2);
    if (points.GetPoint(0)->Offset > 0) stops.push_back({0, points.GetPoint(0)->IntColor});
    for (int i = 0; i < n; ++i) stops.push_back({points.GetPoint(i)->Offset, points.GetPoint(i)->IntColor});
    if (points.GetPoint(n - 1)->Offset < 1) stops.push_back({1, points.GetPoint(n - 1)->IntColor});
    for (TStop& s : stops) s.Color = vgApplyOpacity(s.Color, AOpacity);
    return stops;
}

}  // namespace

void TvgCanvasCairo::ResolveResourceBrush(TvgBrush& Brush) {
    if (Brush.Style() != vgBrushResource) return;
    // The canvas's brush keeps the copy; an unresolved reference paints nothing.
    if (TvgBrush* source = Brush.Resource().Brush(); source && source != &Brush) Brush.Assign(*source);
}

TvgCairoPattern TvgCanvasCairo::MakeGradientPattern(const TvgBrush& B, const TvgRect& R, float AOpacity, bool Stroke) {
    const TvgGradient& g = B.Gradient();
    const std::vector<TStop> stops = GradientStops(g, AOpacity);
    const double w = double(R.Right) - R.Left, h = double(R.Bottom) - R.Top;
    TvgCairoPattern pattern;
    // Pens take every gradient as a linear one.
    if (g.Style() == vgLinearGradient || Stroke) {
        // Relative positions over the true rectangle, wherever it starts.
        pattern.reset(cairo_pattern_create_linear(R.Left + g.StartPosition().X() * w, R.Top + g.StartPosition().Y() * h,
                                                  R.Left + g.StopPosition().X() * w, R.Top + g.StopPosition().Y() * h));
        for (const TStop& s : stops) AddStop(pattern.get(), s.Offset, s.Color);
        cairo_pattern_set_extend(pattern.get(), Stroke ? CAIRO_EXTEND_REPEAT : CAIRO_EXTEND_REFLECT);
        return pattern;
    }
    // Radial: offset 0 on the rim of the ellipse inscribed in R, 1 at its centre; nothing outside
    // but a band of the rim colour a pixel and a half wide, so that the shape's anti-aliased edge
    // pixels, whose centres lie just beyond the rim, take their share of colour.
    if (w == 0 || h == 0) return nullptr;
    const double band = 1.5 * 2 / std::max(std::min(std::fabs(w), std::fabs(h)), 1.0);
    const double outer = 1 + band;
    pattern.reset(cairo_pattern_create_radial(0, 0, 0, 0, 0, outer));
    for (auto s = stops.rbegin(); s != stops.rend(); ++s) AddStop(pattern.get(), (1 - s->Offset) / outer, s->Color);
    if (!stops.empty()) AddStop(pattern.get(), 1, stops.front().Color);
    cairo_matrix_t toBrush = vgCairoMatrix(g.RadialTransform().Matrix());
    if (cairo_matrix_invert(&toBrush) != CAIRO_STATUS_SUCCESS) return nullptr;
    cairo_matrix_t unit;
    cairo_matrix_init_scale(&unit, 2 / w, 2 / h);
    cairo_matrix_translate(&unit, -(R.Left + w / 2), -(R.Top + h / 2));
    cairo_matrix_t m;
    cairo_matrix_multiply(&m, &toBrush, &unit);
    cairo_pattern_set_matrix(pattern.get(), &m);
    cairo_pattern_set_extend(pattern.get(), CAIRO_EXTEND_NONE);
    return pattern;
}

TvgCairoPattern TvgCanvasCairo::MakeBitmapPattern(TvgBitmap* Bmp, TvgWrapMode Wrap, const TvgRect& R,
                                                  float HalfStroke) {
    if (!Bmp || Bmp->Width() <= 0 || Bmp->Height() <= 0) return nullptr;
    cairo_surface_t* surface = vgBitmapSurface(*Bmp);
    if (!surface) return nullptr;
    // One tile of the whole bitmap at the world origin.
    TvgCairoPattern pattern(cairo_pattern_create_for_surface(surface));
    cairo_pattern_set_filter(pattern.get(), FFilter);
    switch (Wrap) {
    case vgWrapTileStretch: {
        const double sx = (double(vgRectWidth(R)) + HalfStroke) / Bmp->Width();
        const double sy = (double(vgRectHeight(R)) + HalfStroke) / Bmp->Height();
        if (!(sx != 0 && sy != 0 && std::isfinite(sx) && std::isfinite(sy))) return nullptr;
        cairo_matrix_t m;
        cairo_matrix_init_scale(&m, 1 / sx, 1 / sy);
        cairo_pattern_set_matrix(pattern.get(), &m);
        cairo_pattern_set_extend(pattern.get(), CAIRO_EXTEND_NONE);
        break;
    }
    case vgWrapTile: cairo_pattern_set_extend(pattern.get(), CAIRO_EXTEND_REPEAT); break;
    case vgWrapTileOriginal:
        cairo_pattern_set_extend(pattern.get(), CAIRO_EXTEND_NONE);  // one copy in its own size
        break;
    }
    return pattern;
}

TvgCairoPattern TvgCanvasCairo::MakeFillPattern(const TvgRect& R, float AOpacity, double& PaintAlpha) {
    PaintAlpha = 1;
    ResolveResourceBrush(*FFill);
    const TvgBrush& fill = *FFill;
    switch (fill.Style()) {
    case vgBrushSolid: return SolidPattern(vgApplyOpacity(fill.GetSolidColor(), AOpacity));
    case vgBrushGradient:
        if (fill.Gradient().Points().Count() >= 2) return MakeGradientPattern(fill, R, AOpacity, false);
        return SolidPattern(vgApplyOpacity(fill.GetSolidColor(), AOpacity));
    case vgBrushBitmap: {
        TvgBitmap* bmp = &fill.Bitmap().Bitmap();
        if (TvgBitmap* resource = bmp->ResourceBitmap()) bmp = resource;
        PaintAlpha = AOpacity < 1 ? std::max(0.0f, AOpacity) : 1.0;
        return MakeBitmapPattern(bmp, fill.Bitmap().WrapMode(), R, StrokeThickness / 2);
    }
    default: return nullptr;  // unresolved resource, none: transparent
    }
}

bool TvgCanvasCairo::ApplyPen(const TvgRect& R, float AOpacity, double& PaintAlpha) {
    PaintAlpha = 1;
    ResolveResourceBrush(*FStroke);
    const TvgBrush& stroke = *FStroke;
    TvgCairoPattern pattern;
    switch (stroke.Style()) {
    case vgBrushSolid: pattern = SolidPattern(vgApplyOpacity(stroke.GetSolidColor(), AOpacity)); break;
    case vgBrushGradient:
        pattern = stroke.Gradient().Points().Count() >= 2
                      ? MakeGradientPattern(stroke, R, AOpacity, true)
                      : SolidPattern(vgApplyOpacity(stroke.GetSolidColor(), AOpacity));
        break;
    case vgBrushBitmap:
        PaintAlpha = AOpacity < 1 ? std::max(0.0f, AOpacity) : 1.0;
        pattern = MakeBitmapPattern(&stroke.Bitmap().Bitmap(), stroke.Bitmap().WrapMode(), R, 0);
        break;
    default: break;
    }
    if (!pattern) return false;
    cairo_t* cr = FContext.get();
    cairo_set_source(cr, pattern.get());
    // A zero thickness is the thinnest line the device shows.
    double width = StrokeThickness;
    if (!(width > 0)) {
        double dx = 1, dy = 0;
        cairo_device_to_user_distance(cr, &dx, &dy);
        width = std::hypot(dx, dy);
    }
    cairo_set_line_width(cr, width);
    cairo_set_line_cap(cr, StrokeCap == vgCapRound ? CAIRO_LINE_CAP_ROUND : CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(cr, StrokeJoin == vgJoinRound   ? CAIRO_LINE_JOIN_ROUND
                            : StrokeJoin == vgJoinBevel ? CAIRO_LINE_JOIN_BEVEL
                                                        : CAIRO_LINE_JOIN_MITER);
    // Dash lengths are multiples of the thickness. A pattern Cairo would refuse (a negative entry,
    // nothing but zeros) strokes solid.
    std::vector<double> dashes;
    double sum = 0;
    bool valid = true;
    for (float d : FDash) {
        valid = valid && d >= 0 && std::isfinite(d);
        sum += d;
        dashes.push_back(d * width);
    }
    if (!dashes.empty() && valid && sum > 0)
        cairo_set_dash(cr, dashes.data(), int(dashes.size()), FDashOffset * width);
    else
        cairo_set_dash(cr, nullptr, 0, 0);
    return true;
}

void TvgCanvasCairo::FillCurrentPath(const TvgRect& R, float AOpacity) {
    cairo_t* cr = FContext.get();
    if (FFill->Style() == vgBrushVisual) {
        PaintVisual(R, AOpacity);
        return;
    }
    double alpha;
    TvgCairoPattern pattern = MakeFillPattern(R, AOpacity, alpha);
    if (!pattern || !(alpha > 0)) {
        cairo_new_path(cr);
        return;
    }
    cairo_set_source(cr, pattern.get());
    if (alpha >= 1) {
        cairo_fill(cr);
        return;
    }
    cairo_save(cr);
    cairo_clip(cr);
    cairo_paint_with_alpha(cr, alpha);
    cairo_restore(cr);
}

void TvgCanvasCairo::StrokeCurrentPath(const TvgRect& R, float AOpacity) {
    cairo_t* cr = FContext.get();
    double alpha;
    if (!ApplyPen(R, AOpacity, alpha) || !(alpha > 0)) {
        cairo_new_path(cr);
        return;
    }
    if (alpha >= 1) {
        cairo_stroke(cr);
        return;
    }
    cairo_push_group(cr);
    cairo_stroke(cr);
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, alpha);
}

void TvgCanvasCairo::PaintVisual(const TvgRect& R, float AOpacity) {
    cairo_t* cr = FContext.get();
    TvgVisualPainter painter = vgVisualPainter();
    IvgLinkTarget* object = FFill->Visual().VisualObject();
    if (!painter || !object) {
        cairo_new_path(cr);
        return;
    }
    const uint32_t state = SaveCanvas();
    cairo_clip(cr);  // the shape being filled
    // The object paints with the canvas's stroke settings of its own; ours come back after.
    TvgBrush stroke;
    stroke.Assign(*FStroke);
    const float thickness = StrokeThickness;
    painter(object, *this, R, AOpacity);
    FStroke->Assign(stroke);
    StrokeThickness = thickness;
    RestoreCanvas(state);
}
