/*
 * Keeps the drawing state of a canvas and turns compound requests into the virtual calls a
 * back-end supplies. Arcs, polygons and rectangles with chosen sides become path data that goes to
 * FillPath or DrawPath; text width and height come from MeasureText. Operations the base cannot
 * serve end in Abstract, which throws. For saved states a back-end takes a slot, marks its Index
 * and calls StoreState; RecallState later copies the state back and frees the slot.
 */
#include "vg_canvas.h"

#include <cmath>
#include <cstring>

const TvgCanvasClass* DefaultCanvasClass = nullptr;

namespace {

TvgVisualPainter gVisualPainter = nullptr;

}  // namespace

// In these four tables the names follow the order of the enumerators, so a name's position equals
// its value: vgCapRound is 1. A new enumerator needs its name at the same place.
const TEnumInfo& vgStrokeCapInfo() {
    static const TEnumInfo info{"TvgStrokeCap", {"vgCapFlat", "vgCapRound"}};
    return info;
}
const TEnumInfo& vgStrokeJoinInfo() {
    static const TEnumInfo info{"TvgStrokeJoin", {"vgJoinMiter", "vgJoinRound", "vgJoinBevel"}};
    return info;
}
const TEnumInfo& vgStrokeDashInfo() {
    static const TEnumInfo info{
        "TvgStrokeDash",
        {"vgDashSolid", "vgDashDash", "vgDashDot", "vgDashDashDot", "vgDashDashDotDot", "vgDashCustom"}};
    return info;
}
const TEnumInfo& vgTextAlignInfo() {
    static const TEnumInfo info{"TvgTextAlign", {"vgTextAlignCenter", "vgTextAlignNear", "vgTextAlignFar"}};
    return info;
}

void vgSetVisualPainter(TvgVisualPainter Painter) { gVisualPainter = Painter; }
TvgVisualPainter vgVisualPainter() { return gVisualPainter; }

const TClassInfo& TvgCanvas::StaticClassInfo() {
    static const TClassInfo info("TvgCanvas", &TPersistent::StaticClassInfo());
    return info;
}

// The size stays 0 x 0 here. A ResizeBuffer call from this constructor would reach the base
// version and throw, so the derived constructor has to make it.
TvgCanvas::TvgCanvas(bool ABuffered) : FBuffered(ABuffered) { InitState(); }

// Keeps the bitmap's address without owning it, so the bitmap must outlive its use here. The size
// is read once; a later resize of the bitmap does not reach FWidth and FHeight.
TvgCanvas::TvgCanvas(TvgBitmap& ABitmap) : FWidth(ABitmap.Width()), FHeight(ABitmap.Height()), FBitmap(&ABitmap) {
    InitState();
}

// Both constructors come through here, so the accessors can dereference the brushes and the font
// without a test. A new canvas strokes in opaque black and fills in opaque white.
void TvgCanvas::InitState() {
    FStroke = std::make_unique<TvgBrush>(vgBrushSolid, 0xFF000000);
    FFill = std::make_unique<TvgBrush>(vgBrushSolid, 0xFFFFFFFF);
    FFont = std::make_unique<TvgFont>();
    FFont->OnChanged = [this](TPersistent* Sender) { FontChanged(Sender); };
}

TvgCanvas::~TvgCanvas() {
    // The copies of slots in use go with the array. A back-end releases its buffer in its own
    // destructor: here it is already gone.
    FSaveData.clear();
    FFont.reset();
    FStroke.reset();
    FFill.reset();
}

// Does not return, which is why the non-void operations below that call it have no return
// statement.
void TvgCanvas::Abstract(const char* Operation) const {
    throw EAbstractError(std::string("Abstract operation ") + ClassName() + "::" + Operation + " called");
}

