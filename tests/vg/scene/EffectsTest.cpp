// Effects and the stack blur: rects, offsets, triggers, pixel work, and effects drawn in a scene.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "TestScene.h"
#include "vg_effects.h"
#include "vg_registry.h"

namespace {

// A visual object that fills its rect with one colour.
struct Box : TvgVisualObject {
    explicit Box(uint32_t AColor = 0xFF0000FF) : TvgVisualObject(nullptr), color(AColor) {}
    void Paint() override
    {
        Canvas()->Fill().SetStyle(vgBrushSolid);
        Canvas()->Fill().SetSolidColor(color);
        // The object's opacity goes in here, so a picture an effect takes from this painting
        // already carries it.
        Canvas()->FillRect(GetLocalRect(), 0, 0, AllCorners, AbsoluteOpacity());
        ++paints;
    }
    uint32_t color;
    // Counts every call of Paint, which lets a test tell a repaint from a cached picture.
    int paints = 0;
};

class Effects : public SceneFixture {};

// Each pass weighs neighbours 1-2-1 over 4 and cuts the fraction off. 255 becomes 63, 127, 63 in
// one direction; the other turns 63 into 15 and 31, and 127 into 31 and 63, which are the 0F, 1F
// and 3F expected below.
TEST(StackBlur, ThreeByThreeCentreSpreadsByOneTwoOne)
{
    TvgBitmap b(3, 3);
    b.Clear(0);
    b.GetScanline(1)[1] = 0xFFFFFFFF;
    StackBlurBitmap(b, 1);
    const uint32_t expected[3][3] = {{0x0F0F0F0F, 0x1F1F1F1F, 0x0F0F0F0F},
                                     {0x1F1F1F1F, 0x3F3F3F3F, 0x1F1F1F1F},
                                     {0x0F0F0F0F, 0x1F1F1F1F, 0x0F0F0F0F}};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(b.GetPixels(x, y), expected[y][x]) << x << "," << y;
}

TEST(StackBlur, RadiusIsClampedAndNothingHappensBelowOne)
{
    struct {
        int radius;
        bool changes;
    } cases[] = {{0, false}, {-3, false}, {100000, true}, {254, true}};
    for (auto k : cases) {
        TvgBitmap b(5, 4);
        b.Clear(0);
        b.GetScanline(0)[0] = 0xFF808080;
        StackBlurBitmap(b, k.radius);
        // Only the source pixel tells whether the blur ran: it must lose some of its value to its
        // neighbours for a radius above zero, and keep it exactly for 0 and -3.
        EXPECT_EQ(b.GetPixels(0, 0) != 0xFF808080, k.changes) << k.radius;
        // A radius larger than the image spreads the pixel thinly but everywhere, and stays premultiplied.
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 5; ++x) {
                // In premultiplied form no colour channel may exceed alpha. The source is grey, so
                // checking red stands for the other two channels as well.
                const uint32_t p = b.GetPixels(x, y);
                EXPECT_LE((p >> 16) & 0xFF, p >> 24);
            }
    }
}

