// Index: the target; class descriptions; colour, gradient, float, rect, bitmap and bitmap-list
// animations; keys; key animations; path animation and switcher; registration.
#include "vg_animations.h"

#include <algorithm>
#include <cmath>

#include "vg_canvas.h"
#include "vg_registry.h"

// ---------------------------------------------------------------- the target

namespace {
std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

bool IsObjectKind(const TPropInfo* p) {
    return p && (p->Kind == TPropKind::Class || p->Kind == TPropKind::Reference) && p->GetObject;
}
}  // namespace

std::string TvgAnimationTarget::Resolve(TvgObject* Parent, const std::string& PropertyName) {
    Clear();
    instance_ = Parent;
    anchors_.emplace_back(Parent);
    std::string path = PropertyName;
    for (size_t dot = path.find('.'); dot != std::string::npos; dot = path.find('.')) {
        std::string head = Trim(path.substr(0, dot));
        path.erase(0, dot + 1);
        const TPropInfo* p = instance_->ClassInfo().FindProperty(head);
        if (!IsObjectKind(p)) continue;  // not an object of this one: the component is dropped
        instance_ = p->GetObject(*instance_);
        if (!instance_) break;
        if (auto* c = dynamic_cast<TComponent*>(instance_)) anchors_.emplace_back(c);
    }
    return Trim(path);
}

TPersistent* TvgAnimationTarget::Instance() const {
    if (anchors_.empty()) return nullptr;
    for (const auto& a : anchors_)
        if (!a.Get()) return nullptr;
    return instance_;
}

void TvgAnimationTarget::Clear() {
    instance_ = nullptr;
    anchors_.clear();
}

const TPropInfo* TvgAnimationTarget::Property(const std::string& Name, std::initializer_list<TPropKind> Kinds) const {
    TPersistent* inst = Instance();
    if (!inst) return nullptr;
    const TPropInfo* p = inst->ClassInfo().FindProperty(Name);
    if (!p || std::find(Kinds.begin(), Kinds.end(), p->Kind) == Kinds.end()) return nullptr;
    if (p->Kind == TPropKind::Class || p->Kind == TPropKind::Reference) return p->GetObject ? p : nullptr;
    return p->Get ? p : nullptr;
}

TPersistent* TvgAnimationTarget::ObjectAt(const std::string& Name) const {
    const TPropInfo* p = Property(Name, {TPropKind::Class, TPropKind::Reference});
    return p ? p->GetObject(*Instance()) : nullptr;
}

namespace {
// A colour read from a text or an integer property; false for other kinds.
bool ReadColor(const TvgAnimationTarget& target, const std::string& path, TvgColor& color) {
    const TPropInfo* p = target.Property(path, {TPropKind::String, TPropKind::Integer});
    if (!p) return false;
    TVariant v = p->Get(*target.Instance());
    color = p->Kind == TPropKind::String ? vgStrToColor(v.ToString()) : TvgColor(v.ToInt());
    return true;
}

// A text property receives the colour's text, an integer property the colour itself.
void WriteColor(const TvgAnimationTarget& target, const std::string& path, TvgColor color) {
    const TPropInfo* p = target.Property(path, {TPropKind::String, TPropKind::Integer});
    if (!p || !p->Set) return;
    if (p->Kind == TPropKind::String)
        p->Set(*target.Instance(), TVariant(vgColorToStr(color)));
    else
        p->Set(*target.Instance(), TVariant(int64_t(color)));
}

const TPropInfo* FloatProperty(const TvgAnimationTarget& target, const std::string& path) {
    return target.Property(path, {TPropKind::Float});
}

// Assign refuses objects of another class: such a target is ignored like a property of another kind.
void AssignInto(TPersistent* target, const TPersistent& value) {
    if (!target) return;
    try {
        target->Assign(value);
    } catch (const EConvertError&) {
    }
}

TvgRect WholeRect(const TvgBitmap& b) { return vgRect(0, 0, float(b.Width()), float(b.Height())); }

template <class A>
void AddStartFromCurrent(TClassInfo& c) {
    c.AddProperty<A>(
        "StartFromCurrent", TPropKind::Boolean, [](const A& a) { return a.StartFromCurrent; },
        [](A& a, const TVariant& v) { a.StartFromCurrent = v.ToBool(); }, false);
}

template <class A>
void AddPropertyName(TClassInfo& c) {
    c.AddProperty<A>(
        "PropertyName", TPropKind::String, [](const A& a) { return a.PropertyName; },
        [](A& a, const TVariant& v) { a.PropertyName = v.ToString(); }, std::string());
}

template <class A>
void AddTargetProperties(TClassInfo& c) {
    AddStartFromCurrent<A>(c);
    AddPropertyName<A>(c);
}
}  // namespace

