#pragma once
// Bitmap effects: a non-visual child that gives its visual parent a shadow, a glow, a blur, a bevel
// or a reflection. The parent renders itself into an effect image, each enabled effect transforms
// that image in place, and the image is drawn before or after the parent. StackBlurBitmap is the
// blur every effect and the blurred shapes rest on.
#include <memory>
#include <string>

#include "vg_object.h"

class TvgBitmap;
class TvgCanvas;

// Blurs all four channels of premultiplied pixels in place; nothing for Radius <= 0. The radius is
// clamped to 254 and to the image's larger side, so that no request sizes a huge table.
void StackBlurBitmap(TvgBitmap& Bitmap, int Radius);
// cos of the angle between two 3-vectors; 1 when the product of their lengths is (nearly) 0.
float VectorCosine(const TvgVector& A, const TvgVector& B);

class TvgEffect : public TvgObject, public IvgTriggerEffect {
    VG_DECLARE_CLASS
public:
    explicit TvgEffect(TComponent* AOwner);
    ~TvgEffect() override;

    virtual TvgRect GetRect(const TvgRect& ARect);
    virtual TvgPoint GetOffset();
    virtual void ProcessEffect(TvgCanvas* Canvas, TvgBitmap& Visual, float Data);
    void ApplyTrigger(TvgObject* AInstance, const std::string& ATrigger) override;
    void UpdateParentEffects();

    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value);
    const std::string& Trigger() const { return FTrigger; }
    void SetTrigger(const std::string& Value) { FTrigger = Value; }
    bool GetDisablePaint() const { return DisablePaint; }

    bool DisablePaint = false;
    bool AfterPaint = false;

    // The processed picture of this effect, kept by the parent's painting until something changes.
    std::unique_ptr<TvgBitmap> Cache;

protected:
    // Stores a changed parameter and tells the parent; the setters' common step.
    template <class T>
    void Change(T& Field, T Value) {
        if (Field == Value) return;
        Field = Value;
        UpdateParentEffects();
    }

private:
    bool FEnabled = true;
    std::string FTrigger;
};

class TvgShadowEffect : public TvgEffect {
    VG_DECLARE_CLASS
public:
    explicit TvgShadowEffect(TComponent* AOwner);
    TvgRect GetRect(const TvgRect& ARect) override;
    TvgPoint GetOffset() override;
    void ProcessEffect(TvgCanvas* Canvas, TvgBitmap& Visual, float Data) override;
    float Distance() const { return FDistance; }
    void SetDistance(float Value) { Change(FDistance, Value); }
    float Softness() const { return FSoftness; }
    void SetSoftness(float Value);
    uint32_t ShadowColor() const { return FShadowColor; }
    void SetShadowColor(uint32_t Value) { Change(FShadowColor, Value); }
    float Opacity() const { return FOpacity; }
    void SetOpacity(float Value);
    float Direction() const { return FDirection; }
    void SetDirection(float Value) { Change(FDirection, Value); }
    int BlurRadius() const;

private:
    float FDistance = 3, FSoftness = 3;
    uint32_t FShadowColor = 0xFF000000;
    float FOpacity = 0.6f, FDirection = 45;
};

class TvgBlurEffect : public TvgEffect {
    VG_DECLARE_CLASS
public:
    explicit TvgBlurEffect(TComponent* AOwner);
    TvgRect GetRect(const TvgRect& ARect) override;
    TvgPoint GetOffset() override;
    void ProcessEffect(TvgCanvas* Canvas, TvgBitmap& Visual, float Data) override;
    float Softness() const { return FSoftness; }
    void SetSoftness(float Value);

private:
    float FSoftness = 0.3f;
};

class TvgGlowEffect : public TvgEffect {
    VG_DECLARE_CLASS
public:
    explicit TvgGlowEffect(TComponent* AOwner);
    TvgRect GetRect(const TvgRect& ARect) override;
    TvgPoint GetOffset() override;
    void ProcessEffect(TvgCanvas* Canvas, TvgBitmap& Visual, float Data) override;
    float Softness() const { return FSoftness; }
    void SetSoftness(float Value);
    uint32_t GlowColor() const { return FGlowColor; }
    void SetGlowColor(uint32_t Value) { Change(FGlowColor, Value); }
    float Opacity() const { return FOpacity; }
    void SetOpacity(float Value);

protected:
    float FSoftness = 0.4f;
    uint32_t FGlowColor = 0xFFFFD700;
    float FOpacity = 0.9f;
};

class TvgInnerGlowEffect : public TvgGlowEffect {
    VG_DECLARE_CLASS
public:
    explicit TvgInnerGlowEffect(TComponent* AOwner);
    TvgRect GetRect(const TvgRect& ARect) override;
    TvgPoint GetOffset() override;
    void ProcessEffect(TvgCanvas* Canvas, TvgBitmap& Visual, float Data) override;
};

class TvgBevelEffect : public TvgEffect {
    VG_DECLARE_CLASS
public:
    explicit TvgBevelEffect(TComponent* AOwner);
    TvgRect GetRect(const TvgRect& ARect) override;
    TvgPoint GetOffset() override;
    void ProcessEffect(TvgCanvas* Canvas, TvgBitmap& Visual, float Data) override;
    float Direction() const { return FDirection; }
    void SetDirection(float Value) { Change(FDirection, Value); }
    int Size() const { return FSize; }
    void SetSize(int Value) { Change(FSize, Value); }

private:
    float FDirection = 45;
    int FSize = 10;
};

class TvgReflectionEffect : public TvgEffect {
    VG_DECLARE_CLASS
public:
    explicit TvgReflectionEffect(TComponent* AOwner);
    TvgRect GetRect(const TvgRect& ARect) override;
    TvgPoint GetOffset() override;
    void ProcessEffect(TvgCanvas* Canvas, TvgBitmap& Visual, float Data) override;
    int Offset() const { return FOffset; }
    void SetOffset(int Value) { Change(FOffset, Value); }
    float Opacity() const { return FOpacity; }
    void SetOpacity(float Value) { Change(FOpacity, Value); }
    float Length() const { return FLength; }
    void SetLength(float Value);

private:
    int FOffset = 0;
    float FOpacity = 0.5f, FLength = 0.5f;
};

void vgRegisterEffectClasses();  // under "Effects"