TEST(Effect, RectsAndOffsetsGrowAsEachEffectSays)
{
    const TvgRect r{0, 0, 100, 50};
    // The shadow is moved by its distance along its direction. 3 at 45 degrees gives about 2.12 on
    // both axes, so the default shadow's left edge is expected at -70 + 2.12 = -67.88.
    const float d = 3 * std::cos(vgDegToRad(45));
    TvgShadowEffect shadow(nullptr);
    TvgShadowEffect flat(nullptr);
    flat.SetSoftness(-2);  // clamped to -0.5
    TvgGlowEffect focusGlow(nullptr);
    focusGlow.SetSoftness(0.2f);
    TvgBlurEffect blur(nullptr);
    TvgInnerGlowEffect inner(nullptr);
    TvgBevelEffect bevel(nullptr);
    TvgReflectionEffect reflection(nullptr);
    // With an offset of 4 under an object 50 high, the reflection runs from 54 to 104; the margin
    // of 2 on every side makes that 52 to 106.
    reflection.SetOffset(4);
    struct {
        const char* what;
        TvgEffect& e;
        TvgRect rect;
        float offset;
    } cases[] = {
        {"shadow", shadow, {-70 + d, -70 + d, 170 + d, 120 + d}, 70},
        {"flat shadow", flat, {d, d, 100 + d, 50 + d}, 0},
        {"focus glow", focusGlow, {-8, -8, 108, 58}, 8},
        {"blur", blur, {-6, -6, 106, 56}, 6},
        {"inner glow", inner, {-8, -8, 108, 58}, 8},
        {"bevel", bevel, {-5, -5, 105, 55}, 5},
        {"reflection", reflection, {-2, 52, 102, 106}, 2},
    };
    for (auto& k : cases) {
        const TvgRect g = k.e.GetRect(r);
        EXPECT_NEAR(g.Left, k.rect.Left, 0.01) << k.what;
        EXPECT_NEAR(g.Top, k.rect.Top, 0.01) << k.what;
        EXPECT_NEAR(g.Right, k.rect.Right, 0.01) << k.what;
        EXPECT_NEAR(g.Bottom, k.rect.Bottom, 0.01) << k.what;
        // The offset is the margin added around the object, without the shadow's shift. For the
        // shadow it is 70 although its left edge lies at -67.88, and the blur radius checked below
        // is half of it.
        EXPECT_EQ(k.e.GetOffset(), vgPoint(k.offset, k.offset)) << k.what;
    }
    EXPECT_EQ(shadow.BlurRadius(), 35);
    EXPECT_EQ(flat.BlurRadius(), 0);
    // DisablePaint marks effects whose picture takes the place of the object's own painting,
    // AfterPaint one that is drawn over it. The shadow has neither, as it lies beneath the object.
    EXPECT_TRUE(blur.DisablePaint);
    EXPECT_TRUE(bevel.DisablePaint);
    EXPECT_TRUE(inner.AfterPaint);
    EXPECT_FALSE(shadow.DisablePaint || shadow.AfterPaint);
}

TEST(Effect, BlurSpreadsBySoftnessTimesFifteen)
{
    struct {
        float softness;
        int radius;  // 0: the image stays as it is
    } cases[] = {{0.3f, 4}, {1, 15}, {0, 0}};
    for (auto k : cases) {
        TvgBitmap image(41, 41), expected(41, 41);
        image.Clear(0);
        image.GetScanline(20)[20] = 0xFFFFFFFF;
        // The expected picture has to be copied before ProcessEffect runs, because the effect
        // works on the image in place. The single copy of 41 * 41 pixels relies on the rows
        // following each other without gaps.
        std::copy_n(image.StartLine(), 41 * 41, expected.StartLine());
        // A softness of 0.3 gives 4.5 and is expected to act as radius 4. Radius 0 leaves this
        // copy as it was, so that case demands an untouched image.
        StackBlurBitmap(expected, k.radius);
        TvgBlurEffect blur(nullptr);
        blur.SetSoftness(k.softness);
        blur.ProcessEffect(nullptr, image, 1);
        EXPECT_TRUE(std::equal(image.StartLine(), image.StartLine() + 41 * 41, expected.StartLine()))
            << "softness " << k.softness;
    }
}

