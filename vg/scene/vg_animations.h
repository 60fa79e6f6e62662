#pragma once
// The property animations: each writes an interpolated value into one published property of its
// parent, or of an object reached from it, named by a dotted PropertyName such as "Fill.Color" and
// found through the reflection. Colours, gradients, floats, rects, bitmaps, frames of a bitmap
// strip, colour and float key frames, and a path that moves the parent; registered under
// "Animations" by vgRegisterAnimationClasses.
#include <memory>
#include <string>
#include <vector>

#include "vg_animation.h"
#include "vg_bitmap.h"
#include "vg_bounds.h"
#include "vg_brush.h"
#include "vg_path.h"
#include "vg_spline.h"

// The object whose property an animation writes, once resolved from the parent and a dotted name.
// Held weakly: when any component on the way to it is freed (a style clone replaced), the target
// reads as unresolved and is never touched again.
class TvgAnimationTarget {
public:
    // Instance := Parent; every component before the last "." that names an object property moves
    // Instance to that object, any other is dropped. Gives the last component.
    std::string Resolve(TvgObject* Parent, const std::string& PropertyName);
    TPersistent* Instance() const;                       // nullptr when unresolved or gone
    bool Resolved() const { return !anchors_.empty(); }  // also once the target is gone
    void Clear();
    // The property Name of the instance when it is of one of the kinds and can be read.
    const TPropInfo* Property(const std::string& Name, std::initializer_list<TPropKind> Kinds) const;
    // The object held by the class-kind property Name, nullptr when there is none.
    TPersistent* ObjectAt(const std::string& Name) const;

private:
    TPersistent* instance_ = nullptr;
    std::vector<TWeakRef<TComponent>> anchors_;
};

class TvgColorAnimation : public TvgAnimation {
    VG_DECLARE_CLASS
public:
    explicit TvgColorAnimation(TComponent* AOwner);
    void ProcessFrame() override;
    void Start() override;

    std::string StartValue() const { return vgColorToStr(FStartColor); }
    void SetStartValue(const std::string& Value) { FStartColor = vgStrToColor(Value); }
    std::string StopValue() const { return vgColorToStr(FStopColor); }
    void SetStopValue(const std::string& Value) { FStopColor = vgStrToColor(Value); }
    std::string PropertyName;
    bool StartFromCurrent = false;

private:
    TvgColor FStartColor = 0xFFFFFFFF;
    TvgColor FStopColor = 0xFFFFFFFF;
    std::string FPath;
    TvgAnimationTarget FInstance;
};

class TvgGradientAnimation : public TvgAnimation {
    VG_DECLARE_CLASS
public:
    explicit TvgGradientAnimation(TComponent* AOwner);
    void ProcessFrame() override;
    void Start() override;

    TvgGradient& StartValue() const { return *FStartGradient; }
    void SetStartValue(const TvgGradient& Value) { FStartGradient->Assign(Value); }
    TvgGradient& StopValue() const { return *FStopGradient; }
    void SetStopValue(const TvgGradient& Value) { FStopGradient->Assign(Value); }
    std::string PropertyName;
    bool StartFromCurrent = false;

private:
    std::unique_ptr<TvgGradient> FStartGradient;
    std::unique_ptr<TvgGradient> FStopGradient;
    std::string FPath;
    TvgAnimationTarget FInstance;
};

class TvgFloatAnimation : public TvgAnimation {
    VG_DECLARE_CLASS
public:
    explicit TvgFloatAnimation(TComponent* AOwner);
    void ProcessFrame() override;
    void Start() override;
    void Stop() override;  // forgets the target: the next run resolves it again

    float StartValue = 0;
    float StopValue = 0;
    std::string PropertyName;
    bool StartFromCurrent = false;

private:
    std::string FPath;
    TvgAnimationTarget FInstance;
};

class TvgRectAnimation : public TvgAnimation {
    VG_DECLARE_CLASS
public:
    explicit TvgRectAnimation(TComponent* AOwner);
    void ProcessFrame() override;
    void Start() override;

    TvgBounds& StartValue() const { return *FStartRect; }
    void SetStartValue(const TvgBounds& Value) { FStartRect->Assign(Value); }
    TvgBounds& StopValue() const { return *FStopRect; }
    void SetStopValue(const TvgBounds& Value) { FStopRect->Assign(Value); }
    std::string PropertyName;
    bool StartFromCurrent = false;

private:
    std::unique_ptr<TvgBounds> FStartRect;
    std::unique_ptr<TvgBounds> FCurrent;
    std::unique_ptr<TvgBounds> FStopRect;
    std::string FPath;
    TvgAnimationTarget FInstance;
};

class TvgBitmapAnimation : public TvgAnimation {
    VG_DECLARE_CLASS
public:
    explicit TvgBitmapAnimation(TComponent* AOwner);
    void ProcessFrame() override;

