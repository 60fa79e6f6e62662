/*
 * Turns an object's rendered picture into a shadow, blur, glow, inner glow, bevel or reflection by
 * rewriting its pixels. For its parent each effect works out the rectangle it covers (GetRect),
 * the margin it needs (GetOffset) and the new pixels (ProcessEffect), so a change to how far an
 * effect spreads has to be made in all three. Changed parameters and fired triggers both end in
 * UpdateParentEffects, which drops the cached picture and has the parent repaint. All but the
 * reflection rest on one stack blur, and small finished shadows are shared between effect objects
 * through a locked process-wide list.
 */
#include "vg_effects.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <mutex>
#include <vector>

#include "vg_animation.h"
#include "vg_bitmap.h"
#include "vg_colors.h"
#include "vg_registry.h"
#include "vg_visual.h"

namespace {

// Null for an effect with no parent or a non-visual one; callers then skip the parent's part. The
// static_cast relies on IsVisual being true for TvgVisualObject descendants alone.
TvgVisualObject* VisualParentOf(const TvgObject* o) {
    TvgObject* p = o->Parent();
    return p && p->IsVisual() ? static_cast<TvgVisualObject*>(p) : nullptr;
}

TvgRect Grown(TvgRect r, float by) {
    vgInflateRect(r, by, by);
    return r;
}

uint32_t WithOpacity(uint32_t color, float opacity) { return vgApplyOpacity(color, opacity); }

}  // namespace

// ---------------------------------------------------------------- stack blur