// ---------------------------------------------------------------- colour

const TClassInfo& TvgColorAnimation::StaticClassInfo() {
    static const TClassInfo info = [] {
        using A = TvgColorAnimation;
        TClassInfo c("TvgColorAnimation", &TvgAnimation::StaticClassInfo(), TComponent::Factory<A>());
        c.AddProperty<A>(
            "StartValue", TPropKind::String, [](const A& a) { return a.StartValue(); },
            [](A& a, const TVariant& v) { a.SetStartValue(v.ToString()); }, std::string("#FFFFFFFF"));
        c.AddProperty<A>(
            "StopValue", TPropKind::String, [](const A& a) { return a.StopValue(); },
            [](A& a, const TVariant& v) { a.SetStopValue(v.ToString()); }, std::string("#FFFFFFFF"));
        AddTargetProperties<A>(c);
        return c;
    }();
    return info;
}

TvgColorAnimation::TvgColorAnimation(TComponent* AOwner) : TvgAnimation(AOwner) { FDuration = 0.2f; }

void TvgColorAnimation::Start() {
    if (Parent() && !PropertyName.empty() && !FInstance.Instance()) FPath = FInstance.Resolve(Parent(), PropertyName);
    if (StartFromCurrent) ReadColor(FInstance, FPath, FStartColor);
    TvgAnimation::Start();
}

void TvgColorAnimation::ProcessFrame() {
    WriteColor(FInstance, FPath, vgInterpolateColor(FStartColor, FStopColor, NormalizedTime()));
}

// ---------------------------------------------------------------- gradient

const TClassInfo& TvgGradientAnimation::StaticClassInfo() {
    static const TClassInfo info = [] {
        using A = TvgGradientAnimation;
        TClassInfo c("TvgGradientAnimation", &TvgAnimation::StaticClassInfo(), TComponent::Factory<A>());
        c.AddObject<A>("StartValue", [](A& a) { return a.FStartGradient.get(); });
        c.AddObject<A>("StopValue", [](A& a) { return a.FStopGradient.get(); });
        AddTargetProperties<A>(c);
        return c;
    }();
    return info;
}

TvgGradientAnimation::TvgGradientAnimation(TComponent* AOwner)
    : TvgAnimation(AOwner),
      FStartGradient(std::make_unique<TvgGradient>()),
      FStopGradient(std::make_unique<TvgGradient>()) {
    FDuration = 0.2f;
}

void TvgGradientAnimation::Start() {
    if (Parent() && !PropertyName.empty() && !FInstance.Instance()) FPath = FInstance.Resolve(Parent(), PropertyName);
    if (StartFromCurrent)
        if (auto* g = dynamic_cast<TvgGradient*>(FInstance.ObjectAt(FPath))) FStartGradient->Assign(*g);
    TvgAnimation::Start();
}

void TvgGradientAnimation::ProcessFrame() {
    auto* g = dynamic_cast<TvgGradient*>(FInstance.ObjectAt(FPath));
    if (!g) return;
    const float t = NormalizedTime();
    const int n = std::min({g->Points().Count(), FStartGradient->Points().Count(), FStopGradient->Points().Count()});
    for (int i = 0; i < n; ++i)
        g->Points().GetPoint(i)->IntColor = vgInterpolateColor(FStartGradient->Points().GetPoint(i)->IntColor,
                                                               FStopGradient->Points().GetPoint(i)->IntColor, t);
    g->Change();
}

// ---------------------------------------------------------------- float

