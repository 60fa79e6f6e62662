/*
 * Checks how the layout controls place, scale, show and stream their content, by building them
 * directly, setting sizes and flags, and reading back bounds, matrices, pixels or properties. The
 * grid cases come from a table, each run on a fresh grid. The painting and design-time tests
 * attach a layout to a scene and flip its design flag between checks. The hosted-view tests share
 * a fixture that swaps in a fake clock and timer queue, so time moves by explicit advances and a
 * view's visibility can be checked on either side of a tick.
 */
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <vector>

#include "../scene/TestScene.h"
#include "Clock.h"
#include "FakeTimerQueue.h"
#include "vg_layouts.h"
#include "vg_registration.h"
#include "vg_registry.h"
#include "vg_timer.h"

// gtest finds this by argument-dependent lookup, so it stays outside the anonymous namespace; a
// failed comparison then prints coordinates.
void PrintTo(const TvgRect& r, std::ostream* os)
{
    *os << "(" << r.Left << ", " << r.Top << ", " << r.Right << ", " << r.Bottom << ")";
}

namespace {

// One grid set-up with its expected result. The item size serves as both cell width and height,
// and margin and padding apply to all four sides. The test indexes the expected cells by child, so
// there must be one per child, hidden ones included.
struct GridCase {
    const char* what;
    TvgOrientation orientation;
    float width, height, item;
    float margin, padding;
    int children;
    int hidden;                  // index of an invisible child, -1 for none
    std::vector<TvgRect> cells;  // expected bounds, child by child
};

TvgRect At(float x, float y, float w, float h)
{
    return vgRect(x, y, x + w, y + h);
}
// Bounds relative to the parent, so the expected cells need no allowance for where the grid
// stands.
TvgRect Cell(const TvgVisualObject& o)
{
    return At(o.Position()->X(), o.Position()->Y(), o.Width(), o.Height());
}

}  // namespace

TEST(GridLayout, PlacesChildrenInCells)
{
    // With padding 2 in a 64-unit cell the child is 64 - 2 - 2 = 60 wide and the second starts at
    // 64 + 2 = 66. With margins of 10 in a width of 100, 80 units remain: two 30-unit cells fit,
    // and the third drops to y = 10 + 30 = 40.
    const GridCase cases[] = {
        {"an invisible child keeps its cell",
         vgHorizontal,
         40,
         40,
         20,
         0,
         0,
         2,
         0,
         {At(0, 0, 20, 20), At(20, 0, 20, 20)}},
        {"a row holds what fits",
         vgHorizontal,
         100,
         100,
         30,
         0,
         0,
         5,
         -1,
         {At(0, 0, 30, 30), At(30, 0, 30, 30), At(60, 0, 30, 30), At(0, 30, 30, 30), At(30, 30, 30, 30)}},
        {"padding is inner spacing of the cell",
         vgHorizontal,
         200,
         200,
         64,
         0,
         2,
         2,
         -1,
         {At(2, 2, 60, 60), At(66, 2, 60, 60)}},
        {"margins move the cursor and narrow the rows",
         vgHorizontal,
         100,
         100,
         30,
         10,
         0,
         3,
         -1,
         {At(10, 10, 30, 30), At(40, 10, 30, 30), At(10, 40, 30, 30)}},
        {"vertical fills columns",
         vgVertical,
         100,
         70,
         30,
         0,
         0,
         3,
         -1,
         {At(0, 0, 30, 30), At(0, 30, 30, 30), At(30, 0, 30, 30)}},
        {"a cell wider than the layout still takes one per row",
         vgHorizontal,
         20,
         100,
         30,
         0,
         0,
         2,
         -1,
         {At(0, 0, 30, 30), At(0, 30, 30, 30)}},
    };
    for (const GridCase& c : cases) {
        SCOPED_TRACE(c.what);
        TvgGridLayout grid(nullptr);
        grid.SetBounds(0, 0, c.width, c.height);
        grid.Margins()->SetRect(vgRect(c.margin, c.margin, c.margin, c.margin));
        grid.SetOrientation(c.orientation);
        grid.SetItemWidth(c.item);
        std::vector<TvgVisualObject*> kids;
        for (int i = 0; i < c.children; ++i) {
            auto* k = new TvgVisualObject(&grid);
            k->SetAlign(vaClient);  // ignored by the grid
            k->Padding()->SetRect(vgRect(c.padding, c.padding, c.padding, c.padding));
            if (i == c.hidden)
                k->SetVisible(false);
            k->SetParent(&grid);
            kids.push_back(k);
        }
        // Set after the children have joined, since the expected cells depend on both item sizes
        // and the full set of children.
        grid.SetItemHeight(c.item);  // realigns
        for (size_t i = 0; i < kids.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(Cell(*kids[i]), c.cells[i]);
        }
        // Placing children must leave the grid's own width alone, even where a cell is wider than
        // the grid.
        EXPECT_EQ(grid.Width(), c.width);
    }
}