// A shadow is made again from what was made before when the outline and the parameters are the
// same (a drop-down's rows change under it): the pixels are those a new blur gives; a changed
// outline, colour or softness gets a shadow of its own.
TEST(Effect, AShadowMadeAgainIsTheSameAsANewOne)
{
    // A 40x30 picture: an opaque rectangle whose inside is painted in one colour or another.
    auto picture = [](uint32_t inside, int right) {
        auto b = std::make_unique<TvgBitmap>(40, 30);
        b->Clear(0);
        // The rectangle covers rows 8 to 21 and columns 8 to right - 1. Every third column is
        // black whatever the inside colour, but all of it is opaque, so two pictures with the same
        // right have the same outline.
        for (int y = 8; y < 22; ++y)
            for (int x = 8; x < right; ++x)
                b->GetScanline(y)[x] = x % 3 ? inside : 0xFF000000;
        return b;
    };
    // What the effect gives, made by the blur itself (no shadow made before with these settings).
    auto fresh = [](TvgShadowEffect& e, TvgBitmap& b) {
        // The mask must be taken first, since the calls after it overwrite the pixels it is made
        // from.
        const std::vector<uint8_t> mask = b.CreateMask();
        b.FillColor(vgApplyOpacity(e.ShadowColor(), e.Opacity()));
        StackBlurBitmap(b, e.BlurRadius());
        const float t = vgDegToRad(e.Direction());
        // The mask belongs to the object, which lies back against the shadow's direction, hence
        // the minus signs. A distance of 3 at 45 degrees rounds to -2 on both axes.
        b.ApplyMask(mask, -vgRound(e.Distance() * std::cos(t)), -vgRound(e.Distance() * std::sin(t)));
    };
    auto same = [](const TvgBitmap& a, const TvgBitmap& b) {
        return std::equal(a.StartLine(), a.StartLine() + 40 * 30, b.StartLine());
    };
    // Two effects with equal settings are used so that the second one can meet a shadow the first
    // has made, not just one of its own.
    TvgShadowEffect first(nullptr), second(nullptr);
    for (TvgShadowEffect* e : {&first, &second}) {
        e->SetSoftness(0.37f);  // settings no other test uses, so nothing is made before
        e->SetOpacity(0.27f);
    }
    auto made = picture(0xFFFFFFFF, 32);
    first.ProcessEffect(nullptr, *made, 1);
    auto expected = picture(0xFFFFFFFF, 32);
    fresh(first, *expected);
    // Stops the test here on a mismatch, because the comparisons below mean nothing if the
    // reference steps in fresh differ from the effect.
    ASSERT_TRUE(same(*made, *expected)) << "the first shadow is the blur's";
    struct {
        const char* what;
        uint32_t inside;
        int right;
        float softness;
    } cases[] = {
        {"other rows under the same outline", 0xFF2F80E4, 32, 0.37f},
        {"a wider outline", 0xFFFFFFFF, 34, 0.37f},
        {"a softer shadow", 0xFFFFFFFF, 32, 0.47f},
        {"back to the first", 0xFFFFFFFF, 32, 0.37f},
    };
    for (auto& k : cases) {
        // The softness is set anew for each case, as second keeps it from one round to the next.
        // The last case returns to the first settings to show that the shadows made in between
        // have not replaced or altered the right one.
        second.SetSoftness(k.softness);
        auto again = picture(k.inside, k.right);
        second.ProcessEffect(nullptr, *again, 1);
        auto want = picture(k.inside, k.right);
        fresh(second, *want);
        EXPECT_TRUE(same(*again, *want)) << k.what;
    }
}

TEST(Effect, SettersClamp)
{
    TvgShadowEffect s(nullptr);
    TvgGlowEffect g(nullptr);
    TvgBlurEffect b(nullptr);
    TvgReflectionEffect r(nullptr);
    struct {
        const char* what;
        // Setter and getter are wrapped as functions so that one table can hold different effect
        // classes. The lambdas refer to the four effects above, which therefore have to outlive
        // the table.
        std::function<void(float)> set;
        std::function<float()> get;
        float in, out;
    } cases[] = {
        {"shadow softness low", [&](float v) { s.SetSoftness(v); }, [&] { return s.Softness(); }, -1, -0.5f},
        {"shadow softness high", [&](float v) { s.SetSoftness(v); }, [&] { return s.Softness(); }, 4, 3},
        {"shadow opacity", [&](float v) { s.SetOpacity(v); }, [&] { return s.Opacity(); }, 2, 1},
        {"glow opacity", [&](float v) { g.SetOpacity(v); }, [&] { return g.Opacity(); }, -1, 0},
        {"glow softness", [&](float v) { g.SetSoftness(v); }, [&] { return g.Softness(); }, 10, 9},
        {"blur softness", [&](float v) { b.SetSoftness(v); }, [&] { return b.Softness(); }, -1, 0},
        {"reflection length low", [&](float v) { r.SetLength(v); }, [&] { return r.Length(); }, 0, 0.1f},
        {"reflection length high", [&](float v) { r.SetLength(v); }, [&] { return r.Length(); }, 2, 1},
        {"shadow distance", [&](float v) { s.SetDistance(v); }, [&] { return s.Distance(); }, -40, -40},
    };
    // Values outside a range must land on its nearest end, for example a shadow softness of 4 on
    // 3. The distance is the exception: -40 comes back unchanged, as a negative distance is
    // allowed.
    for (auto& k : cases) {
        k.set(k.in);
        EXPECT_FLOAT_EQ(k.get(), k.out) << k.what;
    }
}

