#pragma once
// TvgCanvasCairo: the canvas back-end drawn with Cairo. A window canvas owns an ARGB32 buffer and
// copies it to an IvgBufferPresenter; a bitmap canvas draws straight into a TvgBitmap's pixels.
// Text goes through Pango (vg_text_pango.cpp), fills and strokes are built from the canvas brushes
// in vg_brush_cairo.cpp. Only back-end files include this header.
#include <cairo.h>

#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "vg_canvas.h"

typedef struct _PangoContext PangoContext;
typedef struct _PangoLayout PangoLayout;
typedef struct _PangoFontDescription PangoFontDescription;
typedef struct _PangoFont PangoFont;
typedef struct _PangoGlyphString PangoGlyphString;
typedef struct _PangoItem PangoItem;

class TvgPrivateFonts;
struct TvgFamilyStyles;

struct TvgCairoDeleter {
    void operator()(cairo_t* p) const { cairo_destroy(p); }
    void operator()(cairo_surface_t* p) const { cairo_surface_destroy(p); }
    void operator()(cairo_pattern_t* p) const { cairo_pattern_destroy(p); }
};
using TvgCairoContext = std::unique_ptr<cairo_t, TvgCairoDeleter>;
using TvgCairoSurface = std::unique_ptr<cairo_surface_t, TvgCairoDeleter>;
using TvgCairoPattern = std::unique_ptr<cairo_pattern_t, TvgCairoDeleter>;

// The Cairo matrix of a drawing-model matrix; a projective part (m13, m23) becomes a shear that
// applies first.
cairo_matrix_t vgCairoMatrix(const TvgMatrix& M);

// The Cairo image surface over a bitmap's pixels, kept in the bitmap's Handle until the pixels
// are remade; nullptr for an empty bitmap. Marks the surface dirty when the pixels changed.
cairo_surface_t* vgBitmapSurface(TvgBitmap& ABitmap);

class TvgCanvasCairo : public TvgCanvas {
public:
    static const TvgCanvasClass& Class();

    TvgCanvasCairo(int AWidth, int AHeight);      // window canvas
    explicit TvgCanvasCairo(TvgBitmap& ABitmap);  // bitmap canvas
    ~TvgCanvasCairo() override;

    void FontChanged(TPersistent* Sender) override;
    void FlushBuffer(int X, int Y, IvgBufferPresenter* DC) override;
    void FlushBufferRect(int X, int Y, IvgBufferPresenter* DC, const TvgRect& ARect) override;
    void FreeBuffer() override;
    void ResizeBuffer(int AWidth, int AHeight) override;
    void Clear(uint32_t Color) override;
    void ClearRect(const TvgRect& ARect, uint32_t AColor) override;
    void SetMatrix(const TvgMatrix& M) override;
    void MultyMatrix(const TvgMatrix& M) override;
    uint32_t SaveCanvas() override;
    void RestoreCanvas(uint32_t AState) override;
    void SetClipRects(const std::vector<TvgRect>& ARects) override;
    void IntersectClipRect(const TvgRect& ARect) override;
    void ExcludeClipRect(const TvgRect& ARect) override;
    void ResetClipRect() override;
    void DrawLine(TvgPoint APt1, TvgPoint APt2, float AOpacity) override;
    void FillRect(const TvgRect& ARect, float xRadius, float yRadius, TvgCorners ACorners, float AOpacity,
                  TvgCornerType ACornerType = vgCornerRound) override;
    void DrawRect(const TvgRect& ARect, float xRadius, float yRadius, TvgCorners ACorners, float AOpacity,
                  TvgCornerType ACornerType = vgCornerRound) override;
    void FillEllipse(const TvgRect& ARect, float AOpacity) override;
    void DrawEllipse(const TvgRect& ARect, float AOpacity) override;
    bool PtInPath(TvgPoint APoint, const TvgRect& ARect, const TvgPathData& APath) override;
    void FillPath(const TvgPathData& APath, const TvgRect& ARect, float AOpacity) override;
    void DrawPath(const TvgPathData& APath, const TvgRect& ARect, float AOpacity) override;
    void DrawBitmap(TvgBitmap& ABitmap, const TvgRect& SrcRect, const TvgRect& DstRect, float AOpacity,
                    bool HighSpeed = false) override;
    void DrawThumbnail(TvgBitmap& ABitmap, float AWidth, float AHeight) override;
    bool LoadFontFromStream(TStream& AStream) override;
    void FillText(const TvgRect& ARect, const TvgRect& AClipRect, const std::string& AText, bool WordWrap,
                  float AOpacity, TvgTextAlign ATextAlign, TvgTextAlign AVTextAlign = vgTextAlignCenter) override;
    void MeasureText(TvgRect& ARect, const TvgRect& AClipRect, const std::string& AText, bool WordWrap,
                     TvgTextAlign ATextAlign, TvgTextAlign AVTextAlign = vgTextAlignCenter) override;
    bool TextToPath(TvgPathData& Path, const TvgRect& ARect, const std::string& AText, bool WordWrap,
                    TvgTextAlign ATextAlign, TvgTextAlign AVTextAlign = vgTextAlignCenter) override;