const TClassInfo& TvgFloatAnimation::StaticClassInfo() {
    static const TClassInfo info = [] {
        using A = TvgFloatAnimation;
        TClassInfo c("TvgFloatAnimation", &TvgAnimation::StaticClassInfo(), TComponent::Factory<A>());
        c.AddProperty<A>(
            "StartValue", TPropKind::Float, [](const A& a) { return a.StartValue; },
            [](A& a, const TVariant& v) { a.StartValue = float(v.ToFloat()); }, 0.0f);
        c.AddProperty<A>(
            "StopValue", TPropKind::Float, [](const A& a) { return a.StopValue; },
            [](A& a, const TVariant& v) { a.StopValue = float(v.ToFloat()); }, 0.0f);
        AddTargetProperties<A>(c);
        return c;
    }();
    return info;
}

TvgFloatAnimation::TvgFloatAnimation(TComponent* AOwner) : TvgAnimation(AOwner) { FDuration = 0.2f; }

void TvgFloatAnimation::Start() {
    if (Parent() && !PropertyName.empty() && !FInstance.Instance()) FPath = FInstance.Resolve(Parent(), PropertyName);
    if (StartFromCurrent)
        if (const TPropInfo* p = FloatProperty(FInstance, FPath))
            StartValue = float(p->Get(*FInstance.Instance()).ToFloat());
    TvgAnimation::Start();
}

void TvgFloatAnimation::Stop() {
    TWeakRef<TComponent> self(this);
    TvgAnimation::Stop();
    if (self.Get()) FInstance.Clear();
}

void TvgFloatAnimation::ProcessFrame() {
    const TPropInfo* p = FloatProperty(FInstance, FPath);
    if (p && p->Set)
        p->Set(*FInstance.Instance(), TVariant(vgInterpolateSingle(StartValue, StopValue, NormalizedTime())));
}

// ---------------------------------------------------------------- rect

const TClassInfo& TvgRectAnimation::StaticClassInfo() {
    static const TClassInfo info = [] {
        using A = TvgRectAnimation;
        TClassInfo c("TvgRectAnimation", &TvgAnimation::StaticClassInfo(), TComponent::Factory<A>());
        c.AddObject<A>("StartValue", [](A& a) { return a.FStartRect.get(); });
        c.AddObject<A>("StopValue", [](A& a) { return a.FStopRect.get(); });
        AddTargetProperties<A>(c);
        return c;
    }();
    return info;
}

TvgRectAnimation::TvgRectAnimation(TComponent* AOwner)
    : TvgAnimation(AOwner),
      FStartRect(std::make_unique<TvgBounds>()),
      FCurrent(std::make_unique<TvgBounds>()),
      FStopRect(std::make_unique<TvgBounds>()) {
    FDuration = 0.2f;
}

void TvgRectAnimation::Start() {
    if (Parent() && !PropertyName.empty() && !FInstance.Instance()) FPath = FInstance.Resolve(Parent(), PropertyName);
    if (StartFromCurrent)
        if (TPersistent* o = FInstance.ObjectAt(FPath)) AssignInto(FStartRect.get(), *o);
    TvgAnimation::Start();
}

void TvgRectAnimation::ProcessFrame() {
    TPersistent* target = FInstance.ObjectAt(FPath);
    if (!target) return;
    const float t = NormalizedTime();
    FCurrent->SetRect(vgRect(vgInterpolateSingle(FStartRect->Left(), FStopRect->Left(), t),
                             vgInterpolateSingle(FStartRect->Top(), FStopRect->Top(), t),
                             vgInterpolateSingle(FStartRect->Right(), FStopRect->Right(), t),
                             vgInterpolateSingle(FStartRect->Bottom(), FStopRect->Bottom(), t)));
    AssignInto(target, *FCurrent);
}

// ---------------------------------------------------------------- bitmap

const TClassInfo& TvgBitmapAnimation::StaticClassInfo() {
    static const TClassInfo info = [] {
        using A = TvgBitmapAnimation;
        TClassInfo c("TvgBitmapAnimation", &TvgAnimation::StaticClassInfo(), TComponent::Factory<A>());
        c.AddObject<A>("StartValue", [](A& a) { return a.FStartBitmap.get(); });
        c.AddObject<A>("StopValue", [](A& a) { return a.FStopBitmap.get(); });
        AddPropertyName<A>(c);
        return c;
    }();
    return info;
}

