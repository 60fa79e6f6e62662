// Layout by Align: one table of parents, children and the rects the children end with.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "TestScene.h"

namespace {

// Places children under a parent in a TestScene, sets their Align, lets the parent lay them out
// and compares the rects they end with. The table test runs one sequence for each case: bounds and
// padding first, then the kinds inside one update, then an optional resize. The tests after it
// cover what a single layout from a table row can't show: repeated layouts, a zero last size, a
// child that changes its own height, and a parent that only counts its layouts.
struct Child {
    TvgAlign align;
    TvgRect place;  // left, top, width, height before the layout
    // Real side distances, unlike place. With margins of 10, a vaLeft child 20 wide padded {1, 2,
    // 3, 4} lands at 10 + 1 = 11, 10 + 2 = 12 and is 80 - 2 - 4 = 74 high; the vaClient child then
    // starts at 11 + 20 + 3 = 34.
    TvgRect padding = {};
};

struct Case {
    const char* what;
    float width, height;  // of the parent
    std::vector<Child> children;
    // Matched to children by index, in the order they are added and not the order they are laid
    // out, so both lists need the same length.
    std::vector<TvgRect> expected;  // left, top, width, height after it
    TvgRect margins = {};
    float resizeTo = 0;  // when set, the parent is widened to it after the first layout
};

TEST(Align, ChildrenEndWhereTheirKindPutsThem)
{
    // How some of the numbers come about: centring 30 in 101 gives 35.5, cut to 35. vaFit enlarges
    // 20 x 10 by the smaller of 100/20 and 100/10, so by 5, to 100 x 50, and centres it at (100 -
    // 50) / 2 = 25. Among the Most kinds, vaMostTop takes 20 off the top, vaMostLeft gets the
    // remaining 80 of height, and vaTop is left with 90 of width.
    const Case cases[] = {
        {"two vaTop children stack by their Y",
         100,
         100,
         {{vaTop, {0, 10, 10, 20}}, {vaTop, {0, 0, 10, 30}}},
         {{0, 30, 100, 20}, {0, 0, 100, 30}}},
        {"two vaRight with the same edge: the later one at the edge",
         100,
         100,
         {{vaRight, {80, 0, 20, 10}}, {vaRight, {80, 0, 20, 10}}},
         {{60, 0, 20, 100}, {80, 0, 20, 100}}},
        {"vaClient after a vaTop of 30",
         100,
         100,
         {{vaClient, {5, 5, 5, 5}}, {vaTop, {0, 0, 10, 30}}},
         {{0, 30, 100, 70}, {0, 0, 100, 30}}},
        {"vaCenter truncates half pixels", 101, 100, {{vaCenter, {0, 0, 30, 10}}}, {{35, 45, 30, 10}}},
        {"vaHorzCenter keeps the available height", 101, 100, {{vaHorzCenter, {0, 0, 30, 10}}}, {{35, 0, 30, 100}}},
        {"vaVertCenter keeps the available width", 101, 100, {{vaVertCenter, {0, 0, 30, 10}}}, {{0, 45, 101, 10}}},
        {"vaTopRight keeps its distance to the right edge",
         100,
         100,
         {{vaTopRight, {70, 5, 20, 10}}},
         {{120, 5, 20, 10}},
         {},
         150},
        {"vaTopLeft never moves", 100, 100, {{vaTopLeft, {70, 5, 20, 10}}}, {{70, 5, 20, 10}}, {}, 150},
        {"vaScale scales with the parent", 100, 100, {{vaScale, {10, 10, 20, 20}}}, {{20, 10, 40, 20}}, {}, 200},
        {"vaFit grows a small child to fit", 100, 100, {{vaFit, {0, 0, 20, 10}}}, {{0, 25, 100, 50}}},
        {"vaFitLeft and vaFitRight shift to their side",
         100,
         100,
         {{vaFitLeft, {0, 0, 10, 20}}, {vaFitRight, {0, 0, 10, 20}}},
         {{0, 0, 50, 100}, {50, 0, 50, 100}}},
        {"vaFit of a child without area is left alone", 100, 100, {{vaFit, {3, 4, 0, 10}}}, {{3, 4, 0, 10}}},
        {"vaVertical keeps its X, padding and all",
         100,
         100,
         {{vaVertical, {30, 0, 10, 10}, {5, 2, 5, 2}}},
         {{30, 2, 10, 96}}},
        {"vaHorizontal keeps its Y", 100, 100, {{vaHorizontal, {0, 40, 10, 10}}}, {{0, 40, 100, 10}}},
        {"margins shrink the rect, padding the child",
         100,
         100,
         {{vaLeft, {0, 0, 20, 10}, {1, 2, 3, 4}}, {vaClient, {0, 0, 1, 1}}},
         {{11, 12, 20, 74}, {34, 10, 56, 80}},
         {10, 10, 10, 10}},
        {"vaContents ignores the margins",
         100,
         80,
         {{vaContents, {5, 5, 5, 5}, {1, 1, 1, 1}}},
         {{1, 1, 98, 78}},
         {10, 10, 10, 10}},
        {"the Most kinds go first",
         100,
         100,
         {{vaTop, {0, 0, 10, 10}}, {vaMostLeft, {0, 0, 10, 10}}, {vaMostTop, {0, 0, 10, 20}}},
         {{10, 20, 90, 10}, {0, 20, 10, 80}, {0, 0, 100, 20}}},
        {"vaBottom and vaMostBottom dock at the bottom",
         100,
         100,
         {{vaBottom, {0, 0, 10, 10}}, {vaMostBottom, {0, 0, 10, 20}}},
         {{0, 70, 100, 10}, {0, 80, 100, 20}}},
        {"kinds take their turns whatever the children's order",
         100,
         100,
         {{vaClient, {0, 0, 1, 1}}, {vaBottom, {0, 0, 10, 10}}, {vaNone, {7, 7, 7, 7}}, {vaMostTop, {0, 0, 10, 20}}},
         {{0, 20, 100, 70}, {0, 90, 100, 10}, {7, 7, 7, 7}, {0, 0, 100, 20}}},
        {"a parent 1.5 units wide never lays out", 1.5f, 100, {{vaClient, {3, 3, 3, 3}}}, {{3, 3, 3, 3}}},
    };
    for (const Case& k : cases) {
        // A new scene and parent for each case, so no size or child carries over. The parent is
        // declared after the scene and is therefore destroyed before it.
        TestScene scene;
        TvgVisualObject parent(nullptr);
        scene.SetRoot(&parent);
        parent.SetBounds(0, 0, k.width, k.height);
        parent.SetSizeWithoutChange(k.width, k.height);  // as loaded at this size
        parent.Margins()->SetRect(k.margins);
        std::vector<TvgVisualObject*> kids;
        for (const Child& c : k.children) {
            auto* o = new TvgVisualObject(nullptr);
            // Right and Bottom hold the width and height here, which is what SetBounds takes.
            o->SetBounds(c.place.Left, c.place.Top, c.place.Right, c.place.Bottom);
            o->Padding()->SetRect(c.padding);
            parent.AddObject(o);
            kids.push_back(o);
        }
        parent.BeginUpdate();  // one layout with every kind in place
        for (size_t i = 0; i < kids.size(); ++i)
            kids[i]->SetAlign(k.children[i].align);
        parent.EndUpdate();
        // Widening from 100 to 150 moves the vaTopRight child from 70 to 70 + 50 = 120, while the
        // vaTopLeft child stays at 70.
        if (k.resizeTo > 0)
            parent.SetWidth(k.resizeTo);
        // Sets the height the parent already has. The vaScale child was doubled by the change from
        // 100 to 200 and must stay at 20, 10, 40, 20, not be scaled a second time.
        if (k.resizeTo > 0 && k.children[0].align == vaScale)
            parent.SetHeight(k.height);
        for (size_t i = 0; i < kids.size(); ++i) {
            const TvgRect got = {kids[i]->Position()->X(), kids[i]->Position()->Y(), kids[i]->Width(),
                                 kids[i]->Height()};
            // A failed case doesn't end the loop, so the message names the case and the child.
            EXPECT_EQ(got, k.expected[i]) << k.what << ", child " << i << ": " << got.Left << ", " << got.Top << ", "
                                          << got.Right << ", " << got.Bottom;
        }
    }
}

TEST(Align, VerticalChildKeepsItsPlaceAcrossLayouts)
{
    TestScene scene;
    TvgVisualObject parent(nullptr);
    scene.SetRoot(&parent);
    parent.SetBounds(0, 0, 100, 100);
    auto* c = new TvgVisualObject(nullptr);
    c->SetBounds(30, 0, 10, 10);
    // If a layout added this padding to X, the child would drift from 30 to 37 and then 44 as
    // layouts repeat.
    c->Padding()->SetLeft(7);
    parent.AddObject(c);
    c->SetAlign(vaVertical);
    for (int i = 0; i < 3; ++i)
        parent.SetWidth(100 + float(i));
    EXPECT_EQ(c->Position()->X(), 30);
}

// Without a last size there is no ratio to scale by, so the child has to keep its place and width.
TEST(Align, ScaleChildOfAParentWithoutLastSizeIsLeftAlone)
{
    TestScene scene;
    TvgVisualObject parent(nullptr);
    scene.SetRoot(&parent);
    parent.SetBounds(0, 0, 100, 100);
    parent.SetLastSize(0, 0);
    auto* c = new TvgVisualObject(nullptr);
    c->SetBounds(10, 10, 20, 20);
    parent.AddObject(c);
    c->SetAlign(vaScale);
    // Cleared again because the layouts set off by AddObject and SetAlign may have stored a size;
    // the Realign below must start from zero.
    parent.SetLastSize(0, 0);
    parent.Realign();
    EXPECT_EQ(c->Position()->GetPoint(), vgPoint(10, 10));
    EXPECT_EQ(c->Width(), 20);
}

TEST(Align, AChildThatEndsSmallerGivesTheRestBack)
{
    // A child that settles its own height when laid out (as an auto-sized text does).
    struct Settling : TvgVisualObject {
        using TvgVisualObject::TvgVisualObject;
        // Writes the field itself, so no setter runs in the middle of the parent's layout.
        void Realign() override { FHeight = 10; }
    };
    TestScene scene;
    TvgVisualObject parent(nullptr);
    scene.SetRoot(&parent);
    parent.SetBounds(0, 0, 100, 100);
    parent.SetSizeWithoutChange(100, 100);
    auto* top = new Settling(nullptr);
    top->SetBounds(0, 0, 50, 30);
    auto* rest = new TvgVisualObject(nullptr);
    parent.AddObject(top);
    parent.AddObject(rest);
    parent.BeginUpdate();
    top->SetAlign(vaTop);
    rest->SetAlign(vaClient);
    parent.EndUpdate();
    EXPECT_EQ(top->Height(), 10);
    // Edges here, not width and height: the child runs from 10 to 100. Had the parent reserved the
    // 30 that top started with, it would begin at 30.
    EXPECT_EQ(rest->ParentedRect(), vgRect(0, 10, 100, 100));
}

TEST(Align, ScrollContentLearnsAboutUnalignedChildren)
{
    struct Content : TvgVisualObject {
        using TvgVisualObject::TvgVisualObject;
        bool IsScrollContent() const override { return true; }
        // Replaces the layout with a counter, so the content moves no children.
        void Realign() override { ++layouts; }
        int layouts = 0;
    };
    TestScene scene;
    Content content(nullptr);
    scene.SetRoot(&content);
    auto* c = new TvgVisualObject(nullptr);
    content.AddObject(c);
    // Drops whatever adding the child counted, leaving only the width change to be measured.
    content.layouts = 0;
    c->SetWidth(300);
    // The child has no Align set, yet its new width must reach the content, and exactly once.
    EXPECT_EQ(content.layouts, 1);
}

}  // namespace