void StackBlurBitmap(TvgBitmap& Bitmap, int Radius) {
    const int w = Bitmap.Width(), h = Bitmap.Height();
    if (Radius <= 0 || w <= 0 || h <= 0 || Bitmap.IsEmpty()) return;
    // A radius beyond the image only repeats its edge pixels; 254 keeps the sums in 32 bits.
    const int r = std::min({Radius, 254, std::max(w, h)});
    // A sample at distance d from the centre weighs r + 1 - d, so the weights add up to (r + 1)
    // squared. With r = 2 they are 1, 2, 3, 2, 1, together 9, which is the divisor.
    const int div = 2 * r + 1;
    const uint32_t divisor = uint32_t(r + 1) * uint32_t(r + 1);
    // A table where it is small; past that a division gives the same quotient.
    std::vector<uint8_t> table;
    // The largest sum is 255 * divisor, so 256 * divisor entries cover every index. At r = 64 the
    // divisor is 4225 and the table takes 1,081,600 bytes.
    if (r <= 64) {
        table.resize(size_t(256) * divisor);
        for (size_t i = 0; i < table.size(); ++i) table[i] = uint8_t(i / divisor);
    }
    auto quot = [&](uint32_t s) { return table.empty() ? s / divisor : uint32_t(table[s]); };

    const size_t n = size_t(w) * size_t(h);
    // Each channel gets a plane of its own, so that one pass can walk rows with step 1 and columns
    // with step w.
    std::vector<uint32_t> ch[4];
    for (auto& c : ch) c.resize(n);
    uint32_t* px = Bitmap.StartLine();
    for (size_t i = 0; i < n; ++i)
        for (int c = 0; c < 4; ++c) ch[c][i] = (px[i] >> (8 * c)) & 0xFF;

    std::vector<uint32_t> stack(size_t(div) * 4);
    std::vector<int> clamp(size_t(std::max(w, h)) + size_t(r) + 2);
    // One pass over a line of len samples at src[start + k*step], written back in place.
    std::vector<uint32_t> line(size_t(std::max(w, h)) * 4);
    // The samples are copied to line first, because the results overwrite the plane while the
    // window still needs the original values. Beyond either end, at() repeats the edge sample.
    auto pass = [&](size_t start, size_t step, int len) {
        for (int i = 0; i < len; ++i)
            for (int c = 0; c < 4; ++c) line[size_t(i) * 4 + size_t(c)] = ch[c][start + size_t(i) * step];
        auto at = [&](int i, int c) { return line[size_t(std::clamp(i, 0, len - 1)) * 4 + size_t(c)]; };
        uint32_t sum[4] = {}, sumIn[4] = {}, sumOut[4] = {};
        // The window starts centred on sample 0. sumIn holds the samples right of the centre,
        // sumOut the centre and those left of it; with these two the weighted sum can move on one
        // place without adding up the whole window again.
        for (int i = -r; i <= r; ++i)
            for (int c = 0; c < 4; ++c) {
                const uint32_t p = at(i, c);
                stack[size_t(i + r) * 4 + size_t(c)] = p;
                sum[c] += p * uint32_t(r + 1 - std::abs(i));
                if (i > 0)
                    sumIn[c] += p;
                else
                    sumOut[c] += p;
            }
        // sp is the slot of the centre sample. The stack is a ring, so samples stay in their slots
        // and the centre moves.
        int sp = r;
        for (int x = 0; x < len; ++x) {
            const int slot = (sp + r + 1) % div;  // the oldest sample, leaving the window
            for (int c = 0; c < 4; ++c) {
                // With r = 1 and samples 0, 90, 0 the first sum is 0 * 1 + 0 * 2 + 90 * 1 = 90,
                // which gives 90 / 4 = 22. Then sumOut (0) comes off and sumIn (90 + 0) goes on,
                // and the next sum of 180 gives 45.
                ch[c][start + size_t(x) * step] = quot(sum[c]);
                // The order matters. sumOut is subtracted while it still counts the oldest sample,
                // whose weight thereby falls from 1 to 0; sumIn is added after the new sample has
                // joined it, so that this one enters with weight 1.
                sum[c] -= sumOut[c];
                sumOut[c] -= stack[size_t(slot) * 4 + size_t(c)];
                const uint32_t p = at(x + r + 1, c);
                stack[size_t(slot) * 4 + size_t(c)] = p;
                sumIn[c] += p;
                sum[c] += sumIn[c];
            }
            sp = (sp + 1) % div;
            // The sample that becomes the centre stops gaining weight and starts losing it, so it
            // passes from sumIn to sumOut.
            for (int c = 0; c < 4; ++c) {
                const uint32_t p = stack[size_t(sp) * 4 + size_t(c)];
                sumOut[c] += p;
                sumIn[c] -= p;
            }
        }
    };
    // Rows first, then columns over the rows' results: two one-dimensional passes blur in both
    // directions, and the work of moving on by one pixel does not grow with the radius.
    for (int y = 0; y < h; ++y) pass(size_t(y) * size_t(w), 1, w);
    for (int x = 0; x < w; ++x) pass(size_t(x), size_t(w), h);
    // Each quotient is a weighted mean of bytes, so at most 255, and the channels can be packed
    // without masking.
    for (size_t i = 0; i < n; ++i) px[i] = ch[3][i] << 24 | ch[2][i] << 16 | ch[1][i] << 8 | ch[0][i];
    Bitmap.BitmapChanged();
}

float VectorCosine(const TvgVector& A, const TvgVector& B) {
    const float d = std::sqrt(A.X * A.X + A.Y * A.Y + A.W * A.W) * std::sqrt(B.X * B.X + B.Y * B.Y + B.W * B.W);
    if (d <= 1e-40f) return 1;
    return (A.X * B.X + A.Y * B.Y + A.W * B.W) / d;
}

// ---------------------------------------------------------------- base

const TClassInfo& TvgEffect::StaticClassInfo() {
    // Built on the first call and shared from then on. The last argument of each property repeats
    // the field's initial value in the class, so the two have to be changed together; the same
    // goes for the effects below.
    static const TClassInfo info = [] {
        TClassInfo c("TvgEffect", &TvgObject::StaticClassInfo(), TComponent::Factory<TvgEffect>());
        c.AddProperty<TvgEffect>(
            "Enabled", TPropKind::Boolean, [](const TvgEffect& e) { return e.FEnabled; },
            [](TvgEffect& e, const TVariant& v) { e.SetEnabled(v.ToBool()); }, true);
        // Stored without a repaint: the text has no bearing on the picture until ApplyTrigger
        // matches it.
        c.AddProperty<TvgEffect>(
            "Trigger", TPropKind::String, [](const TvgEffect& e) { return e.FTrigger; },
            [](TvgEffect& e, const TVariant& v) { e.FTrigger = v.ToString(); }, "");
        return c;
    }();
    return info;
}

