// A tree view and a grid in a real window, driven through the window layer: items expanded,
// selected and checked by keyboard and mouse; a grid cell edited with the keyboard; columns
// resized and reordered by dragging their header items.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "EventLoop.h"
#include "SceneDriver.h"
#include "VirtualDisplay.h"
#include "vg_backend.h"
#include "vg_control.h"
#include "vg_form.h"
#include "vg_grid.h"
#include "vg_resources.h"
#include "vg_scene.h"
#include "vg_treeview.h"

namespace {

// Drives a tree view and a grid in real windows with injected keys and clicks, and checks the
// state the controls report afterwards. The fixture prepares the display, backend and control
// classes for each test and shuts them down after it. Each test builds its form, waits for a
// finished paint, then works through steps that build on one another: selection, expansion and
// column widths left by one step are the start of the next. Positions are therefore read from the
// scene just before they are used, and waits stand between an input and what depends on it.
class TreeGridOnScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An empty string means the display is up; any other text is the reason it is not, and is
        // printed with the failure.
        const std::string error = EnsureVirtualDisplay();
        ASSERT_TRUE(error.empty()) << error;
        ASSERT_NE(TEventLoop::Instance().Windows(), nullptr) << TEventLoop::Instance().DisplayError();
        vgStartBackend();
        vgRegisterSceneWindowClasses();
        vgRegisterTreeCalendarGridClasses();
        // Set after the classes are registered, so that the style text is read with the tree and
        // grid classes already known.
        vgSetDefaultStyleSource([] { return vgDefaultStyleText(); });
    }
    void TearDown() override
    {
        // Events still queued are handled while the loop and the backend both exist; the loop goes
        // next and the backend last.
        TEventLoop::Instance().ProcessPending();
        TEventLoop::Shutdown();
        vgStopBackend();
    }
    // Presses and releases at the centre of an object.
    static void ClickAt(TvgCustomScene& scene, TWindow& w, TvgVisualObject& o)
    {
        int x = 0, y = 0;
        // A failed ASSERT leaves only this helper: the test records the failure and carries on
        // without the click.
        ASSERT_TRUE(gui::CentreOf(scene, o, x, y));
        gui::Click(w, x, y);
    }
};

TEST_F(TreeGridOnScreen, TreeItemsExpandSelectAndCheckByKeyboardAndMouse)
{
    TvgForm form(nullptr);
    form.SetBounds(60, 60, 260, 240);
    auto* scene = new TvgScene(&form);
    scene->SetAlign(alClient);
    auto* root = new TvgBackground(&form);
    scene->AddObject(root);
    auto* tree = new TvgTreeView(&form);
    tree->SetName("Tree");
    tree->SetBounds(10, 10, 220, 200);
    tree->SetShowCheckboxes(true);
    root->AddObject(tree);
    // The name is what ClickObject looks an item up by, the text is what the checks read; both get
    // the same string.
    auto item = [&](TvgObject* parent, const std::string& name) {
        auto* it = new TvgTreeViewItem(&form);
        it->SetName(name);
        it->SetText(name);
        parent->AddObject(it);
        return it;
    };
    TvgTreeViewItem* a = item(tree, "A");
    item(a, "A1");
    item(a, "A2");
    TvgTreeViewItem* b = item(tree, "B");
    TvgTreeViewItem* c = item(tree, "C");
    TPersistent* checked = nullptr;
    // Keeps the sender, so the test can tell that the event names the item checked and not the
    // tree.
    tree->OnChangeCheck = [&](TPersistent* S) { checked = S; };
    form.Show();
    // One pass done and no rectangle waiting means the layout is on screen and can be clicked.
    ASSERT_TRUE(gui::WaitFor([&] { return scene->PassCount() > 0 && scene->UpdateRects().empty(); }));
    TWindow& w = *form.Window();

    // Starting on the middle item leaves A above it for the Up key to reach.
    ASSERT_TRUE(gui::ClickObject(*scene, "B"));
    EXPECT_EQ(tree->Selected(), b);
    gui::PressKey(w, 38);  // Up
    EXPECT_EQ(tree->Selected(), a);
    gui::PressKey(w, 107);  // numeric plus
    // The count takes in the children of expanded items only: A, B and C make 3, and A1 and A2
    // bring it to 5.
    ASSERT_TRUE(gui::WaitFor([&] { return a->IsExpanded() && tree->GlobalCount() == 5; }));
    gui::PressKey(w, 40);  // Down into the branch
    EXPECT_EQ(tree->Selected()->Text(), "A1");

    // Expanding moved the items below A, so the loop settles before positions are read for the
    // clicks.
    gui::Settle();
    ASSERT_NE(a->ExpanderPart(), nullptr);
    ClickAt(*scene, w, *a->ExpanderPart());
    ASSERT_TRUE(gui::WaitFor([&] { return !a->IsExpanded(); }));
    EXPECT_EQ(tree->GlobalCount(), 3);

    ASSERT_NE(c->CheckPart(), nullptr);
    ClickAt(*scene, w, *c->CheckPart());
    ASSERT_TRUE(gui::WaitFor([&] { return c->IsChecked(); }));
    EXPECT_EQ(checked, c);
    // One click on the check box does two things: it checks C and also moves the selection there
    // from the A branch.
    EXPECT_EQ(tree->Selected(), c);
    gui::WaitFor(gui::AnimationsAtRest);
    gui::SaveScenePng(*scene, gui::ArtefactDir() / "tree-on-screen.png");
}