void TvgCanvas::FontChanged(TPersistent*) {}
bool TvgCanvas::BeginScene() { return true; }
void TvgCanvas::EndScene() {}
void TvgCanvas::FlushBuffer(int, int, IvgBufferPresenter*) { Abstract("FlushBuffer"); }
void TvgCanvas::FlushBufferRect(int, int, IvgBufferPresenter*, const TvgRect&) { Abstract("FlushBufferRect"); }
void TvgCanvas::FreeBuffer() { Abstract("FreeBuffer"); }
void TvgCanvas::ResizeBuffer(int, int) { Abstract("ResizeBuffer"); }
void TvgCanvas::Clear(uint32_t) { Abstract("Clear"); }
void TvgCanvas::ClearRect(const TvgRect&, uint32_t) { Abstract("ClearRect"); }
void TvgCanvas::SetMatrix(const TvgMatrix& M) { FMatrix = M; }
void TvgCanvas::MultyMatrix(const TvgMatrix&) {}
uint32_t TvgCanvas::SaveCanvas() { Abstract("SaveCanvas"); }
void TvgCanvas::RestoreCanvas(uint32_t) { Abstract("RestoreCanvas"); }
void TvgCanvas::SetClipRects(const std::vector<TvgRect>&) { Abstract("SetClipRects"); }
void TvgCanvas::IntersectClipRect(const TvgRect&) { Abstract("IntersectClipRect"); }
void TvgCanvas::ExcludeClipRect(const TvgRect&) { Abstract("ExcludeClipRect"); }
void TvgCanvas::ResetClipRect() { Abstract("ResetClipRect"); }
void TvgCanvas::DrawLine(TvgPoint, TvgPoint, float) { Abstract("DrawLine"); }
void TvgCanvas::FillRect(const TvgRect&, float, float, TvgCorners, float, TvgCornerType) { Abstract("FillRect"); }
void TvgCanvas::DrawRect(const TvgRect&, float, float, TvgCorners, float, TvgCornerType) { Abstract("DrawRect"); }
void TvgCanvas::FillEllipse(const TvgRect&, float) { Abstract("FillEllipse"); }
void TvgCanvas::DrawEllipse(const TvgRect&, float) { Abstract("DrawEllipse"); }
bool TvgCanvas::PtInPath(TvgPoint, const TvgRect&, const TvgPathData&) { Abstract("PtInPath"); }
void TvgCanvas::FillPath(const TvgPathData&, const TvgRect&, float) { Abstract("FillPath"); }
void TvgCanvas::DrawPath(const TvgPathData&, const TvgRect&, float) { Abstract("DrawPath"); }
void TvgCanvas::DrawBitmap(TvgBitmap&, const TvgRect&, const TvgRect&, float, bool) { Abstract("DrawBitmap"); }
void TvgCanvas::DrawThumbnail(TvgBitmap&, float, float) { Abstract("DrawThumbnail"); }
bool TvgCanvas::LoadFontFromStream(TStream&) { return false; }
void TvgCanvas::FillText(const TvgRect&, const TvgRect&, const std::string&, bool, float, TvgTextAlign, TvgTextAlign) {
    Abstract("FillText");
}
void TvgCanvas::MeasureText(TvgRect&, const TvgRect&, const std::string&, bool, TvgTextAlign, TvgTextAlign) {
    Abstract("MeasureText");
}
bool TvgCanvas::TextToPath(TvgPathData&, const TvgRect&, const std::string&, bool, TvgTextAlign, TvgTextAlign) {
    Abstract("TextToPath");
}

// ---- saved states

TvgSaveData& TvgCanvas::TakeSaveSlot(uint32_t& Number) {
    // The slot comes back still marked free, so the caller must set Index before the next call or
    // the same slot is handed out twice. With slots 0 and 2 in use and 1 free, Number becomes 1;
    // with all three in use it becomes 3.
    for (size_t i = 0; i < FSaveData.size(); ++i) {
        if (FSaveData[i].Index == vgFreeSaveSlot) {
            Number = uint32_t(i);
            return FSaveData[i];
        }
    }
    // Growing the vector may move the slots, so a reference from an earlier call must not be held
    // across this one.
    FSaveData.emplace_back();
    Number = uint32_t(FSaveData.size() - 1);
    return FSaveData.back();
}

