#pragma once
// What fills and strokes look like: TvgBrush with its parts TvgGradient (stops in
// TvgGradientPoints), TvgBrushBitmap, TvgBrushResource (a named brush resource) and TvgVisual (a
// live picture of a visual object). They hold settings only; the canvas turns them into drawing.
// Every object reports a change of its settings through OnChanged; Assign fires it once.
#include <string>

#include "vg_bitmap.h"
#include "vg_bounds.h"
#include "vg_colors.h"
#include "vg_links.h"

enum TvgBrushStyle { vgBrushNone, vgBrushSolid, vgBrushGradient, vgBrushBitmap, vgBrushResource, vgBrushVisual };
enum TvgGradientStyle { vgLinearGradient, vgRadialGradient };
enum TvgWrapMode { vgWrapTile, vgWrapTileOriginal, vgWrapTileStretch };

const TEnumInfo& vgBrushStyleInfo();
const TEnumInfo& vgGradientStyleInfo();
const TEnumInfo& vgWrapModeInfo();

class TvgGradientPoint : public TCollectionItem {
    VG_DECLARE_CLASS
public:
    explicit TvgGradientPoint(TCollection* Collection);

    void Assign(const TPersistent& Source) override;

    uint32_t IntColor = 0;
    float Offset = 0;
    std::string GetColor() const { return vgColorToStr(IntColor); }
    void SetColor(const std::string& Value) { IntColor = vgStrToColor(Value); }  // no event
};

class TvgGradientPoints : public TCollection {
    VG_DECLARE_CLASS
public:
    TvgGradientPoints();
    TvgGradientPoint* GetPoint(int Index) const { return static_cast<TvgGradientPoint*>(Item(Index)); }
};

class TvgGradient : public TPersistent {
    VG_DECLARE_CLASS
public:
    TvgGradient();
    ~TvgGradient() override;

    void Assign(const TPersistent& Source) override;

    TvgGradientPoints& Points() const { return *FPoints; }
    TvgGradientStyle Style() const { return FStyle; }
    void SetStyle(TvgGradientStyle Value);
    TvgPosition& StartPosition() const { return *FStartPosition; }
    TvgPosition& StopPosition() const { return *FStopPosition; }
    TvgTransform& RadialTransform() const { return *FRadialTransform; }
    void SetStartPosition(const TvgPosition& Value) { FStartPosition->Assign(Value); }
    void SetStopPosition(const TvgPosition& Value) { FStopPosition->Assign(Value); }
    void SetRadialTransform(const TvgTransform& Value) { FRadialTransform->Assign(Value); }
    // Write-only colour texts of the first and second stop.
    void SetColor(const std::string& Value);
    void SetColor1(const std::string& Value);

    // Stops edited directly fire nothing; whoever edits them calls Change afterwards.
    void Change();
    uint32_t InterpolateColor(float Offset) const;

    TNotifyEvent OnChanged;

private:
    TvgGradientPoints* FPoints;
    TvgPosition* FStartPosition;
    TvgPosition* FStopPosition;
    TvgGradientStyle FStyle = vgLinearGradient;
    TvgTransform* FRadialTransform;
};

class TvgBrushBitmap : public TPersistent {
    VG_DECLARE_CLASS
public:
    TvgBrushBitmap();
    ~TvgBrushBitmap() override;

    void Assign(const TPersistent& Source) override;

    TvgBitmap& Bitmap() const { return *FBitmap; }
    void SetBitmap(const TvgBitmap* Value);  // nullptr is ignored
    TvgWrapMode WrapMode() const { return FWrapMode; }
    void SetWrapMode(TvgWrapMode Value);

    TNotifyEvent OnChanged;

private:
    TvgBitmap* FBitmap;
    TvgWrapMode FWrapMode = vgWrapTile;
};

class TvgBrushResource : public TPersistent, public IvgFreeNotify {
    VG_DECLARE_CLASS
public:
    TvgBrushResource() = default;
    ~TvgBrushResource() override;

    void Assign(const TPersistent& Source) override;
    void FreeNotification(TPersistent* AObject) override;

    IvgBrushSource* Resource() const { return FResource; }
    void SetResource(IvgBrushSource* Value);  // no event
    const std::string& ResourceName() const { return FResourceName; }
    void SetResourceName(const std::string& Value);
    // The brush of the referred resource, looked up by name on first use and kept.
    TvgBrush* Brush();

    TNotifyEvent OnChanged;

private:
    IvgBrushSource* FResource = nullptr;
    TPersistent* FResourceObject = nullptr;  // FResource as the object that tells when it dies
    std::string FResourceName;
};

class TvgVisual : public TPersistent, public IvgFreeNotify {
    VG_DECLARE_CLASS
public:
    TvgVisual() = default;
    ~TvgVisual() override;

    void Assign(const TPersistent& Source) override;
    void FreeNotification(TPersistent* AObject) override;

    IvgLinkTarget* VisualObject() const { return FVisualObject; }
    void SetVisualObject(IvgLinkTarget* Value);

    TNotifyEvent OnChanged;

private:
    IvgLinkTarget* FVisualObject = nullptr;
    TPersistent* FVisualLink = nullptr;  // FVisualObject as the object that tells when it dies
};

class TvgBrush : public TPersistent {
    VG_DECLARE_CLASS
public:
    TvgBrush() : TvgBrush(vgBrushSolid, 0xFFFFFFFF) {}
    TvgBrush(TvgBrushStyle ADefaultStyle, uint32_t ADefaultColor);
    ~TvgBrush() override;

    void Assign(const TPersistent& Source) override;

    std::string GetColor() const { return vgColorToStr(FColor); }
    void SetColor(const std::string& Value);
    uint32_t GetSolidColor() const;  // resolved through a resource brush
    void SetSolidColor(uint32_t Value);
    TvgBrushStyle Style() const { return FStyle; }
    void SetStyle(TvgBrushStyle Value);

    TvgGradient& Gradient() const;
    TvgBrushBitmap& Bitmap() const;
    TvgBrushResource& Resource() const;
    TvgVisual& Visual() const;
    void SetGradient(const TvgGradient& Value) { Gradient().Assign(Value); }
    void SetBitmap(const TvgBrushBitmap& Value) { Bitmap().Assign(Value); }
    void SetResource(const TvgBrushResource& Value) { Resource().Assign(Value); }
    void SetVisual(const TvgVisual& Value) { Visual().Assign(Value); }

    TvgBrushStyle DefaultStyle;
    uint32_t DefaultColor;
    TNotifyEvent OnChanged;

private:
    uint32_t SolidColorAt(int depth) const;
    void Changed();

    uint32_t FColor;
    TvgBrushStyle FStyle;
    // Made when first asked for: most brushes stay solid, and a list of thousands of rows has a
    // few brushes a row.
    mutable TvgGradient* FGradient = nullptr;
    mutable TvgVisual* FVisual = nullptr;
    mutable TvgBrushResource* FResource = nullptr;
    mutable TvgBrushBitmap* FBitmap = nullptr;
};