TvgEffect::TvgEffect(TComponent* AOwner) : TvgObject(AOwner) {}
TvgEffect::~TvgEffect() = default;

// The base effect changes nothing: no margin, no displacement, and the picture stays as rendered.
TvgRect TvgEffect::GetRect(const TvgRect& ARect) { return ARect; }
TvgPoint TvgEffect::GetOffset() { return {0, 0}; }
void TvgEffect::ProcessEffect(TvgCanvas*, TvgBitmap&, float) {}

void TvgEffect::ApplyTrigger(TvgObject* AInstance, const std::string& ATrigger) {
    if (FTrigger.empty() || !AInstance) return;
    // One rule with the animations: the trigger fired is one of the names, whole, and every pair
    // that names a state of the object holds.
    const TvgTriggerMatch m = vgMatchTrigger(FTrigger, AInstance, ATrigger);
    // A trigger this effect does not name leaves its state alone. One that it names decides both
    // ways, so it can switch the effect off as well as on.
    if (!m.Named) return;
    SetEnabled(m.Compared && m.Holds);
}

void TvgEffect::UpdateParentEffects() {
    // Dropped before the early returns, so that an effect still loading or without a visual parent
    // does not keep an outdated picture.
    Cache.reset();
    if (IsLoading()) return;
    TvgVisualObject* p = VisualParentOf(this);
    if (!p) return;
    p->UpdateEffects();
    p->FUpdateEffects = true;
    p->RecalcUpdateRect();
    // SetEnabled(false) arrives here with FEnabled already cleared. The effect counts as on while
    // Repaint runs, so whatever Repaint derives from the enabled effects still includes this one.
    // The old value is put back directly, because SetEnabled would call this method again.
    const bool was = FEnabled;
    FEnabled = true;
    p->Repaint();
    FEnabled = was;
}

void TvgEffect::SetEnabled(bool Value) {
    if (Value == FEnabled) return;
    FEnabled = Value;
    TvgVisualObject* p = VisualParentOf(this);
    if (p) {
        // Switched on or off, the parent's has-effect flag follows (off: it may have no effect left).
        const bool had = p->HasEffect();
        p->RecalcHasEffect();
        // A parent that had no effect until now gets a repaint of its own, whether or not
        // UpdateParentEffects returns early below.
        if (!had && p->HasEffect()) p->Repaint();
    }
    UpdateParentEffects();
}

// ---------------------------------------------------------------- shadow

const TClassInfo& TvgShadowEffect::StaticClassInfo() {
    static const TClassInfo info = [] {
        using E = TvgShadowEffect;
        TClassInfo c("TvgShadowEffect", &TvgEffect::StaticClassInfo(), TComponent::Factory<E>());
        c.AddProperty<E>(
            "Distance", TPropKind::Float, [](const E& e) { return double(e.FDistance); },
            [](E& e, const TVariant& v) { e.SetDistance(float(v.ToFloat())); }, 3.0);
        c.AddProperty<E>(
            "Softness", TPropKind::Float, [](const E& e) { return double(e.FSoftness); },
            [](E& e, const TVariant& v) { e.SetSoftness(float(v.ToFloat())); }, 3.0);
        c.AddProperty<E>(
            "ShadowColor", TPropKind::String, [](const E& e) { return vgColorToStr(e.FShadowColor); },
            [](E& e, const TVariant& v) { e.SetShadowColor(vgStrToColor(v.ToString())); }, "#FF000000");
        // double(0.6f) and not 0.6: the getter widens a float, and 0.6f widened differs from the
        // double 0.6. Values such as 3 and 45 are exact in both types.
        c.AddProperty<E>(
            "Opacity", TPropKind::Float, [](const E& e) { return double(e.FOpacity); },
            [](E& e, const TVariant& v) { e.SetOpacity(float(v.ToFloat())); }, double(0.6f));
        c.AddProperty<E>(
            "Direction", TPropKind::Float, [](const E& e) { return double(e.FDirection); },
            [](E& e, const TVariant& v) { e.SetDirection(float(v.ToFloat())); }, 45.0);
        return c;
    }();
    return info;
}

