/*
 * Draws canvas operations with Cairo, either into a pixel buffer the canvas owns or straight into
 * the pixels of a bitmap. A drawing call first asks Drawable, which replaces a failed context and
 * refuses while the matrix is singular; it then builds a fresh path or pattern and paints it.
 * Cairo's save stack, FDepth and FSingular move together, and the slots of the base class carry
 * the rest of a saved state. Code that touches pixels directly must flush the surface before and
 * mark it dirty after.
 */
#include "vg_canvas_cairo.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "vg_text_pango.h"

namespace {

// The pixels a bitmap's surface wraps; a dying or re-allocating bitmap drops its surface first.
void DestroyBitmapHandle(TPersistent* Sender) {
    auto* bitmap = static_cast<TvgBitmap*>(Sender);
    if (bitmap->Handle) cairo_surface_destroy(reinterpret_cast<cairo_surface_t*>(bitmap->Handle));
    bitmap->Handle = 0;
}

int TruncToInt(double v) {
    if (std::isnan(v)) return 0;
    return int(std::clamp(std::trunc(v), -2147483648.0, 2147483647.0));
}

int RoundToInt(double v) {
    if (std::isnan(v)) return 0;
    return vgRound(std::clamp(v, -2147483648.0, 2147483647.0));
}

// A context on a 1 x 1 surface for geometry questions (hit tests, text outlines) asked of a
// canvas without a surface of its own.
cairo_t* ScratchContext() {
    // Made on the first call and then shared, so a caller must set up the path and fill rule it
    // needs instead of counting on what the last one left.
    static cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    static cairo_t* context = cairo_create(surface);
    return context;
}

void AppendEllipse(cairo_t* cr, const TvgRect& R) {
    // Four cubic pieces rather than a scaled arc: a degenerate rectangle must not make the
    // matrix singular.
    const double cx = (double(R.Left) + R.Right) / 2, cy = (double(R.Top) + R.Bottom) / 2;
    const double rx = (double(R.Right) - R.Left) / 2, ry = (double(R.Bottom) - R.Top) / 2;
    // Control point distance for a cubic quarter circle, as a share of the radius: with rx 100 the
    // controls sit 55.23 from the centre line.
    const double k = 0.5522847498;
    cairo_move_to(cr, cx + rx, cy);
    cairo_curve_to(cr, cx + rx, cy + ry * k, cx + rx * k, cy + ry, cx, cy + ry);
    cairo_curve_to(cr, cx - rx * k, cy + ry, cx - rx, cy + ry * k, cx - rx, cy);
    cairo_curve_to(cr, cx - rx, cy - ry * k, cx - rx * k, cy - ry, cx, cy - ry);
    cairo_curve_to(cr, cx + rx * k, cy - ry, cx + rx, cy - ry * k, cx + rx, cy);
    cairo_close_path(cr);
}

bool Invertible(const cairo_matrix_t& m) {
    cairo_matrix_t copy = m;
    return cairo_matrix_invert(&copy) == CAIRO_STATUS_SUCCESS;
}

}  // namespace

// A Cairo matrix has six entries, so m13 and m23 are applied as a shear that acts before the rest.
// With m13 = 0.5 and an otherwise identity matrix, the point (10, 4) goes to (12, 4).
cairo_matrix_t vgCairoMatrix(const TvgMatrix& M) {
    cairo_matrix_t m;
    cairo_matrix_init(&m, M.m11, M.m12, M.m21, M.m22, M.m31, M.m32);
    if (M.m13 != 0 || M.m23 != 0) {
        cairo_matrix_t shear;
        cairo_matrix_init(&shear, 1, M.m23, M.m13, 1, 0, 0);
        cairo_matrix_t result;
        cairo_matrix_multiply(&result, &shear, &m);
        return result;
    }
    return m;
}

