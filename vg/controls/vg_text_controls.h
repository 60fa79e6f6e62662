#pragma once
// The text-bearing base of the controls (TvgTextControl) and the plain containers pages are built
// from: labels, panels (plain, path glyph, callout), status and tool bars and the selection item
// that list-like controls accept as one of their own.
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "vg_brush.h"
#include "vg_control.h"
#include "vg_font.h"
#include "vg_path.h"
#include "vg_shapes.h"

class TvgText;

class TvgTextControl : public TvgControl {
    VG_DECLARE_CLASS
public:
    explicit TvgTextControl(TComponent* AOwner);
    ~TvgTextControl() override;

    TvgFont& Font() const { return FFont; }
    void SetFont(const TvgFont& Value);
    TvgTextAlign TextAlign() const { return FTextAlign; }
    void SetTextAlign(TvgTextAlign Value);
    TvgTextAlign VertTextAlign() const { return FVertTextAlign; }
    void SetVertTextAlign(TvgTextAlign Value);
    TvgBrush& FontFill() const { return FFontFill; }
    void SetFontFill(const TvgBrush& Value);
    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool Value);
    const std::string& Text() const { return FText; }

    bool IsTextControl() const override { return true; }
    std::string GetText() const override { return FText; }
    // Stores a changed text and shows it; fires nothing.
    void SetText(const std::string& Value) override;
    // A moment shown as the user's locale writes a date and time (the value a date carries).
    void SetDateTime(std::time_t Value);

    TVariant GetData() override;
    void SetData(const TVariant& Value) override;

protected:
    void ApplyStyleParts() override;
    virtual void FontChanged(TPersistent* Sender);
    // The part "text" when it is a text shape.
    TvgText* TextPart();

private:
    void FontFillChanged(TPersistent* Sender);

    // Held in the control, not apart: a list builds thousands of rows in one update.
    mutable TvgFont FFont;
    TvgTextAlign FTextAlign = vgTextAlignCenter;
    TvgTextAlign FVertTextAlign = vgTextAlignCenter;
    mutable TvgBrush FFontFill{vgBrushSolid, 0xFF000000};
    bool FWordWrap = false;
    std::string FText;
};

class TvgLabel : public TvgTextControl {
    VG_DECLARE_CLASS
public:
    explicit TvgLabel(TComponent* AOwner);
    // The label's own word-wrap flag; it wins over the base flag at every style application.
    bool WordWrap() const { return FLabelWordWrap; }
    void SetWordWrap(bool Value);
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool Value);
    void SetText(const std::string& Value) override;

protected:
    void ApplyStyleParts() override;

private:
    bool FLabelWordWrap = true;
    bool FAutoSize = false;
};

class TvgValueLabel : public TvgLabel {
    VG_DECLARE_CLASS
public:
    explicit TvgValueLabel(TComponent* AOwner);
};

class TvgHudLabel : public TvgLabel {
    VG_DECLARE_CLASS
public:
    using TvgLabel::TvgLabel;
};

class TvgPanel : public TvgControl {
    VG_DECLARE_CLASS
public:
    explicit TvgPanel(TComponent* AOwner);
};

class TvgHudPanel : public TvgPanel {
    VG_DECLARE_CLASS
public:
    using TvgPanel::TvgPanel;
};

// The glyph settings shared by the path panel and the path button: a path of the control's own
// drawn in the style part "path", either in the style's own paint or in the control's.
struct TvgPathGlyph {
    TvgPathGlyph();
    std::unique_ptr<TvgPathData> Path;
    std::unique_ptr<TvgBrush> Fill, Stroke;
    TvgStrokeCap StrokeCap = vgCapFlat;
    TvgStrokeDash StrokeDash = vgDashSolid;
    TvgStrokeJoin StrokeJoin = vgJoinMiter;
    float StrokeThickness = 1;
    bool StyledPath = false;
    // The style's own paint of its first "path" part, kept for StyledPath.
    std::unique_ptr<TvgBrush> StyleFill, StyleStroke;
    TvgStrokeCap StyleStrokeCap = vgCapFlat;
    TvgStrokeDash StyleStrokeDash = vgDashSolid;
    TvgStrokeJoin StyleStrokeJoin = vgJoinMiter;
    float StyleStrokeThickness = 1;