TvgShadowEffect::TvgShadowEffect(TComponent* AOwner) : TvgEffect(AOwner) {}

// Clamped before Change compares: with Softness at 3, a request for 10 also becomes 3 and causes
// no repaint.
void TvgShadowEffect::SetSoftness(float Value) { Change(FSoftness, std::clamp(Value, -0.5f, 3.0f)); }
void TvgShadowEffect::SetOpacity(float Value) { Change(FOpacity, std::clamp(Value, 0.0f, 1.0f)); }
// Softness 3 gives 3 * 10 + 5 = 35; the lowest, -0.5, gives 0, and StackBlurBitmap then leaves the
// edge sharp.
int TvgShadowEffect::BlurRadius() const { return int(std::trunc(FSoftness * 10 + 5)); }

TvgPoint TvgShadowEffect::GetOffset() {
    // Twice the blur radius before truncation: softness 3 gives (3 + 0.5) * 20 = 70 for a radius
    // of 35.
    const float s = std::trunc(std::max(FSoftness + 0.5f, 0.0f) * 20);
    return {s, s};
}

TvgRect TvgShadowEffect::GetRect(const TvgRect& ARect) {
    // With the initial values the rectangle 0, 0, 100, 50 grows by 70 on every side and moves by 3
    // * cos 45 = 2.12 on both axes, to about -67.9, -67.9, 172.1, 122.1.
    TvgRect r = Grown(ARect, GetOffset().X);
    const float t = vgDegToRad(FDirection);
    vgOffsetRect(r, FDistance * std::cos(t), FDistance * std::sin(t));
    return r;
}

namespace {

// Shadows made lately and what they were made from. A drop-down's list is made anew at each opening
// and repainted whenever a row changes under the same outline (hover, selection, scrolling): its
// shadow depends only on the outline and the parameters, so it is blurred once, not at every paint.
struct TMadeShadow {
    // Every value that enters the result has to be a field here and be compared in ProcessEffect,
    // or a shadow made for other settings would be handed out. Opacity is covered by Color, which
    // already contains it.
    std::vector<uint8_t> Mask;
    std::vector<uint32_t> Pixels;
    int Width = 0, Height = 0, Radius = 0;
    uint32_t Color = 0;
    float Distance = 0, Direction = 0, Data = 0;
};

// To be held during each use of MadeShadows, lookups included, since a hit reorders the list.
std::mutex& MadeShadowsLock() {
    static std::mutex lock;
    return lock;
}

std::vector<TMadeShadow>& MadeShadows() {
    static std::vector<TMadeShadow> made;  // the most recent last
    return made;
}

constexpr size_t kMadeShadowsKept = 8;                // a callout's four pointer places on either side
// Counted in cells, so a long narrow popup of 1024 by 256 still qualifies. The pixels of one entry
// take at most 512 * 512 * 4 bytes, 1 MiB, and those of the whole list 8 MiB.
constexpr size_t kMadeShadowCellsAtMost = 512 * 512;  // drop-downs and small popups, not whole windows

}  // namespace