// Returns the surface cached in the bitmap's Handle, making it when needed. The bitmap owns that
// reference: a caller that keeps the surface must take its own. Null means an empty bitmap or a
// failed surface.
cairo_surface_t* vgBitmapSurface(TvgBitmap& ABitmap) {
    if (ABitmap.IsEmpty()) return nullptr;
    auto* surface = reinterpret_cast<cairo_surface_t*>(ABitmap.Handle);
    // A cached surface holds a raw pointer and a fixed size, so it is dropped when the bitmap's
    // pixels have moved or its size has changed.
    if (surface && (cairo_image_surface_get_width(surface) != ABitmap.Width() ||
                    cairo_image_surface_get_height(surface) != ABitmap.Height() ||
                    cairo_image_surface_get_data(surface) != reinterpret_cast<unsigned char*>(ABitmap.StartLine()))) {
        cairo_surface_destroy(surface);
        surface = nullptr;
        ABitmap.Handle = 0;
    }
    if (!surface) {
        surface = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(ABitmap.StartLine()),
                                                      CAIRO_FORMAT_ARGB32, ABitmap.Width(), ABitmap.Height(),
                                                      ABitmap.Width() * 4);
        // On failure Cairo hands back an error object, not null, so the status has to be asked.
        // Handle stays 0 and the next call tries again.
        if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(surface);
            return nullptr;
        }
        ABitmap.Handle = reinterpret_cast<uintptr_t>(surface);
        ABitmap.OnDestroyHandle = DestroyBitmapHandle;
    } else if (ABitmap.NeedUpdate) {
        // The pixels were written without Cairo, which may otherwise go on using what it derived
        // from the old ones. A surface made just now needs no such notice.
        cairo_surface_mark_dirty(surface);
    }
    ABitmap.NeedUpdate = false;
    return surface;
}

// ---- class and construction

const TvgCanvasClass& TvgCanvasCairo::Class() {
    static const TvgCanvasClass c{
        "TvgCanvasCairo",
        [](int w, int h) -> std::unique_ptr<TvgCanvas> { return std::make_unique<TvgCanvasCairo>(w, h); },
        [](TvgBitmap& b) -> std::unique_ptr<TvgCanvas> { return std::make_unique<TvgCanvasCairo>(b); },
        [](const TvgBitmap& b, int y) -> uint32_t* { return b.GetScanline(y); },
    };
    return c;
}

TvgCanvasCairo::TvgCanvasCairo(int AWidth, int AHeight) : TvgCanvas(true) { ResizeBuffer(AWidth, AHeight); }

TvgCanvasCairo::TvgCanvasCairo(TvgBitmap& ABitmap) : TvgCanvas(ABitmap) {
    if (cairo_surface_t* surface = vgBitmapSurface(ABitmap)) {
        // The bitmap keeps its own reference in Handle, so FSurface takes a second one. With an
        // empty bitmap there is no context, and the drawing calls return without effect.
        FSurface.reset(cairo_surface_reference(surface));
        FContext.reset(cairo_create(surface));
        SetupContext();
    }
}

TvgCanvasCairo::~TvgCanvasCairo() {
    ReleaseTextObjects();
    FreeBuffer();
}

// Brings the canvas in line with a new context, whose save stack is empty. Fills and
// ExcludeClipRect count on the even-odd rule set here, so code that changes the rule must put it
// back.
void TvgCanvasCairo::SetupContext() {
    cairo_set_fill_rule(FContext.get(), CAIRO_FILL_RULE_EVEN_ODD);
    cairo_set_operator(FContext.get(), CAIRO_OPERATOR_OVER);
    FDepth = 0;
    FSingular.clear();
    FSingularNow = false;
}

// The order matters: the surface wraps the memory of FBuffer, so context and surface go before the
// pixels. The cleared FBufferBits makes the flush methods and SaveToBits do nothing.
void TvgCanvasCairo::FreeBuffer() {
    FContext.reset();
    FSurface.reset();
    FDepth = 0;
    if (FBuffered) {
        FBuffer.clear();
        FBuffer.shrink_to_fit();
        FBufferBits = nullptr;
    }
}