TvgBitmapAnimation::TvgBitmapAnimation(TComponent* AOwner)
    : TvgAnimation(AOwner),
      FStartBitmap(std::make_unique<TvgBitmap>(1, 1)),
      FStopBitmap(std::make_unique<TvgBitmap>(1, 1)),
      FCurrent(std::make_unique<TvgBitmap>(1, 1)) {
    FDuration = 0.2f;
}

void TvgBitmapAnimation::ProcessFrame() {
    // Resolved once: the shortened name, looked up again on the parent, would reach another object.
    if (!FInstance.Resolved() && Parent()) PropertyName = FInstance.Resolve(Parent(), PropertyName);
    TPersistent* target = FInstance.ObjectAt(PropertyName);
    if (!target) return;
    const float t = NormalizedTime();
    // The picture of the direction's end fades in over transparency, in the size of its start.
    const TvgBitmap& from = FInverse ? *FStopBitmap : *FStartBitmap;
    TvgBitmap& to = FInverse ? *FStartBitmap : *FStopBitmap;
    FCurrent->Assign(from);
    TvgCanvas* canvas = FCurrent->GetCanvas();
    if (!canvas) return;
    if (canvas->BeginScene()) {
        canvas->Clear(0);
        canvas->DrawBitmap(to, WholeRect(to), WholeRect(*FCurrent), FInverse ? 1 - t : t, false);
        canvas->EndScene();
    }
    AssignInto(target, *FCurrent);
}

// ---------------------------------------------------------------- bitmap list

const TClassInfo& TvgBitmapListAnimation::StaticClassInfo() {
    static const TClassInfo info = [] {
        using A = TvgBitmapListAnimation;
        TClassInfo c("TvgBitmapListAnimation", &TvgAnimation::StaticClassInfo(), TComponent::Factory<A>());
        AddPropertyName<A>(c);
        c.AddObject<A>("AnimationBitmap", [](A& a) { return a.FAnimationBitmap.get(); });
        c.AddProperty<A>(
            "AnimationCount", TPropKind::Integer, [](const A& a) { return int64_t(a.AnimationCount); },
            [](A& a, const TVariant& v) { a.AnimationCount = int(v.ToInt()); }, int64_t(1));
        return c;
    }();
    return info;
}

TvgBitmapListAnimation::TvgBitmapListAnimation(TComponent* AOwner)
    : TvgAnimation(AOwner),
      FCurrent(std::make_unique<TvgBitmap>(0, 0)),
      FAnimationBitmap(std::make_unique<TvgBitmap>(0, 0)) {
    FDuration = 0.2f;
}

void TvgBitmapListAnimation::ProcessFrame() {
    if (AnimationCount < 1) return;  // no frames: nothing to show, and nothing to divide by
    // Resolved once: the shortened name, looked up again on the parent, would reach another object.
    if (!FInstance.Resolved() && Parent()) PropertyName = FInstance.Resolve(Parent(), PropertyName);
    auto* target = dynamic_cast<TvgBitmap*>(FInstance.ObjectAt(PropertyName));
    if (!target) return;
    const int w = FAnimationBitmap->Width() / AnimationCount;
    const int h = FAnimationBitmap->Height();
    if (w <= 0 || h <= 0) return;
    // Elastic and back curves overshoot: the index stays on the strip.
    int n = int(std::trunc(vgInterpolateSingle(0, float(AnimationCount - 1), NormalizedTime())));
    n = std::clamp(n, 0, AnimationCount - 1);
    // Frame n, scaled into the target's size (the frame's own size while the target is empty).
    if (target->IsEmpty())
        FCurrent->SetSize(w, h);
    else
        FCurrent->SetSize(target->Width(), target->Height());
    FCurrent->Clear(0);
    TvgCanvas* canvas = FCurrent->GetCanvas();
    if (!canvas) return;
    if (canvas->BeginScene()) {
        canvas->DrawBitmap(*FAnimationBitmap, vgRect(float(n * w), 0, float(n * w + w), float(h)), WholeRect(*FCurrent),
                           1, false);
        canvas->EndScene();
    }
    target->Assign(*FCurrent);
}

// ---------------------------------------------------------------- keys