void TvgShadowEffect::ProcessEffect(TvgCanvas*, TvgBitmap& Visual, float Data) {
    // Taken first, while Visual still holds the object's own picture. The mask serves both to
    // recognise a shadow made before and to finish a new one.
    std::vector<uint8_t> mask = Visual.CreateMask();
    const uint32_t color = WithOpacity(FShadowColor, FOpacity);
    const int width = Visual.Width(), height = Visual.Height(), radius = BlurRadius();
    const size_t cells = size_t(width) * size_t(height);
    if (cells == 0) return;
    const bool keep = cells <= kMadeShadowCellsAtMost;
    // The numbers are compared first and the mask last, so whole masks are compared only when all
    // else agrees.
    auto same = [&](const TMadeShadow& m) {
        return m.Width == width && m.Height == height && m.Radius == radius && m.Color == color &&
               m.Distance == FDistance && m.Direction == FDirection && m.Data == Data && m.Mask == mask;
    };
    if (keep) {
        std::lock_guard guard(MadeShadowsLock());
        auto& made = MadeShadows();
        if (auto it = std::find_if(made.begin(), made.end(), same); it != made.end()) {
            // Copied before the rotation, after which the iterator would stand on another entry or
            // on the same place with new contents. The sizes agree because width and height are
            // part of the match.
            std::copy(it->Pixels.begin(), it->Pixels.end(), Visual.StartLine());
            // Moves the hit to the end and keeps the others in order: A, B, C with a hit on A
            // becomes B, C, A.
            std::rotate(it, it + 1, made.end());
            Visual.NeedUpdate = true;
            Visual.BitmapChanged();
            return;
        }
    }
    // The lock is not held during the blur, so other threads can look up shadows meanwhile. Two
    // threads may then make and store the same one, which costs no more than a place in the list.
    Visual.FillColor(color);
    StackBlurBitmap(Visual, radius);
    const float t = vgDegToRad(FDirection);
    // Data multiplies the distance, and ApplyMask gets it with the sign turned. Distance 3 at 45
    // degrees with Data 1 gives 2.12 on both axes, rounded to 2, so the mask is applied at -2, -2.
    const float dx = FDistance * std::cos(t) * Data, dy = FDistance * std::sin(t) * Data;
    Visual.ApplyMask(mask, -vgRound(dx), -vgRound(dy));
    if (!keep) return;
    // The mask is moved away here, so nothing after this may read it or call same().
    TMadeShadow entry{std::move(mask),
                      std::vector<uint32_t>(Visual.StartLine(), Visual.StartLine() + cells),
                      width,
                      height,
                      radius,
                      color,
                      FDistance,
                      FDirection,
                      Data};
    std::lock_guard guard(MadeShadowsLock());
    auto& made = MadeShadows();
    // The front entry is the one unused for longest, because hits move to the end.
    if (made.size() >= kMadeShadowsKept) made.erase(made.begin());
    made.push_back(std::move(entry));
}

// ---------------------------------------------------------------- blur

const TClassInfo& TvgBlurEffect::StaticClassInfo() {
    static const TClassInfo info = [] {
        using E = TvgBlurEffect;
        TClassInfo c("TvgBlurEffect", &TvgEffect::StaticClassInfo(), TComponent::Factory<E>());
        c.AddProperty<E>(
            "Softness", TPropKind::Float, [](const E& e) { return double(e.FSoftness); },
            [](E& e, const TVariant& v) { e.SetSoftness(float(v.ToFloat())); }, double(0.3f));
        return c;
    }();
    return info;
}

// The processed image is the object's own picture, blurred, and stands in for the normal painting;
// hence the flag.
TvgBlurEffect::TvgBlurEffect(TComponent* AOwner) : TvgEffect(AOwner) { DisablePaint = true; }
void TvgBlurEffect::SetSoftness(float Value) { Change(FSoftness, std::clamp(Value, 0.0f, 9.0f)); }

TvgPoint TvgBlurEffect::GetOffset() {
    // Softness 0.3 gives a margin of 6 for a radius of 4 (4.5 truncated); the highest, 9, gives
    // 180 for 135.
    const float b = std::trunc(FSoftness * 20);
    return {b, b};
}

TvgRect TvgBlurEffect::GetRect(const TvgRect& ARect) { return Grown(ARect, GetOffset().X); }