    // The family the canvas font resolved to (private fonts, installed fonts, else sans).
    const std::string& ResolvedFamily() const { return FFamily; }
    bool HighSpeedSampling() const { return FFilter == CAIRO_FILTER_NEAREST; }
    cairo_t* Context() const { return FContext.get(); }
    // One plain line of text is shaped and drawn without a full Pango layout (the default); off,
    // every text goes through a layout, the way to check that both draw the same.
    void SetDirectShaping(bool Value);
    // The last text laid out went that way.
    bool LastTextShapedDirectly() const;

private:
    // ---- brushes and pens (vg_brush_cairo.cpp)
    // The fill source laid out over R, with the alpha the fill still has to be painted with
    // (bitmap sources carry the opacity that way); nullptr when the fill paints nothing.
    TvgCairoPattern MakeFillPattern(const TvgRect& R, float AOpacity, double& PaintAlpha);
    // Sets the stroke source, width, caps, joins and dash; false when nothing is to be stroked.
    bool ApplyPen(const TvgRect& R, float AOpacity, double& PaintAlpha);
    TvgCairoPattern MakeGradientPattern(const TvgBrush& B, const TvgRect& R, float AOpacity, bool Stroke);
    TvgCairoPattern MakeBitmapPattern(TvgBitmap* Bmp, TvgWrapMode Wrap, const TvgRect& R, float HalfStroke);
    void ResolveResourceBrush(TvgBrush& Brush);

    // ---- drawing helpers
    void AppendRoundRect(const TvgRect& ARect, float xRadius, float yRadius, TvgCorners ACorners,
                         TvgCornerType ACornerType);
    // Fills the current path with Fill laid out over R.
    void FillCurrentPath(const TvgRect& R, float AOpacity);
    // Strokes the current path with Stroke laid out over R.
    void StrokeCurrentPath(const TvgRect& R, float AOpacity);
    void PaintVisual(const TvgRect& R, float AOpacity);
    void SetupContext();
    bool Drawable();  // a context that can draw now
    void BeginPixelWrite();
    void EndPixelWrite();