void TvgCanvas::StoreState(TvgSaveData& Slot) const {
    Slot.Matrix = FMatrix;
    // A slot keeps its copies after a restore: painting saves and restores around most objects,
    // and making a brush makes its gradient, bitmap and resource parts each time.
    if (!Slot.Stroke) Slot.Stroke = std::make_unique<TvgBrush>(vgBrushSolid, 0xFFFFFFFF);
    Slot.Stroke->Assign(*FStroke);
    if (!Slot.Fill) Slot.Fill = std::make_unique<TvgBrush>(vgBrushSolid, 0xFF000000);
    Slot.Fill->Assign(*FFill);
    Slot.StrokeThickness = StrokeThickness;
    Slot.StrokeCap = StrokeCap;
    Slot.StrokeJoin = StrokeJoin;
    Slot.StrokeDash = FStrokeDash;
    // Always kept, so that a solid state comes back solid.
    Slot.Dash = FDash;
    Slot.DashOffset = FDashOffset;
    if (!Slot.Font) Slot.Font = std::make_unique<TvgFont>();
    Slot.Font->Assign(*FFont);
}

void TvgCanvas::RecallState(TvgSaveData& Slot) {
    Slot.Index = vgFreeSaveSlot;
    FMatrix = Slot.Matrix;
    // Copies that hold a picture or a link to another object are let go; plain ones are kept.
    auto recall = [](TvgBrush& to, std::unique_ptr<TvgBrush>& from) {
        if (!from) return;
        to.Assign(*from);
        // Relies on the order of the brush styles: the plain ones must not come after
        // vgBrushGradient. StoreState makes a new copy when it finds the pointer empty.
        if (from->Style() > vgBrushGradient) from.reset();
    };
    recall(*FStroke, Slot.Stroke);
    recall(*FFill, Slot.Fill);
    StrokeThickness = Slot.StrokeThickness;
    StrokeCap = Slot.StrokeCap;
    StrokeJoin = Slot.StrokeJoin;
    FStrokeDash = Slot.StrokeDash;
    FDash = Slot.Dash;
    FDashOffset = Slot.DashOffset;
    if (Slot.Font) FFont->Assign(*Slot.Font);
}

// ---- dashes

void TvgCanvas::SetStrokeDash(TvgStrokeDash Value) {
    if (Value == FStrokeDash) return;
    FStrokeDash = Value;
    switch (Value) {
    // Switching to vgDashCustom keeps the pattern and offset in force: after vgDashDot the custom
    // pattern starts out as {1, 1}.
    case vgDashCustom: return;
    case vgDashDash: FDash = {3, 1}; break;
    case vgDashDot: FDash = {1, 1}; break;
    // Lengths alternate between drawn and blank, starting with drawn: a dash of 3, a gap of 1, a
    // dot of 1, a gap of 1.
    case vgDashDashDot: FDash = {3, 1, 1, 1}; break;
    case vgDashDashDotDot: FDash = {3, 1, 1, 1, 1, 1}; break;
    default: FDash.clear(); break;
    }
    // Without this, an offset left by SetCustomDash would shift the preset pattern.
    FDashOffset = 0;
}

void TvgCanvas::SetCustomDash(const std::vector<float>& Dash, float Offset) {
    FStrokeDash = vgDashCustom;
    FDash = Dash;
    FDashOffset = Offset;
}

// ---- buffer out

void TvgCanvas::AssignTo(TPersistent& Dest) const {
    auto* bitmap = dynamic_cast<TvgBitmap*>(&Dest);
    if (!bitmap) {
        TPersistent::AssignTo(Dest);
        return;
    }
    bitmap->SetSize(FWidth, FHeight);
    if (FBuffered && FBufferBits && !bitmap->IsEmpty()) {
        for (int y = 0; y < FHeight; ++y)
            std::memcpy(bitmap->GetScanline(y), FBufferBits + size_t(y) * FWidth, size_t(FWidth) * 4);
        // Tells vgBitmapSurface that the pixels changed underneath a surface that may already wrap
        // them.
        bitmap->NeedUpdate = true;
    }
}

