#pragma once
// TvgCanvas: the abstract drawing surface of the GUI library. It holds the drawing state a caller
// sets before a drawing call (matrix, fill, stroke with thickness, cap, join and dash, font) and
// declares the drawing operations a back-end implements. The base implements what needs no
// back-end: saved-state slots, copying the buffer out, dash patterns, polygons, arcs, the
// rectangle with chosen sides and text width and height (through MeasureText).
//
// Canvases are made only through DefaultCanvasClass, which the back-end's start-up installs.
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "vg_bitmap.h"
#include "vg_brush.h"
#include "vg_font.h"
#include "vg_path.h"
#include "vg_types.h"

class IvgScene;  // the scene that owns a window canvas (scene library)

enum TvgStrokeCap { vgCapFlat, vgCapRound };
enum TvgStrokeJoin { vgJoinMiter, vgJoinRound, vgJoinBevel };
enum TvgStrokeDash : uint8_t { vgDashSolid, vgDashDash, vgDashDot, vgDashDashDot, vgDashDashDotDot, vgDashCustom };
enum TvgTextAlign { vgTextAlignCenter, vgTextAlignNear, vgTextAlignFar };

const TEnumInfo& vgStrokeCapInfo();
const TEnumInfo& vgStrokeJoinInfo();
const TEnumInfo& vgStrokeDashInfo();
const TEnumInfo& vgTextAlignInfo();

// A call of an operation that the canvas class does not implement.
class EAbstractError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// Where a window canvas copies its buffer: the window layer implements it. Present receives the
// part (SrcX, SrcY, W, H) of a buffer of premultiplied ARGB cells, rows Stride cells apart, to be
// shown with its top-left corner at (DstX, DstY) of the window.
class IvgBufferPresenter {
public:
    virtual void Present(const uint32_t* Bits, int Stride, int SrcX, int SrcY, int W, int H, int DstX, int DstY) = 0;

protected:
    ~IvgBufferPresenter() = default;
};

inline constexpr uint32_t vgFreeSaveSlot = 0xFFFFFFFFu;

// One saved drawing state. A slot in use owns copies of Fill, Stroke and Font; a free slot has
// Index vgFreeSaveSlot and no copies.
struct TvgSaveData {
    uint32_t Index = vgFreeSaveSlot;
    TvgMatrix Matrix, AbsoluteMatrix, InvertMatrix;
    std::unique_ptr<TvgBrush> Fill, Stroke;
    float StrokeThickness = 0;
    TvgStrokeCap StrokeCap = vgCapFlat;
    TvgStrokeJoin StrokeJoin = vgJoinMiter;
    TvgStrokeDash StrokeDash = vgDashSolid;
    std::vector<float> Dash;
    float DashOffset = 0;
    std::unique_ptr<TvgFont> Font;
    void* Data = nullptr;  // back-end state
};
using TvgSaveDataArray = std::vector<TvgSaveData>;

class TvgCanvas;

// A canvas class: how canvases of one back-end are made and how it addresses bitmap rows.
struct TvgCanvasClass {
    const char* Name;
    std::unique_ptr<TvgCanvas> (*Create)(int AWidth, int AHeight);
    std::unique_ptr<TvgCanvas> (*CreateFromBitmap)(TvgBitmap& ABitmap);
    uint32_t* (*GetBitmapScanline)(const TvgBitmap& Bitmap, int y);
};
// Empty until a back-end's start-up sets it; a back-end installed earlier keeps its place.
extern const TvgCanvasClass* DefaultCanvasClass;

// Paints a visual object into a canvas for a visual brush: the scene library installs it. The
// painter shows the object with the given opacity within ARect and leaves its opacity as it was.
using TvgVisualPainter = void (*)(IvgLinkTarget* AObject, TvgCanvas& ACanvas, const TvgRect& ARect, float AOpacity);
void vgSetVisualPainter(TvgVisualPainter Painter);
TvgVisualPainter vgVisualPainter();

class TvgCanvas : public TPersistent {
    VG_DECLARE_CLASS
public:
    ~TvgCanvas() override;

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    const TvgMatrix& Matrix() const { return FMatrix; }
    TvgBrush& Fill() const { return *FFill; }
    TvgBrush& Stroke() const { return *FStroke; }
    TvgFont& Font() const { return *FFont; }
    TvgBitmap* Bitmap() const { return FBitmap; }
    bool Buffered() const { return FBuffered; }
    uint32_t* BufferBits() const { return FBufferBits; }
    bool Resized() const { return FResized; }
    void SetResized(bool Value) { FResized = Value; }

    float StrokeThickness = 0;
    TvgStrokeCap StrokeCap = vgCapFlat;
    TvgStrokeJoin StrokeJoin = vgJoinMiter;
    TvgStrokeDash StrokeDash() const { return FStrokeDash; }
    void SetStrokeDash(TvgStrokeDash Value);
    void SetCustomDash(const std::vector<float>& Dash, float Offset);
    const std::vector<float>& Dash() const { return FDash; }
    float DashOffset() const { return FDashOffset; }

    IvgScene* Scene = nullptr;
    IvgBufferPresenter* Parent = nullptr;  // the hosting window, set by the scene

    const TvgSaveDataArray& SaveData() const { return FSaveData; }