TEST_F(TreeGridOnScreen, GridCellEditedWithTheKeyboardAndColumnResizedByItsGrip)
{
    TvgForm form(nullptr);
    form.SetBounds(60, 60, 340, 240);
    auto* scene = new TvgScene(&form);
    scene->SetAlign(alClient);
    auto* root = new TvgBackground(&form);
    scene->AddObject(root);
    auto* grid = new TvgGrid(&form);
    grid->SetName("Grid");
    grid->SetBounds(10, 10, 310, 200);
    grid->SetRowCount(20);
    root->AddObject(grid);
    for (const char* h : {"Name", "Value"}) {
        auto* col = new TvgColumn(&form);
        col->SetHeader(h);
        grid->AddObject(col);
    }
    // The cell texts live here, keyed by column and then row, and the grid reaches them through
    // the two handlers below. Asking for a cell not yet set inserts an empty string, so untouched
    // cells show no text.
    std::map<std::pair<int, int>, std::string> values;
    grid->OnGetValue = [&](TPersistent*, int Col, int Row, TVariant& V) { V = TVariant(values[{Col, Row}]); };
    grid->OnSetValue = [&](TPersistent*, int Col, int Row, const TVariant& V) { values[{Col, Row}] = V.ToString(); };
    form.Show();
    ASSERT_TRUE(gui::WaitFor([&] { return scene->PassCount() > 0 && scene->UpdateRects().empty(); }));
    TWindow& w = *form.Window();
    gui::Settle();

    // A click selects the cell of row 2, column 1; typing edits it; Enter commits.
    TvgControl* cell = grid->ColumnByIndex(1)->CellControlByRow(2);
    ASSERT_NE(cell, nullptr);
    ClickAt(*scene, w, *cell);
    // Typing waits for the selection, because the keys go to whichever cell is current.
    ASSERT_TRUE(gui::WaitFor([&] { return grid->Selected() == 2 && grid->ColumnIndex() == 1; }));
    gui::TypeText(w, "42");
    gui::PressKey(w, 13);
    ASSERT_TRUE(gui::WaitFor([&] { return (values[{1, 2}]) == "42"; }));
    // Once Enter has committed the text, the focus must be on the grid itself and not on an editor
    // within it.
    EXPECT_EQ(scene->GetFocused(), grid) << (scene->GetFocused() ? scene->GetFocused()->ClassInfo().Name() : "none");

    // The first header item's right grip dragged 30 pixels to the right widens its column.
    TvgHeader* header = grid->HeaderPart();
    ASSERT_NE(header, nullptr);
    TvgVisualObject* grip = header->GetItem(0)->Splitter();
    const float before = grid->ColumnByIndex(0)->Width();
    int x = 0, y = 0;
    ASSERT_TRUE(gui::CentreOf(*scene, *grip, x, y));
    TWindowSystem& ws = *TEventLoop::Instance().Windows();
    // The press has to land on the grip, and the release comes at the last moved position, so the
    // whole travel is 30 pixels.
    ws.InjectMouseMove(w, x, y);
    ws.InjectMouseButton(w, mbLeft, true, x, y);
    ws.InjectMouseMove(w, x + 15, y);
    ws.InjectMouseMove(w, x + 30, y);
    ws.InjectMouseButton(w, mbLeft, false, x + 30, y);
    gui::Settle();
    EXPECT_NEAR(grid->ColumnByIndex(0)->Width(), before + 30, 2.f);
    // The second header item starts where the first column ends, so its left edge equals the first
    // column's new width.
    EXPECT_NEAR(header->GetItem(1)->Position()->X(), before + 30, 2.f);

    // The second header item dragged onto the first: its column moves to the front.
    TvgColumn* valueColumn = grid->ColumnByIndex(1);
    int sx = 0, sy = 0, tx = 0, ty = 0;
    // Both centres are read after the resize, which shifted the second item to the right.
    ASSERT_TRUE(gui::CentreOf(*scene, *header->GetItem(1), sx, sy));
    ASSERT_TRUE(gui::CentreOf(*scene, *header->GetItem(0), tx, ty));
    ws.InjectMouseMove(w, sx, sy);
    ws.InjectMouseButton(w, mbLeft, true, sx, sy);
    for (int step = 1; step <= 4; ++step) {
        // Goes a quarter of the way each time: from 200 to 80 the stops are 170, 140, 110 and 80.
        // Settling after each lets the header follow the drag before the next move.
        ws.InjectMouseMove(w, sx + (tx - sx) * step / 4, sy);
        gui::Settle();
    }
    ws.InjectMouseButton(w, mbLeft, false, tx, ty);
    ASSERT_TRUE(gui::WaitFor([&] { return grid->ColumnByIndex(0) == valueColumn; }));
    EXPECT_EQ(header->GetItem(0)->Text(), "Value");
    EXPECT_EQ(grid->ColumnIndex(), 0);  // the current column moved with its item
    // The edited value moved with its column.
    auto* moved = dynamic_cast<TvgTextCell*>(grid->ColumnByIndex(0)->CellControlByRow(2));
    ASSERT_NE(moved, nullptr);
    // The text was stored under column 1, row 2, and the test never re-keys the map; it must now
    // appear in the column at index 0.
    EXPECT_EQ(moved->Text(), "42");
    // The result is not checked: the wait only keeps a half-finished animation out of the saved
    // picture.
    gui::WaitFor(gui::AnimationsAtRest);
    gui::SaveScenePng(*scene, gui::ArtefactDir() / "grid-on-screen.png");
}

}  // namespace