const TClassInfo& TvgKey::StaticClassInfo() {
    static const TClassInfo info = [] {
        TClassInfo c("TvgKey", &TCollectionItem::StaticClassInfo(), TClassInfo::ItemFactory<TvgKey>());
        c.AddProperty<TvgKey>(
            "Key", TPropKind::Float, [](const TvgKey& k) { return k.Key(); },
            [](TvgKey& k, const TVariant& v) { k.SetKey(float(v.ToFloat())); }, 0.0f);
        return c;
    }();
    return info;
}

TvgKey::TvgKey(TCollection* Collection) : TCollectionItem(Collection) {}

void TvgKey::SetKey(float Value) { FKey = std::clamp(Value, 0.0f, 1.0f); }

void TvgKey::Assign(const TPersistent& Source) {
    if (const auto* k = dynamic_cast<const TvgKey*>(&Source)) {
        FKey = k->FKey;
        return;
    }
    TCollectionItem::Assign(Source);
}

const TClassInfo& TvgColorKey::StaticClassInfo() {
    static const TClassInfo info = [] {
        TClassInfo c("TvgColorKey", &TvgKey::StaticClassInfo(), TClassInfo::ItemFactory<TvgColorKey>());
        c.AddProperty<TvgColorKey>(
            "Value", TPropKind::String, [](const TvgColorKey& k) { return k.Value; },
            [](TvgColorKey& k, const TVariant& v) { k.Value = v.ToString(); }, std::string());
        return c;
    }();
    return info;
}

void TvgColorKey::Assign(const TPersistent& Source) {
    TvgKey::Assign(Source);
    if (const auto* k = dynamic_cast<const TvgColorKey*>(&Source)) Value = k->Value;
}

const TClassInfo& TvgFloatKey::StaticClassInfo() {
    static const TClassInfo info = [] {
        TClassInfo c("TvgFloatKey", &TvgKey::StaticClassInfo(), TClassInfo::ItemFactory<TvgFloatKey>());
        c.AddProperty<TvgFloatKey>(
            "Value", TPropKind::Float, [](const TvgFloatKey& k) { return k.Value; },
            [](TvgFloatKey& k, const TVariant& v) { k.Value = float(v.ToFloat()); }, 0.0f);
        return c;
    }();
    return info;
}

void TvgFloatKey::Assign(const TPersistent& Source) {
    TvgKey::Assign(Source);
    if (const auto* k = dynamic_cast<const TvgFloatKey*>(&Source)) Value = k->Value;
}

const TClassInfo& TvgKeys::StaticClassInfo() {
    static const TClassInfo info("TvgKeys", &TCollection::StaticClassInfo());
    return info;
}

bool TvgKeys::FindKeys(float Time, TvgKey*& Key1, TvgKey*& Key2) const {
    for (int i = 0; i + 1 < Count(); ++i)
        if (Key(i)->Key() <= Time && Time <= Key(i + 1)->Key()) {
            Key1 = Key(i);
            Key2 = Key(i + 1);
            return true;
        }
    return false;
}

// ---------------------------------------------------------------- key animations

namespace {
// The share of the way from K1 to K2 at T; false when the keys give no way (equal or not found).
bool KeySpan(const TvgKeys& keys, float t, TvgKey*& k1, TvgKey*& k2, float& u) {
    if (!keys.FindKeys(t, k1, k2) || k2->Key() == k1->Key()) return false;
    u = (t - k1->Key()) / (k2->Key() - k1->Key());
    return true;
}
}  // namespace

const TClassInfo& TvgColorKeyAnimation::StaticClassInfo() {
    static const TClassInfo info = [] {
        using A = TvgColorKeyAnimation;
        TClassInfo c("TvgColorKeyAnimation", &TvgAnimation::StaticClassInfo(), TComponent::Factory<A>());
        AddPropertyName<A>(c);
        c.AddObject<A>("Keys", [](A& a) { return a.FKeys.get(); });
        AddStartFromCurrent<A>(c);
        return c;
    }();
    return info;
}

TvgColorKeyAnimation::TvgColorKeyAnimation(TComponent* AOwner)
    : TvgAnimation(AOwner),
      FKeys(std::make_unique<TvgKeys>(TvgColorKey::StaticClassInfo())) {
    FDuration = 0.2f;
}

TvgColorKey* TvgColorKeyAnimation::AddKey(float Key, const std::string& Value) {
    auto* k = static_cast<TvgColorKey*>(FKeys->Add());
    k->SetKey(Key);
    k->Value = Value;
    return k;
}

