/*
 * Runs animations against a property of a test shape for a set stretch of time and checks what
 * they wrote there. The usual path is to create the animation with Make, name the target property,
 * set the two end values or the keys, call Start, let Run pass some milliseconds and read the
 * property back. The waits are multiples of the 33 ms tick, so the progress at a check is a known
 * fraction of the run. The bitmap tests also start the drawing back-end and put its global
 * defaults back afterwards. Reading animations from text and saving frames as a picture are
 * covered towards the end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "AnimationSupport.h"
#include "TestFolder.h"
#include "vg_animations.h"
#include "vg_backend.h"
#include "vg_canvas.h"
#include "vg_registry.h"
#include "vg_streams.h"

namespace {

class AnimationsTest : public AnimationFixture {
protected:
    // Runs an animation started now to the progress 0.5 of a 66 ms run (one tick).
    template <class A>
    A* AtHalf(A* a)
    {
        // 33 ms of a 66 ms run is the progress 0.5. The animation comes back still running, so a
        // later Run in the same test moves it on unless the caller deletes it first.
        a->SetDuration(0.066f);
        a->Start();
        Run(33);
        return a;
    }
};

// The bitmap animations draw, so they need the drawing back-end.
class BitmapAnimationsTest : public AnimationsTest {
protected:
    // The three globals are saved before the back-end starts, since starting it may replace them
    // and TearDown has to restore what was there earlier.
    void SetUp() override
    {
        AnimationsTest::SetUp();
        savedFilter_ = DefaultFilterClass;
        savedCanvas_ = DefaultCanvasClass;
        savedFactory_ = DefaultBitmapCanvasFactory;
        vgStartBackend();
    }
    // Undoes SetUp in reverse: the back-end stops first, so the saved values are written last and
    // whatever stopping does to these globals cannot outlive the test.
    void TearDown() override
    {
        vgStopBackend();
        DefaultFilterClass = savedFilter_;
        DefaultCanvasClass = savedCanvas_;
        DefaultBitmapCanvasFactory = savedFactory_;
        AnimationsTest::TearDown();
    }
    // Paints the columns x0 to x1 - 1 over the full height and leaves the others alone. It writes
    // straight into the scanlines with no clipping, so x1 must not exceed the bitmap's width. The
    // colour is stored as the raw pixel value.
    static void Fill(TvgBitmap& b, int x0, int x1, uint32_t color)
    {
        for (int y = 0; y < b.Height(); ++y)
            for (int x = x0; x < x1; ++x)
                b.GetScanline(y)[x] = color;
    }

private:
    TvgFilterClass savedFilter_ = nullptr;
    const TvgCanvasClass* savedCanvas_ = nullptr;
    TvgBitmapCanvasFactory savedFactory_ = nullptr;
};

}  // namespace

// Each case names a property in another way and checks both colours of the shape, so a colour that
// lands in the wrong property is noticed as well as one that is missing. Names that lead to no
// colour property must leave both at their reset values.
TEST_F(AnimationsTest, AColourAnimationAtHalfTimeGivesTheMidColour)
{
    struct Case {
        const char* propertyName;
        const char* fill;  // the fill colour afterwards
        int64_t tint;      // the number colour afterwards
    } cases[] = {
        {"Fill.Color", "#FF7F7F7F", 0},
        {"Tint", "#FF000000", 0xFF7F7F7F},
        {" Fill . Color ", "#FF7F7F7F", 0},
        // A first component that names no object is dropped: the colour goes to the shape itself.
        {"Nothing.Tint", "#FF000000", 0xFF7F7F7F},
        {"Fill.Nothing", "#FF000000", 0},
        {"Opacity", "#FF000000", 0},  // a float is not a colour
        {"", "#FF000000", 0},
    };
    for (const Case& c : cases) {
        // The shape is shared by the cases, so both colours go back to known values before the
        // next name is tried.
        shape.Fill.SetColor("#FF000000");
        shape.Tint = 0;
        auto* a = Make<TvgColorAnimation>();
        EXPECT_EQ(a->StartValue(), "#FFFFFFFF");
        EXPECT_EQ(a->StopValue(), "#FFFFFFFF");
        EXPECT_FLOAT_EQ(a->Duration(), 0.2f);
        a->PropertyName = c.propertyName;
        // The ends are set by property name and as text, which also exercises the published
        // properties. Halfway from 00 to FF is 127.5, and the expected 7F (127) shows that the
        // fraction is cut off.
        SetPropValue(*a, "StartValue", "#FF000000");
        SetPropValue(*a, "StopValue", "#FFFFFFFF");
        AtHalf(a);
        EXPECT_EQ(shape.Fill.GetColor(), c.fill) << c.propertyName;
        EXPECT_EQ(shape.Tint, c.tint) << c.propertyName;
        // The animation is only halfway through, so it is deleted before the next case reuses the
        // shape.
        delete a;
    }
}

// With StartFromCurrent set, Start overwrites StartValue with what the property holds at that
// moment, so later frames run from there to StopValue.
TEST_F(AnimationsTest, StartFromCurrentTakesTheStartValueFromTheProperty)
{
    shape.Opacity = 0.4f;
    auto* f = Make<TvgFloatAnimation>();
    f->PropertyName = "Opacity";
    f->StopValue = 1;
    f->StartFromCurrent = true;
    AtHalf(f);
    EXPECT_FLOAT_EQ(f->StartValue, 0.4f);
    // Halfway from 0.4 to 1 is 0.4 + 0.6 * 0.5 = 0.7.
    EXPECT_NEAR(shape.Opacity, 0.7f, 1e-5);

    shape.Tint = 0xFF000000;
    shape.Fill.SetColor("#FF204060");
    for (const char* name : {"Tint", "Fill.Color"}) {
        auto* c = Make<TvgColorAnimation>();
        c->PropertyName = name;
        c->StartFromCurrent = true;
        // No Run is needed here, because the current value is already taken over inside Start.
        c->Start();
        // Tint is a number and Fill.Color a text, yet both must arrive in StartValue as the same
        // kind of colour text.
        EXPECT_EQ(c->StartValue(), std::string(name) == "Tint" ? "#FF000000" : "#FF204060") << name;
    }
}

TEST_F(AnimationsTest, AFloatAnimationResolvesItsTargetAgainAfterAStop)
{
    TestShape other(nullptr);
    scene.AddObject(&other);
    auto* f = Make<TvgFloatAnimation>();
    f->PropertyName = "Opacity";
    // Both ends are equal, so the value written does not depend on the progress and Start alone is
    // enough to see which shape receives it.
    f->StartValue = 0.5f;
    f->StopValue = 0.5f;
    f->Start();
    f->Stop();
    f->SetParent(&other);
    other.Opacity = 1;
    f->Start();  // the colour animation would keep writing to its first target
    EXPECT_EQ(other.Opacity, 0.5f);
    // The animation now belongs to the second shape, which lives on the stack. The animation goes
    // first, then the shape leaves the scene, all before the shape itself is destroyed.
    delete f;
    scene.RemoveObject(&other);
}

// The target has three points, the start gradient three and the stop gradient two. Only the points
// with a partner at both ends may move, so the third keeps its green.
TEST_F(AnimationsTest, AGradientAnimationMovesTheColoursOfThePointsBothEndsHave)
{
    TvgGradient& target = shape.Fill.Gradient();
    static_cast<TvgGradientPoint*>(target.Points().Add())->IntColor = 0xFF00FF00;
    int changes = 0;
    target.OnChanged = [&](TPersistent*) { ++changes; };
    auto* a = Make<TvgGradientAnimation>();
    a->PropertyName = "Fill.Gradient";
    static_cast<TvgGradientPoint*>(a->StartValue().Points().Add())->IntColor = 0xFF0000FF;  // 3 points
    a->StopValue().Points().GetPoint(0)->IntColor = 0xFFFF0000;
    a->StopValue().Points().GetPoint(1)->IntColor = 0xFF000000;
    a->Start();
    // Seven ticks of 33 ms, enough for the run to finish, so the moved points stand exactly on the
    // stop colours.
    Run(231);
    EXPECT_EQ(target.Points().GetPoint(0)->IntColor, 0xFFFF0000u);
    EXPECT_EQ(target.Points().GetPoint(1)->IntColor, 0xFF000000u);
    EXPECT_EQ(target.Points().GetPoint(2)->IntColor, 0xFF00FF00u);  // the stop gradient has no third point
    EXPECT_EQ(target.Points().GetPoint(1)->Offset, 1);              // offsets stay
    // One change notice per tick is the least expected: 231 / 33 = 7. Without these notices the
    // owner of the gradient would not learn that its points were altered in place.
    EXPECT_GE(changes, 7);

    // From the current gradient: its colours become the start.
    auto* b = Make<TvgGradientAnimation>();
    b->PropertyName = "Fill.Gradient";
    b->StartFromCurrent = true;
    b->Start();
    EXPECT_EQ(b->StartValue().Points().Count(), 3);
    EXPECT_EQ(b->StartValue().Points().GetPoint(0)->IntColor, 0xFFFF0000u);

    // A target with fewer points than both ends: the points it has move, nothing more.
    TestShape other(nullptr);
    scene.AddObject(&other);
    auto* c = Make<TvgGradientAnimation>(&other);
    c->PropertyName = "Fill.Gradient";
    // Both ends get a third point while the second shape's gradient keeps its two. The animation
    // must neither add a point to the target nor reach past its last one.
    for (TvgGradient* g : {&c->StartValue(), &c->StopValue()})
        g->Points().Add();
    c->StopValue().Points().GetPoint(1)->IntColor = 0xFF00FF00;
    c->Start();
    Run(231);
    EXPECT_EQ(other.Fill.Gradient().Points().Count(), 2);
    EXPECT_EQ(other.Fill.Gradient().Points().GetPoint(1)->IntColor, 0xFF00FF00u);
    delete c;
    scene.RemoveObject(&other);
}

TEST_F(AnimationsTest, ARectAnimationInterpolatesEverySide)
{
    auto* a = Make<TvgRectAnimation>();
    a->PropertyName = "Margins";
    a->StopValue().SetRect(vgRect(10, 20, 30, 40));
    AtHalf(a);
    // The start rectangle was left as it was created, and each side stands at half its stop value:
    // 10, 20, 30, 40 become 5, 10, 15, 20.
    EXPECT_EQ(shape.Margins.GetRect(), vgRect(5, 10, 15, 20));

    shape.Margins.SetRect(vgRect(2, 2, 2, 2));
    auto* b = Make<TvgRectAnimation>();
    b->PropertyName = "Margins";
    b->StartFromCurrent = true;
    b->Start();
    EXPECT_EQ(b->StartValue().GetRect(), vgRect(2, 2, 2, 2));
}

// The progress picks two neighbouring keys, and the value is then interpolated by the position
// between those two, not by the position in the whole run.
TEST_F(AnimationsTest, KeyFramesInterpolateBetweenTheSurroundingKeys)
{
    auto* a = Make<TvgFloatKeyAnimation>();
    a->PropertyName = "Opacity";
    a->AddKey(0, 10);
    a->AddKey(0.5f, 20);
    a->AddKey(1, 0);
    a->SetDuration(0.132f);
    a->Start();
    Run(33);
    // 33 of 132 ms is 0.25, halfway between the keys at 0 and 0.5, so the value is halfway from 10
    // to 20.
    EXPECT_NEAR(shape.Opacity, 15, 1e-4);
    Run(66);
    // 99 of 132 ms is 0.75, halfway between the keys at 0.5 and 1, so the value is halfway from 20
    // to 0.
    EXPECT_NEAR(shape.Opacity, 10, 1e-4);
    // This run still has a quarter to go. Left alive, it would write to Opacity during the next
    // part, which expects the value untouched.
    delete a;

    // One key gives no span: nothing is written.
    auto* one = Make<TvgFloatKeyAnimation>();
    one->PropertyName = "Opacity";
    one->AddKey(0.5f, 99);
    shape.Opacity = 1;
    AtHalf(one);
    EXPECT_EQ(shape.Opacity, 1);

    auto* c = Make<TvgColorKeyAnimation>();
    c->PropertyName = "Fill.Color";
    c->AddKey(0, "#FF000000");
    c->AddKey(1, "#FFFFFFFF");
    // For a key animation the current value replaces that of the first key, so the black given
    // above is not used.
    c->StartFromCurrent = true;
    shape.Fill.SetColor("#FF00FF00");
    AtHalf(c);
    EXPECT_EQ(static_cast<TvgColorKey*>(c->Keys().Key(0))->Value, "#FF00FF00");
    // From 00FF00 to FFFFFF at half time, red and blue reach 7F while green stays at FF.
    EXPECT_EQ(shape.Fill.GetColor(), "#FF7FFF7F");
}

// Both borders of a span count as inside. At 0.5 the keys 0, 0.5 and 1 offer two pairs, and the
// earlier one wins. A time before the first key or after the last finds nothing, and neither does
// a lone key or a descending pair, since the list is not sorted for the search.
TEST_F(AnimationsTest, FindKeysTakesTheFirstPairAroundTheTime)
{
    struct Case {
        std::vector<float> keys;
        float time;
        int first;  // index of Key1; -1: none
    } cases[] = {
        {{0, 0.5f, 1}, 0.25f, 0}, {{0, 0.5f, 1}, 0.5f, 0}, {{0, 0.5f, 1}, 0.75f, 1}, {{0.2f, 1}, 0.1f, -1},
        {{0, 0.8f}, 0.9f, -1},    {{0.5f}, 0.5f, -1},      {{1, 0}, 0.5f, -1},  // out of order
    };
    for (const Case& c : cases) {
        TvgKeys keys(TvgFloatKey::StaticClassInfo());
        for (float k : c.keys)
            static_cast<TvgKey*>(keys.Add())->SetKey(k);
        TvgKey *k1 = nullptr, *k2 = nullptr;
        bool found = keys.FindKeys(c.time, k1, k2);
        EXPECT_EQ(found, c.first >= 0) << c.time;
        if (found) {
            EXPECT_EQ(k1, keys.Key(c.first));
            EXPECT_EQ(k2, keys.Key(c.first + 1));
        }
    }
    TvgKeys keys(TvgColorKey::StaticClassInfo());
    auto* k = static_cast<TvgKey*>(keys.Add());
    // Key positions are held within 0 to 1: a value outside is moved to the nearer end, not
    // refused.
    k->SetKey(-0.5f);
    EXPECT_EQ(k->Key(), 0);
    k->SetKey(1.5f);
    EXPECT_EQ(k->Key(), 1);
}

// Path coordinates are offsets from where the parent stood at Start. With the parent at 10,20, the
// middle of a path from 0,0 to 100,0 is 60,20 and its end is 110,20. The angles are compared as
// plain numbers, so -45 and 315 are different results here.
TEST_F(AnimationsTest, APathAnimationMovesItsParentAlongThePathToItsEnd)
{
    struct Case {
        const char* path;
        bool rotate;
        bool inverse;
        TvgPoint mid;
        TvgPoint end;
        float angle;  // at mid-run
    } cases[] = {
        {"M 0,0 L 100,0", false, false, {60, 20}, {110, 20}, 0},
        {"M 0,0 L 100,0", true, false, {60, 20}, {110, 20}, 0},  // its Y does not change: not turned
        {"M 0,0 L 100,100", true, false, {60, 70}, {110, 120}, -45},
        {"M 100,100 L 0,0", true, false, {60, 70}, {10, 20}, 135},
        // Backwards it runs from the path's end to its start, turned the other way round.
        {"M 0,0 L 100,100", true, true, {60, 70}, {10, 20}, 315},
        {"M 100,100 L 0,0", true, true, {60, 70}, {110, 120}, 135},
    };
    for (const Case& c : cases) {
        // The last case left the shape at its path's end and perhaps turned. Since the path is
        // added to the starting position, both must be reset before the next Start.
        shape.Position.SetPoint({10, 20});
        shape.RotateAngle = 0;
        auto* a = Make<TvgPathAnimation>();
        a->Path().SetData(c.path);
        a->Rotate = c.rotate;
        a->SetInverse(c.inverse);
        a->SetDuration(0.132f);
        a->Start();
        Run(66);
        EXPECT_NEAR(shape.Position.X(), c.mid.X, 0.5) << c.path;
        EXPECT_NEAR(shape.Position.Y(), c.mid.Y, 0.5) << c.path;
        EXPECT_NEAR(shape.RotateAngle, c.angle, 0.01) << c.path;
        // 66 + 99 = 165 ms goes past the 132 ms run, so the extra tick would show any step beyond
        // the end.
        Run(99);
        EXPECT_FALSE(a->Running());
        // The last frame stands on the path's end, not past it.
        EXPECT_NEAR(shape.Position.X(), c.end.X, 1e-3) << c.path;
        EXPECT_NEAR(shape.Position.Y(), c.end.Y, 1e-3) << c.path;
        delete a;
    }
}

// The path goes out to 100 and back, so the shape must end at its starting X of 10. If the closing
// marker were treated as a coordinate, the shape would jump far off on some tick, which is why
// each tick is checked and not just the last.
TEST_F(AnimationsTest, APathAnimationOnAClosedFigureEndsWhereTheFigureCloses)
{
    shape.Position.SetPoint({10, 20});
    auto* a = Make<TvgPathAnimation>();
    a->Path().SetData("M 0,0 L 100,0 Z");
    a->SetDuration(0.132f);
    a->Start();
    // The closing marker is no point to travel to.
    EXPECT_EQ(std::count(a->Polygon().begin(), a->Polygon().end(), ClosePolygon), 0);
    // Four ticks of 33 ms make up the whole 132 ms run.
    for (int tick = 1; tick <= 4; ++tick) {
        Run(33);
        EXPECT_LT(shape.Position.X(), 200) << tick;
        EXPECT_NEAR(shape.Position.Y(), 20, 1e-3) << tick;
    }
    EXPECT_FALSE(a->Running());
    EXPECT_NEAR(shape.Position.X(), 10, 1e-3);
}

TEST_F(AnimationsTest, APathSwitcherOnlyHoldsItsTexts)
{
    auto* s = Make<TvgPathSwitcher>();
    EXPECT_FLOAT_EQ(s->Duration(), 0.001f);
    s->PropertyName = "Opacity";
    s->PathTrue = "M 0,0 L 1,1";
    shape.Opacity = 0.25f;
    s->Start();
    // A single tick is far longer than the 1 ms run, so the switcher has finished, and Opacity
    // must still hold the value set before Start.
    Run(33);
    EXPECT_FALSE(s->Running());
    EXPECT_EQ(shape.Opacity, 0.25f);
}

// The target ends up holding the stop picture alone, drawn with the progress as its opacity. The
// start picture adds no colour, so at half time the pixel is half covered blue without a trace of
// red.
TEST_F(BitmapAnimationsTest, ABitmapAnimationFadesTheEndPictureInOverTransparency)
{
    // The brush's bitmap sits two objects down: the name is shortened to its last part.
    shape.Fill.Bitmap().Bitmap().SetSize(4, 4);
    auto* a = Make<TvgBitmapAnimation>();
    a->PropertyName = "Fill.Bitmap.Bitmap";
    a->StartValue().SetSize(4, 4);
    a->StopValue().SetSize(4, 4);
    Fill(a->StartValue(), 0, 4, 0xFFFF0000);
    Fill(a->StopValue(), 0, 4, 0xFF0000FF);
    AtHalf(a);
    EXPECT_EQ(a->PropertyName, "Bitmap");
    // Pixels are stored premultiplied: at opacity 0.5 both the alpha and the blue of an opaque
    // blue come to about 128.
    uint32_t p = shape.Fill.Bitmap().Bitmap().GetPixels(1, 1);
    EXPECT_NEAR(int(p >> 24), 128, 2);    // half covered
    EXPECT_NEAR(int(p & 0xFF), 128, 2);   // premultiplied blue
    EXPECT_EQ(int((p >> 16) & 0xFF), 0);  // nothing of the start picture
}

// Run backwards, the picture that fades in is the start one, with the opacity 1 - progress, while
// the target still takes its size from the stop picture.
TEST_F(BitmapAnimationsTest, BackwardsTheStartPictureFadesInOverTheStopPicturesSize)
{
    shape.Bitmap.SetSize(4, 4);
    auto* a = Make<TvgBitmapAnimation>();
    a->PropertyName = "Bitmap";
    a->StartValue().SetSize(4, 4);
    a->StopValue().SetSize(2, 2);
    Fill(a->StartValue(), 0, 4, 0xFFFF0000);
    Fill(a->StopValue(), 0, 2, 0xFF0000FF);
    a->SetInverse(true);
    a->SetDuration(0.132f);
    a->Start();
    Run(33);  // a quarter of the way back: opacity 1 - 3/4
    // The target began as 4 by 4 and the start picture is 4 by 4 too, so a width of 2 can only
    // come from the stop picture.
    EXPECT_EQ(shape.Bitmap.Width(), 2);
    uint32_t p = shape.Bitmap.GetPixels(1, 1);
    EXPECT_NEAR(int(p >> 24), 64, 2);
    EXPECT_NEAR(int((p >> 16) & 0xFF), 64, 2);  // premultiplied red
    EXPECT_EQ(int(p & 0xFF), 0);                // nothing of the stop picture
}

namespace {
// A shape that shows the bitmap of another one it points at.
class TestHolder : public TestShape {
    VG_DECLARE_CLASS
public:
    using TestShape::TestShape;
    // A plain pointer that the holder does not free, so the test deletes the shape itself and has
    // to clear the pointer afterwards.
    TestShape* Buddy = nullptr;
};

const TClassInfo& TestHolder::StaticClassInfo()
{
    static const TClassInfo info = [] {
        TClassInfo c("TTestHolder", &TestShape::StaticClassInfo(), TComponent::Factory<TestHolder>());
        // Publishing the pointer as an object property is what lets the name "Buddy.Bitmap" be
        // followed. The getter reads the pointer afresh on each call and may return null.
        c.AddObject<TestHolder>("Buddy", [](TestHolder& h) { return h.Buddy; });
        return c;
    }();
    return info;
}
}  // namespace

// Starting shortens the property name to its last part, and the holder has a Bitmap of its own.
// Looking that short name up again on the holder after the real target is gone would paint over
// the wrong picture.
TEST_F(BitmapAnimationsTest, ABitmapAnimationWhoseTargetWentWritesNothingElseInstead)
{
    TestHolder holder(nullptr);
    scene.AddObject(&holder);
    holder.Bitmap.SetSize(2, 2);
    // A colour found in neither animation picture, so any write to the holder's own bitmap would
    // show.
    holder.Bitmap.Clear(0xFF123456);
    holder.Buddy = new TestShape(nullptr);
    holder.Buddy->Bitmap.SetSize(2, 2);
    auto* a = Make<TvgBitmapAnimation>(&holder);
    a->PropertyName = "Buddy.Bitmap";
    a->StartValue().SetSize(2, 2);
    a->StopValue().SetSize(2, 2);
    Fill(a->StopValue(), 0, 2, 0xFF0000FF);
    // Looping keeps the animation running after its target is deleted; a finished one would prove
    // nothing.
    a->SetLoop(true);
    a->Start();
    Run(66);
    EXPECT_NE(holder.Buddy->Bitmap.GetPixels(1, 1), 0u);  // the pointed-at picture fades
    delete holder.Buddy;
    holder.Buddy = nullptr;
    Run(99);  // "Bitmap" alone would name the holder's own picture
    EXPECT_EQ(holder.Bitmap.GetPixels(1, 1), 0xFF123456u);
    delete a;
    scene.RemoveObject(&holder);
}

// The strip is 6 pixels wide and is cut into AnimationCount frames side by side, here three of 2
// pixels: red, green, blue. The progress chooses the frame, 0.5 giving the second and 1 the last.
// A count of zero or less must leave the target's own colour alone.
TEST_F(BitmapAnimationsTest, ABitmapListAnimationShowsOneFrameOfTheStrip)
{
    struct Case {
        int count;
        int runMs;  // of a 66 ms run
        uint32_t pixel;
    } cases[] = {
        {3, 0, 0xFF00FF00},   // at the start already the first step's frame (the clock slept)
        {3, 33, 0xFF00FF00},  // frame 1 at half time
        {3, 66, 0xFF0000FF},  // the last frame at the end
        {0, 66, 0xFF123456},  // no frames: nothing written
        {-2, 66, 0xFF123456},
    };
    for (const Case& c : cases) {
        shape.Bitmap.SetSize(2, 2);
        shape.Bitmap.Clear(0xFF123456);
        auto* a = Make<TvgBitmapListAnimation>();
        a->PropertyName = "Bitmap";
        a->AnimationCount = c.count;
        a->AnimationBitmap().SetSize(6, 2);
        Fill(a->AnimationBitmap(), 0, 2, 0xFFFF0000);
        Fill(a->AnimationBitmap(), 2, 4, 0xFF00FF00);
        Fill(a->AnimationBitmap(), 4, 6, 0xFF0000FF);
        a->SetDuration(0.066f);
        a->Start();
        Run(c.runMs);
        EXPECT_EQ(shape.Bitmap.GetPixels(1, 1), c.pixel) << c.count << " frames at " << c.runMs << " ms";
        delete a;
    }
}

// Checks the way from text to working objects: the classes are registered, a shape with two
// animations is read from a stream, and the shape is then cloned.
TEST_F(AnimationsTest, TheTenClassesStreamUnderAnimations)
{
    vgRegisterSceneClasses();
    RegisterClass(TvgFloatAnimation::StaticClassInfo());  // another test may have put a stand-in there
    int listed = 0;
    for (const auto& [category, cls] : ObjectClassCategories())
        if (category == "Animations")
            ++listed;
    EXPECT_EQ(listed, 10);

    // The reader finds classes by their registered names, so the test shape must be known before
    // the text is read. It is taken out again at the end so that other tests do not see it.
    RegisterClass(TestShape::StaticClassInfo());
    const std::string text =
        "object TTestShape\n"
        "  object TvgFloatKeyAnimation\n"
        "    Duration = 0.5\n"
        "    Trigger = 'IsMouseOver=true'\n"
        "    Interpolation = vgInterpolationBack\n"
        "    PropertyName = 'Opacity'\n"
        "    Keys = <\n"
        "      item\n"
        "        Key = 0.25\n"
        "        Value = 3\n"
        "      end>\n"
        "  end\n"
        "  object TvgColorAnimation\n"
        "    Enabled = True\n"
        "    StopValue = '#FF00FF00'\n"
        "    PropertyName = 'Fill.Color'\n"
        "  end\n"
        "end\n";
    TMemoryStream in(TBytes(text.begin(), text.end()));
    std::unique_ptr<TComponent> read(CreateObjectFromTextStream(nullptr, in));
    auto* style = dynamic_cast<TestShape*>(read.get());
    ASSERT_NE(style, nullptr);
    ASSERT_EQ(style->ChildrenCount(), 2);
    auto* keys = dynamic_cast<TvgFloatKeyAnimation*>(style->GetChild(0));
    ASSERT_NE(keys, nullptr);
    EXPECT_FLOAT_EQ(keys->Duration(), 0.5f);
    EXPECT_EQ(keys->Trigger(), "IsMouseOver=true");
    EXPECT_EQ(keys->Interpolation(), vgInterpolationBack);
    ASSERT_EQ(keys->Keys().Count(), 1);
    EXPECT_EQ(static_cast<TvgFloatKey*>(keys->Keys().Key(0))->Value, 3);
    // Enabled in a style outside any scene: it completed when loading ended, keeping its length.
    auto* colour = dynamic_cast<TvgColorAnimation*>(style->GetChild(1));
    ASSERT_NE(colour, nullptr);
    // The stop colour is there without any Run, so loading itself wrote it.
    EXPECT_EQ(style->Fill.GetColor(), "#FF00FF00");
    EXPECT_FALSE(colour->Enabled());
    EXPECT_FLOAT_EQ(colour->Duration(), 0.2f);

    // A copy carries the same values.
    std::unique_ptr<TvgObject> copy(style->Clone(nullptr));
    auto* copied = dynamic_cast<TvgColorAnimation*>(copy->GetChild(1));
    ASSERT_NE(copied, nullptr);
    // The length is checked on the copy too, because finishing at once on loading must not leave a
    // shortened duration behind to be cloned.
    EXPECT_FLOAT_EQ(copied->Duration(), 0.2f);
    EXPECT_EQ(copied->StopValue(), "#FF00FF00");
    UnRegisterClass(TestShape::StaticClassInfo());
}

TEST_F(BitmapAnimationsTest, FramesOfABitmapFadeAreSavedAsAPicture)
{
    // The fade from a red square to a blue disc at 0, 1/4, 1/2, 3/4 and the end, side by side on
    // white, as a picture to look at.
    const int size = 48, gap = 8, frames = 5;
    shape.Bitmap.SetSize(size, size);
    auto* a = Make<TvgBitmapAnimation>();
    a->PropertyName = "Bitmap";
    a->StartValue().SetSize(size, size);
    a->StartValue().Clear(0xFFD02020);
    a->StopValue().SetSize(size, size);
    // The area around the disc stays fully transparent, which the corner check at the end relies
    // on.
    a->StopValue().Clear(0);
    TvgCanvas& disc = *a->StopValue().GetCanvas();
    ASSERT_TRUE(disc.BeginScene());
    disc.Fill().SetSolidColor(0xFF2050D0);
    disc.FillEllipse(vgRect(4, 4, size - 4, size - 4), 1);
    disc.EndScene();

    // Five frames of 48 pixels with gaps of 8 on both sides give a width of 5 * 56 + 8 = 288 and a
    // height of 64.
    TvgBitmap strip(frames * (size + gap) + gap, size + 2 * gap);
    strip.Clear(0xFFFFFFFF);
    TvgCanvas& out = *strip.GetCanvas();
    a->SetDuration(0.132f);
    a->Start();
    // The first frame is drawn straight after Start with no wait. Four more ticks of 33 ms fill
    // the 132 ms run, so the fifth frame is the finished picture.
    for (int i = 0; i < frames; ++i) {
        if (i > 0)
            Run(33);
        // Each frame is drawn in a scene of its own, closed before the next Run changes the
        // shape's bitmap. The frames start at x = 8, 64, 120, 176 and 232.
        ASSERT_TRUE(out.BeginScene());
        float x = float(gap + i * (size + gap));
        out.DrawBitmap(shape.Bitmap, vgRect(0, 0, size, size), vgRect(x, gap, x + size, gap + size), 1);
        out.EndScene();
    }
    EXPECT_FALSE(a->Running());
    // The last frame is the disc alone; the first shows nothing (the start picture is only a size).
    EXPECT_EQ(shape.Bitmap.GetPixels(size / 2, size / 2), 0xFF2050D0u);
    EXPECT_EQ(shape.Bitmap.GetPixels(1, 1) >> 24, 0u);
    const std::filesystem::path dir = TestFolder("animations");
    strip.SaveToFile((dir / "bitmap-fade.png").string());
    EXPECT_TRUE(std::filesystem::exists(dir / "bitmap-fade.png"));
}
