// Visual objects without a window: geometry, states, update rects and hit tests.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "TestScene.h"
#include "vg_control.h"
#include "vg_effects.h"
#include "vg_registry.h"
#include "vg_streams.h"

namespace {

using V = TvgVisualObject;

V* Make(TvgObject* parent, float x, float y, float w, float h)
{
    auto* o = new V(nullptr);
    o->SetBounds(x, y, w, h);
    if (parent)
        parent->AddObject(o);
    return o;
}

bool Near(const TvgRect& a, const TvgRect& b, float eps = 0.01f)
{
    return std::abs(a.Left - b.Left) < eps && std::abs(a.Top - b.Top) < eps && std::abs(a.Right - b.Right) < eps &&
           std::abs(a.Bottom - b.Bottom) < eps;
}

std::string Str(const TvgRect& r)
{
    return "(" + std::to_string(r.Left) + ", " + std::to_string(r.Top) + ", " + std::to_string(r.Right) + ", " +
           std::to_string(r.Bottom) + ")";
}

// A scene of 200 x 200 with a root object filling it.
struct Tree {
    TestScene scene;
    std::unique_ptr<V> root{new V(nullptr)};
    Tree()
    {
        root->SetBounds(0, 0, 200, 200);
        scene.SetRoot(root.get());
    }
};

TEST(Visual, DefaultsOfANewObject)
{
    V o(nullptr);
    EXPECT_EQ(o.Width(), 50);
    EXPECT_EQ(o.Height(), 50);
    EXPECT_EQ(o.LastWidth(), 50);
    EXPECT_TRUE(o.Visible());
    EXPECT_TRUE(o.Enabled());
    EXPECT_TRUE(o.HitTest());
    EXPECT_TRUE(o.CanClipped());
    EXPECT_FALSE(o.CanFocused());
    EXPECT_FALSE(o.ClipChildren());
    EXPECT_EQ(o.Opacity(), 1);
    EXPECT_EQ(o.Align(), vaNone);
    EXPECT_EQ(o.Scale()->GetPoint(), vgPoint(1, 1));
    EXPECT_EQ(o.RotateCenter()->GetPoint(), vgPoint(0.5f, 0.5f));
    EXPECT_EQ(o.GetTabOrder(), -1);
    EXPECT_EQ(o.LocalMatrix(), IdentityMatrix);
    EXPECT_TRUE(o.IsVisual());
}

// The flag a visual object keeps stands for a cast by type, and a real class's information says the
// same: every registered class answers as dynamic_cast does.
TEST(Visual, EveryRegisteredClassIsVisualExactlyWhenItIsAVisualObject)
{
    vgRegisterVisualClasses();
    ASSERT_FALSE(ObjectClassCategories().empty());
    for (const auto& [category, info] : ObjectClassCategories()) {
        std::unique_ptr<TPersistent> p(info->Create(nullptr));
        auto* o = dynamic_cast<TvgObject*>(p.get());
        if (!o)
            continue;
        auto* byType = dynamic_cast<TvgVisualObject*>(o);
        EXPECT_EQ(o->IsVisualObject(), byType != nullptr) << info->Name();
        EXPECT_EQ(o->IsVisual(), byType != nullptr) << info->Name();
        EXPECT_EQ(vgAsVisual(o), byType) << info->Name();
    }
}

TEST(Visual, RotateAngleIsNormalisedAndOpacityClamped)
{
    struct {
        float set, angle;
    } angles[] = {{370, 10}, {-190, 170}, {90, 90}, {-180, -180}, {720, 0}};
    for (auto k : angles) {
        V o(nullptr);
        o.SetRotateAngle(k.set);
        EXPECT_FLOAT_EQ(o.RotateAngle(), k.angle) << k.set;
    }
    struct {
        float set, opacity;
    } opacities[] = {{-1, 0}, {2, 1}, {std::numeric_limits<float>::quiet_NaN(), 1}, {0.25f, 0.25f}};
    for (auto k : opacities) {
        V o(nullptr);
        o.SetOpacity(0.5f);
        o.SetOpacity(k.set);
        EXPECT_FLOAT_EQ(o.Opacity(), k.opacity) << k.set;
    }
}

TEST(Visual, MatricesFollowPositionScaleAndRotation)
{
    Tree t;
    V* panel = Make(t.root.get(), 10, 20, 100, 50);
    panel->Scale()->SetPoint({2, 2});
    V* child = Make(panel, 5, 5, 10, 10);
    EXPECT_EQ(child->LocalToAbsolute({1, 1}), vgPoint(10 + 2 * 6, 20 + 2 * 6));
    EXPECT_EQ(child->AbsoluteToLocal({22, 32}), vgPoint(1, 1));
    EXPECT_EQ(child->AbsoluteScale(), vgPoint(2, 2));
    EXPECT_FLOAT_EQ(child->AbsoluteWidth(), 20);
    EXPECT_TRUE(Near(child->AbsoluteRect(), vgRect(20, 30, 40, 50)));
    EXPECT_TRUE(Near(child->ParentedRect(), vgRect(5, 5, 15, 15)));
    // A quarter turn about the centre keeps the centre and swaps the extents.
    panel->Scale()->SetPoint({1, 1});
    panel->SetRotateAngle(90);
    EXPECT_TRUE(Near(panel->AbsoluteRect(), vgRect(35, -5, 85, 95))) << Str(panel->AbsoluteRect());
}

TEST(Visual, SetBoundsRectKeepsTheRotationCentreAndFlipsNegativeSizes)
{
    Tree t;
    V* o = Make(t.root.get(), 10, 10, 40, 20);
    o->SetBoundsRect(vgRect(5, 5, 25, 15));
    EXPECT_EQ(o->Width(), 20);
    EXPECT_EQ(o->Height(), 10);
    EXPECT_EQ(o->Position()->GetPoint(), vgPoint(15, 15));
    o->SetBoundsRect(vgRect(10, 0, 0, 10));
    EXPECT_EQ(o->Width(), 10);
    EXPECT_EQ(o->Scale()->X(), -1);
}

TEST(Visual, DisabledObjectsDimPerLevelBelowTheRootsChildren)
{
    Tree t;
    V* page = Make(t.root.get(), 0, 0, 100, 100);
    V* panel = Make(page, 0, 0, 50, 50);
    V* inner = Make(panel, 0, 0, 20, 20);
    V* leaf = Make(inner, 0, 0, 10, 10);
    panel->SetEnabled(false);
    EXPECT_FLOAT_EQ(panel->AbsoluteOpacity(), 0.8f);
    EXPECT_FLOAT_EQ(inner->AbsoluteOpacity(), 0.64f);
    EXPECT_FLOAT_EQ(leaf->AbsoluteOpacity(), 0.8f * 0.8f * 0.8f);
    EXPECT_FALSE(leaf->AbsoluteEnabled());
    // The root and its direct children never dim.
    page->SetEnabled(false);
    t.root->SetEnabled(false);
    EXPECT_FLOAT_EQ(t.root->AbsoluteOpacity(), 1);
    EXPECT_FLOAT_EQ(page->AbsoluteOpacity(), 1);
    panel->SetEnabled(true);
    EXPECT_FLOAT_EQ(panel->AbsoluteOpacity(), 0.8f);  // disabled through its page
    // A part disabled of its own there (a disabled button on a page under a box) dims once more
    // per level, or it would look as its enabled neighbours do.
    inner->SetEnabled(false);
    EXPECT_FLOAT_EQ(inner->AbsoluteOpacity(), 0.8f * 0.8f * 0.8f);
    EXPECT_FLOAT_EQ(leaf->AbsoluteOpacity(), 0.8f * 0.8f * 0.8f * 0.8f * 0.8f);
    inner->SetEnabled(true);
    // A control of its own on the root (a dialog's Save beside its Delete) is such a part, not a
    // body: disabled, its face stays fainter than an enabled neighbour's under the box.
    auto* save = new TvgControl(nullptr);
    auto* remove = new TvgControl(nullptr);
    t.root->AddObject(save);
    t.root->AddObject(remove);
    V* saveFace = Make(save, 0, 0, 10, 10);
    V* removeFace = Make(remove, 0, 0, 10, 10);
    save->SetEnabled(false);
    EXPECT_FLOAT_EQ(removeFace->AbsoluteOpacity(), 0.8f);
    EXPECT_FLOAT_EQ(saveFace->AbsoluteOpacity(), 0.8f * 0.8f);
    t.root->SetEnabled(true);
    EXPECT_FLOAT_EQ(removeFace->AbsoluteOpacity(), 1);
    EXPECT_FLOAT_EQ(saveFace->AbsoluteOpacity(), 0.8f);
    page->SetEnabled(true);
    EXPECT_FLOAT_EQ(leaf->AbsoluteOpacity(), 1);
}

TEST(Visual, HitTests)
{
    Tree t;
    V* a = Make(t.root.get(), 10, 10, 100, 20);
    V* rotated = Make(t.root.get(), 120, 10, 60, 20);
    rotated->SetRotateAngle(90);  // about its centre (150, 20): spans x 140..160, y -10..50
    V* disabled = Make(t.root.get(), 10, 100, 30, 30);
    disabled->SetEnabled(false);
    V* hidden = Make(t.root.get(), 50, 100, 30, 30);
    hidden->SetVisible(false);
    V* glass = Make(t.root.get(), 100, 100, 30, 30);
    glass->SetHitTest(false);
    V* underGlass = Make(glass, 5, 5, 10, 10);
    t.root->SetHitTest(false);
    struct {
        const char* what;
        float x, y;
        bool in;
        V* hit;
    } cases[] = {
        {"inside", 50, 20, true, a},
        {"on the left border", 10, 20, false, nullptr},
        {"on the right border", 110, 20, false, nullptr},
        {"just inside the corner", 10.5f, 10.5f, true, a},
        {"rotated, inside the turned box", 150, 45, true, rotated},
        {"rotated, outside the turned box", 170, 20, false, nullptr},
        {"disabled plain object still hit", 20, 110, true, disabled},
        {"invisible", 60, 110, true, nullptr},
        {"not hit-testable, its child is", 110, 110, true, underGlass},
        {"not hit-testable itself", 102, 102, true, nullptr},
    };
    for (auto& k : cases) {
        EXPECT_EQ(t.root->ObjectByPoint(k.x, k.y), k.hit) << k.what;
        if (k.hit) {
            EXPECT_EQ(k.hit->PointInObject(k.x, k.y), k.in) << k.what;
        }
    }
    EXPECT_FALSE(a->PointInObject(10, 20));
    // A clipping parent hides what its children show outside it.
    V* clip = Make(t.root.get(), 150, 150, 20, 20);
    V* spill = Make(clip, 10, 10, 30, 30);
    EXPECT_EQ(t.root->ObjectByPoint(175, 175), spill);
    clip->SetClipChildren(true);
    EXPECT_EQ(t.root->ObjectByPoint(175, 175), nullptr);
}

TEST(Visual, FindTargetAsksTheObjectToAccept)
{
    Tree t;
    V* a = Make(t.root.get(), 10, 10, 50, 50);
    TvgDragObject data;
    EXPECT_EQ(t.root->FindTarget({20, 20}, data), nullptr);
    a->OnDragOver = [](TPersistent*, const TvgDragObject&, TvgPoint, bool& accept) { accept = true; };
    EXPECT_EQ(t.root->FindTarget({20, 20}, data), a);
}

TEST(Visual, UpdateRects)
{
    Tree t;
    V* panel = Make(t.root.get(), 10, 10, 100, 100);
    V* child = Make(panel, 20, 20, 30, 30);
    EXPECT_TRUE(Near(child->UpdateRect(), vgRect(30, 30, 60, 60)));
    // A focused object repaints its focus frame, 5 units around it.
    child->SetCanFocused(true);
    child->SetFocus();
    EXPECT_EQ(t.scene.focused, child);
    EXPECT_TRUE(Near(child->UpdateRect(), vgRect(25, 25, 65, 65))) << Str(child->UpdateRect());
    t.scene.SetFocused(nullptr);
    EXPECT_TRUE(Near(child->UpdateRect(), vgRect(30, 30, 60, 60)));
    // A child that reaches out of a clipping parent is cut to the parent.
    child->Position()->SetPoint({80, 80});
    EXPECT_TRUE(Near(panel->UpdateRect(), vgRect(10, 10, 120, 120))) << Str(panel->UpdateRect());
    panel->SetClipChildren(true);
    EXPECT_TRUE(Near(child->UpdateRect(), vgRect(90, 90, 110, 110))) << Str(child->UpdateRect());
    EXPECT_TRUE(Near(panel->UpdateRect(), vgRect(10, 10, 110, 110)));
    // Wholly outside the clipping parent there is nothing to redraw.
    child->Position()->SetPoint({150, 150});
    EXPECT_EQ(child->UpdateRect(), vgRect(0, 0, 0, 0)) << Str(child->UpdateRect());
    // Effects widen the area: the default shadow by 70 and its offset.
    panel->SetClipChildren(false);
    child->Position()->SetPoint({20, 20});
    auto* shadow = new TvgShadowEffect(nullptr);
    child->AddObject(shadow);
    const float d = 3 * std::cos(vgDegToRad(45));
    EXPECT_TRUE(Near(child->UpdateRect(), vgRect(30 - 70 + d, 30 - 70 + d, 60 + 70 + d, 60 + 70 + d)))
        << Str(child->UpdateRect());
    shadow->SetEnabled(false);
    EXPECT_FALSE(child->HasEffect());
    EXPECT_TRUE(Near(child->UpdateRect(), vgRect(30, 30, 60, 60)));
}

// A move marks only the places not already stale below it (a scrolled list of thousands of rows):
// every place and area read afterwards still follows all the moves made meanwhile.
TEST(Visual, PlacesAndAreasFollowMovesMadeWhileTheyWereStale)
{
    Tree t;
    V* panel = Make(t.root.get(), 10, 10, 100, 100);
    V* row = Make(panel, 0, 20, 50, 10);
    V* part = Make(row, 5, 2, 10, 6);
    auto expect = [&](float px, float py, const char* what) {
        EXPECT_TRUE(Near(part->AbsoluteRect(), vgRect(px, py, px + 10, py + 6))) << what << Str(part->AbsoluteRect());
        EXPECT_TRUE(Near(part->UpdateRect(), vgRect(px, py, px + 10, py + 6))) << what << Str(part->UpdateRect());
        EXPECT_TRUE(Near(row->UpdateRect(), vgRect(px - 5, py - 2, px + 45, py + 8))) << what << Str(row->UpdateRect());
        EXPECT_TRUE(Near(panel->UpdateRect(), panel->AbsoluteRect())) << what << Str(panel->UpdateRect());
    };
    expect(15, 32, "at first");
    // Twice without anything read between: the second move finds the subtree stale.
    panel->Position()->SetPoint({10, -40});
    panel->Position()->SetPoint({10, -90});
    expect(15, -68, "after two moves");
    // Only the row read between two moves: its part stayed stale.
    panel->Position()->SetPoint({30, 10});
    EXPECT_TRUE(Near(row->AbsoluteRect(), vgRect(30, 30, 80, 40))) << Str(row->AbsoluteRect());
    panel->Position()->SetPoint({30, 0});
    expect(35, 22, "after the row alone was read");
    // The part moves itself while its parents are stale; then an area that reaches out of the
    // panel widens the panel's.
    panel->Position()->SetPoint({0, 0});
    part->Position()->SetPoint({45, 2});
    EXPECT_TRUE(Near(part->UpdateRect(), vgRect(45, 22, 55, 28))) << Str(part->UpdateRect());
    row->Position()->SetPoint({90, 20});
    EXPECT_TRUE(Near(panel->UpdateRect(), vgRect(0, 0, 145, 100))) << Str(panel->UpdateRect());
    // A move while the scene's updates are off (rows placed inside a paint) repaints nothing, so
    // nothing works the areas out again with the places. A part's place worked out first (an animation writing to
    // it repaints it) works out its row's place on the way: the row's area must follow, or a paint
    // skips the row where it now stands.
    part->Position()->SetPoint({5, 2});
    row->Position()->SetPoint({0, 20});
    expect(5, 22, "back");
    t.scene.SetDisableUpdate(true);
    panel->Position()->SetPoint({0, -10});
    EXPECT_TRUE(Near(panel->AbsoluteRect(), vgRect(0, -10, 100, 90))) << Str(panel->AbsoluteRect());
    t.scene.SetDisableUpdate(false);
    part->SetOpacity(0.5f);
    expect(5, 12, "after a part repainted first");
}

TEST(Visual, AMovedChildDirtiesItsOldAndNewPlace)
{
    Tree t;
    V* child = Make(t.root.get(), 10, 10, 20, 20);
    t.scene.rects.clear();
    child->Position()->SetPoint({100, 50});
    ASSERT_GE(t.scene.rects.size(), 2u);
    EXPECT_TRUE(Near(t.scene.rects.front(), vgRect(10, 10, 30, 30)));
    EXPECT_TRUE(Near(t.scene.rects.back(), vgRect(100, 50, 120, 70)));
    // Between BeginUpdate and EndUpdate nothing is asked for.
    t.scene.rects.clear();
    t.root->BeginUpdate();
    child->Position()->SetPoint({0, 0});
    child->SetOpacity(0.5f);
    EXPECT_TRUE(t.scene.rects.empty());
    t.root->EndUpdate();
    EXPECT_EQ(child->UpdateCounter(), 0);
    // Invisible objects, objects with an invisible parent and a scene with updates off ask nothing.
    t.scene.rects.clear();
    child->SetVisible(false);
    EXPECT_EQ(t.scene.rects.size(), 1u);  // its last place
    child->Repaint();
    t.scene.disableUpdate = true;
    child->SetVisible(true);
    t.scene.disableUpdate = false;
    t.root->SetVisible(false);
    t.scene.rects.clear();
    child->Repaint();
    EXPECT_TRUE(t.scene.rects.empty());
}

TEST(Visual, InvisibleFocusedObjectGivesUpTheFocus)
{
    Tree t;
    V* a = Make(t.root.get(), 0, 0, 10, 10);
    a->SetCanFocused(true);
    int entered = 0, killed = 0;
    a->OnEnterFocus = [&](TPersistent*) { ++entered; };
    a->OnKillFocus = [&](TPersistent*) { ++killed; };
    a->SetFocus();
    EXPECT_TRUE(a->IsFocused());
    a->SetVisible(false);
    EXPECT_EQ(t.scene.focused, nullptr);
    EXPECT_FALSE(a->IsFocused());
    EXPECT_EQ(entered, 1);
    EXPECT_EQ(killed, 1);
    V* b = Make(t.root.get(), 0, 0, 10, 10);
    b->SetFocus();  // not focusable: nothing
    EXPECT_EQ(t.scene.focused, nullptr);
}

TEST(Visual, ClickNeedsPressAndReleaseInside)
{
    V o(nullptr);
    o.SetBounds(0, 0, 40, 20);
    int clicks = 0, doubles = 0;
    o.OnClick = [&](TPersistent*) { ++clicks; };
    o.OnDblClick = [&](TPersistent*) { ++doubles; };
    struct {
        float upX;
        TShiftState down;
        int clicks, doubles;
    } cases[] = {{10, 0, 1, 0}, {40, 0, 1, 0}, {41, 0, 0, 0}, {10, ssDouble, 0, 1}};
    for (auto k : cases) {
        clicks = doubles = 0;
        o.MouseDown(mbLeft, k.down, 10, 10);
        o.MouseUp(mbLeft, 0, k.upX, 10);
        EXPECT_EQ(clicks, k.clicks) << k.upX;
        EXPECT_EQ(doubles, k.doubles) << k.upX;
    }
}

TEST(Visual, StreamsItsPropertiesAndIgnoresAPlatformMenu)
{
    vgRegisterSceneClasses();
    vgRegisterVisualClasses();
    const std::string text =
        "object TvgVisualObject\n"
        "  Width = 120\n"
        "  Height = 40\n"
        "  Position.Point = '(5,6)'\n"
        "  RotateAngle = 370\n"
        "  Opacity = 0.5\n"
        "  Align = vaClient\n"
        "  PopupMenu = Menu1\n"
        "  Hint = 'hello'\n"
        "  Skew.Point = '(1,2)'\n"
        "end\n";
    TMemoryStream in(TBytes(text.begin(), text.end()));
    std::unique_ptr<TComponent> c(CreateObjectFromTextStream(nullptr, in));
    auto* o = dynamic_cast<V*>(c.get());
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->Width(), 120);
    EXPECT_EQ(o->Position()->GetPoint(), vgPoint(5, 6));
    EXPECT_FLOAT_EQ(o->RotateAngle(), 10);
    EXPECT_FLOAT_EQ(o->Opacity(), 0.5f);
    EXPECT_EQ(o->Align(), vaClient);
    EXPECT_EQ(o->Hint(), "hello");
    EXPECT_EQ(o->LastWidth(), 120);
    // The skew is kept as read, and it does not enter the matrix.
    EXPECT_EQ(o->Skew()->GetPoint(), vgPoint(1, 2));
    o->SetRotateAngle(0);
    EXPECT_EQ(o->LocalMatrix().m21, 0);
    EXPECT_EQ(o->LocalMatrix().m12, 0);
}

}  // namespace