void TvgColorKeyAnimation::Start() {
    if (Parent() && !PropertyName.empty() && !FInstance.Instance()) FPath = FInstance.Resolve(Parent(), PropertyName);
    TvgColor c;
    if (StartFromCurrent && FKeys->Count() > 0 && ReadColor(FInstance, FPath, c))
        static_cast<TvgColorKey*>(FKeys->Key(0))->Value = vgColorToStr(c);
    TvgAnimation::Start();
}

void TvgColorKeyAnimation::ProcessFrame() {
    if (!FInstance.Instance()) return;
    TvgKey *k1, *k2;
    float u;
    if (!KeySpan(*FKeys, NormalizedTime(), k1, k2, u)) return;
    WriteColor(FInstance, FPath,
               vgInterpolateColor(vgStrToColor(static_cast<TvgColorKey*>(k1)->Value),
                                  vgStrToColor(static_cast<TvgColorKey*>(k2)->Value), u));
}

const TClassInfo& TvgFloatKeyAnimation::StaticClassInfo() {
    static const TClassInfo info = [] {
        using A = TvgFloatKeyAnimation;
        TClassInfo c("TvgFloatKeyAnimation", &TvgAnimation::StaticClassInfo(), TComponent::Factory<A>());
        AddPropertyName<A>(c);
        c.AddObject<A>("Keys", [](A& a) { return a.FKeys.get(); });
        AddStartFromCurrent<A>(c);
        return c;
    }();
    return info;
}

TvgFloatKeyAnimation::TvgFloatKeyAnimation(TComponent* AOwner)
    : TvgAnimation(AOwner),
      FKeys(std::make_unique<TvgKeys>(TvgFloatKey::StaticClassInfo())) {
    FDuration = 0.2f;
}

TvgFloatKey* TvgFloatKeyAnimation::AddKey(float Key, float Value) {
    auto* k = static_cast<TvgFloatKey*>(FKeys->Add());
    k->SetKey(Key);
    k->Value = Value;
    return k;
}

void TvgFloatKeyAnimation::Start() {
    if (Parent() && !PropertyName.empty() && !FInstance.Instance()) FPath = FInstance.Resolve(Parent(), PropertyName);
    if (StartFromCurrent && FKeys->Count() > 0)
        if (const TPropInfo* p = FloatProperty(FInstance, FPath))
            static_cast<TvgFloatKey*>(FKeys->Key(0))->Value = float(p->Get(*FInstance.Instance()).ToFloat());
    TvgAnimation::Start();
}

void TvgFloatKeyAnimation::ProcessFrame() {
    const TPropInfo* p = FloatProperty(FInstance, FPath);
    if (!p || !p->Set) return;
    TvgKey *k1, *k2;
    float u;
    if (!KeySpan(*FKeys, NormalizedTime(), k1, k2, u)) return;
    p->Set(*FInstance.Instance(), TVariant(vgInterpolateSingle(static_cast<TvgFloatKey*>(k1)->Value,
                                                               static_cast<TvgFloatKey*>(k2)->Value, u)));
}

// ---------------------------------------------------------------- path

const TClassInfo& TvgPathAnimation::StaticClassInfo() {
    static const TClassInfo info = [] {
        using A = TvgPathAnimation;
        TClassInfo c("TvgPathAnimation", &TvgAnimation::StaticClassInfo(), TComponent::Factory<A>());
        c.AddObject<A>("Path", [](A& a) { return a.FPath.get(); });
        c.AddProperty<A>(
            "Rotate", TPropKind::Boolean, [](const A& a) { return a.Rotate; },
            [](A& a, const TVariant& v) { a.Rotate = v.ToBool(); }, false);
        return c;
    }();
    return info;
}

TvgPathAnimation::TvgPathAnimation(TComponent* AOwner) : TvgAnimation(AOwner), FPath(std::make_unique<TvgPathData>()) {
    FDuration = 0.2f;
}

TvgPathAnimation::~TvgPathAnimation() = default;

namespace {
TvgPosition* PositionOf(TComponent* obj) {
    if (!obj) return nullptr;
    const TPropInfo* p = obj->ClassInfo().FindProperty("Position");
    return IsObjectKind(p) ? dynamic_cast<TvgPosition*>(p->GetObject(*obj)) : nullptr;
}
}  // namespace