    // ---- virtual operations; the base throws EAbstractError where a back-end must supply one
    virtual void FontChanged(TPersistent* Sender);
    virtual bool BeginScene();
    virtual void EndScene();
    // Copies the whole buffer, or the part ARect of it, to the presenter at (X, Y).
    virtual void FlushBuffer(int X, int Y, IvgBufferPresenter* DC);
    virtual void FlushBufferRect(int X, int Y, IvgBufferPresenter* DC, const TvgRect& ARect);
    virtual void FreeBuffer();
    virtual void ResizeBuffer(int AWidth, int AHeight);
    virtual void Clear(uint32_t Color);
    virtual void ClearRect(const TvgRect& ARect, uint32_t AColor);
    virtual void SetMatrix(const TvgMatrix& M);
    virtual void MultyMatrix(const TvgMatrix& M);
    virtual uint32_t SaveCanvas();
    virtual void RestoreCanvas(uint32_t AState);
    virtual void SetClipRects(const std::vector<TvgRect>& ARects);
    virtual void IntersectClipRect(const TvgRect& ARect);
    virtual void ExcludeClipRect(const TvgRect& ARect);
    virtual void ResetClipRect();
    virtual void DrawLine(TvgPoint APt1, TvgPoint APt2, float AOpacity);
    virtual void FillRect(const TvgRect& ARect, float xRadius, float yRadius, TvgCorners ACorners, float AOpacity,
                          TvgCornerType ACornerType = vgCornerRound);
    virtual void DrawRect(const TvgRect& ARect, float xRadius, float yRadius, TvgCorners ACorners, float AOpacity,
                          TvgCornerType ACornerType = vgCornerRound);
    virtual void FillEllipse(const TvgRect& ARect, float AOpacity);
    virtual void DrawEllipse(const TvgRect& ARect, float AOpacity);
    virtual bool PtInPath(TvgPoint APoint, const TvgRect& ARect, const TvgPathData& APath);
    virtual void FillPath(const TvgPathData& APath, const TvgRect& ARect, float AOpacity);
    virtual void DrawPath(const TvgPathData& APath, const TvgRect& ARect, float AOpacity);
    virtual void DrawBitmap(TvgBitmap& ABitmap, const TvgRect& SrcRect, const TvgRect& DstRect, float AOpacity,
                            bool HighSpeed = false);
    virtual void DrawThumbnail(TvgBitmap& ABitmap, float AWidth, float AHeight);
    virtual void FillPolygon(const TvgPolygon& Points, float AOpacity);
    virtual void DrawPolygon(const TvgPolygon& Points, float AOpacity);
    virtual bool LoadFontFromStream(TStream& AStream);
    virtual void FillText(const TvgRect& ARect, const TvgRect& AClipRect, const std::string& AText, bool WordWrap,
                          float AOpacity, TvgTextAlign ATextAlign, TvgTextAlign AVTextAlign = vgTextAlignCenter);
    virtual void MeasureText(TvgRect& ARect, const TvgRect& AClipRect, const std::string& AText, bool WordWrap,
                             TvgTextAlign ATextAlign, TvgTextAlign AVTextAlign = vgTextAlignCenter);
    virtual bool TextToPath(TvgPathData& Path, const TvgRect& ARect, const std::string& AText, bool WordWrap,
                            TvgTextAlign ATextAlign, TvgTextAlign AVTextAlign = vgTextAlignCenter);

    // ---- implemented here
    void SaveToStream(TStream& S);          // the buffer as an encoded picture; nothing without buffer
    void SaveToBits(uint32_t* Bits) const;  // Width x Height cells; nothing without buffer
    float TextWidth(const std::string& AText);
    float TextHeight(const std::string& AText);
    void FillArc(TvgPoint Center, TvgPoint Radius, float StartAngle, float SweepAngle, float AOpacity);
    void DrawArc(TvgPoint Center, TvgPoint Radius, float StartAngle, float SweepAngle, float AOpacity);
    void DrawRectSides(const TvgRect& ARect, float xRadius, float yRadius, TvgCorners ACorners, float AOpacity,
                       TvgSides ASides, TvgCornerType ACornerType = vgCornerRound);

    // The path of DrawRectSides and of FillPolygon/DrawPolygon; shared with tests and back-ends.
    static void BuildRectSidesPath(TvgPathData& Path, const TvgRect& ARect, float xRadius, float yRadius,
                                   TvgCorners ACorners, TvgSides ASides, TvgCornerType ACornerType);
    static void BuildPolygonPath(TvgPathData& Path, const TvgPolygon& Points);
    // A corner radius reduced to half the side when twice it exceeds the side.
    static float ReducedRadius(float Radius, float Side);

protected:
    // ABuffered: the canvas owns an off-screen buffer (window canvas). A window canvas gets its
    // size from ResizeBuffer, which the back-end's constructor calls once it is complete.
    explicit TvgCanvas(bool ABuffered);
    // A canvas drawing into the bitmap's pixels.
    explicit TvgCanvas(TvgBitmap& ABitmap);

    void AssignTo(TPersistent& Dest) const override;
    TvgSaveData& TakeSaveSlot(uint32_t& Number);  // the lowest free slot, else a new one
    void StoreState(TvgSaveData& Slot) const;     // the base's part of SaveCanvas
    void RecallState(TvgSaveData& Slot);          // the base's part of RestoreCanvas; frees the slot

    int FWidth = 0;
    int FHeight = 0;
    TvgMatrix FMatrix{};
    std::unique_ptr<TvgBrush> FFill;
    std::unique_ptr<TvgBrush> FStroke;
    TvgStrokeDash FStrokeDash = vgDashSolid;
    std::vector<float> FDash;
    float FDashOffset = 0;
    std::unique_ptr<TvgFont> FFont;
    TvgBitmap* FBitmap = nullptr;
    bool FResized = false;
    TvgSaveDataArray FSaveData;
    bool FBuffered = false;
    uint32_t* FBufferBits = nullptr;

private:
    void InitState();
    [[noreturn]] void Abstract(const char* Operation) const;
};