    // ---- text (vg_text_pango.cpp)
    void EnsureTextObjects();
    void ReleaseTextObjects();
    struct TCachedLayout;
    // Lays AText out in ARect for the context cr; returns the logical bounds in world units and
    // in Origin where the text is to be drawn (FText holds it until the next text).
    TvgRect LayoutText(cairo_t* cr, const TvgRect& ARect, const std::string& AText, bool WordWrap,
                       TvgTextAlign ATextAlign, TvgTextAlign AVTextAlign, TvgFontStyle Style, TvgPoint& Origin);
    // The text as LayoutText sets it up, taken from the ones laid out lately when the same text was
    // laid out the same way (a repaint, rows a scroll keeps in view), else made anew: one plain line
    // is shaped straight into glyph runs, anything else gets a full Pango layout.
    TCachedLayout& TextLayout(const std::string& AText, int Width, int Align, bool Bold, bool Italic);
    // Shapes AText as one line in the font Desc; false (and nothing kept) when only a full layout
    // draws it as it must be: right-to-left runs, missing glyphs, a font that cannot draw.
    bool ShapeLine(TCachedLayout& Entry, const std::string& AText, const PangoFontDescription* Desc);
    // The one item Pango makes of any text of printable ASCII characters of Kind (with a letter or
    // without) in the font Desc, found by itemizing all of them once; nullptr when they take more.
    const PangoItem* AsciiItem(int Kind, const PangoFontDescription* Desc);
    void ForgetAsciiItems();
    // Draws FText with its top left at the current point, or adds its outlines to the path.
    void ShowText(cairo_t* cr, bool AsPath);
    void ForgetTextLayouts();
    // Brings the Pango context up to the context's matrix and surface only when they changed: each
    // update marks every layout stale.
    void UpdateTextContext(cairo_t* cr);
    struct TvgFamilyStyles FamilyStyles() const;
    bool FamilyHasStyle(TvgFontStyle Style);
    void SetTextQuality(bool GridFit);

    std::vector<uint32_t> FBuffer;  // window canvas
    TvgCairoSurface FSurface;
    TvgCairoContext FContext;
    int FDepth = 0;               // saves on FContext not yet restored
    std::vector<bool> FSingular;  // FSingularNow of each save
    bool FSingularNow = false;    // the transformation is singular: nothing can be drawn
    cairo_filter_t FFilter = CAIRO_FILTER_GOOD;

    std::string FFamily = "Tahoma";
    TvgFontStyle FDrawStyle = vgFontRegular;  // the font's style, or the family's first one
    PangoContext* FPangoContext = nullptr;    // owned
    PangoLayout* FLayout = nullptr;           // owned; marks that the text objects are made
    struct TGlyphRun {
        PangoFont* Font;           // owned reference
        PangoGlyphString* Glyphs;  // owned
        int X;                     // from the line's start, Pango units
        int Rise;                  // its baseline above the line's (below: negative), Pango units
    };
    struct TCachedLayout {
        std::string Key;                          // the text and how it is laid out (TextLayout)
        PangoLayout* Layout = nullptr;            // a full layout, or else
        std::vector<TGlyphRun> Runs;              // one line shaped directly, left to right
        unsigned Serial = 0;                      // of the Pango context the runs were shaped under
        int Width = 0, Height = 0, Baseline = 0;  // the runs' logical box, Pango units
        void FreeRuns();
    };
    std::list<TCachedLayout> FTextLayouts;  // owned, the most recently used first
    std::unordered_map<std::string_view, std::list<TCachedLayout>::iterator> FTextLayoutIndex;
    TCachedLayout* FText = nullptr;  // the one LayoutText laid out last
    struct TAsciiItem {
        unsigned Serial;  // of the Pango context
        int Kind;         // with letters or without, and the font's weight and slant
        PangoItem* Item;  // owned; nullptr: such text takes more than one item
    };
    std::vector<TAsciiItem> FAsciiItems;                  // for the font description in use
    double FTextMatrix[4] = {};                           // the linear part of the matrix the context was updated for
    cairo_font_options_t* FTextSurfaceOptions = nullptr;  // and the surface's font options
    PangoFontDescription* FFontDesc = nullptr;
    cairo_font_options_t* FFontOptions = nullptr;
    bool FGridFit = true;
    bool FDirectShaping = true;
    // The font settings FFontDesc was made from, and the font generation then: the same font set
    // again (controls set theirs before each text) changes nothing.
    struct {
        std::string Family;
        float Size = -1;
        TvgFontStyle Style = vgFontRegular;
        unsigned Generation = 0;
    } FFontMade;
    std::unique_ptr<TvgPrivateFonts> FPrivateFonts;
};