// The animations' rule: the trigger fired is one of the names, whole, and every pair holds.
TEST(Effect, TriggerEnablesWhenEveryPairHolds)
{
    vgRegisterVisualClasses();
    TvgVisualObject o(nullptr);
    o.SetCanFocused(true);
    struct {
        const char* trigger;
        const char* fired;
        bool focused;
        // The state before is chosen to expose a wrong evaluation. With the last pair failing, the
        // effect starts enabled, so looking at the first pair alone would leave it on; with the
        // first pair failing, it starts disabled, so looking at the last alone would turn it on.
        bool enabledBefore, enabledAfter;
    } cases[] = {
        {"IsFocused=true", "IsFocused", true, false, true},
        {"IsFocused=true", "IsFocused", false, true, false},
        {"isfocused = TRUE", "IsFocused", true, false, true},
        {"IsFocused=true", "IsMouseOver", true, false, false},                 // another trigger: untouched
        {"IsFocused=true;IsMouseOver=true", "IsFocused", true, true, false},   // the last pair fails
        {"IsMouseOver=true;IsFocused=true", "IsFocused", true, false, false},  // the first pair fails
        {"IsFocused=true", "Focused", true, false, false},                     // part of a name: another trigger
        {"IsFocused=true", "IsFocusedX", true, true, true},
        {"IsMouseOver=false;NoSuch=1", "IsMouseOver", false, false, true},  // unknown names are skipped
        {"NoSuch=1", "NoSuch", false, true, false},                         // nothing of the object compared
        {"", "IsFocused", true, false, false},
    };
    for (auto& k : cases) {
        TvgGlowEffect e(nullptr);
        e.SetEnabled(k.enabledBefore);
        e.SetTrigger(k.trigger);
        TestScene scene;
        scene.SetRoot(&o);
        if (k.focused)
            o.SetFocus();
        // The effect is not a child of the object, so the focus set above does not reach it and
        // this direct call is the only evaluation.
        e.ApplyTrigger(&o, k.fired);
        EXPECT_EQ(e.Enabled(), k.enabledAfter) << k.trigger << " / " << k.fired;
        // The object outlives the scene made in this round. Focus and scene are taken back so that
        // the next round starts unfocused and the object keeps no pointer to a destroyed scene.
        scene.SetFocused(nullptr);
        o.SetScene(nullptr);
    }
}

TEST(Effect, FocusLightsTheGlowOfAStylePart)
{
    TestScene scene;
    TvgVisualObject control(nullptr);
    control.SetCanFocused(true);
    scene.SetRoot(&control);
    auto* part = new TvgVisualObject(nullptr);
    part->SetLocked(true);
    part->SetHitTest(false);
    control.AddObject(part);
    auto* glow = new TvgGlowEffect(nullptr);
    glow->SetSoftness(0.2f);
    glow->SetGlowColor(0xFFF69E2D);
    glow->SetTrigger("IsFocused=true");
    glow->SetEnabled(false);
    part->AddObject(glow);
    EXPECT_FALSE(part->HasEffect());
    // Nothing calls ApplyTrigger by hand here: the control's focus change itself has to reach the
    // effect of its child.
    control.SetFocus();
    EXPECT_TRUE(glow->Enabled());
    EXPECT_TRUE(part->HasEffect());
    // Softness 0.2 gives a margin of 8, so 0 to 10 grows to -8 to 18.
    EXPECT_EQ(glow->GetRect(vgRect(0, 0, 10, 10)), vgRect(-8, -8, 18, 18));
    // Losing the focus fires the same trigger again. Its pair no longer holds, which switches the
    // glow off without a second trigger for the way back.
    scene.SetFocused(nullptr);
    EXPECT_FALSE(glow->Enabled());
    EXPECT_FALSE(part->HasEffect());
}