void TvgCanvas::SaveToStream(TStream& S) {
    if (!FBuffered || !FBufferBits) return;
    TvgBitmap bitmap(FWidth, FHeight);
    // One block copy, so the bitmap's rows must follow StartLine without gaps. The cast comes
    // first, so the product is not computed in int.
    if (!bitmap.IsEmpty()) std::memcpy(bitmap.StartLine(), FBufferBits, size_t(FWidth) * FHeight * 4);
    bitmap.SaveToStream(S);
}

void TvgCanvas::SaveToBits(uint32_t* Bits) const {
    if (FBuffered && FBufferBits && Bits) std::memcpy(Bits, FBufferBits, size_t(FWidth) * FHeight * 4);
}

// ---- text measures

float TvgCanvas::TextWidth(const std::string& AText) {
    // The same r serves as the rectangle to be fitted and as the clip rectangle, so a MeasureText
    // override must read the clip before it writes the result.
    TvgRect r{0, 0, 10000, 20};
    MeasureText(r, r, AText, false, vgTextAlignNear, vgTextAlignCenter);
    return r.Right - r.Left;
}

float TvgCanvas::TextHeight(const std::string& AText) {
    // An empty text has no lines, so no height (rather than the whole measuring box).
    if (AText.empty()) return 0;
    TvgRect r{0, 0, 10000, 10000};
    MeasureText(r, r, AText, false, vgTextAlignNear, vgTextAlignCenter);
    return r.Bottom - r.Top;
}

// ---- arcs and polygons

void TvgCanvas::FillArc(TvgPoint Center, TvgPoint Radius, float StartAngle, float SweepAngle, float AOpacity) {
    TvgPathData path;
    path.AddArc(Center, Radius, StartAngle, SweepAngle);
    // The target is the path's own bounds, so a back-end that maps bounds to target draws at scale
    // 1 with no shift. DrawArc and the polygon methods do the same.
    FillPath(path, path.GetBounds(), AOpacity);
}

void TvgCanvas::DrawArc(TvgPoint Center, TvgPoint Radius, float StartAngle, float SweepAngle, float AOpacity) {
    TvgPathData path;
    path.AddArc(Center, Radius, StartAngle, SweepAngle);
    DrawPath(path, path.GetBounds(), AOpacity);
}

// ClosePolygon in the list is a marker, not a point: it closes the figure and makes the next point
// start a new one. The list a, b, c, ClosePolygon, d, e gives move a, line b, line c, close, move
// d, line e; the second figure stays open.
void TvgCanvas::BuildPolygonPath(TvgPathData& Path, const TvgPolygon& Points) {
    bool startFigure = true;
    for (const TvgPoint& p : Points) {
        if (p == ClosePolygon) {
            Path.PathData.push_back({vgPathPointClose, {0, 0}});
            startFigure = true;
            continue;
        }
        Path.PathData.push_back({startFigure ? vgPathPointMoveTo : vgPathPointLineTo, p});
        startFigure = false;
    }
}

void TvgCanvas::FillPolygon(const TvgPolygon& Points, float AOpacity) {
    TvgPathData path;
    BuildPolygonPath(path, Points);
    FillPath(path, path.GetBounds(), AOpacity);
}

void TvgCanvas::DrawPolygon(const TvgPolygon& Points, float AOpacity) {
    TvgPathData path;
    BuildPolygonPath(path, Points);
    DrawPath(path, path.GetBounds(), AOpacity);
}

// ---- rectangle with chosen sides

float TvgCanvas::ReducedRadius(float Radius, float Side) {
    // A zero radius needs no reduction (and would divide by zero on a negative side).
    if (Radius != 0 && Side - 2 * Radius < 0) return Side / 2;
    // Radius 10 on a side of 12 gives 6, because 12 - 20 is negative; radius 5 on that side stays
    // 5.
    return Radius;
}