void TvgBlurEffect::ProcessEffect(TvgCanvas*, TvgBitmap& Visual, float) {
    // A small positive softness can still truncate to radius 0, as 0.05 * 15 = 0.75 does, and the
    // picture then stays as it is.
    if (FSoftness > 0) StackBlurBitmap(Visual, int(std::trunc(FSoftness * 15)));
}

// ---------------------------------------------------------------- glow

const TClassInfo& TvgGlowEffect::StaticClassInfo() {
    static const TClassInfo info = [] {
        using E = TvgGlowEffect;
        TClassInfo c("TvgGlowEffect", &TvgEffect::StaticClassInfo(), TComponent::Factory<E>());
        c.AddProperty<E>(
            "Softness", TPropKind::Float, [](const E& e) { return double(e.FSoftness); },
            [](E& e, const TVariant& v) { e.SetSoftness(float(v.ToFloat())); }, double(0.4f));
        c.AddProperty<E>(
            "GlowColor", TPropKind::String, [](const E& e) { return vgColorToStr(e.FGlowColor); },
            [](E& e, const TVariant& v) { e.SetGlowColor(vgStrToColor(v.ToString())); }, "#FFFFD700");
        c.AddProperty<E>(
            "Opacity", TPropKind::Float, [](const E& e) { return double(e.FOpacity); },
            [](E& e, const TVariant& v) { e.SetOpacity(float(v.ToFloat())); }, double(0.9f));
        return c;
    }();
    return info;
}

TvgGlowEffect::TvgGlowEffect(TComponent* AOwner) : TvgEffect(AOwner) {}
void TvgGlowEffect::SetSoftness(float Value) { Change(FSoftness, std::clamp(Value, 0.0f, 9.0f)); }
void TvgGlowEffect::SetOpacity(float Value) { Change(FOpacity, std::clamp(Value, 0.0f, 1.0f)); }

TvgPoint TvgGlowEffect::GetOffset() {
    // Softness 0.4 gives trunc(9.2) + 4 = 13 for a blur radius of 9. The fixed 4 leaves a margin
    // at softness 0, where the radius is still 5.
    const float g = std::trunc(FSoftness * 23) + 4;
    return {g, g};
}

TvgRect TvgGlowEffect::GetRect(const TvgRect& ARect) { return Grown(ARect, GetOffset().X); }

void TvgGlowEffect::ProcessEffect(TvgCanvas*, TvgBitmap& Visual, float) {
    // The same steps as for a new shadow, but the mask is applied without displacement and the
    // result does not enter the shared list.
    const std::vector<uint8_t> mask = Visual.CreateMask();
    Visual.FillColor(WithOpacity(FGlowColor, FOpacity));
    StackBlurBitmap(Visual, int(std::trunc(FSoftness * 10 + 5)));
    Visual.ApplyMask(mask, 0, 0);
}

const TClassInfo& TvgInnerGlowEffect::StaticClassInfo() {
    // Adds no properties: softness, colour and opacity come from the glow's description and work
    // on the same protected fields.
    static const TClassInfo info("TvgInnerGlowEffect", &TvgGlowEffect::StaticClassInfo(),
                                 TComponent::Factory<TvgInnerGlowEffect>());
    return info;
}

// This glow lies on the object itself, so it has to be drawn over the object and not beneath it.
TvgInnerGlowEffect::TvgInnerGlowEffect(TComponent* AOwner) : TvgGlowEffect(AOwner) { AfterPaint = true; }

TvgPoint TvgInnerGlowEffect::GetOffset() {
    const float b = std::trunc(FSoftness * 20);
    return {b, b};
}

TvgRect TvgInnerGlowEffect::GetRect(const TvgRect& ARect) { return Grown(ARect, GetOffset().X); }

void TvgInnerGlowEffect::ProcessEffect(TvgCanvas*, TvgBitmap& Visual, float) {
    // Inverted before the mask is made, so that the mask stands for what lies outside the shape
    // and the colour spreads from the outline inwards.
    Visual.InvertAlpha();
    const std::vector<uint8_t> mask = Visual.CreateMask();
    Visual.FillColor(WithOpacity(FGlowColor, FOpacity));
    StackBlurBitmap(Visual, int(std::trunc(FSoftness * 10 + 5)));
    Visual.ApplyMask(mask, 0, 0);
}

