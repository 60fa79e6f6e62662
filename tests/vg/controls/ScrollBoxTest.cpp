// The scroll box: routing of children, the geometry of its bars, wheel, drag and fling, and what
// its content lets the pointer hit.
#include <gtest/gtest.h>

#include <cmath>

#include "ScrollSupport.h"
#include "vg_animations.h"
#include "vg_boxes.h"
#include "vg_effects.h"
#include "vg_registry.h"
#include "vg_scrollbox.h"

namespace {

class ScrollBox : public ScrollFixture {
protected:
    TvgVisualObject* Child(TvgScrollBox* Box, float X, float Y, float W, float H)
    {
        auto* c = new TvgVisualObject(nullptr);
        c->SetBounds(X, Y, W, H);
        Box->AddObject(c);
        Box->Realign();  // as a form's loading ends: adding alone does not lay the box out
        return c;
    }
};

TEST_F(ScrollBox, RoutesChildrenIntoTheContentExceptDecorations)
{
    auto* box = Make<TvgScrollBox>(0, 0, 200, 150);
    TvgVisualObject* plain = Child(box, 0, 0, 10, 10);
    auto* fixed = new TvgVisualObject(nullptr);
    fixed->TagString = "self";
    box->AddObject(fixed);
    auto* effect = new TvgShadowEffect(nullptr);
    box->AddObject(effect);
    auto* ani = new TvgFloatAnimation(nullptr);
    box->AddObject(ani);
    EXPECT_EQ(plain->Parent(), box->Content());
    EXPECT_EQ(fixed->Parent(), box);
    EXPECT_EQ(effect->Parent(), box);
    EXPECT_EQ(ani->Parent(), box);
    EXPECT_EQ(box->Content()->Parent(), box);
    EXPECT_TRUE(box->Content()->IsScrollContent());
}

// The eight operations reach a descendant through the virtual table.
class CountingBox : public TvgScrollBox {
public:
    using TvgScrollBox::TvgScrollBox;
    std::vector<std::string> calls;
    void ContentAddObject(TvgObject*) override { calls.push_back("add"); }
    void ContentBeforeRemoveObject(TvgObject*) override { calls.push_back("before-remove"); }
    void ContentRemoveObject(TvgObject*) override { calls.push_back("remove"); }
    void VScrollChange(TPersistent* Sender) override
    {
        calls.push_back("v");
        TvgScrollBox::VScrollChange(Sender);
    }
};

TEST_F(ScrollBox, DescendantsHearContentAndBarChanges)
{
    auto* box = Make<CountingBox>(0, 0, 100, 50);
    TvgVisualObject* c = Child(box, 0, 0, 80, 150);
    c->SetParent(nullptr);
    box->AddObject(c);
    delete c;
    Child(box, 0, 0, 80, 150);
    box->calls.clear();
    box->VScrollBar()->SetValue(20);
    const std::vector<std::string> expected = {"v"};
    EXPECT_EQ(box->calls, expected);
    box->calls.clear();
    delete box->Content()->GetChild(0);
    const std::vector<std::string> removed = {"before-remove", "remove"};
    EXPECT_EQ(box->calls, removed);
}

TEST_F(ScrollBox, BarGeometry)
{
    struct Case {
        const char* what;
        float boxW, boxH, childW, childH;
        bool fixedThumbs;
        bool vVisible, hVisible;
        float vMax, vViewport, vSmall, hMax;
    } cases[] = {
        {"content within the view", 200, 150, 100, 100, false, false, false, 0, 0, 0, 0},
        {"taller by 100 than a 50 high view", 100, 50, 80, 150, false, true, false, 150, 50, 10, 0},
        {"the same with fixed-size thumbs", 100, 50, 80, 150, true, true, false, 100, 50, 10, 0},
        // The vertical bar narrows the view to 88: a second pass brings the horizontal bar, which
        // takes 12 of the height.
        {"needs a horizontal bar only once narrowed", 100, 50, 95, 150, false, true, true, 150, 38, 7.6f, 95},
        {"wider only", 100, 50, 300, 30, false, false, true, 0, 0, 0, 300},
        {"wider, and then too tall for the shortened view", 100, 50, 300, 40, false, true, true, 40, 38, 7.6f, 300},
    };
    for (const Case& k : cases) {
        auto* box = Make<TvgScrollBox>(0, 0, k.boxW, k.boxH);
        box->SetFixedSizeThumbs(k.fixedThumbs);
        Child(box, 0, 0, k.childW, k.childH);
        TvgScrollBar* v = box->VScrollBar();
        TvgScrollBar* h = box->HScrollBar();
        ASSERT_NE(v, nullptr) << k.what;
        ASSERT_NE(h, nullptr) << k.what;
        EXPECT_EQ(v->Visible(), k.vVisible) << k.what;
        EXPECT_EQ(v->Enabled(), k.vVisible) << k.what;
        EXPECT_EQ(h->Visible(), k.hVisible) << k.what;
        if (k.vVisible) {
            EXPECT_FLOAT_EQ(v->Max(), k.vMax) << k.what;
            EXPECT_FLOAT_EQ(v->ViewportSize(), k.vViewport) << k.what;
            EXPECT_FLOAT_EQ(v->SmallChange(), k.vSmall) << k.what;
            EXPECT_FLOAT_EQ(box->ClientWidth(), k.boxW - v->Width()) << k.what;
        }
        if (k.hVisible) {
            EXPECT_FLOAT_EQ(h->Max(), k.hMax) << k.what;
            EXPECT_FLOAT_EQ(h->Padding()->Right(), k.vVisible ? v->Width() : 0) << k.what;
        }
        bool handled = false;
        box->SetAnimated(false);
        box->MouseWheel(0, -120, handled);
        EXPECT_EQ(handled, k.vVisible || k.hVisible) << k.what;  // a box that fits leaves the wheel
        delete box;
    }
}

TEST_F(ScrollBox, WheelStepsAreThreeFifthsOfTheViewPerNotch)
{
    struct Case {
        bool animated;
        int delta;
        float start, expected;
    } cases[] = {
        {false, -120, 0, 30}, {false, -240, 0, 60},   {false, 120, 50, 20},
        {false, 120, 10, 0},  {false, -120, 90, 100},  // clamped at Max - viewport
        {true, -120, 0, 30},  {true, 120, 50, 20},
    };
    for (const Case& k : cases) {
        auto* box = Make<TvgScrollBox>(0, 0, 100, 50);
        TvgVisualObject* c = Child(box, 0, 0, 80, 150);
        box->SetAnimated(k.animated);
        TvgScrollBar* v = box->VScrollBar();
        v->SetValue(k.start);
        bool handled = false;
        box->MouseWheel(0, k.delta, handled);
        EXPECT_TRUE(handled);
        if (k.animated) {
            // The first step of the run shows at once, on its way to the end.
            EXPECT_GT(std::abs(v->Value() - k.start), 0.f);
            EXPECT_LT(std::abs(v->Value() - k.start), std::abs(k.expected - k.start));
            queue.Advance(800);
        }
        EXPECT_FLOAT_EQ(v->Value(), k.expected) << "delta " << k.delta << " animated " << k.animated;
        EXPECT_FLOAT_EQ(c->AbsoluteRect().Top, -k.expected);  // the content follows the bar
        delete box;
    }
}

TEST_F(ScrollBox, WheelHandledByTheOwnerIsLeftAlone)
{
    auto* box = Make<TvgScrollBox>(0, 0, 100, 50);
    Child(box, 0, 0, 80, 150);
    box->SetAnimated(false);
    box->OnMouseWheel = [](TPersistent*, TShiftState, int, TvgPoint, bool& Handled) { Handled = true; };
    bool handled = false;
    box->MouseWheel(0, -120, handled);
    EXPECT_FLOAT_EQ(box->VScrollBar()->Value(), 0);
    box->OnMouseWheel = nullptr;
    box->SetDisableMouseWheel(true);
    handled = false;
    box->MouseWheel(0, -120, handled);
    EXPECT_FALSE(handled);
}

TEST_F(ScrollBox, DragScrollsAndFlingsSevenTimesTheLastStep)
{
    struct Case {
        bool animated;
        float lastStep;  // the pointer's last move, downwards positive
        float expected;  // the value once the clock has run
    } cases[] = {
        {true, -10, 20 + 70},  // 10 up then 10 up: 20, and the fling carries on 70
        {true, -3, 13 + 21},   // 10 up then 3 up
        {true, 0, 10},         // no final movement: no fling
        {false, -10, 20},      // no fling without animation
        {true, -30, 100},      // clamped by the bar
    };
    for (const Case& k : cases) {
        auto* box = Make<TvgScrollBox>(0, 0, 100, 50);
        Child(box, 0, 0, 80, 150);
        box->SetMouseTracking(true);
        box->SetAnimated(k.animated);
        TvgScrollBar* v = box->VScrollBar();
        box->MouseDown(mbLeft, ssLeft, 40, 40);
        EXPECT_TRUE(box->IsDown());
        box->MouseMove(ssLeft, 40, 30, 0, 0);
        box->MouseMove(ssLeft, 40, 30 + k.lastStep, 0, 0);
        const float dragged = v->Value();
        box->MouseUp(mbLeft, ssLeft, 40, 30 + k.lastStep);
        EXPECT_FALSE(box->IsDown());
        // A fling shows its first step at once.
        if (k.expected == dragged) {
            EXPECT_FLOAT_EQ(v->Value(), dragged);
        } else {
            EXPECT_GT(v->Value(), dragged);
            EXPECT_LT(v->Value(), k.expected);
        }
        queue.Advance(1000);
        EXPECT_FLOAT_EQ(v->Value(), k.expected) << "last step " << k.lastStep;
        delete box;
    }
}

TEST_F(ScrollBox, PressStopsARunningFlingWhereItIs)
{
    auto* box = Make<TvgScrollBox>(0, 0, 100, 50);
    Child(box, 0, 0, 80, 400);
    box->SetMouseTracking(true);
    box->MouseDown(mbLeft, ssLeft, 40, 40);
    box->MouseMove(ssLeft, 40, 20, 0, 0);
    box->MouseUp(mbLeft, ssLeft, 40, 20);  // flings to 20 + 140
    queue.Advance(231);
    const float halfway = box->VScrollBar()->Value();
    EXPECT_GT(halfway, 20);
    EXPECT_LT(halfway, 160);
    box->MouseDown(mbLeft, ssLeft, 40, 40);
    queue.Advance(1000);
    EXPECT_FLOAT_EQ(box->VScrollBar()->Value(), halfway);
}

TEST_F(ScrollBox, HiddenBarsStillScrollButTakeNoRoom)
{
    auto* box = Make<TvgScrollBox>(0, 0, 100, 50);
    Child(box, 0, 0, 300, 150);
    TvgScrollBar* v = box->VScrollBar();
    TvgScrollBar* h = box->HScrollBar();
    const TvgAlign vAlign = v->Align(), hAlign = h->Align();
    box->SetShowScrollBars(false);
    EXPECT_FLOAT_EQ(v->Opacity(), 0);
    EXPECT_EQ(v->Align(), vaNone);
    EXPECT_GE(v->Position()->X(), box->Width());  // parked outside the box
    EXPECT_GE(h->Position()->Y(), box->Height());
    EXPECT_FLOAT_EQ(box->ClientWidth(), 100);
    EXPECT_FLOAT_EQ(box->ClientHeight(), 50);
    box->SetAnimated(false);
    bool handled = false;
    box->MouseWheel(0, -120, handled);
    EXPECT_TRUE(handled);
    EXPECT_FLOAT_EQ(v->Value(), 30);
    box->SetShowScrollBars(true);
    EXPECT_EQ(v->Align(), vAlign);
    EXPECT_EQ(h->Align(), hAlign);
    EXPECT_FLOAT_EQ(v->Opacity(), 1);
    EXPECT_FLOAT_EQ(v->Value(), 30);  // the scroll position survives
}

TEST_F(ScrollBox, ScrollPositionSurvivesARestyleAndShrinkingContentPullsTheViewBack)
{
    auto* box = Make<TvgScrollBox>(0, 0, 100, 50);
    TvgVisualObject* c = Child(box, 0, 0, 80, 150);
    box->VScrollBar()->SetValue(60);
    box->SetUseSmallScrollBars(true);
    ASSERT_NE(box->VScrollBar(), nullptr);
    EXPECT_EQ(box->VScrollBar()->ClassName(), "TvgSmallScrollBar");
    EXPECT_FLOAT_EQ(box->VScrollBar()->Value(), 60);
    EXPECT_FALSE(static_cast<TvgVisualObject*>(box->FindResource("vscrollbar"))->Visible());
    c->SetHeight(80);  // an unaligned child that shrinks tells the box through its content
    EXPECT_FLOAT_EQ(box->VScrollBar()->Max(), 80);
    EXPECT_FLOAT_EQ(box->VScrollBar()->Value(), 30);
    EXPECT_FLOAT_EQ(c->AbsoluteRect().Top, -30);
}

TEST_F(ScrollBox, ANewStyleTakesTheOldBarsAndTheirAnimationsAlong)
{
    auto* box = Make<TvgScrollBox>(0, 0, 100, 50);
    Child(box, 0, 0, 80, 150);
    bool handled = false;
    box->MouseWheel(0, -120, handled);  // makes the bar's animation
    ASSERT_NE(box->VScrollAni(), nullptr);
    queue.Advance(200);  // still running when its bar goes
    box->SetResource("framedscrollboxstyle");
    EXPECT_EQ(box->VScrollAni(), nullptr);
    box->SetMouseTracking(true);
    box->MouseDown(mbLeft, ssLeft, 40, 40);
    box->MouseUp(mbLeft, ssLeft, 40, 40);
    handled = false;
    box->MouseWheel(0, -120, handled);
    EXPECT_TRUE(handled);
    queue.Advance(1000);
    EXPECT_GT(box->VScrollBar()->Value(), 0);
    delete box;
}

TEST_F(ScrollBox, ShowsItsSizeGripOnlyWhenAsked)
{
    RegisterClass(TvgSizeGrip::StaticClassInfo());
    FreshDefaultStyle fresh;  // read again with the grip's class known
    auto* box = Make<TvgScrollBox>(0, 0, 100, 50);
    auto* grip = dynamic_cast<TvgSizeGrip*>(box->FindResource("sizegrip"));
    ASSERT_NE(grip, nullptr);
    EXPECT_FALSE(grip->Visible());
    box->SetShowSizeGrip(true);
    EXPECT_TRUE(grip->Visible());
    box->SetShowSizeGrip(false);
    EXPECT_FALSE(grip->Visible());
}

TEST_F(ScrollBox, CentreAndScrollTo)
{
    auto* box = Make<TvgScrollBox>(0, 0, 100, 50);
    Child(box, 0, 0, 300, 250);
    box->Centre();
    EXPECT_FLOAT_EQ(box->VScrollBar()->Value(), (250 - 38) / 2.0f);
    EXPECT_FLOAT_EQ(box->HScrollBar()->Value(), (300 - 88) / 2.0f);
    box->ScrollTo(6, -10);  // positive deltas move back towards the start
    EXPECT_FLOAT_EQ(box->VScrollBar()->Value(), (250 - 38) / 2.0f + 10);
    EXPECT_FLOAT_EQ(box->HScrollBar()->Value(), (300 - 88) / 2.0f - 6);
    EXPECT_FLOAT_EQ(box->VScrollOffset(), box->VScrollBar()->Value());
}

TEST_F(ScrollBox, AFocusedDescendantIsBroughtIntoView)
{
    // A column of rows 20 high, each holding a focusable box 16 high (the fourth row's inside a
    // panel of its own), in a view of a fourth of their height.
    auto* box = Make<TvgScrollBox>(0, 0, 100, 50);
    std::vector<TvgVisualObject*> rows;
    for (int i = 0; i < 10; ++i) {
        auto* field = new TvgVisualObject(nullptr);
        field->SetCanFocused(true);
        field->SetBounds(10, 2, 40, 16);
        if (i == 3) {
            auto* panel = new TvgVisualObject(nullptr);
            panel->SetBounds(0, 0, 80, 20);
            field->SetParent(panel);
            field = panel;
        }
        TvgVisualObject* row = Child(box, 0, 20.0f * float(i), 80, 20);
        field->SetParent(row);
        rows.push_back(row);
    }
    auto focusable = [&](int i) {
        TvgVisualObject* f = static_cast<TvgVisualObject*>(rows[size_t(i)]->GetChild(0));
        return i == 3 ? static_cast<TvgVisualObject*>(f->GetChild(0)) : f;
    };
    TvgScrollBar* bar = box->VScrollBar();
    ASSERT_TRUE(bar->Visible());
    ASSERT_FALSE(box->HScrollBar()->Visible());
    const float view = bar->ViewportSize();
    ASSERT_GE(view, 36);  // rows 5 and 6 fit in it together
    struct Step {
        int row;
        float value;  // the bar afterwards
    };
    const Step steps[] = {
        {1, 0},           // in view: nothing moves
        {3, 78 - view},   // 62 .. 78, below the view: its bottom edge meets the view's
        {6, 138 - view},  // further down
        {5, 138 - view},  // 102 .. 118, in view already
        {2, 42},          // 42 .. 58, above the view: its top edge meets the view's
        {9, 198 - view},  // the last row
    };
    for (const Step& s : steps) {
        focusable(s.row)->SetFocus();
        EXPECT_TRUE(focusable(s.row)->IsFocused()) << s.row;
        EXPECT_FLOAT_EQ(bar->Value(), s.value) << s.row;
    }
    // A box that is not focusable leaves the view alone.
    bar->SetValue(0);
    auto* passive = new TvgVisualObject(nullptr);
    passive->SetBounds(0, 0, 10, 10);
    passive->SetParent(rows[8]);
    passive->SetFocus();
    EXPECT_FLOAT_EQ(bar->Value(), 0);
}

TEST_F(ScrollBox, ChildrenScrolledOutOfViewCannotBeHit)
{
    auto* box = Make<TvgScrollBox>(0, 0, 100, 50);
    TvgVisualObject* top = Child(box, 0, 0, 300, 30);
    TvgVisualObject* below = Child(box, 0, 30, 300, 120);
    box->VScrollBar()->SetValue(10);
    TvgScrollContent* content = box->Content();
    EXPECT_EQ(content->ObjectByPoint(20, 10), top);      // top lies at -10 .. 20
    EXPECT_EQ(content->ObjectByPoint(20, 30), below);    // below at 20 .. 140
    EXPECT_EQ(content->ObjectByPoint(20, 44), nullptr);  // under the horizontal bar, outside the view
    const TvgRect clip = content->GetClipRect();
    EXPECT_FLOAT_EQ(clip.Top, 10);
    EXPECT_FLOAT_EQ(clip.Bottom, 48);
}

TEST_F(ScrollBox, VerticalBoxKeepsItsContentAsWideAsTheView)
{
    auto* box = Make<TvgVertScrollBox>(0, 0, 100, 50);
    auto* row = new TvgVisualObject(nullptr);
    row->SetAlign(vaTop);
    row->SetHeight(200);
    box->AddObject(row);
    box->Realign();
    EXPECT_TRUE(box->VScrollBar()->Visible());
    EXPECT_FALSE(box->HScrollBar()->Visible());
    EXPECT_FLOAT_EQ(row->Width(), box->ClientWidth());
    auto* framed = Make<TvgFramedVertScrollBox>(0, 60, 100, 50);
    EXPECT_EQ(framed->Resource(), "framedscrollboxstyle");
    ASSERT_NE(framed->ContentLayout(), nullptr);
    EXPECT_FLOAT_EQ(framed->ViewportRect().Left, 2);  // inside the frame's margins
}

TEST_F(ScrollBox, WithoutAContentLayoutNothingScrolls)
{
    auto* box = new TvgScrollBox(nullptr);
    box->SetBounds(0, 0, 100, 50);
    root.AddObject(box);
    box->SetResource("backgroundstyle");  // a style without the parts
    TvgVisualObject* c = Child(box, 0, 0, 80, 150);
    EXPECT_EQ(box->ContentLayout(), nullptr);
    EXPECT_FLOAT_EQ(box->ClientHeight(), 50);
    bool handled = false;
    box->MouseWheel(0, -120, handled);
    EXPECT_FALSE(handled);
    EXPECT_FLOAT_EQ(c->AbsoluteRect().Top, 0);
}

}  // namespace