// Walks clockwise, with y pointing down, from the lower end of the top-left corner; a side that is
// not chosen becomes a move. For a rectangle 0, 0, 100, 50 with radii 10 the walk starts at (0,
// 10), and a round corner runs through the controls (0, 5) and (5, 0) to (10, 0).
void TvgCanvas::BuildRectSidesPath(TvgPathData& P, const TvgRect& R, float xRadius, float yRadius, TvgCorners ACorners,
                                   TvgSides ASides, TvgCornerType ACornerType) {
    const float L = R.Left, T = R.Top, Rt = R.Right, B = R.Bottom;
    const float x = ReducedRadius(xRadius, vgRectWidth(R));
    const float y = ReducedRadius(yRadius, vgRectHeight(R));
    // Puts the control points midway between corner and arc end. AppendRoundRect in the Cairo
    // canvas uses 0.4477 of the radius, so the two curves differ slightly.
    const float hx = x / 2, hy = y / 2;
    auto has = [ASides](TvgSide s) { return (ASides & vgSideBit(s)) != 0; };
    auto to = [&P](bool line, TvgPoint p) { line ? P.LineTo(p) : P.MoveTo(p); };

    // One corner: c is the corner point, a its start (on the incoming side), e its end; sx and sy
    // point from the corner into the rectangle.
    auto corner = [&](TvgCorner c, TvgPoint k, TvgPoint e, bool inSide, bool outSide, TvgPoint ctl1, TvgPoint ctl2,
                      TvgPoint inner1, TvgPoint inner2) {
        // A corner without its bit is square and made of two pieces, one belonging to each
        // adjoining side and drawn or skipped with it. The shaped corners below do not look at the
        // sides.
        if (!(ACorners & vgCornerBit(c))) {
            to(inSide, k);
            to(outSide, e);
            return;
        }
        switch (ACornerType) {
        case vgCornerRound: P.CurveTo(ctl1, ctl2, e); break;
        case vgCornerBevel: P.LineTo(e); break;
        case vgCornerInnerRound: P.CurveTo(inner1, inner2, e); break;
        case vgCornerInnerLine:
            P.LineTo(inner1);
            P.LineTo(inner2);
            P.LineTo(e);
            break;
        }
    };

    P.MoveTo({L, T + y});
    corner(vgCornerTopLeft, {L, T}, {L + x, T}, has(vgSideLeft), has(vgSideTop), {L, T + hy}, {L + hx, T},
           {L + hx, T + y}, {L + x, T + hy});
    to(has(vgSideTop), {Rt - x, T});
    corner(vgCornerTopRight, {Rt, T}, {Rt, T + y}, has(vgSideTop), has(vgSideRight), {Rt - hx, T}, {Rt, T + hy},
           {Rt - x, T + hy}, {Rt - hx, T + y});
    to(has(vgSideRight), {Rt, B - y});
    corner(vgCornerBottomRight, {Rt, B}, {Rt - x, B}, has(vgSideRight), has(vgSideBottom), {Rt, B - hy}, {Rt - hx, B},
           {Rt - hx, B - y}, {Rt - x, B - hy});
    to(has(vgSideBottom), {L + x, B});
    corner(vgCornerBottomLeft, {L, B}, {L, B - y}, has(vgSideBottom), has(vgSideLeft), {L + hx, B}, {L, B - hy},
           {L + x, B - hy}, {L + hx, B - y});
    // The walk ends with a line instead of a close, so leaving out the left side really leaves the
    // figure open.
    if (has(vgSideLeft)) P.LineTo({L, T + y});
}

void TvgCanvas::DrawRectSides(const TvgRect& ARect, float xRadius, float yRadius, TvgCorners ACorners, float AOpacity,
                              TvgSides ASides, TvgCornerType ACornerType) {
    TvgPathData path;
    BuildRectSidesPath(path, ARect, xRadius, yRadius, ACorners, ASides, ACornerType);
    // The path reaches all four sides, so mapping it onto ARect changes nothing.
    DrawPath(path, ARect, AOpacity);
}