TEST(ScaledLayout, ScalesChildrenByItsSizeOverTheOriginal)
{
    TvgScaledLayout l(nullptr);
    l.SetOriginalWidth(100);
    l.SetOriginalHeight(50);
    l.SetBounds(0, 0, 200, 50);
    auto* child = new TvgVisualObject(&l);
    child->SetParent(&l);
    child->SetBounds(10, 5, 20, 10);
    // The horizontal scale is 200 / 100 = 2 and the vertical 50 / 50 = 1, so x runs from 10 * 2 =
    // 20 to (10 + 20) * 2 = 60 while y stays 5 to 15.
    const TvgRect r = child->AbsoluteRect();
    EXPECT_EQ(r, vgRect(20, 5, 60, 15));
    EXPECT_EQ(child->Width(), 20);  // the child keeps its own size

    // The original size is a divisor, so a zero is stored as 1.
    l.SetOriginalWidth(0);
    EXPECT_EQ(l.OriginalWidth(), 1);
}

TEST(ScaledLayout, FollowsItsSizeAtDesignTime)
{
    TestScene scene(50, 50);
    TvgScaledLayout l(nullptr);
    scene.SetRoot(&l);
    scene.designTime = true;
    // While designing, the original width follows the new width, which keeps the scale at 120 /
    // 120 = 1.
    l.SetWidth(120);
    EXPECT_EQ(l.OriginalWidth(), 120);
    EXPECT_EQ(l.GetChildrenMatrix().m11, 1);
    scene.designTime = false;
    // At run time the original stays at 120, so the same kind of resize now scales the children by
    // 240 / 120 = 2.
    l.SetWidth(240);
    EXPECT_EQ(l.OriginalWidth(), 120);
    EXPECT_EQ(l.GetChildrenMatrix().m11, 2);
}

class LayoutPaint : public SceneFixture {};

TEST_F(LayoutPaint, DashedFrameOnlyAtDesignTime)
{
    TestScene scene(40, 40);
    TvgLayout l(nullptr);
    l.SetBounds(0, 0, 40, 40);
    scene.SetRoot(&l);
    EXPECT_FALSE(l.HitTest());
    scene.PaintAll();
    EXPECT_EQ(scene.Pixel(0, 20), 0xFFFFFFFFu);  // run time: nothing
    scene.designTime = true;
    scene.PaintAll();
    // Counts the darker pixels down the left edge. The loose bounds prove a broken line without
    // tying the test to the dash length or where a dash starts.
    int grey = 0;
    for (int y = 0; y < 40; ++y)
        grey += Red(scene.Pixel(0, y)) < 0xD0;
    EXPECT_GT(grey, 5);   // dashes ...
    EXPECT_LT(grey, 38);  // ... with gaps
    EXPECT_EQ(scene.Pixel(20, 20), 0xFFFFFFFFu);
    // Locking removes the frame even though the scene is still in design mode.
    l.SetLocked(true);
    scene.PaintAll();
    EXPECT_EQ(scene.Pixel(0, 20), 0xFFFFFFFFu);
}

TEST(Layouts, StreamHitTestOffAsTheirDefault)
{
    // Must run before the lookups by name below, which depend on the registered classes.
    vgRegisterControls();
    for (const char* cls : {"TvgLayout", "TvgSplitLayout"}) {
        SCOPED_TRACE(cls);
        auto* p = GetClass(cls);
        ASSERT_NE(p, nullptr);
        std::unique_ptr<TvgVisualObject> o(static_cast<TvgVisualObject*>(p->Create()));
        EXPECT_FALSE(o->HitTest());
        // The value read by property name must agree with the accessor, and a write by name must
        // reach the object.
        EXPECT_EQ(GetPropValue(*o, "HitTest").ToBool(), false);
        SetPropValue(*o, "HitTest", true);
        EXPECT_TRUE(o->HitTest());
    }
}