namespace {

// A box written to a stream and read back: the children it scrolls come back into its content,
// its settings with it, and nothing of its own machinery is written.
TEST_F(ScrollBox, TravelsThroughAStreamWithItsChildren)
{
    auto* box = Make<TvgScrollBox>(0, 0, 100, 50);
    box->SetMouseTracking(true);
    box->SetAutoHide(false);
    TvgVisualObject* c = Child(box, 0, 0, 80, 150);
    c->SetName("Tall");
    TMemoryStream m;
    box->SaveToStream(m);
    const std::string text(m.Bytes().begin(), m.Bytes().end());
    EXPECT_EQ(text.find("TvgScrollContent"), std::string::npos) << text;
    EXPECT_EQ(text.find("TvgScrollBar"), std::string::npos) << text;
    m.SetPosition(0);
    std::unique_ptr<TComponent> read(CreateObjectFromTextStream(nullptr, m));
    auto* copy = dynamic_cast<TvgScrollBox*>(read.get());
    ASSERT_NE(copy, nullptr) << text;
    EXPECT_TRUE(copy->MouseTracking());
    EXPECT_FALSE(copy->AutoHide());
    ASSERT_EQ(copy->Content()->ChildrenCount(), 1);
    EXPECT_FLOAT_EQ(static_cast<TvgVisualObject*>(copy->Content()->GetChild(0))->Height(), 150);
}

}  // namespace