TEST(Effect, ReflectionKeepsItsLengthOfRowsAndBevelOfSizeZeroChangesNothing)
{
    // The odd height shows the rounding: half of 101 is 50.5 and 50 rows are expected to remain.
    // Counting column 0 is enough because the picture has one colour.
    TvgBitmap b(4, 101);
    b.Clear(0xFFFFFFFF);
    TvgReflectionEffect r(nullptr);
    r.ProcessEffect(nullptr, b, 1);
    int kept = 0;
    for (int y = 0; y < 101; ++y)
        kept += b.GetPixels(0, y) != 0;
    EXPECT_EQ(kept, 50);
    EXPECT_EQ(b.GetPixels(0, 0) >> 24, 127u);                              // Opacity 0.5 at the top row
    EXPECT_LE((b.GetPixels(0, 0) >> 16) & 0xFF, b.GetPixels(0, 0) >> 24);  // still premultiplied

    TvgBitmap c(8, 8);
    c.Clear(0xFF336699);
    TvgBevelEffect bevel(nullptr);
    bevel.SetSize(0);
    bevel.ProcessEffect(nullptr, c, 1);
    EXPECT_EQ(c.GetPixels(3, 3), 0xFF336699u);
    // A huge size from a style text is clamped inside the blur; pixels stay premultiplied.
    c.Clear(0x80402010);
    bevel.SetSize(100000);
    bevel.ProcessEffect(nullptr, c, 1);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            // Red is the largest colour channel of the starting colour, 0x40 against an alpha of
            // 0x80, so it is the one nearest to breaking the premultiplied rule.
            const uint32_t p = c.GetPixels(x, y);
            EXPECT_LE((p >> 16) & 0xFF, p >> 24);
        }
}

TEST_F(Effects, ShadowLiesAtItsOffsetUnderTheObject)
{
    TestScene scene(120, 120);
    TvgVisualObject root(nullptr);
    root.SetBounds(0, 0, 120, 120);
    scene.SetRoot(&root);
    auto* box = new Box(0xFF0000FF);
    box->SetBounds(20, 20, 40, 40);
    root.AddObject(box);
    auto* shadow = new TvgShadowEffect(nullptr);
    // Without blur the shadow is the box moved by 10 to the right, covering x from 30 to 70. The
    // box ends at 60, so x = 65 shows shadow only and x = 75 shows the background.
    shadow->SetSoftness(-0.5f);  // a hard silhouette
    shadow->SetDistance(10);
    shadow->SetDirection(0);
    shadow->SetOpacity(1);
    box->AddObject(shadow);
    scene.PaintAll();
    // The box itself, the shadow to its right, and white elsewhere.
    EXPECT_LE(ChannelDistance(scene.Pixel(40, 40), 0xFF0000FF), 2);
    EXPECT_LE(ChannelDistance(scene.Pixel(65, 40), 0xFF000000), 2);
    EXPECT_LE(ChannelDistance(scene.Pixel(75, 40), 0xFFFFFFFF), 2);
    EXPECT_LE(ChannelDistance(scene.Pixel(40, 15), 0xFFFFFFFF), 2);
    ASSERT_TRUE(shadow->Cache);
    // Painted again without a change: the cached picture is drawn, the box not rendered anew for it.
    const int paints = box->paints;
    scene.PaintAll();
    // The one extra call is the box painting itself in the scene. Rendering it again for the
    // shadow would have added another.
    EXPECT_EQ(box->paints, paints + 1);
    EXPECT_LE(ChannelDistance(scene.Pixel(65, 40), 0xFF000000), 2);
}

