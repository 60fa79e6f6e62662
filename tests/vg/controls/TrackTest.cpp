// Tracks and scroll bars: the value rules, the thumb's place, dragging, keys and the scroll bar's
// parts.
#include <gtest/gtest.h>

#include <cmath>

#include "ScrollSupport.h"
#include "vg_buttons.h"
#include "vg_track.h"

namespace {

class Track : public ScrollFixture {};

TEST_F(Track, ValueRules)
{
    struct Case {
        const char* what;
        float min, max, viewport, frequency;
        bool fixedThumb;
        float set, expected;
    } cases[] = {
        {"inside the range", 0, 100, 0, 0, false, 42, 42},
        {"above Max", 0, 100, 0, 0, false, 150, 100},
        {"below Min", 10, 100, 0, 0, false, 5, 10},
        {"viewport: at most Max - viewport", 0, 1, 0.1f, 0, false, 0.95f, 0.9f},
        {"fixed thumb: up to Max", 0, 1, 0.1f, 0, true, 0.95f, 0.95f},
        {"snapped down", 0, 100, 0, 5, false, 7, 5},
        {"snapped half to even: 1.5 -> 2", 0, 100, 0, 5, false, 7.5f, 10},
        {"snapped half to even: 2.5 -> 2", 0, 100, 0, 5, false, 12.5f, 10},
    };
    for (const Case& k : cases) {
        auto* t = Make<TvgTrack>(10, 10, 100, 15);
        t->SetMin(k.min);
        t->SetMax(k.max);
        t->SetViewportSize(k.viewport);
        t->SetFrequency(k.frequency);
        t->SetFixedSizeThumb(k.fixedThumb);
        t->SetValue(k.set);
        EXPECT_FLOAT_EQ(t->Value(), k.expected) << k.what;
        delete t;
    }
}

TEST_F(Track, RangeSettersKeepTheValueAndViewportInside)
{
    auto* t = Make<TvgTrack>(10, 10, 100, 15);
    t->SetMin(10);
    t->SetMax(5);
    EXPECT_FLOAT_EQ(t->Max(), 10.001f);  // a Max below Min

    auto* v = Make<TvgTrack>(10, 30, 100, 15);
    v->SetValue(50);
    int changes = 0;
    v->OnChange = [&](TPersistent*) { ++changes; };
    v->SetViewportSize(500);  // larger than the range: shrinks to it, the value goes to Min
    EXPECT_FLOAT_EQ(v->ViewportSize(), 100);
    EXPECT_FLOAT_EQ(v->Value(), 0);
    EXPECT_EQ(changes, 1);
    v->SetViewportSize(20);
    v->SetValue(80);
    changes = 0;
    v->SetMax(90);  // pulls the value in without an event
    EXPECT_FLOAT_EQ(v->Value(), 70);
    EXPECT_EQ(changes, 0);
}

TEST_F(Track, ThumbIsAsLongAsTheViewportAndAtLeastAsLongAsTheTrackIsThick)
{
    auto* t = Make<TvgTrack>(10, 10, 200, 12);
    t->SetMax(1);
    t->SetViewportSize(0.1f);
    t->SetValue(0.5f);
    // The default track keeps its thumb 2 units inside the groove.
    TvgRect r = t->GetThumbRect();
    EXPECT_FLOAT_EQ(r.Left, 102);
    EXPECT_FLOAT_EQ(r.Right, 118);
    EXPECT_FLOAT_EQ(r.Top, 2);
    EXPECT_FLOAT_EQ(r.Bottom, 10);
    TvgThumb* thumb = t->GetThumb();
    ASSERT_NE(thumb, nullptr);
    EXPECT_FLOAT_EQ(thumb->Position()->X(), 102);
    EXPECT_FLOAT_EQ(thumb->Width(), 16);

    t->SetViewportSize(0.01f);  // 2 units long, shorter than the track is thick: widened around its start
    t->SetValue(0);
    r = t->GetThumbRect();
    // -6 .. 6 around the start, moved back inside (0 .. 12), then inset by the padding.
    EXPECT_FLOAT_EQ(r.Left, 2);
    EXPECT_FLOAT_EQ(r.Right, 10);
}

TEST_F(Track, DraggingReportsWhileMovingOrOnReleaseOnly)
{
    struct Case {
        bool tracking;
        int trackingEvents, changesWhileMoving, changesAfterRelease;
    } cases[] = {
        {true, 3, 3, 3}, {false, 4, 0, 1},  // the release re-sends the value as one tracked change
    };
    for (const Case& k : cases) {
        auto* t = Make<TvgTrack>(0, 0, 200, 12);
        t->SetMax(100);
        t->SetViewportSize(10);
        t->SetTracking(k.tracking);
        int tracking = 0, changes = 0;
        t->OnTracking = [&](TPersistent*) { ++tracking; };
        t->OnChange = [&](TPersistent*) { ++changes; };
        TvgThumb* thumb = t->GetThumb();
        ASSERT_NE(thumb, nullptr);
        thumb->MouseDown(mbLeft, ssLeft, 5, 5);
        EXPECT_TRUE(t->IsTracking());
        // Pointer at 25, 45 and 65 on the track, grabbed 5 units into the thumb.
        for (float x : {25.f, 45.f, 65.f})
            thumb->MouseMove(ssLeft, x - thumb->Position()->X(), 5, 0, 0);
        EXPECT_EQ(changes, k.changesWhileMoving) << k.tracking;
        // The value's place follows the pointer less the grab: 5 into the thumb, which sits 2 in.
        EXPECT_NEAR(t->Value(), (65 - 7) / 2.0, 0.01);
        thumb->MouseUp(mbLeft, ssLeft, 5, 5);
        EXPECT_EQ(changes, k.changesAfterRelease) << k.tracking;
        EXPECT_EQ(tracking, k.trackingEvents) << k.tracking;
        EXPECT_FALSE(t->IsTracking());
        delete t;
    }
}

TEST_F(Track, PressingTheThumbFocusesATrackBarOnly)
{
    auto* bar = Make<TvgTrackBar>(0, 0, 200, 15);
    auto* plain = Make<TvgTrack>(0, 20, 200, 12);
    TvgThumb* thumb = plain->GetThumb();
    ASSERT_NE(thumb, nullptr);
    thumb->MouseDown(mbLeft, ssLeft, 2, 2);
    thumb->MouseUp(mbLeft, ssLeft, 2, 2);
    EXPECT_EQ(scene.focused, nullptr);
    thumb = bar->GetThumb();
    ASSERT_NE(thumb, nullptr);
    thumb->MouseDown(mbLeft, ssLeft, 2, 2);
    thumb->MouseUp(mbLeft, ssLeft, 2, 2);
    EXPECT_EQ(scene.focused, bar);
}

// A release where the value equals the number the release once used as a stand-in.
TEST_F(Track, ReleaseAtTheHighestValueIsReported)
{
    auto* t = Make<TvgTrack>(0, 0, 200, 12);
    t->SetMax(65535);
    t->SetTracking(false);
    int changes = 0;
    t->OnChange = [&](TPersistent*) { ++changes; };
    TvgThumb* thumb = t->GetThumb();
    ASSERT_NE(thumb, nullptr);
    thumb->MouseDown(mbLeft, ssLeft, 0, 5);
    thumb->MouseMove(ssLeft, 400, 5, 0, 0);  // far past the end
    EXPECT_FLOAT_EQ(t->Value(), 65535);
    thumb->MouseUp(mbLeft, ssLeft, 400, 5);
    EXPECT_EQ(changes, 1);
}

TEST_F(Track, PressingBesideTheThumbPagesOrJumps)
{
    auto* bar = Make<TvgTrack>(0, 0, 200, 12);
    bar->SetViewportSize(10);
    bar->SetValue(20);
    bar->MouseDown(mbLeft, ssLeft, 150, 5);  // beyond the thumb
    EXPECT_FLOAT_EQ(bar->Value(), 30);
    bar->MouseDown(mbLeft, ssLeft, 2, 5);  // before it
    EXPECT_FLOAT_EQ(bar->Value(), 20);
    auto* plain = Make<TvgTrack>(0, 20, 200, 12);
    plain->MouseDown(mbLeft, ssLeft, 50, 5);  // no viewport: the value goes to the point
    EXPECT_FLOAT_EQ(plain->Value(), 25);
}

TEST_F(Track, TrackBarKeys)
{
    struct Case {
        float frequency;
        uint16_t key;
        float expected;
    } cases[] = {
        {0, 39, 51}, {0, 37, 49}, {0, 38, 49}, {0, 40, 51}, {5, 39, 55}, {5, 37, 45}, {0, 35, 100}, {0, 36, 0},
    };
    for (const Case& k : cases) {
        auto* t = Make<TvgTrackBar>(0, 0, 200, 15);
        t->SetValue(50);
        t->SetFrequency(k.frequency);
        uint16_t key = k.key;
        char32_t ch = 0;
        t->KeyDown(key, ch, 0);
        EXPECT_FLOAT_EQ(t->Value(), k.expected) << "key " << k.key << " frequency " << k.frequency;
        EXPECT_EQ(key, 0);
        delete t;
    }
    // Without tracking a key reports once more, even when the value stays.
    auto* t = Make<TvgTrackBar>(0, 0, 200, 15);
    t->SetTracking(false);
    int changes = 0;
    t->OnChange = [&](TPersistent*) { ++changes; };
    uint16_t key = 36;
    char32_t ch = 0;
    t->KeyDown(key, ch, 0);
    EXPECT_EQ(changes, 1);
    key = 65;
    t->KeyDown(key, ch, 0);
    EXPECT_EQ(key, 65);  // other keys are left alone
}

TEST_F(Track, DataAsVariant)
{
    auto* t = Make<TvgTrack>(0, 0, 200, 15);
    t->SetMin(5);
    t->SetData(TVariant(40.0));
    EXPECT_EQ(t->GetData().ToFloat(), 40);
    t->SetData(TVariant("forty"));
    EXPECT_FLOAT_EQ(t->Value(), 5);
    int calls = 0;
    t->SetData(MethodToVariant([&](TPersistent*) { ++calls; }, &root));
    t->SetValue(30);
    EXPECT_EQ(calls, 1);
}

// ---------------------------------------------------------------- scroll bar

class ScrollBar : public ScrollFixture {};

TEST_F(ScrollBar, DraggedThumbMovesTheValueThroughTheTrack)
{
    auto* bar = Make<TvgScrollBar>(0, 0, 12, 200);
    bar->SetOrientation(vgVertical);
    bar->SetMax(400);
    bar->SetViewportSize(100);
    int changes = 0;
    bar->OnChange = [&](TPersistent*) { ++changes; };
    scene.PaintAll();  // the parts take their styles before the first paint
    auto* track = dynamic_cast<TvgCustomTrack*>(bar->FindResource("vtrack"));
    ASSERT_NE(track, nullptr);
    EXPECT_TRUE(track->Visible());
    EXPECT_FALSE(static_cast<TvgVisualObject*>(bar->FindResource("htrack"))->Visible());
    EXPECT_FLOAT_EQ(track->Max(), 400);
    EXPECT_FLOAT_EQ(track->ViewportSize(), 100);
    TvgThumb* thumb = track->GetThumb();
    ASSERT_NE(thumb, nullptr);
    EXPECT_NEAR(thumb->Height(), 50 - 4, 0.5);  // a quarter of the track, less the padding
    thumb->MouseDown(mbLeft, ssLeft, 4, 10);
    thumb->MouseMove(ssLeft, 4, 10 + 50, 0, 0);  // 50 of 200 units: a quarter of 400
    EXPECT_NEAR(bar->Value(), 100, 0.5);
    EXPECT_EQ(changes, 1);
    EXPECT_NEAR(thumb->Position()->Y(), 50 + 2, 0.5);
    thumb->MouseUp(mbLeft, ssLeft, 4, 60);
    EXPECT_FALSE(track->CanFocused());

    track->MouseDown(mbLeft, ssLeft, 6, 190);  // beyond the thumb: one page on
    EXPECT_NEAR(bar->Value(), 200, 0.5);
}

TEST_F(ScrollBar, RangeSettersAdjustTheValueBeforeTheViewport)
{
    auto* bar = Make<TvgScrollBar>(0, 0, 150, 12);
    bar->SetViewportSize(20);
    bar->SetValue(80);
    int changes = 0;
    bar->OnChange = [&](TPersistent*) { ++changes; };
    bar->SetMax(50);  // the value first, with its event
    EXPECT_FLOAT_EQ(bar->Value(), 30);
    EXPECT_EQ(changes, 1);
    bar->SetMax(10);  // then the viewport shrinks to the range
    EXPECT_FLOAT_EQ(bar->ViewportSize(), 10);
    EXPECT_FLOAT_EQ(bar->Value(), 0);
    bar->SetMin(5);
    EXPECT_FLOAT_EQ(bar->Value(), 5);
}

TEST_F(ScrollBar, BindsOnlyTheArrowButtonsItsStyleHas)
{
    auto* bar = Make<TvgScrollBar>(0, 0, 12, 200);
    bar->SetOrientation(vgVertical);
    bar->SetMax(100);
    bar->SetViewportSize(10);
    bar->SetSmallChange(3);
    auto* down = new TvgSpeedButton(nullptr);
    down->SetResourceName("bottombutton");
    down->SetCanFocused(true);
    bar->AddObject(down);
    auto* wrong = new TvgControl(nullptr);  // a part of another class is ignored
    wrong->SetResourceName("topbutton");
    wrong->SetCanFocused(true);
    bar->AddObject(wrong);
    bar->Realign();
    EXPECT_FALSE(down->CanFocused());
    EXPECT_TRUE(down->Visible());
    EXPECT_TRUE(wrong->CanFocused());
    ASSERT_TRUE(bar->FindResource("bottombutton")->IsVisual());
    // Held: the first repetition after 500 ms, then every 100 ms, and the click of the release.
    down->MouseDown(mbLeft, ssLeft, 2, 2);
    queue.Advance(850);
    EXPECT_FLOAT_EQ(bar->Value(), 3 * 3);
    down->MouseUp(mbLeft, ssLeft, 2, 2);
    EXPECT_FLOAT_EQ(bar->Value(), 4 * 3);
    queue.Advance(1000);
    EXPECT_FLOAT_EQ(bar->Value(), 4 * 3);
    EXPECT_FALSE(wrong->OnClick);

    bar->SetOrientation(vgHorizontal);  // a vertical bar's button hides on a horizontal bar
    EXPECT_FALSE(down->Visible());
}

}  // namespace