void TvgPathAnimation::Start() {
    TWeakRef<TComponent> self(this);
    TvgAnimation::Start();  // with no delay its first frame still follows the previous run's path
    if (!self.Get()) return;
    FSpline.reset();
    FPolygon.clear();
    // The path flattens without a canvas here; a scene is still needed for a run to move anything.
    if (Scene()) {
        FPath->FlattenToPolygon(FPolygon, 0.25f);
        for (size_t i = 1; i < FPolygon.size(); ++i)
            if (FPolygon[i] == ClosePolygon) FPolygon[i] = FPolygon[i - 1];
        if (!FPolygon.empty()) FSpline = std::make_unique<TvgSpline>(FPolygon);
    }
    FObj = Parent() && Parent()->IsVisual() ? Parent() : nullptr;
    if (TvgPosition* pos = PositionOf(FObj.Get())) FStart = pos->GetPoint();
}

void TvgPathAnimation::ProcessFrame() {
    TComponent* obj = FObj.Get();
    TvgPosition* pos = PositionOf(obj);
    if (FPolygon.empty() || !FSpline || !pos) return;
    const float t = NormalizedTime();
    const TvgPoint p0 = pos->GetPoint();
    // The spline runs from 0 at the first point to Count - 1 at the last: T = 1 ends on the
    // path's end, not past it.
    const float s = t * float(FPolygon.size() - 1);
    float x = 0, y = 0;
    FSpline->SplineXY(s, x, y);
    pos->SetPoint(vgPoint(FStart.X + x, FStart.Y + y));
    TWeakRef<TComponent> alive(obj);
    if (!alive.Get() || !Rotate || t == 0 || t == 1) return;
    pos = PositionOf(obj);
    if (!pos) return;
    const TvgPoint p1 = pos->GetPoint();
    if (p1.X == p0.X || p1.Y == p0.Y) return;
    const TvgVector v = vgVector(p1.X - p0.X, p1.Y - p0.Y, 1);
    const float a = vgRadToDeg(std::acos(std::clamp(vgVectorAngleCosine(v, vgVector(0, 1, 1)), -1.0f, 1.0f)));
    float angle;
    if (FInverse)
        angle = v.X < 0 ? a + 180 : 180 - a;
    else
        angle = v.X < 0 ? a : -a;
    if (HasProperty(*obj, "RotateAngle")) SetPropValue(*obj, "RotateAngle", angle);
}

// ---------------------------------------------------------------- path switcher

const TClassInfo& TvgPathSwitcher::StaticClassInfo() {
    static const TClassInfo info = [] {
        using A = TvgPathSwitcher;
        TClassInfo c("TvgPathSwitcher", &TvgAnimation::StaticClassInfo(), TComponent::Factory<A>());
        c.AddProperty<A>(
            "PathTrue", TPropKind::String, [](const A& a) { return a.PathTrue; },
            [](A& a, const TVariant& v) { a.PathTrue = v.ToString(); }, std::string());
        c.AddProperty<A>(
            "PathFalse", TPropKind::String, [](const A& a) { return a.PathFalse; },
            [](A& a, const TVariant& v) { a.PathFalse = v.ToString(); }, std::string());
        AddPropertyName<A>(c);
        return c;
    }();
    return info;
}

TvgPathSwitcher::TvgPathSwitcher(TComponent* AOwner) : TvgAnimation(AOwner) { FDuration = 0.001f; }

// ---------------------------------------------------------------- registration

void vgRegisterAnimationClasses() {
    static bool done = false;
    if (done) return;
    done = true;
    RegisterObjectClasses("Animations",
                          {&TvgColorAnimation::StaticClassInfo(), &TvgGradientAnimation::StaticClassInfo(),
                           &TvgFloatAnimation::StaticClassInfo(), &TvgRectAnimation::StaticClassInfo(),
                           &TvgBitmapAnimation::StaticClassInfo(), &TvgBitmapListAnimation::StaticClassInfo(),
                           &TvgColorKeyAnimation::StaticClassInfo(), &TvgFloatKeyAnimation::StaticClassInfo(),
                           &TvgPathAnimation::StaticClassInfo(), &TvgPathSwitcher::StaticClassInfo()});
}
