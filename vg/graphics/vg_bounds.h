#pragma once
// Geometry inside the persistent object model: TvgBounds (margins, paddings; stream property
// "Rect"), TvgPosition (positions, scales, centres; stream property "Point") and TvgTransform,
// which keeps its matrix up to date from position, scale and rotation.
#include "vg_links.h"
#include "vg_types.h"

class TvgBounds : public TPersistent {
    VG_DECLARE_CLASS
public:
    explicit TvgBounds(const TvgRect& ADefaultValue = {});

    void Assign(const TPersistent& Source) override;
    void DefineProperties(TFiler& filer) override;

    float Left() const { return FLeft; }
    float Top() const { return FTop; }
    float Right() const { return FRight; }
    float Bottom() const { return FBottom; }
    void SetLeft(float Value);
    void SetTop(float Value);
    void SetRight(float Value);
    void SetBottom(float Value);
    TvgRect GetRect() const { return vgRect(FLeft, FTop, FRight, FBottom); }
    void SetRect(const TvgRect& Value);  // one OnChange when any side differs

    TvgRect MarginRect(const TvgRect& R) const;  // R shrunk by the four values
    TvgRect PaddinRect(const TvgRect& R) const;  // R grown by the four values
    float Width() const { return FRight - FLeft; }
    float Height() const { return FBottom - FTop; }
    bool MarginEmpty() const { return FLeft == 0 && FTop == 0 && FRight == 0 && FBottom == 0; }
    bool Empty() const { return vgIsRectEmpty(GetRect()); }

    TvgRect DefaultValue;
    TNotifyEvent OnChange;

private:
    void Change();
    float FRight = 0, FBottom = 0, FTop = 0, FLeft = 0;
};

class TvgPosition : public TPersistent {
    VG_DECLARE_CLASS
public:
    explicit TvgPosition(TvgPoint ADefaultValue = {});

    void Assign(const TPersistent& Source) override;
    void DefineProperties(TFiler& filer) override;

    float X() const { return FX; }
    float Y() const { return FY; }
    void SetX(float Value);
    void SetY(float Value);
    TvgPoint GetPoint() const { return vgPoint(FX, FY); }
    void SetPoint(TvgPoint Value);  // always fires OnChange
    TvgVector GetVector() const { return vgVector(FX, FY, 1); }
    void SetVector(const TvgVector& Value) { SetPoint({Value.X, Value.Y}); }
    bool Empty() const { return FX == 0 && FY == 0; }
    void Reflect(const TvgVector& Normal);

    TNotifyEvent OnChange;
    TvgPoint DefaultValue;

private:
    friend class TvgTransform;
    void Change();
    float FY = 0, FX = 0;
};

class TvgTransform : public TPersistent {
    VG_DECLARE_CLASS
public:
    TvgTransform();
    ~TvgTransform() override;

    void Assign(const TPersistent& Source) override;

    const TvgMatrix& Matrix() const { return FMatrix; }
    float RotateAngle() const { return FRotateAngle; }
    void SetRotateAngle(float Value);
    TvgPosition& Position() const { return *FPosition; }
    TvgPosition& Scale() const { return *FScale; }
    TvgPosition& RotateCenter() const { return *FRotateCenter; }
    void SetPosition(const TvgPosition& Value) { FPosition->Assign(Value); }
    void SetScale(const TvgPosition& Value) { FScale->Assign(Value); }
    void SetRotateCenter(const TvgPosition& Value) { FRotateCenter->Assign(Value); }

    // Rebuilds Matrix and fires OnChanged; the change handler of the owned positions.
    void UpdateMatrix(TPersistent* Sender);

    TNotifyEvent OnChanged;

private:
    TvgMatrix FMatrix = IdentityMatrix;
    float FRotateAngle = 0;
    TvgPosition* FPosition;
    TvgPosition* FScale;
    TvgPosition* FSkew;  // no property sets it, so it stays (0, 0)
    TvgPosition* FRotateCenter;
};
