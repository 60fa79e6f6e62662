/*
 * Drives a TvgTreeView through calls, keys, mouse and drag events and checks the layout, item
 * order and selection that result. The fixture sets up a fresh default style and an empty 200 by
 * 200 tree, and Build adds six items whose branches start collapsed, so tests expand what they
 * need to reach. Key, Click and At turn an item or key code into the event the tree receives. The
 * last test paints the scene and compares it with a stored picture, or rewrites that picture on
 * request.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "ScrollSupport.h"
#include "vg_boxes.h"
#include "vg_buttons.h"
#include "vg_filter_pixbuf.h"
#include "vg_treeview.h"

namespace {

const std::filesystem::path Pictures = std::filesystem::path(JEK_FIXTURES) / "pictures";

class TreeViewTest : public ScrollFixture {
protected:
    void SetUp() override
    {
        ScrollFixture::SetUp();
        vgRegisterTreeCalendarGridClasses();
        style = std::make_unique<FreshDefaultStyle>();
        tree = Make<TvgTreeView>(10, 10, 200, 200);
    }
    TvgTreeViewItem* Add(TvgObject* Parent, const std::string& Text)
    {
        // The item has no owner and is handed to Parent, so the fixture deletes nothing.
        // ApplyResource is called by hand to give the item its expander and check parts without a
        // paint.
        auto* it = new TvgTreeViewItem(nullptr);
        it->SetText(Text);
        Parent->AddObject(it);
        it->ApplyResource();
        return it;
    }
    // a (a1 (a11), a2), b, c
    void Build()
    {
        a = Add(tree, "a");
        a1 = Add(a, "a1");
        a11 = Add(a1, "a11");
        a2 = Add(a, "a2");
        b = Add(tree, "b");
        c = Add(tree, "c");
        tree->Realign();
    }
    void Key(uint16_t K, TShiftState Shift = 0)
    {
        // KeyDown takes K by reference and sets it to 0 when it consumes the key. The value kept
        // afterwards is thus 0 for a handled key and the original code for one passed on.
        char32_t ch = 0;
        tree->KeyDown(K, ch, Shift);
        lastKey = K;
    }
    // The centre of an item in the tree's coordinates.
    TvgPoint At(TvgTreeViewItem* It)
    {
        return tree->AbsoluteToLocal(It->LocalToAbsolute(vgPoint(It->Width() / 2, It->Height() / 2)));
    }
    void Click(TvgTreeViewItem* It, TShiftState Shift = 0)
    {
        // The point is worked out once, before the press, so the release lands on the same spot
        // even if the press changes the layout.
        const TvgPoint p = At(It);
        tree->MouseDown(mbLeft, Shift, p.X, p.Y);
        tree->MouseUp(mbLeft, Shift, p.X, p.Y);
    }
    int ShownHighlights()
    {
        // One highlight can cover several neighbouring items, so the result counts visible runs
        // and not selected items.
        int n = 0;
        for (TvgVisualObject* h : tree->Highlights())
            n += h->Visible() ? 1 : 0;
        return n;
    }

    TvgTreeView* tree = nullptr;
    TvgTreeViewItem *a = nullptr, *a1 = nullptr, *a11 = nullptr, *a2 = nullptr, *b = nullptr, *c = nullptr;
    uint16_t lastKey = 0;
};

TEST_F(TreeViewTest, EmptyTreeLaysOutOneUnitAndIgnoresKeys)
{
    tree->Realign();
    EXPECT_EQ(tree->GlobalCount(), 0);
    EXPECT_EQ(tree->Content()->Height(), 1);
    // End, Home, Up, Down, plus and minus, by their virtual key codes.
    for (uint16_t k : {35, 36, 38, 40, 107, 109}) {
        Key(k);
        EXPECT_EQ(lastKey, k);  // not consumed
    }
    EXPECT_THROW(tree->ItemByGlobalIndex(0), std::out_of_range);
}

TEST_F(TreeViewTest, LevelsIndentBy19AndShareTheRightEdge)
{
    Build();
    a->SetIsExpanded(true);
    a1->SetIsExpanded(true);
    EXPECT_EQ(a11->Level(), 2);
    EXPECT_EQ(a11->TreeView(), tree);
    // a11 is two levels down, so its left edge lies 2 * 19 = 38 to the right of a's. With the
    // right edges equal, nested rows get narrower instead of shifting.
    const TvgRect ra = tree->GetItemRect(a), r11 = tree->GetItemRect(a11);
    EXPECT_FLOAT_EQ(r11.Left - ra.Left, 38);
    EXPECT_FLOAT_EQ(r11.Right, ra.Right);
    EXPECT_EQ(tree->GlobalCount(), 6);
    // Global order is depth first over expanded items.
    const TvgTreeViewItem* order[] = {a, a1, a11, a2, b, c};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(tree->ItemByGlobalIndex(i), order[i]) << i;
    EXPECT_EQ(tree->GetItemRect(nullptr).Right, 0);
}

TEST_F(TreeViewTest, ItemHeightOverridesEachItemsOwnHeight)
{
    Build();
    // The order of the cases matters: 0 goes first, while the items still have their own height of
    // 19. Setting 25 writes that height into the items, and a later 0 does not bring 19 back.
    struct {
        float itemHeight;
        float expected;
    } cases[] = {{0, 19}, {25, 25}};
    for (const auto& k : cases) {
        tree->SetItemHeight(k.itemHeight);
        EXPECT_FLOAT_EQ(b->Height(), k.expected) << k.itemHeight;
        EXPECT_FLOAT_EQ(tree->GetItemRect(c).Top - tree->GetItemRect(b).Top, k.expected);
    }
    // Back at 0 each item keeps the height it has.
    tree->SetItemHeight(0);
    // Changing one item's height needs a Realign before the rows below it move.
    b->SetHeight(30);
    tree->Realign();
    EXPECT_FLOAT_EQ(tree->GetItemRect(c).Top - tree->GetItemRect(b).Top, 30);
    EXPECT_FLOAT_EQ(c->Height(), 25);
}

TEST_F(TreeViewTest, CollapsingHidesTheBranchAndDownSkipsIt)
{
    Build();
    a->SetIsExpanded(true);
    a1->SetIsExpanded(true);
    tree->SetSelected(a);
    // The three items under a leave the global order, 6 - 3 = 3, although a1 itself is still
    // marked expanded.
    a->SetIsExpanded(false);
    EXPECT_EQ(tree->GlobalCount(), 3);
    EXPECT_FALSE(a1->Visible());
    EXPECT_FALSE(a11->Visible());
    EXPECT_EQ(a11->Opacity(), 0);
    Key(40);
    EXPECT_EQ(lastKey, 0);
    EXPECT_EQ(tree->Selected(), b);
}

TEST_F(TreeViewTest, KeysMoveThroughTheGlobalOrder)
{
    Build();
    tree->ExpandAll();  // a only: a1 stays collapsed
    EXPECT_TRUE(a->IsExpanded());
    EXPECT_FALSE(a1->IsExpanded());
    tree->SetSelected(b);
    // Each step starts from the selection the step before left. Up on the first item and Down on
    // the last stay put but still consume the key, and the closing plus and minus cancel out,
    // which leaves c collapsed.
    struct {
        uint16_t key;
        TvgTreeViewItem* expected;
    } steps[] = {{38, a2}, {38, a1}, {36, a}, {38, a}, {35, c}, {40, c}, {107, c}, {109, c}};
    for (const auto& s : steps) {
        Key(s.key);
        EXPECT_EQ(lastKey, 0) << s.key;
        EXPECT_EQ(tree->Selected(), s.expected) << s.key;
    }
    // Plus on a leaf marks it expanded; no expander shows without children.
    EXPECT_FALSE(c->IsExpanded());
    Key(107);
    EXPECT_TRUE(c->IsExpanded());
    ASSERT_NE(c->ExpanderPart(), nullptr);
    EXPECT_FALSE(c->ExpanderPart()->Visible());
    Key(37);
    EXPECT_EQ(lastKey, 37);  // Left passes unchanged
}

TEST_F(TreeViewTest, SelectingInsideACollapsedBranchExpandsItOnce)
{
    Build();
    int changes = 0;
    tree->OnChange = [&](TPersistent* S) {
        EXPECT_EQ(S, tree);
        ++changes;
    };
    // Both collapsed ancestors open, yet the handler runs once, because expanding does not count
    // as a change of selection.
    tree->SetSelected(a11);
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(a->IsExpanded());
    EXPECT_TRUE(a1->IsExpanded());
    EXPECT_TRUE(a11->IsSelected());
    tree->SetSelected(a11);
    EXPECT_EQ(changes, 1);
    tree->SetSelected(nullptr);
    EXPECT_EQ(changes, 2);
    EXPECT_FALSE(a11->IsSelected());
    tree->SetSelected(b);
    tree->Clear();
    EXPECT_EQ(changes, 3);  // Clear fires nothing
    EXPECT_EQ(tree->Selected(), nullptr);
    EXPECT_EQ(tree->Count(), 0);
    EXPECT_EQ(tree->GlobalCount(), 0);
}

TEST_F(TreeViewTest, MouseSelectsAndMultiSelectMergesNeighbours)
{
    Build();
    // Highlights show only while the tree has the focus, so without this call the counts below
    // would be 0.
    tree->SetFocus();
    Click(b);
    EXPECT_EQ(tree->Selected(), b);
    EXPECT_EQ(ShownHighlights(), 1);

    tree->SetMultiSelect(true);
    a->SetIsExpanded(true);  // order a, a1, a2, b, c
    Click(a1);
    // a2 lies between a1 and b and is not selected, so the selection forms two runs and needs two
    // highlights.
    Click(b, ssCtrl);
    EXPECT_EQ(tree->Selected(), a1);  // Ctrl leaves Selected
    EXPECT_EQ(ShownHighlights(), 2);
    Click(a2, ssCtrl);
    EXPECT_EQ(ShownHighlights(), 1);  // a1, a2, b run together
    // Selected is still a1 after the Ctrl clicks. The Shift click leaves everything from a1
    // through c selected and moves Selected to c.
    Click(c, ssShift);
    EXPECT_TRUE(a1->IsSelected() && a2->IsSelected() && b->IsSelected() && c->IsSelected());
    EXPECT_FALSE(a->IsSelected());
    EXPECT_EQ(tree->Selected(), c);
    Click(a);
    EXPECT_TRUE(a->IsSelected());
    EXPECT_FALSE(c->IsSelected() || a1->IsSelected());

    // Hidden while the tree has no focus.
    tree->KillFocus();
    EXPECT_EQ(ShownHighlights(), 0);
}

TEST_F(TreeViewTest, SortedOrdersTopLevelItemsOnly)
{
    auto* z = Add(tree, "Zeta");
    auto* z2 = Add(z, "second");
    auto* z1 = Add(z, "first");
    Add(tree, "alpha");
    Add(tree, "Mid");
    // Plain byte order would put the capitals of Mid and Zeta before alpha, so the default
    // comparison does not go by raw bytes.
    tree->SetSorted(true);
    EXPECT_EQ(tree->ItemByIndex(0)->Text(), "alpha");
    EXPECT_EQ(tree->ItemByIndex(1)->Text(), "Mid");
    EXPECT_EQ(tree->ItemByIndex(2), z);
    EXPECT_EQ(z->ItemByIndex(0), z2);
    EXPECT_EQ(z->ItemByIndex(1), z1);
    // The arguments are swapped to reverse the order: by bytes 'a' is above 'Z' and 'Z' above 'M',
    // giving alpha, Zeta, Mid. Realign then applies the new handler.
    tree->OnCompare = [](TvgTreeViewItem* A, TvgTreeViewItem* B) { return B->Text().compare(A->Text()); };
    tree->Realign();
    EXPECT_EQ(tree->ItemByIndex(0)->Text(), "alpha");  // by the handler: reverse byte order
    EXPECT_EQ(tree->ItemByIndex(1), z);
    EXPECT_EQ(tree->ItemByIndex(2)->Text(), "Mid");
}

TEST_F(TreeViewTest, CheckingFromCodeFocusesSelectsAndReports)
{
    Build();
    tree->SetShowCheckboxes(true);
    ASSERT_NE(b->CheckPart(), nullptr);
    EXPECT_TRUE(b->CheckPart()->Visible());
    TPersistent* sender = nullptr;
    tree->OnChangeCheck = [&](TPersistent* S) { sender = S; };
    b->SetIsChecked(true);
    EXPECT_EQ(sender, b);
    EXPECT_EQ(tree->Selected(), b);
    EXPECT_TRUE(b->CheckPart()->IsChecked());
    // Before its style is there an item only stores the value.
    auto* bare = new TvgTreeViewItem(nullptr);
    tree->AddObject(bare);
    sender = nullptr;
    bare->SetIsChecked(true);
    EXPECT_TRUE(bare->IsChecked());
    EXPECT_EQ(sender, nullptr);
    // The user's click on the box reports the same way.
    c->CheckPart()->SetIsChecked(true);
    EXPECT_TRUE(c->IsChecked());
    EXPECT_EQ(sender, c);
}

TEST_F(TreeViewTest, DroppingMovesItemsButNeverIntoTheirOwnBranch)
{
    Build();
    tree->SetAllowDrag(true);
    EXPECT_TRUE(tree->DragDisableHighlight());
    a->SetIsExpanded(true);
    a1->SetIsExpanded(true);
    TvgDragObject drag;
    struct {
        const char* what;
        TvgTreeViewItem* source;
        TvgTreeViewItem* onto;
        // Null means the drop must be refused and the source must keep the parent it had.
        TvgObject* expectedParent;
    } cases[] = {
        {"onto itself", a, a, nullptr},
        {"onto its child", a, a1, nullptr},
        {"onto its grandchild", a, a11, nullptr},
        {"onto another item", c, b, b},
    };
    for (const auto& k : cases) {
        TvgObject* before = k.source->Parent();
        drag.Source = k.source;
        tree->SetSelected(k.source);
        const TvgPoint p = At(k.onto);
        // Starts as true, so a refusal passes only if DragOver itself writes false.
        bool accept = true;
        tree->DragOver(drag, p, accept);
        EXPECT_EQ(accept, k.expectedParent != nullptr) << k.what;
        // The drop is made even after DragOver refused it, which shows that DragDrop checks for
        // itself and does not rely on the caller.
        tree->DragDrop(drag, p);
        EXPECT_EQ(k.source->Parent(), k.expectedParent ? k.expectedParent : before) << k.what;
    }
    EXPECT_TRUE(b->IsExpanded());
    EXPECT_EQ(c->Level(), 1);

    // A handler's refusal keeps everything in place; a drop on empty space makes a top-level item.
    tree->OnDragChange = [](TvgTreeViewItem*, TvgTreeViewItem*, bool& Allow) { Allow = false; };
    drag.Source = a2;
    tree->DragDrop(drag, At(b));
    EXPECT_EQ(a2->Parent(), a);
    tree->OnDragChange = nullptr;
    // Six rows of 19 end at about 114, so y 190 is below the last item but still inside the tree.
    // The top level then holds a, b and a2, as c went under b earlier.
    tree->DragDrop(drag, vgPoint(100, 190));
    EXPECT_EQ(a2->Level(), 0);
    EXPECT_EQ(tree->Count(), 3);
}

TEST_F(TreeViewTest, PressingTheSelectedItemDragsOnlyWhenAllowed)
{
    Build();
    tree->SetSelected(b);
    Click(b);
    EXPECT_EQ(scene.dragImage.X, 0);
    tree->SetAllowDrag(true);
    // b is already selected, and a press on the selected item is what starts a drag. The same
    // click before SetAllowDrag left the drag image empty.
    Click(b);
    EXPECT_FLOAT_EQ(scene.dragImage.X, tree->Width());  // the whole tree as the image
}

TEST_F(TreeViewTest, ExpanderClickToggles)
{
    Build();
    ASSERT_NE(a->ExpanderPart(), nullptr);
    EXPECT_TRUE(a->ExpanderPart()->Visible());
    a->ExpanderPart()->Click();
    EXPECT_TRUE(a->IsExpanded());
    // a1 and a2 join the three top-level rows; a11 stays out because a1 is still collapsed.
    EXPECT_EQ(tree->GlobalCount(), 5);
    a->ExpanderPart()->Click();
    EXPECT_EQ(tree->GlobalCount(), 3);
}

TEST_F(TreeViewTest, PictureOfATree)
{
    scene.Resize(240, 230);
    root.SetBounds(0, 0, 240, 230);
    root.SetFill(TvgBrush(vgBrushSolid, 0xFFF4F6F8));
    Build();
    tree->SetShowCheckboxes(true);
    a->SetIsExpanded(true);
    a1->SetIsExpanded(true);
    a2->SetIsChecked(true);
    tree->SetFocus();
    tree->SetSelected(a11);
    scene.PaintAll();  // the parts take their styles
    queue.Advance(500);
    scene.PaintAll();
    // Written before the comparison, so a mismatch leaves a picture to look at.
    const auto artefact = TempDir() / "tree-view.png";
    ASSERT_TRUE(TvgFilterPixbuf().SaveToFile(artefact.string(), *scene.bitmap, ""));
    const std::string reference = (Pictures / "tree-view.png").string();
    const char* update = std::getenv("JEK_UPDATE_REFERENCES");
    // Only the first character of the variable is tested. In this mode the reference is
    // overwritten and the test returns without comparing anything.
    if (update && *update == '1') {
        ASSERT_TRUE(TvgFilterPixbuf().SaveToFile(reference, *scene.bitmap, ""));
        return;
    }
    TvgBitmap expected;
    ASSERT_TRUE(TvgFilterPixbuf().LoadFromFile(reference, 0, expected)) << reference;
    EXPECT_TRUE(Matches(*scene.bitmap, expected)) << "see " << artefact;
}

}  // namespace