    TvgBitmap& StartValue() const { return *FStartBitmap; }
    void SetStartValue(const TvgBitmap& Value) { FStartBitmap->Assign(Value); }
    TvgBitmap& StopValue() const { return *FStopBitmap; }
    void SetStopValue(const TvgBitmap& Value) { FStopBitmap->Assign(Value); }
    // Shortened to its last component once the first frame resolved it.
    std::string PropertyName;

private:
    TvgAnimationTarget FInstance;
    std::unique_ptr<TvgBitmap> FStartBitmap;
    std::unique_ptr<TvgBitmap> FStopBitmap;
    std::unique_ptr<TvgBitmap> FCurrent;
};

// Shows frame n of a horizontal strip of AnimationCount frames, n running from 0 to the last.
class TvgBitmapListAnimation : public TvgAnimation {
    VG_DECLARE_CLASS
public:
    explicit TvgBitmapListAnimation(TComponent* AOwner);
    void ProcessFrame() override;

    std::string PropertyName;  // shortened like the bitmap animation's
    TvgBitmap& AnimationBitmap() const { return *FAnimationBitmap; }
    void SetAnimationBitmap(const TvgBitmap& Value) { FAnimationBitmap->Assign(Value); }
    int AnimationCount = 1;  // below 1 nothing is written

private:
    TvgAnimationTarget FInstance;
    std::unique_ptr<TvgBitmap> FCurrent;
    std::unique_ptr<TvgBitmap> FAnimationBitmap;
};

// A key frame: Key is the position in the run, 0 to 1.
class TvgKey : public TCollectionItem {
    VG_DECLARE_CLASS
public:
    explicit TvgKey(TCollection* Collection);
    void Assign(const TPersistent& Source) override;
    float Key() const { return FKey; }
    void SetKey(float Value);  // clamped to 0..1

private:
    float FKey = 0;
};

class TvgColorKey : public TvgKey {
    VG_DECLARE_CLASS
public:
    using TvgKey::TvgKey;
    void Assign(const TPersistent& Source) override;
    std::string Value;  // a colour text
};

class TvgFloatKey : public TvgKey {
    VG_DECLARE_CLASS
public:
    using TvgKey::TvgKey;
    void Assign(const TPersistent& Source) override;
    float Value = 0;
};

class TvgKeys : public TCollection {
    VG_DECLARE_CLASS
public:
    explicit TvgKeys(const TClassInfo& ItemClass) : TCollection(ItemClass) {}
    TvgKey* Key(int Index) const { return static_cast<TvgKey*>(Item(Index)); }
    // The first neighbouring pair with Key1.Key <= Time <= Key2.Key; false with fewer than two
    // keys, outside them, or with keys out of order.
    bool FindKeys(float Time, TvgKey*& Key1, TvgKey*& Key2) const;
};

class TvgColorKeyAnimation : public TvgAnimation {
    VG_DECLARE_CLASS
public:
    explicit TvgColorKeyAnimation(TComponent* AOwner);
    void ProcessFrame() override;
    void Start() override;

    std::string PropertyName;
    TvgKeys& Keys() const { return *FKeys; }
    TvgColorKey* AddKey(float Key, const std::string& Value);
    bool StartFromCurrent = false;

private:
    TvgAnimationTarget FInstance;
    std::unique_ptr<TvgKeys> FKeys;
    std::string FPath;
};

class TvgFloatKeyAnimation : public TvgAnimation {
    VG_DECLARE_CLASS
public:
    explicit TvgFloatKeyAnimation(TComponent* AOwner);
    void ProcessFrame() override;
    void Start() override;

    std::string PropertyName;
    TvgKeys& Keys() const { return *FKeys; }
    TvgFloatKey* AddKey(float Key, float Value);
    bool StartFromCurrent = false;

private:
    TvgAnimationTarget FInstance;
    std::unique_ptr<TvgKeys> FKeys;
    std::string FPath;
};

// Moves its visual parent along Path from where it stood at Start; with Rotate it also turns it
// along the way.
class TvgPathAnimation : public TvgAnimation {
    VG_DECLARE_CLASS
public:
    explicit TvgPathAnimation(TComponent* AOwner);
    ~TvgPathAnimation() override;
    void ProcessFrame() override;
    void Start() override;

    TvgPathData& Path() const { return *FPath; }
    void SetPath(const TvgPathData& Value) { FPath->Assign(Value); }
    bool Rotate = false;
    const TvgPolygon& Polygon() const { return FPolygon; }

private:
    std::unique_ptr<TvgPathData> FPath;
    TvgPolygon FPolygon;
    TWeakRef<TComponent> FObj;
    TvgPoint FStart;
    std::unique_ptr<TvgSpline> FSpline;
};

// Holds two path names and a property name for styles; it writes nothing.
class TvgPathSwitcher : public TvgAnimation {
    VG_DECLARE_CLASS
public:
    explicit TvgPathSwitcher(TComponent* AOwner);
    void ProcessFrame() override {}

    std::string PropertyName;
    std::string PathTrue;
    std::string PathFalse;
};

// Registers the ten animation classes under "Animations"; run once, any time.
void vgRegisterAnimationClasses();