// ---------------------------------------------------------------- bevel

const TClassInfo& TvgBevelEffect::StaticClassInfo() {
    static const TClassInfo info = [] {
        using E = TvgBevelEffect;
        TClassInfo c("TvgBevelEffect", &TvgEffect::StaticClassInfo(), TComponent::Factory<E>());
        c.AddProperty<E>(
            "Direction", TPropKind::Float, [](const E& e) { return double(e.FDirection); },
            [](E& e, const TVariant& v) { e.SetDirection(float(v.ToFloat())); }, 45.0);
        c.AddProperty<E>(
            "Size", TPropKind::Integer, [](const E& e) { return int64_t(e.FSize); },
            [](E& e, const TVariant& v) { e.SetSize(int(v.ToInt())); }, int64_t(10));
        return c;
    }();
    return info;
}

TvgBevelEffect::TvgBevelEffect(TComponent* AOwner) : TvgEffect(AOwner) { DisablePaint = true; }
// The margin is fixed: ProcessEffect skips pixels with zero alpha, so a larger Size does not make
// the object's picture wider.
TvgPoint TvgBevelEffect::GetOffset() { return {5, 5}; }
TvgRect TvgBevelEffect::GetRect(const TvgRect& ARect) { return Grown(ARect, 5); }

void TvgBevelEffect::ProcessEffect(TvgCanvas*, TvgBitmap& Visual, float) {
    if (FSize == 0) return;
    const int w = Visual.Width(), h = Visual.Height();
    if (w < 2 || h < 2) return;
    // A blurred copy serves as a height map, its alpha sloping between outside and inside, more
    // gently for a larger Size. Visual keeps the sharp pixels that are to be relit.
    TvgBitmap b(w, h);
    std::copy_n(Visual.StartLine(), size_t(w) * size_t(h), b.StartLine());
    StackBlurBitmap(b, FSize);
    const float t = vgDegToRad(FDirection);
    const TvgVector light = vgVector(std::cos(t), 0, std::sin(t));
    auto height = [&](int x, int y) { return float(b.GetPixels(x, y) >> 24) / 255.0f; };
    // Starts one short of the right and lower edges, as each pixel reads its neighbours at x + 1
    // and y + 1. The last column and row keep their pixels.
    for (int x = w - 2; x >= 0; --x)
        for (int y = h - 2; y >= 0; --y) {
            uint32_t& px = Visual.GetScanline(y)[x];
            const uint32_t a0 = px >> 24;
            // A clear pixel has nothing to light, and a0 is the divisor below.
            if (a0 == 0) continue;
            const float p = height(x + 1, y) - height(x + 1, y + 1);
            const float q = height(x, y + 1) - height(x + 1, y + 1);
            // Where the height is level, p and q are 0 and so is the cosine, and the lightness
            // stays. With p = q = 0.1, Direction 45 and Size 10 the cosine is about -0.14 and the
            // lightness changes by 0.4 * -0.14 * 10 = -0.56.
            const float cosine = VectorCosine(light, vgVector(-p, 1, -q));
            // The pixels are premultiplied: the lightness change works on the straight colour.
            const uint32_t straight = (px & 0xFF000000) | (a0 == 255 ? px & 0xFFFFFF : [&] {
                                          // Division by alpha with rounding: a channel of 64 at
                                          // alpha 128 becomes (64 * 255 + 64) / 128 = 128. The cap
                                          // at 255 keeps a channel greater than its alpha from
                                          // spilling into the next one.
                                          auto un = [&](int shift) {
                                              return std::min(255u, (((px >> shift) & 0xFF) * 255 + a0 / 2) / a0)
                                                     << shift;
                                          };
                                          return un(16) | un(8) | un(0);
                                      }());
            px = vgPremultiplyAlpha(
                vgApplyOpacity(vgChangeHSL(straight, 0, 0, 0.4f * cosine * float(FSize)), float(a0) / 255.0f));
        }
    Visual.BitmapChanged();
}