    // Serves a "path" part: the path, the style paint copied once, then the chosen paint.
    void Serve(TvgCustomPath* Part);
};

class TvgPathPanel : public TvgPanel {
    VG_DECLARE_CLASS
public:
    explicit TvgPathPanel(TComponent* AOwner);
    ~TvgPathPanel() override;

    TvgPathData& Path() const { return *FGlyph.Path; }
    void SetPath(const TvgPathData& Value) { FGlyph.Path->Assign(Value); }
    TvgAlign PathAlign() const { return FPathAlign; }
    void SetPathAlign(TvgAlign Value);
    float PathPadding() const { return FPathPadding; }
    void SetPathPadding(float Value);
    float PathHeight() const { return FPathHeight; }
    void SetPathHeight(float Value);
    float PathWidth() const { return FPathWidth; }
    void SetPathWidth(float Value);
    TvgPathWrap PathWrapMode() const { return FPathWrapMode; }
    void SetPathWrapMode(TvgPathWrap Value);
    TvgBrush& PathFill() const { return *FGlyph.Fill; }
    void SetPathFill(const TvgBrush& Value) { FGlyph.Fill->Assign(Value); }
    TvgBrush& PathStroke() const { return *FGlyph.Stroke; }
    void SetPathStroke(const TvgBrush& Value) { FGlyph.Stroke->Assign(Value); }
    TvgStrokeCap PathStrokeCap() const { return FGlyph.StrokeCap; }
    void SetPathStrokeCap(TvgStrokeCap Value);
    TvgStrokeDash PathStrokeDash() const { return FGlyph.StrokeDash; }
    void SetPathStrokeDash(TvgStrokeDash Value);
    TvgStrokeJoin PathStrokeJoin() const { return FGlyph.StrokeJoin; }
    void SetPathStrokeJoin(TvgStrokeJoin Value);
    float PathStrokeThickness() const { return FGlyph.StrokeThickness; }
    void SetPathStrokeThickness(float Value);
    bool StyledPath() const { return FGlyph.StyledPath; }
    void SetStyledPath(bool Value);

protected:
    void ApplyStyleParts() override;

private:
    void GlyphChanged(TPersistent*);
    void StrokeSettingChanged();

    TvgPathGlyph FGlyph;
    TvgAlign FPathAlign = vaClient;
    float FPathPadding = 2, FPathHeight = 32, FPathWidth = 32;
    TvgPathWrap FPathWrapMode = vgPathOriginal;
};

class TvgCalloutPanel : public TvgPanel {
    VG_DECLARE_CLASS
public:
    using TvgPanel::TvgPanel;
    float CalloutLength() const { return FCalloutLength; }
    void SetCalloutLength(float Value);
    float CalloutWidth() const { return FCalloutWidth; }
    void SetCalloutWidth(float Value);
    TvgCalloutPosition CalloutPosition() const { return FCalloutPosition; }
    void SetCalloutPosition(TvgCalloutPosition Value);
    float CalloutOffset() const { return FCalloutOffset; }
    void SetCalloutOffset(float Value);

protected:
    void ApplyStyleParts() override;

private:
    float FCalloutLength = 11, FCalloutWidth = 23;
    TvgCalloutPosition FCalloutPosition = vgCalloutTop;
    float FCalloutOffset = 0;
};

class TvgStatusBar : public TvgControl {
    VG_DECLARE_CLASS
public:
    explicit TvgStatusBar(TComponent* AOwner);
    bool ShowSizeGrip() const { return FShowSizeGrip; }
    void SetShowSizeGrip(bool Value);

protected:
    void ApplyStyleParts() override;

private:
    bool FShowSizeGrip = true;
};

class TvgHudStatusBar : public TvgStatusBar {
    VG_DECLARE_CLASS
public:
    using TvgStatusBar::TvgStatusBar;
};

class TvgToolBar : public TvgControl {
    VG_DECLARE_CLASS
public:
    explicit TvgToolBar(TComponent* AOwner);
};

// Shows its children at run time only; never hit.
class TvgSelectionItem : public TvgControl {
    VG_DECLARE_CLASS
public:
    explicit TvgSelectionItem(TComponent* AOwner);
    void Paint() override { TvgControl::Paint(); }
    void PaintChildren() override;
};

// The classes of this family, for the registration and the streams.
const std::vector<const TClassInfo*>& vgTextControlClasses();