void TvgCanvasCairo::ResizeBuffer(int AWidth, int AHeight) {
    // An unchanged size keeps the buffer and its contents; otherwise the old buffer is freed first
    // and the new one starts fully transparent.
    if (AWidth == FWidth && AHeight == FHeight) return;
    FreeBuffer();
    FWidth = std::max(1, AWidth);
    FHeight = std::max(1, AHeight);
    FResized = true;
    if (!FBuffered) return;
    try {
        // Allows up to 2^28 cells, which is 1 GiB at 4 bytes each: 16384 x 16384 just passes. The
        // product is taken in 64 bits so that it cannot overflow.
        if (int64_t(FWidth) * FHeight > (int64_t(1) << 28)) throw std::bad_alloc();
        FBuffer.assign(size_t(FWidth) * FHeight, 0);
    } catch (const std::bad_alloc&) {
        throw EvgBitmapError("Can't allocate the DIB handle");
    }
    FBufferBits = FBuffer.data();
    FSurface.reset(cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(FBufferBits),
                                                       CAIRO_FORMAT_ARGB32, FWidth, FHeight, FWidth * 4));
    FContext.reset(cairo_create(FSurface.get()));
    // A context made on a failed surface is itself in error, so this one test covers both calls
    // above.
    if (cairo_status(FContext.get()) != CAIRO_STATUS_SUCCESS) {
        FreeBuffer();
        throw EvgBitmapError("Can't create compatible DC");
    }
    SetupContext();
    FFilter = CAIRO_FILTER_GOOD;  // a new buffer starts with high-quality sampling again
}

// ---- buffer

void TvgCanvasCairo::FlushBuffer(int X, int Y, IvgBufferPresenter* DC) {
    if (!DC || !FBufferBits) return;
    cairo_surface_flush(FSurface.get());
    DC->Present(FBufferBits, FWidth, 0, 0, FWidth, FHeight, X, Y);
}

void TvgCanvasCairo::FlushBufferRect(int X, int Y, IvgBufferPresenter* DC, const TvgRect& ARect) {
    if (!DC || !FBufferBits) return;
    // Trunc, one more on the right and bottom, and never beyond the buffer.
    const int left = std::clamp(TruncToInt(ARect.Left), 0, FWidth);
    const int top = std::clamp(TruncToInt(ARect.Top), 0, FHeight);
    // The sum is done in 64 bits because the truncated value may already be the largest int. A
    // rectangle from 2.7 to 10.2 gives left 2 and right 11, so nine columns are presented; a right
    // edge of exactly 10 also gives 11.
    const int right = std::clamp(TruncToInt(ARect.Right) + int64_t(1), int64_t(0), int64_t(FWidth));
    const int bottom = std::clamp(TruncToInt(ARect.Bottom) + int64_t(1), int64_t(0), int64_t(FHeight));
    if (right <= left || bottom <= top) return;
    cairo_surface_flush(FSurface.get());
    // The target moves by the same left and top, so a partial flush lands where a full flush at
    // (X, Y) would put those pixels.
    DC->Present(FBufferBits, FWidth, left, top, right - left, bottom - top, X + left, Y + top);
}

// Goes before direct writes to the cells, so that pending Cairo drawing does not land on top of
// them; EndPixelWrite must follow.
void TvgCanvasCairo::BeginPixelWrite() {
    if (FSurface) cairo_surface_flush(FSurface.get());
}

void TvgCanvasCairo::EndPixelWrite() {
    if (FSurface) cairo_surface_mark_dirty(FSurface.get());
}

