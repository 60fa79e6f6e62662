// The progress bar's indicator, the angle button's values and events, and the activity
// indicator's clock.
#include <gtest/gtest.h>

#include "ControlsSupport.h"
#include "ScrollSupport.h"
#include "vg_animations.h"
#include "vg_indicators.h"
#include "vg_text_image.h"

namespace {

class ProgressBar : public ScrollFixture {};

TEST_F(ProgressBar, IndicatorLength)
{
    struct Case {
        const char* what;
        TvgOrientation orientation;
        float min, max, value;
        float length;  // of the indicator of the orientation
        bool shown;
    } cases[] = {
        {"half", vgHorizontal, 0, 100, 50, 50, true},
        {"1 of 100 units is too short to show", vgHorizontal, 0, 100, 1, 1, false},
        {"3 units show", vgHorizontal, 0, 100, 3, 3, true},
        {"above Max: stops at the track's end", vgHorizontal, 0, 100, 150, 100, true},
        {"above Max, vertical", vgVertical, 0, 200, 500, 100, true},
        {"below Min: hidden", vgHorizontal, 10, 100, 0, 0, false},
        {"a range that does not start at 0", vgHorizontal, 50, 150, 75, 25, true},
        {"vertical", vgVertical, 0, 200, 50, 25, true},
    };
    for (const Case& k : cases) {
        auto* bar = Make<TvgProgressBar>(0, 0, 100, 20);
        if (k.orientation == vgVertical)
            bar->SetBounds(0, 0, 20, 100);
        bar->SetOrientation(k.orientation);
        bar->SetMin(k.min);
        bar->SetMax(k.max);
        bar->SetValue(k.value);
        auto* h = static_cast<TvgVisualObject*>(bar->FindResource("hindicator"));
        auto* v = static_cast<TvgVisualObject*>(bar->FindResource("vindicator"));
        ASSERT_NE(h, nullptr);
        ASSERT_NE(v, nullptr);
        TvgVisualObject* shown = k.orientation == vgHorizontal ? h : v;
        TvgVisualObject* other = k.orientation == vgHorizontal ? v : h;
        EXPECT_FLOAT_EQ(k.orientation == vgHorizontal ? h->Width() : v->Height(), k.length) << k.what;
        EXPECT_EQ(shown->Visible(), k.shown) << k.what;
        EXPECT_FALSE(other->Visible()) << k.what;
        delete bar;
    }
}

TEST_F(ProgressBar, RangeChangesWaitForTheNextValue)
{
    auto* bar = Make<TvgProgressBar>(0, 0, 100, 20);
    bar->SetValue(50);
    auto* h = static_cast<TvgVisualObject*>(bar->FindResource("hindicator"));
    bar->SetMax(200);
    EXPECT_FLOAT_EQ(h->Width(), 50);
    bar->SetValue(60);
    EXPECT_FLOAT_EQ(h->Width(), 30);
    bar->SetMax(60);
    bar->SetMin(60);  // an empty range leaves the indicator as it was
    bar->SetValue(10);
    EXPECT_FLOAT_EQ(h->Width(), 30);
    bar->SetData(TVariant("none"));
    EXPECT_FLOAT_EQ(bar->Value(), 60);
    EXPECT_EQ(bar->GetData().ToFloat(), 60);
}

// A new value moves the indicator alone: it ends where a whole layout of the bar puts it, and
// asks for no repaint outside the bar.
TEST_F(ProgressBar, AValueMovesTheIndicatorAloneWithinTheBar)
{
    for (TvgOrientation o : {vgHorizontal, vgVertical}) {
        auto* bar = Make<TvgProgressBar>(20, 30, 100, 20);
        if (o == vgVertical)
            bar->SetBounds(20, 30, 20, 100);
        bar->SetOrientation(o);
        auto* ind = static_cast<TvgVisualObject*>(bar->FindResource(o == vgHorizontal ? "hindicator" : "vindicator"));
        ASSERT_NE(ind, nullptr);
        const TvgRect area = bar->GetAbsoluteRect();
        for (float v : {40.f, 75.f, 10.f, 1.f, 100.f}) {
            scene.rects.clear();
            bar->SetValue(v);
            const TvgRect moved = ind->GetAbsoluteRect();
            const bool shown = ind->Visible();
            EXPECT_FALSE(scene.rects.empty()) << v;
            for (const TvgRect& r : scene.rects) {
                EXPECT_GE(r.Left, area.Left) << v;
                EXPECT_GE(r.Top, area.Top) << v;
                EXPECT_LE(r.Right, area.Right) << v;
                EXPECT_LE(r.Bottom, area.Bottom) << v;
            }
            bar->Realign();
            const TvgRect laid = ind->GetAbsoluteRect();
            EXPECT_FLOAT_EQ(moved.Left, laid.Left) << v;
            EXPECT_FLOAT_EQ(moved.Top, laid.Top) << v;
            EXPECT_FLOAT_EQ(moved.Right, laid.Right) << v;
            EXPECT_FLOAT_EQ(moved.Bottom, laid.Bottom) << v;
            EXPECT_EQ(shown, ind->Visible()) << v;
        }
        delete bar;
    }
}

// The parts are kept between values: a new style, a part deleted and a bar sized off the scene
// are each followed.
TEST_F(ProgressBar, PartsFollowTheStyleAndTheBarsSize)
{
    auto* bar = Make<TvgProgressBar>(0, 0, 100, 20);
    bar->SetValue(30);
    auto* old = static_cast<TvgVisualObject*>(bar->FindResource("hindicator"));
    bar->SetResource("");  // styled again: a new copy of the parts
    auto* h = static_cast<TvgVisualObject*>(bar->FindResource("hindicator"));
    ASSERT_NE(h, nullptr);
    EXPECT_NE(h, old);
    bar->SetValue(60);
    EXPECT_FLOAT_EQ(h->Width(), 60);
    delete bar->FindResource("vindicator");
    bar->SetValue(70);
    EXPECT_FLOAT_EQ(h->Width(), 70);
    delete h;
    bar->SetValue(80);  // no indicator left: nothing to move, nothing freed used
    EXPECT_EQ(bar->FindResource("hindicator"), nullptr);
    delete bar;

    // Sized while off the scene, the bar's layout is stale until a value comes.
    auto* loose = new TvgProgressBar(nullptr);
    loose->ApplyResource();
    loose->SetBounds(0, 0, 200, 20);
    root.AddObject(loose);
    loose->SetValue(50);
    auto* lh = static_cast<TvgVisualObject*>(loose->FindResource("hindicator"));
    ASSERT_NE(lh, nullptr);
    EXPECT_FLOAT_EQ(lh->Width(), 100);
    delete loose;
}

// A style whose body is the groove and holds the indicator itself, with no track part: the bar
// shows its value all the same. Read from the pixels of a row through the bar's middle.
TEST_F(ProgressBar, AStyleWithoutATrackShowsTheValue)
{
    auto style = StyleFromText(R"(object TvgBackground
  object TvgRectangle
    ResourceName = 'groovestyle'
    Width = 120
    Height = 8
    Align = vaContents
    Fill.Color = '#FFEEF1F4'
    Stroke.Style = vgBrushNone
    object TvgRectangle
      ResourceName = 'hindicator'
      Align = vaLeft
      Width = 60
      Fill.Color = '#FF1F6FD1'
      Stroke.Style = vgBrushNone
    end
  end
end
)");
    ASSERT_NE(style->Root(), nullptr) << style->ReadError();
    ControlScene styled(style.get(), 240, 20);
    TvgBackground back(nullptr);
    back.SetBounds(0, 0, 240, 20);
    back.SetFill(TvgBrush(vgBrushSolid, 0xFFFFFFFF));
    styled.SetRoot(&back);
    auto* bar = new TvgProgressBar(nullptr);
    bar->SetBounds(10, 6, 200, 8);
    back.AddObject(bar);
    bar->SetResource("groovestyle");
    bar->ApplyResource();
    const struct {
        float value;
        int accentColumns;
    } cases[] = {{0, 0}, {10, 20}, {40, 80}, {100, 200}};
    for (const auto& k : cases) {
        bar->SetValue(k.value);
        styled.PaintAll();
        int accent = 0, groove = 0;
        for (int x = 10; x < 210; ++x) {
            const uint32_t p = styled.Pixel(x, 10);
            accent += p == 0xFF1F6FD1u;
            groove += p == 0xFFEEF1F4u;
        }
        EXPECT_NEAR(accent, k.accentColumns, 1) << k.value << " %";
        EXPECT_NEAR(groove, 200 - k.accentColumns, 1) << k.value << " %";
    }
}

class AngleButton : public ScrollFixture {};

TEST_F(AngleButton, DraggedFromTheCentre)
{
    struct Case {
        float x, y, frequency, expected;
    } cases[] = {
        {15, 0, 0, 90},                     // up
        {15, 30, 0, -90},                   // down
        {30, 15, 0, 0},                     // right
        {0, 15, 0, -180},                   // left: the lower half's sign
        {25, 5, 0, 45},   {29, 7, 15, 30},  // 29.7 degrees snaps to 30
        {27, 8, 15, 30},                    // 30.3 degrees
        {24, 3, 15, 60},                    // 53.1 degrees
    };
    for (const Case& k : cases) {
        auto* b = Make<TvgAngleButton>(0, 0, 30, 30);
        b->SetFrequency(k.frequency);
        b->MouseDown(mbLeft, ssLeft, 15, 15);
        b->MouseMove(ssLeft, k.x, k.y, 0, 0);
        EXPECT_NEAR(b->Value(), k.expected, 0.01) << k.x << "," << k.y;
        b->MouseUp(mbLeft, ssLeft, k.x, k.y);
        auto* tick = static_cast<TvgVisualObject*>(b->FindResource("tick"));
        ASSERT_NE(tick, nullptr);
        EXPECT_NEAR(tick->RotateAngle(), -k.expected, 0.01);
        delete b;
    }
}

TEST_F(AngleButton, EventsWithAndWithoutTracking)
{
    struct Case {
        bool tracking;
        std::vector<TvgPoint> moves;
        int changes;
    } cases[] = {
        {true, {{15, 0}, {30, 0}}, 3},            // each changing move, and once more at the release
        {true, {{15, 0}, {15, 0}}, 2},            // a move that changes nothing reports nothing
        {false, {{15, 0}, {30, 0}, {0, 15}}, 1},  // only at the release
        {false, {{15, 0}, {30, 15}}, 0},          // back where it started: nothing at the release
    };
    for (const Case& k : cases) {
        auto* b = Make<TvgAngleButton>(0, 0, 30, 30);
        b->SetTracking(k.tracking);
        int changes = 0;
        b->OnChange = [&](TPersistent*) { ++changes; };
        b->MouseDown(mbLeft, ssLeft, 15, 15);
        for (TvgPoint p : k.moves)
            b->MouseMove(ssLeft, p.X, p.Y, 0, 0);
        b->MouseMove(0, 15, 30, 0, 0);  // without the button nothing turns
        b->MouseUp(mbLeft, ssLeft, 15, 15);
        EXPECT_EQ(changes, k.changes) << "tracking " << k.tracking << ", " << k.moves.size() << " moves";
        delete b;
    }
}

TEST_F(AngleButton, ShowsItsValueRoundedHalfToEven)
{
    struct Case {
        float value;
        const char* text;
    } cases[] = {{2.5f, "2\u00B0"}, {3.5f, "4\u00B0"}, {-90, "-90\u00B0"}, {44.4f, "44\u00B0"}};
    auto* b = Make<TvgAngleButton>(0, 0, 30, 30);
    auto* text = dynamic_cast<TvgText*>(b->FindResource("text"));
    ASSERT_NE(text, nullptr);
    EXPECT_FALSE(text->Visible());
    b->SetShowValue(true);
    EXPECT_TRUE(text->Visible());
    EXPECT_FLOAT_EQ(text->Opacity(), 1);
    for (const Case& k : cases) {
        b->SetValue(k.value);
        EXPECT_EQ(text->Text(), k.text);
    }
    b->SetData(TVariant("x"));
    EXPECT_FLOAT_EQ(b->Value(), 0);
}

class AniIndicator : public ScrollFixture {};

TEST_F(AniIndicator, TurnsOnlyWhileEnabled)
{
    auto* a = Make<TvgAniIndicator>(0, 0, 40, 40);
    EXPECT_FALSE(a->Animation()->Running());
    queue.Advance(1000);
    EXPECT_FLOAT_EQ(a->Phase(), 0);
    a->SetEnabled(true);
    queue.Advance(2500);  // a quarter of the 10 s turn
    EXPECT_NEAR(a->Phase(), 90, 4);
    a->SetEnabled(false);
    const float stopped = a->Phase();
    queue.Advance(1000);
    EXPECT_FLOAT_EQ(a->Phase(), stopped);
    EXPECT_TRUE(a->Visible());  // its Enabled does not disable the control
    EXPECT_TRUE(a->AbsoluteEnabled());
}

TEST_F(AniIndicator, DrawsGreyMarksAndADarkerRunningShade)
{
    for (TvgAniIndicatorStyle style : {vgAniIndicatorLine, vgAniIndicatorCircle}) {
        auto* a = Make<TvgAniIndicator>(0, 0, 40, 40);
        a->SetStyle(style);
        scene.PaintAll();
        // The mark at 0 degrees: a line 7.3 to 14.6 units right of the centre, or a circle around 14.6.
        const int x = style == vgAniIndicatorLine ? 20 + 10 : 20 + 14;
        EXPECT_EQ(scene.Pixel(x, 20), 0xFFBABABAu) << style;
        a->SetEnabled(true);
        scene.PaintAll();
        // Its first step shows at once: element 0 just past phase 0, near full black.
        EXPECT_LE(Red(scene.Pixel(x, 20)), 12) << style;
        delete a;
    }
}

}  // namespace