// ---------------------------------------------------------------- hosted view

namespace {

// Counts placements and still forwards them, so a test can tell a repeated placement from
// unchanged bounds.
class View : public TvgHostedView {
public:
    int placed = 0;
    void SetBounds(int l, int t, int w, int h) override
    {
        ++placed;
        TvgHostedView::SetBounds(l, t, w, h);
    }
};

// Installs the fakes as defaults before the test body creates a layout. Locals of the body are
// destroyed before TearDown, so their timers go while the fake queue is still installed; the
// defaults are then cleared before the fakes themselves are destroyed.
class NonVGLayoutTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetDefaultClock(&clock);
        SetDefaultTimerQueue(&queue);
    }
    void TearDown() override
    {
        SetDefaultTimerQueue(nullptr);
        SetDefaultClock(nullptr);
    }
    FakeClock clock{0};
    // Declared after the clock because it is constructed from it; members are initialised in
    // declaration order.
    FakeTimerQueue queue{clock};
};

}  // namespace

TEST_F(NonVGLayoutTest, PlacesTheViewOverItsAbsoluteRectRoundedHalfToEven)
{
    TvgVisualObject page(nullptr);
    page.SetBounds(10.5f, 20, 300, 300);
    auto* l = new TvgNonVGLayout(&page);
    l->SetParent(&page);
    l->SetBounds(2, 0.5f, 100.5f, 41.5f);
    View v;
    v.SetVisible(true);
    l->SetNonVGControl(&v);
    // 12.5 -> 12, 20.5 -> 20, 100.5 -> 100, 41.5 -> 42
    EXPECT_EQ(v.Left(), 12);
    EXPECT_EQ(v.Top(), 20);
    EXPECT_EQ(v.Width(), 100);
    EXPECT_EQ(v.Height(), 42);
    // 10.5 + 22 = 32.5 rounds to the even 32; rounding halves up would give 33.
    l->Position()->SetX(22);  // a move places it again
    EXPECT_EQ(v.Left(), 32);
}

TEST_F(NonVGLayoutTest, HidesAndShowsTheViewWithItsAncestorsWithinOneTick)
{
    TvgVisualObject page(nullptr);
    page.SetBounds(0, 0, 300, 300);
    auto* l = new TvgNonVGLayout(&page);
    l->SetParent(&page);
    l->SetBounds(5, 5, 50, 50);
    View v;
    l->SetNonVGControl(&v);
    EXPECT_FALSE(v.Visible());
    EXPECT_FALSE(l->VisibleTimer()->Enabled());

    EXPECT_TRUE(l->CheckParentVisible());  // the scene's visibility walk shows it ...
    EXPECT_TRUE(v.Visible());
    EXPECT_EQ(v.Left(), 5);  // ... and places it
    EXPECT_TRUE(l->VisibleTimer()->Enabled());

    // Hiding an ancestor leaves the view showing until the timer's next tick, 100 clock units
    // after it was started. That tick hides the view and stops the timer.
    page.SetVisible(false);  // nothing repaints: the timer notices
    queue.Advance(99);
    EXPECT_TRUE(v.Visible());
    queue.Advance(1);
    EXPECT_FALSE(v.Visible());
    EXPECT_FALSE(l->VisibleTimer()->Enabled());

    page.SetVisible(true);
    page.Position()->SetX(40);
    // Taken after the move, so the higher count below has to come from showing the view again,
    // which must use the new place: 40 + 5 = 45.
    const int placed = v.placed;
    EXPECT_TRUE(l->CheckParentVisible());
    EXPECT_TRUE(v.Visible());
    EXPECT_GT(v.placed, placed);
    EXPECT_EQ(v.Left(), 45);
}

TEST_F(NonVGLayoutTest, ForgetsAViewFreedFirst)
{
    TvgNonVGLayout l(nullptr);
    {
        // The inner scope destroys the view while the layout lives on. The layout must drop its
        // pointer and stop its timer, and a later visibility check must cope with having no view.
        View v;
        l.SetNonVGControl(&v);
        l.CheckParentVisible();
        EXPECT_TRUE(l.VisibleTimer()->Enabled());
    }
    EXPECT_EQ(l.NonVGControl(), nullptr);
    EXPECT_FALSE(l.VisibleTimer()->Enabled());
    EXPECT_TRUE(l.CheckParentVisible());
}