// The SOURCE operator replaces the pixels, alpha included, where OVER would blend. The matrix
// plays no part in a paint, but the current clip still limits it. Cairo takes the colour
// unpremultiplied: 0x80FF0000 becomes red 1 with alpha 128 / 255, about 0.5.
void TvgCanvasCairo::Clear(uint32_t Color) {
    if (!FContext) return;
    cairo_t* cr = FContext.get();
    cairo_save(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(cr, ((Color >> 16) & 0xFF) / 255.0, ((Color >> 8) & 0xFF) / 255.0, (Color & 0xFF) / 255.0,
                          (Color >> 24) / 255.0);
    cairo_paint(cr);
    cairo_restore(cr);
}

// Writes the cells directly, so ARect is in pixels and neither the matrix nor the clip applies,
// unlike in Clear.
void TvgCanvasCairo::ClearRect(const TvgRect& ARect, uint32_t AColor) {
    uint32_t* bits = FBuffered ? FBufferBits : (FBitmap ? FBitmap->StartLine() : nullptr);
    if (!bits) return;
    int left = std::max(0, TruncToInt(ARect.Left));
    int top = std::max(0, TruncToInt(ARect.Top));
    int right = std::min(FWidth, RoundToInt(ARect.Right));
    int bottom = std::min(FHeight, RoundToInt(ARect.Bottom));
    // A rectangle that is reversed or lies off the buffer becomes an empty range here instead of a
    // negative one.
    bottom = std::max(bottom, top);
    right = std::max(right, left);
    if (left > FWidth || top > FHeight) return;
    BeginPixelWrite();
    // The buffer holds premultiplied cells like every other surface.
    vgFillLongwordsRect(bits, FWidth, FHeight, left, top, right, bottom, vgPremultiplyAlpha(AColor));
    EndPixelWrite();
}

// ---- matrices

void TvgCanvasCairo::SetMatrix(const TvgMatrix& M) {
    // Recorded even without a context, because Drawable replays FMatrix on a fresh one. While the
    // matrix is singular the context keeps its previous transformation, and the next invertible
    // matrix lifts the block.
    FMatrix = M;
    if (!FContext) return;
    const cairo_matrix_t m = vgCairoMatrix(M);
    // A singular matrix would put the context into a lasting error state: draw nothing instead.
    FSingularNow = !Invertible(m);
    if (!FSingularNow) cairo_set_matrix(FContext.get(), &m);
}

// The product lives in the context alone; FMatrix and so Matrix() do not show it. M acts before
// what is already set: after a scale of 2, a shift by 10 moves the drawing by 20. Once singular,
// further factors cannot help, so the block lasts until SetMatrix or a restore.
void TvgCanvasCairo::MultyMatrix(const TvgMatrix& M) {
    if (!FContext || FSingularNow) return;
    const cairo_matrix_t m = vgCairoMatrix(M);
    if (!Invertible(m)) {
        FSingularNow = true;
        return;
    }
    cairo_transform(FContext.get(), &m);
}

bool TvgCanvasCairo::Drawable() {
    if (!FContext) return false;
    if (cairo_status(FContext.get()) != CAIRO_STATUS_SUCCESS) {
        // A failed call leaves a Cairo context unusable for good: start a fresh one on the same
        // surface, as after a new buffer, and carry on with the last matrix.
        FContext.reset(cairo_create(FSurface.get()));
        // The fresh context has no clip and no saves, so the depth must return to 0 or
        // RestoreCanvas would pop states that do not exist.
        SetupContext();
        SetMatrix(FMatrix);
    }
    return !FSingularNow;
}

// ---- saved states

uint32_t TvgCanvasCairo::SaveCanvas() {
    // This value is no valid slot number, and RestoreCanvas ignores it.
    if (!FContext) return vgFreeSaveSlot;
    uint32_t number;
    TvgSaveData& slot = TakeSaveSlot(number);
    cairo_save(FContext.get());
    FSingular.push_back(FSingularNow);
    // The slot remembers the depth after its own save, while the caller gets the slot's position.
    // On a new canvas the first save returns 0 with Index 1, and a nested one returns 1 with Index
    // 2.
    slot.Index = uint32_t(++FDepth);
    StoreState(slot);
    return number;
}

void TvgCanvasCairo::RestoreCanvas(uint32_t AState) {
    if (!FContext || AState >= FSaveData.size()) return;
    TvgSaveData& slot = FSaveData[AState];
    if (slot.Index == vgFreeSaveSlot) return;  // restored already: its copies are gone
    // Cairo keeps saves on a stack: restoring an outer state also drops the inner ones.
    while (FDepth >= int(slot.Index) && FDepth > 0) {
        // With FDepth 3, restoring the slot with Index 2 pops twice and leaves depth 1. A slot
        // from before a context was replaced has an Index above the new depth 0, so nothing is
        // popped and its stored state alone comes back.
        cairo_restore(FContext.get());
        FSingularNow = FSingular.back();
        FSingular.pop_back();
        --FDepth;
    }
    // The transformation comes back with the context, including what MultyMatrix added.
    RecallState(slot);
}

// ---- clipping

void TvgCanvasCairo::SetClipRects(const std::vector<TvgRect>& ARects) {
    // Replaces the clip instead of narrowing it. An empty list clips to an empty path, after which
    // nothing is painted until the clip changes.
    if (!Drawable()) return;
    cairo_t* cr = FContext.get();
    cairo_reset_clip(cr);
    cairo_new_path(cr);
    for (const TvgRect& r : ARects) {
        // Swapped edges would turn a rectangle's direction round, and its overlap with another
        // would then cancel out under the winding rule.
        const TvgRect n = vgNormalizeRect(r);
        cairo_rectangle(cr, n.Left, n.Top, n.Right - n.Left, n.Bottom - n.Top);
    }
    // Same-direction rectangles under the winding rule give their union.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    cairo_clip(cr);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
}

void TvgCanvasCairo::IntersectClipRect(const TvgRect& ARect) {
    if (!Drawable()) return;
    cairo_t* cr = FContext.get();
    cairo_new_path(cr);
    cairo_rectangle(cr, ARect.Left, ARect.Top, ARect.Right - ARect.Left, ARect.Bottom - ARect.Top);
    // Cairo intersects the new clip with the current one and clears the path, so repeated calls
    // can narrow the area but not widen it.
    cairo_clip(cr);
}

void TvgCanvasCairo::ExcludeClipRect(const TvgRect& ARect) {
    if (!Drawable()) return;
    cairo_t* cr = FContext.get();
    double x1, y1, x2, y2;
    // The outer box must cover the current clip, so that the hole is the sole loss. With a clip
    // from 0 to 100 and ARect from 40 to 60, the box runs from -1 to 101 and what remains is 0 to
    // 40 and 60 to 100.
    cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
    const TvgRect n = vgNormalizeRect(ARect);
    x1 = std::min(x1, double(n.Left)) - 1;
    y1 = std::min(y1, double(n.Top)) - 1;
    x2 = std::max(x2, double(n.Right)) + 1;
    y2 = std::max(y2, double(n.Bottom)) + 1;
    cairo_new_path(cr);
    cairo_rectangle(cr, x1, y1, x2 - x1, y2 - y1);
    cairo_rectangle(cr, n.Left, n.Top, n.Right - n.Left, n.Bottom - n.Top);
    cairo_clip(cr);  // even-odd: the outer box without ARect
}

void TvgCanvasCairo::ResetClipRect() {
    if (FContext) cairo_reset_clip(FContext.get());
}

// ---- shapes

void TvgCanvasCairo::DrawLine(TvgPoint APt1, TvgPoint APt2, float AOpacity) {
    if (FStroke->Style() == vgBrushNone || !Drawable()) return;
    cairo_t* cr = FContext.get();
    cairo_new_path(cr);
    cairo_move_to(cr, APt1.X, APt1.Y);
    cairo_line_to(cr, APt2.X, APt2.Y);
    // The rectangle runs from APt1 to APt2 without sorting: a line from (50, 10) to (20, 40)
    // passes Left 50 and Right 20.
    StrokeCurrentPath({APt1.X, APt1.Y, APt2.X, APt2.Y}, AOpacity);
}

// Adds to the current path, so the caller starts a new one. The outline goes clockwise from the
// top-left corner, and the first point of each later corner draws the straight edge leading to it.
void TvgCanvasCairo::AppendRoundRect(const TvgRect& R, float xRadius, float yRadius, TvgCorners ACorners,
                                     TvgCornerType ACornerType) {
    cairo_t* cr = FContext.get();
    const float L = R.Left, T = R.Top, Rt = R.Right, B = R.Bottom;
    const float x = ReducedRadius(xRadius, vgRectWidth(R));
    const float y = ReducedRadius(yRadius, vgRectHeight(R));
    // Control points of a quarter circle sit 0.5523 of the radius from the ends.
    const float px = x * 0.4477152502f, py = y * 0.4477152502f;
    bool first = true;
    auto point = [&](TvgPoint p) {
        first ? cairo_move_to(cr, p.X, p.Y) : cairo_line_to(cr, p.X, p.Y);
        first = false;
    };
    auto corner = [&](TvgCorner c, TvgPoint a, TvgPoint k, TvgPoint e, TvgPoint round1, TvgPoint round2,
                      TvgPoint inner1, TvgPoint inner2) {
        point(a);
        if (!(ACorners & vgCornerBit(c))) {
            point(k);
            point(e);
            return;
        }
        switch (ACornerType) {
        case vgCornerRound: cairo_curve_to(cr, round1.X, round1.Y, round2.X, round2.Y, e.X, e.Y); break;
        case vgCornerBevel: point(e); break;
        case vgCornerInnerRound: cairo_curve_to(cr, inner1.X, inner1.Y, inner2.X, inner2.Y, e.X, e.Y); break;
        // At a top-left corner at (0, 0) with radii 10, the points are (0, 10), (4.48, 10), (10,
        // 4.48) and (10, 0).
        case vgCornerInnerLine:
            point(inner1);
            point(inner2);
            point(e);
            break;
        }
    };
    corner(vgCornerTopLeft, {L, T + y}, {L, T}, {L + x, T}, {L, T + py}, {L + px, T}, {L + px, T + y}, {L + x, T + py});
    corner(vgCornerTopRight, {Rt - x, T}, {Rt, T}, {Rt, T + y}, {Rt - px, T}, {Rt, T + py}, {Rt - x, T + py},
           {Rt - px, T + y});
    corner(vgCornerBottomRight, {Rt, B - y}, {Rt, B}, {Rt - x, B}, {Rt, B - py}, {Rt - px, B}, {Rt - px, B - y},
           {Rt - x, B - py});
    corner(vgCornerBottomLeft, {L + x, B}, {L, B}, {L, B - y}, {L + px, B}, {L, B - py}, {L + x, B - py},
           {L + px, B - y});
    // The last corner ends at the bottom of the left side, so closing draws that side and joins it
    // to the start.
    cairo_close_path(cr);
}

void TvgCanvasCairo::FillRect(const TvgRect& ARect, float xRadius, float yRadius, TvgCorners ACorners, float AOpacity,
                              TvgCornerType ACornerType) {
    if (FFill->Style() == vgBrushNone || !Drawable()) return;
    cairo_t* cr = FContext.get();
    cairo_new_path(cr);
    if ((xRadius == 0 && yRadius == 0) || ACorners == 0)
        cairo_rectangle(cr, ARect.Left, ARect.Top, ARect.Right - ARect.Left, ARect.Bottom - ARect.Top);
    else
        AppendRoundRect(ARect, xRadius, yRadius, ACorners, ACornerType);
    FillCurrentPath(ARect, AOpacity);
}

void TvgCanvasCairo::DrawRect(const TvgRect& ARect, float xRadius, float yRadius, TvgCorners ACorners, float AOpacity,
                              TvgCornerType ACornerType) {
    if (FStroke->Style() == vgBrushNone || !Drawable()) return;
    cairo_t* cr = FContext.get();
    cairo_new_path(cr);
    // Unlike the test in FillRect, this one also sends negative radii to the plain rectangle. It
    // does not look at ACorners: with none set, AppendRoundRect gives the same outline with extra
    // points on its sides.
    if (xRadius < vgDeterminantEpsilon && yRadius < vgDeterminantEpsilon)
        cairo_rectangle(cr, ARect.Left, ARect.Top, ARect.Right - ARect.Left, ARect.Bottom - ARect.Top);
    else
        AppendRoundRect(ARect, xRadius, yRadius, ACorners, ACornerType);
    StrokeCurrentPath(ARect, AOpacity);
}

void TvgCanvasCairo::FillEllipse(const TvgRect& ARect, float AOpacity) {
    if (FFill->Style() == vgBrushNone || !Drawable()) return;
    cairo_new_path(FContext.get());
    AppendEllipse(FContext.get(), ARect);
    FillCurrentPath(ARect, AOpacity);
}

void TvgCanvasCairo::DrawEllipse(const TvgRect& ARect, float AOpacity) {
    if (FStroke->Style() == vgBrushNone || !Drawable()) return;
    cairo_new_path(FContext.get());
    AppendEllipse(FContext.get(), ARect);
    StrokeCurrentPath(ARect, AOpacity);
}

// ---- paths

namespace {

// Hands the bounds back in B, which AppendMappedPath divides by, so a width or height of zero is
// refused here. A path that is one horizontal line therefore draws nothing.
bool PathDrawable(const TvgPathData& APath, TvgRect& B) {
    if (APath.IsEmpty()) return false;
    B = APath.GetBounds();
    const double area = double(vgRectWidth(B)) * vgRectHeight(B);
    return area != 0 && std::isfinite(area);
}

// Stretches the path so that its bounds B fill ARect. With B from 0 to 10 and ARect from 100 to
// 150, sx is 5 and x = 4 lands at 120.
void AppendMappedPath(cairo_t* cr, const TvgPathData& APath, const TvgRect& B, const TvgRect& ARect) {
    const double sx = double(vgRectWidth(ARect)) / vgRectWidth(B);
    const double sy = double(vgRectHeight(ARect)) / vgRectHeight(B);
    auto mx = [&](const TvgPoint& p) { return ARect.Left + (p.X - B.Left) * sx; };
    auto my = [&](const TvgPoint& p) { return ARect.Top + (p.Y - B.Top) * sy; };
    const auto& d = APath.PathData;
    bool closed = false;  // after a close, the next segment starts where the figure ended
    double lastX = 0, lastY = 0;
    for (size_t i = 0; i < d.size(); ++i) {
        const TvgPathPoint& p = d[i];
        if (p.Kind != vgPathPointMoveTo && p.Kind != vgPathPointClose && closed) {
            cairo_move_to(cr, lastX, lastY);
            closed = false;
        }
        switch (p.Kind) {
        case vgPathPointMoveTo:
            cairo_move_to(cr, mx(p.Point), my(p.Point));
            closed = false;
            break;
        case vgPathPointLineTo: cairo_line_to(cr, mx(p.Point), my(p.Point)); break;
        case vgPathPointCurveTo:
            // A curve takes three entries in a row, two controls and the end point. The extra step
            // of 2 skips the other two, which would otherwise be added again as curves of their
            // own.
            if (i + 2 < d.size()) {
                cairo_curve_to(cr, mx(p.Point), my(p.Point), mx(d[i + 1].Point), my(d[i + 1].Point), mx(d[i + 2].Point),
                               my(d[i + 2].Point));
                i += 2;
            } else {
                cairo_line_to(cr, mx(d.back().Point), my(d.back().Point));  // a cut-off curve
                i = d.size();
            }
            break;
        case vgPathPointClose:
            if (cairo_has_current_point(cr)) {
                // Must be read before the close, which moves Cairo's current point back to the
                // start of the figure.
                cairo_get_current_point(cr, &lastX, &lastY);
                cairo_close_path(cr);
                closed = true;
            }
            break;
        }
    }
}

}  // namespace

void TvgCanvasCairo::FillPath(const TvgPathData& APath, const TvgRect& ARect, float AOpacity) {
    TvgRect B;
    if (FFill->Style() == vgBrushNone || !Drawable() || !PathDrawable(APath, B)) return;
    cairo_new_path(FContext.get());
    AppendMappedPath(FContext.get(), APath, B, ARect);
    FillCurrentPath(ARect, AOpacity);
}

void TvgCanvasCairo::DrawPath(const TvgPathData& APath, const TvgRect& ARect, float AOpacity) {
    TvgRect B;
    if (FStroke->Style() == vgBrushNone || !Drawable() || !PathDrawable(APath, B)) return;
    cairo_new_path(FContext.get());
    AppendMappedPath(FContext.get(), APath, B, ARect);
    // One stroke for the whole path: joins at its vertices, one dash pattern along it. The pen is
    // laid out over where the path is drawn, not over its own coordinates.
    StrokeCurrentPath(ARect, AOpacity);
}

bool TvgCanvasCairo::PtInPath(TvgPoint APoint, const TvgRect& ARect, const TvgPathData& APath) {
    // A cheap test before the path is built; points exactly on the border go on to the full one.
    // The canvas matrix is not used, so APoint must be in the coordinates of ARect.
    const TvgRect n = vgNormalizeRect(ARect);
    if (APoint.X < n.Left || APoint.X > n.Right || APoint.Y < n.Top || APoint.Y > n.Bottom) return false;
    TvgRect B;
    if (!PathDrawable(APath, B)) return false;
    cairo_t* cr = ScratchContext();
    cairo_new_path(cr);
    // The same rule as in FillPath, so a hole in the filled shape is not a hit either.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    AppendMappedPath(cr, APath, B, ARect);
    const bool inside = cairo_in_fill(cr, APoint.X, APoint.Y);
    cairo_new_path(cr);
    return inside;
}

// ---- bitmaps

void TvgCanvasCairo::DrawBitmap(TvgBitmap& ABitmap, const TvgRect& SrcRect, const TvgRect& DstRect, float AOpacity,
                                bool HighSpeed) {
    FFilter = HighSpeed ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_GOOD;  // stays for later calls
    if (!(AOpacity > 0) || !Drawable()) return;
    cairo_surface_t* surface = vgBitmapSurface(ABitmap);
    if (!surface) return;
    // The source part as whole pixels; the pattern edge pads with the part's own border pixels.
    const TvgRect src = vgNormalizeRect(SrcRect);
    // Widens to whole pixels: a source from 2.5 to 7.5 takes columns 2 up to but not including 8.
    // The matrix below accounts for the fraction.
    const int sx = std::clamp(int(std::floor(src.Left)), 0, ABitmap.Width());
    const int sy = std::clamp(int(std::floor(src.Top)), 0, ABitmap.Height());
    const int sr = std::clamp(int(std::ceil(src.Right)), 0, ABitmap.Width());
    const int sb = std::clamp(int(std::ceil(src.Bottom)), 0, ABitmap.Height());
    const double dw = double(DstRect.Right) - DstRect.Left, dh = double(DstRect.Bottom) - DstRect.Top;
    const double sw = double(src.Right) - src.Left, sh = double(src.Bottom) - src.Top;
    if (sr <= sx || sb <= sy || dw == 0 || dh == 0 || sw <= 0 || sh <= 0) return;
    const bool whole = sx == 0 && sy == 0 && sr == ABitmap.Width() && sb == ABitmap.Height();
    // The sub-surface keeps sampling inside the chosen part, so neighbouring pixels of the bitmap
    // do not bleed in at the edges.
    TvgCairoSurface part(whole ? cairo_surface_reference(surface)
                               : cairo_surface_create_for_rectangle(surface, sx, sy, sr - sx, sb - sy));
    TvgCairoPattern pattern(cairo_pattern_create_for_surface(part.get()));
    cairo_matrix_t m;
    // A pattern matrix leads from the target back to the source, and the step written last acts
    // first. For a source from 2.5 to 7.5 drawn to 100 to 200, sx is 2, so x = 100 samples at 0.5
    // and x = 200 at 5.5. A reversed DstRect makes the scale negative and mirrors the picture.
    cairo_matrix_init_translate(&m, src.Left - sx, src.Top - sy);
    cairo_matrix_scale(&m, sw / dw, sh / dh);
    cairo_matrix_translate(&m, -DstRect.Left, -DstRect.Top);
    cairo_pattern_set_matrix(pattern.get(), &m);
    cairo_pattern_set_extend(pattern.get(), CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(pattern.get(), FFilter);

    cairo_t* cr = FContext.get();
    cairo_save(cr);
    cairo_new_path(cr);
    cairo_rectangle(cr, DstRect.Left, DstRect.Top, dw, dh);
    cairo_set_source(cr, pattern.get());
    if (AOpacity >= 1) {
        cairo_fill(cr);
    } else {
        // A Cairo fill takes no separate opacity, so the rectangle becomes a clip and the paint
        // carries the alpha. The restore below removes that clip again.
        cairo_clip(cr);
        cairo_paint_with_alpha(cr, AOpacity);
    }
    cairo_restore(cr);
}

// Works just for a canvas on a bitmap. The scale comes from the width alone: a 400 x 200 bitmap
// with AWidth 100 is drawn at 0.25, as 100 x 50.
void TvgCanvasCairo::DrawThumbnail(TvgBitmap& ABitmap, float AWidth, float) {
    if (FBuffered || !Drawable() || ABitmap.Width() <= 0) return;
    cairo_surface_t* surface = vgBitmapSurface(ABitmap);
    if (!surface) return;
    const double s = double(AWidth) / ABitmap.Width();
    // Also stops NaN. A scale of 0 would make the matrix singular and put the context into its
    // error state.
    if (!(s > 0) || !std::isfinite(s)) return;
    cairo_t* cr = FContext.get();
    cairo_scale(cr, s, s);  // stays in the transformation
    TvgCairoPattern pattern(cairo_pattern_create_for_surface(surface));
    cairo_pattern_set_filter(pattern.get(), CAIRO_FILTER_GOOD);
    cairo_pattern_set_extend(pattern.get(), CAIRO_EXTEND_PAD);
    cairo_new_path(cr);
    // Given in bitmap pixels, since the scale above already shrinks or enlarges them.
    cairo_rectangle(cr, 0, 0, ABitmap.Width(), ABitmap.Height());
    cairo_set_source(cr, pattern.get());
    cairo_fill(cr);
}