TEST_F(Effects, EveryEffectKeepsItsOwnPicture)
{
    TestScene scene(160, 120);
    TvgVisualObject root(nullptr);
    root.SetBounds(0, 0, 160, 120);
    scene.SetRoot(&root);
    auto* box = new Box(0xFF00FF00);
    box->SetBounds(40, 40, 40, 40);
    root.AddObject(box);
    auto* right = new TvgShadowEffect(nullptr);
    right->SetSoftness(-0.5f);
    right->SetDistance(20);
    right->SetDirection(0);
    right->SetOpacity(1);
    right->SetShadowColor(0xFFFF0000);
    auto* down = new TvgShadowEffect(nullptr);
    down->SetSoftness(-0.5f);
    down->SetDistance(20);
    down->SetDirection(90);
    down->SetOpacity(1);
    box->AddObject(right);
    box->AddObject(down);
    scene.PaintAll();
    // The box spans 40 to 80 both ways, so one shadow reaches x = 100 and the other y = 100. Each
    // sample lies outside the box and in one shadow only; a picture shared by both effects would
    // show up as a wrong colour or place.
    const uint32_t first[2] = {scene.Pixel(95, 60), scene.Pixel(60, 95)};
    EXPECT_LE(ChannelDistance(first[0], 0xFFFF0000), 2);
    EXPECT_LE(ChannelDistance(first[1], 0xFF000000), 2);
    scene.PaintAll();  // from the cached pictures
    EXPECT_EQ(scene.Pixel(95, 60), first[0]);
    EXPECT_EQ(scene.Pixel(60, 95), first[1]);
}

TEST_F(Effects, BlurReplacesTheObjectsOwnPainting)
{
    TestScene scene(100, 100);
    TvgVisualObject root(nullptr);
    root.SetBounds(0, 0, 100, 100);
    scene.SetRoot(&root);
    auto* box = new Box(0xFF000000);
    box->SetBounds(30, 30, 40, 40);
    root.AddObject(box);
    box->AddObject(new TvgBlurEffect(nullptr));
    scene.PaintAll();
    // Soft edges: the border pixel is grey, the centre black, far outside white.
    const uint32_t edge = scene.Pixel(30, 50);
    // The border pixel lies inside the box, so it would be plain black if the box also painted
    // itself. The centre is 20 pixels from every edge, too far for the default blur to lighten it.
    EXPECT_GT(int(edge & 0xFF), 40);
    EXPECT_LT(int(edge & 0xFF), 215);
    EXPECT_LE(ChannelDistance(scene.Pixel(50, 50), 0xFF000000), 2);
    EXPECT_LE(ChannelDistance(scene.Pixel(5, 5), 0xFFFFFFFF), 2);
}

TEST_F(Effects, AHalfTransparentObjectsEffectCountsItsOpacityOnce)
{
    TestScene scene(100, 100);
    TvgVisualObject root(nullptr);
    root.SetBounds(0, 0, 100, 100);
    scene.SetRoot(&root);
    auto* box = new Box(0xFF000000);
    box->SetBounds(20, 20, 60, 60);
    box->SetOpacity(0.5f);
    root.AddObject(box);
    auto* blur = new TvgBlurEffect(nullptr);
    // A small softness keeps the blur near the edges, so the centre, 30 pixels inside, shows the
    // opacity alone.
    blur->SetSoftness(0.1f);
    box->AddObject(blur);
    scene.PaintAll();
    // Black at half opacity over white: 128, not the 191 of a quarter.
    EXPECT_NEAR(int(scene.Pixel(50, 50) & 0xFF), 128, 4);
}

TEST(Effect, RegisteredUnderEffects)
{
    vgRegisterEffectClasses();
    int found = 0;
    for (auto& [category, cls] : ObjectClassCategories())
        if (category == "Effects")
            ++found;
    // The six are shadow, glow, inner glow, blur, bevel and reflection. Registering another class
    // under this category means raising the number.
    EXPECT_EQ(found, 6);
    EXPECT_NE(GetClass("TvgBevelEffect"), nullptr);
}

}  // namespace