// ---------------------------------------------------------------- reflection

const TClassInfo& TvgReflectionEffect::StaticClassInfo() {
    static const TClassInfo info = [] {
        using E = TvgReflectionEffect;
        TClassInfo c("TvgReflectionEffect", &TvgEffect::StaticClassInfo(), TComponent::Factory<E>());
        c.AddProperty<E>(
            "Offset", TPropKind::Integer, [](const E& e) { return int64_t(e.FOffset); },
            [](E& e, const TVariant& v) { e.SetOffset(int(v.ToInt())); }, int64_t(0));
        c.AddProperty<E>(
            "Opacity", TPropKind::Float, [](const E& e) { return double(e.FOpacity); },
            [](E& e, const TVariant& v) { e.SetOpacity(float(v.ToFloat())); }, 0.5);
        c.AddProperty<E>(
            "Length", TPropKind::Float, [](const E& e) { return double(e.FLength); },
            [](E& e, const TVariant& v) { e.SetLength(float(v.ToFloat())); }, 0.5);
        return c;
    }();
    return info;
}

TvgReflectionEffect::TvgReflectionEffect(TComponent* AOwner) : TvgEffect(AOwner) {}
void TvgReflectionEffect::SetLength(float Value) { Change(FLength, std::clamp(Value, 0.1f, 1.0f)); }
TvgPoint TvgReflectionEffect::GetOffset() { return {2, 2}; }

TvgRect TvgReflectionEffect::GetRect(const TvgRect& ARect) {
    TvgRect r = Grown(ARect, 2);
    // Directly below the object: 0, 0, 100, 50 with Offset 0 becomes -2, 48, 102, 102.
    vgOffsetRect(r, 0, vgRectHeight(ARect) + float(FOffset));
    return r;
}

void TvgReflectionEffect::ProcessEffect(TvgCanvas*, TvgBitmap& Visual, float) {
    const int h = Visual.Height(), w = Visual.Width();
    if (h <= 0 || w <= 0) return;
    // a is the number of rows that stay, counted from row 0. With h = 101 and Length 0.5 it is 50:
    // rows 100 to 50 are cleared, row 49 gets 1/50 of the opacity and row 0 all of it. When a is 0
    // every row is cleared and the division by a is not reached.
    const int a = vgRound(double(h - 1) * FLength);
    Visual.FlipHorizontal();
    for (int i = 0; i < h; ++i) {
        uint32_t* row = Visual.GetScanline(h - 1 - i);
        if (i <= h - a - 1) {
            std::fill_n(row, w, 0u);
            continue;
        }
        for (int x = 0; x < w; ++x) {
            const uint32_t b = row[x] >> 24;
            if (b == 0) continue;
            // The row is premultiplied already: scale the whole pixel to the new alpha.
            const float f = FOpacity * (float(i + a - h + 1) / float(a));
            // Alpha 200 at f = 0.25 becomes 50, and a channel of 120 becomes 120 * 50 / 200 = 30.
            // row[x] is stored after all three channels have been read from it.
            const uint32_t na = uint32_t(std::trunc(f * float(b)));
            auto sc = [&](int shift) { return (((row[x] >> shift) & 0xFF) * na / b) << shift; };
            row[x] = na << 24 | sc(16) | sc(8) | sc(0);
        }
    }
    Visual.BitmapChanged();
}

void vgRegisterEffectClasses() {
    // A repeated call registers nothing twice. The base TvgEffect is left out of the list, as it
    // alters no pixels.
    static bool done = false;
    if (done) return;
    done = true;
    RegisterObjectClasses("Effects", {&TvgShadowEffect::StaticClassInfo(), &TvgBlurEffect::StaticClassInfo(),
                                      &TvgGlowEffect::StaticClassInfo(), &TvgInnerGlowEffect::StaticClassInfo(),
                                      &TvgBevelEffect::StaticClassInfo(), &TvgReflectionEffect::StaticClassInfo()});
}
