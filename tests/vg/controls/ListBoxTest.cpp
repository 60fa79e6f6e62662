// The list box: what OnChange reports for each way the selection moves, the keyboard, the layout
// of rows and columns, highlights, alternating rows, scrolling into view, drag reordering, check
// boxes and the string list box.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>

#include "ControlsSupport.h"
#include "ListSupport.h"
#include "vg_boxes.h"
#include "vg_effects.h"
#include "vg_filter_pixbuf.h"
#include "vg_registration.h"
#include "vg_text_image.h"

namespace {

class ListBox : public ListFixture {
protected:
    TvgListBox* MakeList(int N, float W = 120, float H = 100)
    {
        auto* list = Make<TvgListBox>(0, 0, W, H);
        std::vector<std::string> texts;
        for (int i = 0; i < N; ++i)
            texts.push_back("i" + std::to_string(i));
        items = Fill(list, texts);
        return list;
    }
    std::vector<TvgListBoxItem*> items;
};

TEST_F(ListBox, ChangeEventsFollowEachWayTheSelectionMoves)
{
    struct Case {
        const char* name;
        bool multiSelect;
        std::function<void(TvgListBox*, std::vector<TvgListBoxItem*>&)> before, act;
        const char* events;
        int itemIndex;
    };
    auto none = [](TvgListBox*, std::vector<TvgListBoxItem*>&) {};
    const Case cases[] = {
        {"move from 0 to 2", false, [](auto* l, auto&) { l->SetItemIndex(0); },
         [](auto* l, auto&) { l->SetItemIndex(2); }, "nil,i2", 2},
        {"same index again", false, [](auto* l, auto&) { l->SetItemIndex(2); },
         [](auto* l, auto&) { l->SetItemIndex(2); }, "", 2},
        {"first selection", false, none, [](auto* l, auto&) { l->SetItemIndex(1); }, "i1", 1},
        {"cleared to -1", false, [](auto* l, auto&) { l->SetItemIndex(1); },
         [](auto* l, auto&) { l->SetItemIndex(-1); }, "nil,nil", -1},
        {"item selects itself", false, none, [](auto*, auto& it) { it[3]->SetIsSelected(true); }, "i3", 3},
        {"Clear, single select", false, [](auto* l, auto&) { l->SetItemIndex(3); }, [](auto* l, auto&) { l->Clear(); },
         "", -1},
        {"Clear, multi select", true, [](auto* l, auto&) { l->SetItemIndex(3); }, [](auto* l, auto&) { l->Clear(); },
         "", 0},
        {"selected item freed", false, [](auto* l, auto&) { l->SetItemIndex(3); },
         [](auto*, auto& it) { delete it[3]; }, "nil", -1},
        {"item above freed", false, [](auto* l, auto&) { l->SetItemIndex(3); }, [](auto*, auto& it) { delete it[1]; },
         "", 2},
        {"index without item", false, none, [](auto* l, auto&) { l->SetItemIndex(9); }, "nil", 9},
        {"Clear, then a first selection", false, [](auto* l, auto&) { l->SetItemIndex(3); },
         [](auto* l, auto&) {
             l->Clear();
             Fill(l, {"n0", "n1"});
             l->SetItemIndex(0);
         },
         "n0", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TvgListBox* list = MakeList(5);
        list->SetMultiSelect(c.multiSelect);
        c.before(list, items);
        ChangeLog log;
        log.Attach(list);
        c.act(list, items);
        EXPECT_EQ(log.text, c.events);
        EXPECT_EQ(list->ItemIndex(), c.itemIndex);
        delete list;
    }
}

TEST_F(ListBox, MovingTheSelectionDeselectsTheOldItem)
{
    TvgListBox* list = MakeList(3);
    list->SetItemIndex(0);
    list->SetItemIndex(2);
    EXPECT_FALSE(items[0]->IsSelected());
    EXPECT_TRUE(items[2]->IsSelected());
    EXPECT_EQ(list->Selected(), items[2]);
}

TEST_F(ListBox, AnIndexSetBeforeItemsExistIsHighlightedAtTheNextLayout)
{
    auto* list = Make<TvgListBox>(0, 0, 120, 100);
    list->SetItemIndex(0);
    ChangeLog log;
    log.Attach(list);
    list->BeginUpdate();
    items = Fill(list, {"a", "b"});
    list->EndUpdate();
    EXPECT_TRUE(items[0]->IsSelected());
    EXPECT_EQ(log.text, "");
}

// A fill in one update is laid out once at its end: the bar it brings takes its room before the
// rows are placed, so every row fits beside it.
TEST_F(ListBox, AFillInOneUpdateShowsTheBarAndFitsTheRowsBesideIt)
{
    auto* list = Make<TvgListBox>(0, 0, 120, 100);
    list->BeginUpdate();
    std::vector<TvgListBoxItem*> rows = Fill(list, 40, 20);
    list->EndUpdate();
    auto* strings = Make<TvgStringListBox>(0, 0, 120, 100);
    strings->BeginUpdate();
    for (int i = 0; i < 40; ++i)
        strings->Items().Add("s" + std::to_string(100 + i));
    strings->EndUpdate();
    for (TvgListBox* box : {static_cast<TvgListBox*>(list), static_cast<TvgListBox*>(strings)}) {
        ASSERT_TRUE(box->VScrollBar()->Visible());
        const float view = box->ContentLayout()->Width();
        EXPECT_LT(view, 116);  // narrowed by the bar
        TvgVisualObject* last = box->ItemByIndex(39);
        ASSERT_NE(last, nullptr);
        EXPECT_FLOAT_EQ(box->ItemByIndex(0)->Width(), view);
        EXPECT_FLOAT_EQ(last->Width(), view);
        EXPECT_FLOAT_EQ(box->VScrollBar()->Max(), last->Position()->Y() + last->Height());
    }
}

// The rows' places and the bar right after each change, made inside an update or alone (a change
// alone lays the list out at once); and a bar that takes its room from a list of columns leaves
// fewer columns, whose rows the bar then reaches to the end of.
TEST_F(ListBox, RowsAndTheBarStandRightAfterEachChangeInsideAndOutsideAnUpdate)
{
    struct Case {
        const char* name;
        int before;
        std::function<void(TvgListBox*, std::vector<TvgListBoxItem*>&)> change;
        int after;
    };
    const Case cases[] = {
        {"filled", 0, [](auto* l, auto&) { Fill(l, 12, 20); }, 12},
        {"one added at the end", 12, [](auto* l, auto&) { Fill(l, 1, 20); }, 13},
        {"one taken from the middle", 12, [](auto*, auto& rows) { delete rows[5]; }, 11},
        {"all but two taken", 12,
         [](auto*, auto& rows) {
             for (int i = 2; i < 12; ++i)
                 delete rows[i];
         },
         2},
        {"a short list grown past the view", 2, [](auto* l, auto&) { Fill(l, 10, 20); }, 12},
    };
    for (const Case& c : cases)
        for (bool inUpdate : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (inUpdate ? " in an update" : " alone"));
            auto* list = Make<TvgListBox>(0, 0, 120, 100);
            std::vector<TvgListBoxItem*> rows = Fill(list, c.before, 20);
            if (inUpdate)
                list->BeginUpdate();
            c.change(list, rows);
            if (inUpdate)
                list->EndUpdate();
            ASSERT_EQ(list->Count(), c.after);
            TvgVisualObject* layout = list->ContentLayout();
            const bool bar = 20.0f * float(c.after) > layout->Height();
            EXPECT_EQ(list->VScrollBar()->Visible(), bar);
            if (bar) {
                EXPECT_FLOAT_EQ(list->VScrollBar()->Max(), 20.0f * float(c.after));
            }
            for (int i = 0; i < c.after; ++i) {
                TvgVisualObject* r = list->ItemByIndex(i);
                EXPECT_FLOAT_EQ(r->Position()->Y(), 20.0f * float(i)) << i;
                EXPECT_FLOAT_EQ(r->Width(), layout->Width()) << i;
            }
            delete list;
        }

    // Three columns of 40 fit beside no bar; the bar those rows need leaves room for two.
    auto* columns = Make<TvgListBox>(0, 0, 130, 100);
    columns->SetItemWidth(40);
    columns->BeginUpdate();
    Fill(columns, 30, 20);
    columns->EndUpdate();
    ASSERT_TRUE(columns->VScrollBar()->Visible());
    const float view = columns->ContentLayout()->Width();
    ASSERT_LT(view, 120);
    EXPECT_EQ(columns->Columns(), 2);
    EXPECT_FLOAT_EQ(columns->VScrollBar()->Max(), 20 * 15);
    EXPECT_FLOAT_EQ(columns->ItemByIndex(29)->Position()->Y(), 20 * 14);
}

// A string list box's rows carry the list's settings, whatever order they are given in.
TEST_F(ListBox, StringRowsCarryTheListsSettings)
{
    auto* list = Make<TvgStringListBox>(0, 0, 120, 100);
    list->SetAutoTranslate(false);
    list->SetItemHeight(25);
    list->SetTextAlign(vgTextAlignFar);
    list->SetItemResource("hudlistboxitemstyle");
    list->Font().SetSize(14);
    list->BeginUpdate();
    for (const char* s : {"c", "a", "b"})
        list->Items().Add(s);
    list->EndUpdate();
    ASSERT_EQ(list->Count(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        auto* row = dynamic_cast<TvgListBoxItem*>(list->ItemByIndex(i));
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->Text(), std::string(1, char('a' + i)));
        EXPECT_EQ(row->Parent(), list->Content());
        EXPECT_EQ(row->Owner(), list);
        EXPECT_FLOAT_EQ(row->Height(), 25);
        EXPECT_FLOAT_EQ(row->Position()->Y(), 25.0f * float(i));
        EXPECT_EQ(row->TextAlign(), vgTextAlignFar);
        EXPECT_FLOAT_EQ(row->Font().Size(), 14);
        EXPECT_EQ(row->Resource(), "hudlistboxitemstyle");
        EXPECT_TRUE(row->Locked());
        EXPECT_FALSE(row->Stored());
        EXPECT_FALSE(row->AutoTranslate());
        EXPECT_TRUE(row->NeedResource());  // styled when first painted
        row->ApplyResource();
        auto* text = dynamic_cast<TvgText*>(row->FindResource("text"));
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->Text(), row->Text());
        EXPECT_EQ(text->HorzTextAlign(), vgTextAlignFar);
        EXPECT_FLOAT_EQ(text->Font().Size(), 14);
    }
}

// Rows made in one update are whole objects all the same: found by name, held weakly across
// their end, styled with their parts, in the order they came; rows taken out or cleared within the
// update leave no gap and no stale place behind.
TEST_F(ListBox, RowsMadeInAnUpdateAreWholeObjectsAndRemovalsWithinItLeaveNoGap)
{
    auto* strings = Make<TvgStringListBox>(0, 0, 120, 100);
    strings->BeginUpdate();
    for (int i = 0; i < 30; ++i)
        strings->Items().Add("s" + std::to_string(100 + i));
    strings->EndUpdate();
    ASSERT_EQ(strings->Count(), 30);
    auto* row = dynamic_cast<TvgListBoxItem*>(strings->ItemByIndex(7));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->Text(), "s107");
    EXPECT_EQ(row->GetIndex(), 7);
    row->SetName("Seventh");
    EXPECT_EQ(strings->FindComponent("Seventh"), row);
    row->ApplyResource();
    auto* text = dynamic_cast<TvgText*>(row->FindResource("text"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->Text(), "s107");
    TWeakRef<TvgListBoxItem> held(row);
    strings->Items().Delete(7);  // rebuilds: the old row goes
    EXPECT_EQ(held.Get(), nullptr);
    EXPECT_EQ(dynamic_cast<TvgListBoxItem*>(strings->ItemByIndex(7))->Text(), "s108");

    struct Case {
        const char* name;
        std::function<void(TvgListBox*, std::vector<TvgListBoxItem*>&)> inUpdate;
        int count;
        bool bar;
    };
    const Case cases[] = {
        {"one removed", [](auto*, auto& rows) { delete rows[5]; }, 39, true},
        {"cleared", [](auto* l, auto&) { l->Clear(); }, 0, false},
        {"cleared and filled again",
         [](auto* l, auto&) {
             l->Clear();
             Fill(l, 8, 20);
         },
         8, true},
        {"cleared and filled short",
         [](auto* l, auto&) {
             l->Clear();
             Fill(l, 3, 20);
         },
         3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* list = Make<TvgListBox>(0, 0, 120, 100);
        list->BeginUpdate();
        std::vector<TvgListBoxItem*> rows = Fill(list, 40, 20);
        c.inUpdate(list, rows);
        list->EndUpdate();
        ASSERT_EQ(list->Count(), c.count);
        EXPECT_EQ(list->VScrollBar()->Visible(), c.bar);
        const float view = list->ContentLayout()->Width();
        for (int i = 0; i < c.count; ++i) {
            TvgVisualObject* r = list->ItemByIndex(i);
            EXPECT_FLOAT_EQ(r->Position()->Y(), 20.0f * float(i)) << i;
            EXPECT_FLOAT_EQ(r->Width(), view) << i;
        }
        if (c.bar) {
            EXPECT_FLOAT_EQ(list->VScrollBar()->Max(), 20.0f * float(c.count));
        }
        delete list;
    }
}

// A child that keeps its own height against the list's row height: the rows stand where it
// puts them, and the bar reaches the last row's end.
TEST_F(ListBox, AChildRefusingTheRowHeightStillGetsTheBarRight)
{
    struct Stubborn : TvgListBoxItem {
        using TvgListBoxItem::TvgListBoxItem;
        void SetHeight(float) override {}
    };
    auto* list = Make<TvgListBox>(0, 0, 120, 100);
    list->SetItemHeight(10);
    list->BeginUpdate();
    Fill(list, 4, 10);
    auto* tall = new Stubborn(nullptr);
    tall->SetBounds(0, 0, 50, 200);
    list->AddObject(tall);
    list->EndUpdate();
    ASSERT_TRUE(list->VScrollBar()->Visible());
    EXPECT_FLOAT_EQ(tall->Position()->Y(), 40);
    EXPECT_FLOAT_EQ(tall->Height(), 200);
    EXPECT_FLOAT_EQ(list->VScrollBar()->Max(), 240);
    EXPECT_FLOAT_EQ(tall->Width(), list->ContentLayout()->Width());
}

TEST_F(ListBox, KeysAndFirstLettersMoveTheIndex)
{
    struct Case {
        std::vector<std::string> texts;
        int columns, start;
        uint16_t key;
        char32_t ch;
        int expected;
    };
    const Case cases[] = {
        {{"apple", "Banana", "berry"}, 1, -1, 0, U'b', 1},
        {{"apple", "Banana", "berry"}, 1, 0, 0, U'x', 0},
        {{"apple", "Banana", "", "Zeta"}, 1, 0, 0, U'Z', 3},
        {{"0", "1", "2", "3", "4", "5", "6"}, 3, 0, 35, 0, 4},  // End: Count - Columns
        {{"0", "1"}, 3, 1, 35, 0, 0},                           // End with fewer items than columns
        {{"0", "1", "2", "3", "4", "5", "6"}, 1, 3, 36, 0, 0},  // Home
        {{"0", "1", "2", "3", "4", "5", "6"}, 3, 5, 40, 0, 6},  // Down past the end stops at the last
        {{"0", "1", "2", "3", "4", "5", "6"}, 3, 1, 38, 0, 0},  // Up above the start stops at 0
        {{"0", "1", "2", "3", "4", "5", "6"}, 3, 4, 38, 0, 1},  // Up by a row
        {{"0", "1", "2"}, 1, 0, 37, 0, 0},                      // Left at the start
        {{"0", "1", "2"}, 1, 2, 39, 0, 2},                      // Right at the end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "key " << c.key << " char " << char(c.ch) << " start " << c.start);
        auto* list = Make<TvgListBox>(0, 0, 120, 200);
        Fill(list, c.texts);
        list->SetColumns(c.columns);
        list->SetItemIndex(c.start);
        uint16_t key = c.key;
        char32_t ch = c.ch;
        list->KeyDown(key, ch, 0);
        EXPECT_EQ(list->ItemIndex(), c.expected);
        EXPECT_EQ(ch, 0u);  // a typed character is consumed, matched or not
        if (c.key) {
            EXPECT_EQ(key, 0);
        }
        delete list;
    }
}

TEST_F(ListBox, RowsAndColumnsAreLaidOutInTheContentArea)
{
    // The content area is the box less its 2-unit frame: 860 wide.
    auto* list = Make<TvgListBox>(0, 0, 864, 300);
    std::vector<TvgListBoxItem*> its = Fill(list, 6, 30);
    for (auto* it : its)
        it->Padding()->SetRect(vgRect(3, 2, 5, 2));
    list->SetItemWidth(211);
    EXPECT_EQ(list->ContentLayout()->Width(), 860);
    EXPECT_EQ(list->Columns(), 4);
    EXPECT_FLOAT_EQ(its[0]->Width(), 211 - 8);
    EXPECT_FLOAT_EQ(its[1]->Position()->X(), 211 + 3);
    EXPECT_FLOAT_EQ(its[4]->Position()->Y(), 34 + 2);  // second row under the first, padding inside

    // Without a fixed width one column fills the area; rows as tall as their tallest item.
    auto* plain = Make<TvgListBox>(0, 0, 124, 200);
    std::vector<TvgListBoxItem*> rows = Fill(plain, 3, 20);
    rows[1]->SetHeight(26);
    plain->SetColumns(2);
    EXPECT_FLOAT_EQ(rows[0]->Width(), 60);
    EXPECT_FLOAT_EQ(rows[0]->Height(), 26);  // one row with item 1
    EXPECT_FLOAT_EQ(rows[2]->Position()->Y(), 26);
}

TEST_F(ListBox, HorizontalListsFillColumnsFromTheTop)
{
    auto* list = Make<TvgHorzListBox>(0, 0, 300, 64);
    std::vector<TvgListBoxItem*> its = Fill(list, 5);
    list->SetItemHeight(30);
    list->SetItemWidth(70);
    // 60 units of height hold two items per column.
    EXPECT_EQ(list->Columns(), 2);
    EXPECT_FLOAT_EQ(its[1]->Position()->Y(), 30);
    EXPECT_FLOAT_EQ(its[2]->Position()->X(), 70);
    EXPECT_FLOAT_EQ(its[4]->Position()->X(), 140);
}

TEST_F(ListBox, AdjacentSelectedItemsShareOneHighlightShownOnlyWithFocus)
{
    TvgListBox* list = MakeList(6, 120, 200);
    list->SetMultiSelect(true);
    list->SetFocus();
    for (int i : {0, 1, 2, 4})
        items[size_t(i)]->SetIsSelected(true);
    ASSERT_NE(list->SelectionPart(), nullptr);
    int shown = 0;
    for (TvgVisualObject* s : list->Selections())
        shown += s->Visible();
    EXPECT_EQ(shown, 2);
    EXPECT_FLOAT_EQ(list->Selections()[0]->Height(), 3 * 19);
    EXPECT_FALSE(list->SelectionPart()->Visible());

    scene.SetFocused(nullptr);
    for (TvgVisualObject* s : list->Selections())
        EXPECT_FALSE(s->Visible());
}

TEST_F(ListBox, MultiSelectByMouseWithCtrlAndShift)
{
    TvgListBox* list = MakeList(6, 120, 200);
    list->SetMultiSelect(true);
    auto click = [&](int i, TShiftState shift) {
        const float y = items[size_t(i)]->Position()->Y() + 2 + 5;  // the content starts 2 down
        list->MouseDown(mbLeft, shift, 20, y);
        list->MouseUp(mbLeft, shift, 20, y);
    };
    auto selected = [&] {
        std::string s;
        for (auto* it : items)
            s += it->IsSelected() ? '1' : '0';
        return s;
    };
    click(1, 0);
    EXPECT_EQ(selected(), "010000");
    click(4, ssShift);
    EXPECT_EQ(selected(), "011110");
    click(2, ssCtrl);
    EXPECT_EQ(selected(), "010110");
    click(5, 0);
    EXPECT_EQ(selected(), "000001");
    EXPECT_EQ(list->ItemIndex(), 5);

    // Dragging with the button held selects the range from the pressed item; a move without the
    // button after the release changes nothing.
    auto y = [&](int i) { return items[size_t(i)]->Position()->Y() + 2 + 5; };
    list->MouseDown(mbLeft, ssLeft, 20, y(3));
    list->MouseMove(ssLeft, 20, y(1), 0, y(1) - y(3));
    EXPECT_EQ(selected(), "011100");
    list->MouseMove(ssLeft, 20, y(0), 0, y(0) - y(1));
    EXPECT_EQ(selected(), "111100");
    list->MouseUp(mbLeft, 0, 20, y(0));
    list->MouseMove(0, 20, y(5), 0, y(5) - y(0));
    EXPECT_EQ(selected(), "111100");
    EXPECT_EQ(list->ItemIndex(), 0);
}

TEST_F(ListBox, ClickingAnItemSelectsItAndFiresItsOnClick)
{
    TvgListBox* list = MakeList(4);
    int clicks = 0;
    items[2]->OnClick = [&](TPersistent* Sender) { clicks += Sender == items[2]; };
    list->MouseDown(mbLeft, 0, 20, 2 + 2 * 19 + 5);
    list->MouseUp(mbLeft, 0, 20, 2 + 2 * 19 + 5);
    EXPECT_EQ(list->ItemIndex(), 2);
    EXPECT_EQ(clicks, 1);
}

TEST_F(ListBox, APressOnTheSelectedItemStartsADragWithAPictureOfTheList)
{
    TvgListBox* list = MakeList(3);
    list->SetItemIndex(1);
    const float y = 2 + 19 + 5;
    list->MouseDown(mbLeft, 0, 20, y);  // without AllowDrag: nothing
    list->MouseUp(mbLeft, 0, 20, y);
    EXPECT_EQ(scene.dragImage.X, 0);
    list->SetAllowDrag(true);
    EXPECT_TRUE(list->DragDisableHighlight());
    list->MouseDown(mbLeft, 0, 20, y);
    list->MouseUp(mbLeft, 0, 20, y);
    EXPECT_EQ(scene.dragImage.X, 120);
    EXPECT_EQ(scene.dragImage.Y, 100);
}

TEST_F(ListBox, WithMouseTrackingATapSelectsAndADragOnlyScrolls)
{
    TvgListBox* list = MakeList(20);
    list->SetMouseTracking(true);
    list->SetAnimated(false);
    const float y = 2 + 2 * 19 + 5;
    list->MouseDown(mbLeft, ssLeft, 20, y);
    EXPECT_EQ(list->ItemIndex(), -1);  // a press alone selects nothing while tracking
    list->MouseUp(mbLeft, 0, 20, y);
    EXPECT_EQ(list->ItemIndex(), 2);
    list->MouseDown(mbLeft, ssLeft, 20, y);
    list->MouseMove(ssLeft, 20, y - 30, 0, -30);
    list->MouseUp(mbLeft, 0, 20, y - 30);
    EXPECT_EQ(list->ItemIndex(), 2);
    EXPECT_FLOAT_EQ(list->VScrollBar()->Value(), 30);
}

TEST_F(ListBox, AlternatingRowsShadeOddRowsOnly)
{
    struct Case {
        int n;
        std::vector<bool> shaded;
    };
    const Case cases[] = {{3, {false, true, false}}, {4, {false, true, false, true}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        root.DeleteChildren();
        auto* list = Make<TvgListBox>(10, 10, 120, 100);
        Fill(list, c.n, 20);
        list->SetAlternatingRowBackground(true);
        list->OddFill().SetSolidColor(0xFFFF0000);
        scene.PaintAll();
        for (int r = 0; r < c.n; ++r) {
            // Row r spans 20 units from the content's top (2 inside the box); sample its middle.
            const uint32_t px = scene.bitmap->GetPixels(10 + 100, 10 + 2 + r * 20 + 10);
            EXPECT_EQ(Red(px) > 200 && Green(px) < 60, c.shaded[size_t(r)]) << "row " << r;
        }
    }
}

TEST_F(ListBox, SelectingAnItemOutOfViewScrollsItIn)
{
    TvgListBox* list = MakeList(20, 120, 104);  // a 100-unit view: five rows and a bit
    items[7]->Padding()->SetRect(vgRect(0, 1, 0, 2));
    list->Realign();
    list->SetItemIndex(7);
    TvgScrollBar* v = list->VScrollBar();
    ASSERT_TRUE(v->Visible());
    // The bottom of item 7 and its padding at the bottom of the view.
    const float bottom = items[7]->Position()->Y() + 1 + 2 + items[7]->Height();
    EXPECT_FLOAT_EQ(v->Value(), bottom - 100);
    list->SetItemIndex(1);
    EXPECT_FLOAT_EQ(v->Value(), items[1]->Position()->Y());
}

TEST_F(ListBox, AHorizontalListScrollsTheSelectedColumnIntoView)
{
    auto* list = Make<TvgHorzListBox>(0, 0, 150, 64);
    std::vector<TvgListBoxItem*> its = Fill(list, 12);
    list->SetItemHeight(30);
    list->SetItemWidth(70);
    list->Realign();
    TvgScrollBar* h = list->HScrollBar();
    ASSERT_NE(h, nullptr);
    ASSERT_TRUE(h->Visible());
    list->SetItemIndex(11);  // the last column, far right of the view
    const float right = list->Content()->Position()->X() + its[11]->Position()->X() + its[11]->Width();
    EXPECT_GT(h->Value(), 0);
    EXPECT_LE(right, list->ContentLayout()->Position()->X() + list->ContentLayout()->Width() + 0.01f);
    list->SetItemIndex(0);
    EXPECT_FLOAT_EQ(h->Value(), 0);
}

TEST_F(ListBox, AChildTakingFocusSelectsItsItemAlone)
{
    TvgListBox* list = MakeList(4, 120, 200);
    list->SetMultiSelect(true);
    list->SelectAll();
    auto* box = new TvgCheckBox(nullptr);
    box->SetBounds(40, 0, 60, 19);
    items[2]->AddObject(box);
    box->SetFocus();
    EXPECT_EQ(list->ItemIndex(), 2);
    std::string selected;
    for (auto* it : items)
        selected += it->IsSelected() ? '1' : '0';
    EXPECT_EQ(selected, "0010");
}

TEST_F(ListBox, DroppingAnItemOnAnotherSwapsThemUnlessRefused)
{
    for (bool refuse : {true, false}) {
        SCOPED_TRACE(refuse);
        root.DeleteChildren();
        TvgListBox* list = MakeList(3);
        list->SetAllowDrag(true);
        list->SetItemIndex(0);
        if (refuse)
            list->OnDragChange = [](TvgListBoxItem*, TvgListBoxItem*, bool& Allow) { Allow = false; };
        TvgDragObject data;
        data.Source = items[0];
        const TvgPoint onItem2 = vgPoint(20, 2 + 2 * 19 + 5);
        bool accept = false;
        list->DragOver(data, onItem2, accept);
        EXPECT_TRUE(accept);
        list->DragDrop(data, onItem2);
        EXPECT_EQ(list->ItemByIndex(0), refuse ? items[0] : items[2]);
        EXPECT_EQ(list->ItemIndex(), refuse ? 0 : 2);  // the index follows the selected item
        EXPECT_EQ(list->Selected(), items[0]);
    }
}

TEST_F(ListBox, ACheckBoxChangeSelectsTheItemAndIsReported)
{
    TvgListBox* list = MakeList(3);
    list->SetShowCheckboxes(true);
    for (auto* it : items)
        it->ApplyResource();
    ASSERT_NE(items[1]->CheckPart(), nullptr);
    EXPECT_TRUE(items[1]->CheckPart()->Visible());
    TPersistent* reported = nullptr;
    list->OnChangeCheck = [&](TPersistent* Sender) { reported = Sender; };
    items[1]->SetIsChecked(true);
    EXPECT_EQ(reported, items[1]);
    EXPECT_EQ(list->ItemIndex(), 1);
    EXPECT_TRUE(list->IsFocused());
    list->SetShowCheckboxes(false);
    EXPECT_FALSE(items[1]->CheckPart()->Visible());
}

TEST_F(ListBox, SortedListsOrderTheirItems)
{
    TvgListBox* list = MakeList(0);
    Fill(list, {"pear", "Apple", "fig"});
    list->SetSorted(true);
    EXPECT_EQ(static_cast<TvgListBoxItem*>(list->ItemByIndex(0))->Text(), "Apple");
    EXPECT_EQ(static_cast<TvgListBoxItem*>(list->ItemByIndex(2))->Text(), "pear");
    list->OnCompare = [](TvgListBoxItem* a, TvgListBoxItem* b) {
        return int(a->Text().size()) - int(b->Text().size());
    };
    list->Realign();
    EXPECT_EQ(static_cast<TvgListBoxItem*>(list->ItemByIndex(0))->Text(), "fig");
}

TEST_F(ListBox, DataIsTheSelectedText)
{
    TvgListBox* list = MakeList(3);
    EXPECT_EQ(list->GetData().ToString(), "");
    list->SetData(TVariant(std::string("lost")));  // nothing selected: nothing written
    list->SetItemIndex(1);
    EXPECT_EQ(list->GetData().ToString(), "i1");
    list->SetData(TVariant(std::string("renamed")));
    EXPECT_EQ(items[1]->Text(), "renamed");
}

TEST_F(ListBox, StringListsShowTheirStringsSorted)
{
    auto* list = Make<TvgStringListBox>(0, 0, 120, 100);
    list->Items().Add("b");
    list->Items().Add("a");
    list->Realign();
    ASSERT_EQ(list->Count(), 2);
    EXPECT_EQ(static_cast<TvgListBoxItem*>(list->ItemByIndex(0))->Text(), "a");
    EXPECT_EQ(list->Items().Get(0), "a");
    EXPECT_EQ(list->Items().Get(1), "b");
    EXPECT_FLOAT_EQ(list->ItemByIndex(1)->Height(), 19);
    list->SetItemIndex(1);
    EXPECT_EQ(list->GetData().ToString(), "b");
    // A string written through the data replaces it and the items follow, still in order.
    list->SetData(TVariant(std::string("0")));
    list->Realign();
    EXPECT_EQ(static_cast<TvgListBoxItem*>(list->ItemByIndex(0))->Text(), "0");
}

// A long list keeps looks only for the items near the view: those far off give theirs back and
// take them again, unchanged, when they come back. The item objects stay (a page may hold one),
// and what happens to them while they have no looks (selected, checked, renamed) shows on return.
TEST_F(ListBox, ItemsFarOffScreenReleaseTheirLooksAndReturnAsTheyWere)
{
    TvgListBox* list = MakeList(300, 120, 100);
    for (TvgListBoxItem* item : items)
        item->SetReleasableLooks(true);
    list->SetMultiSelect(true);
    list->SetHideSelectionUnfocused(false);
    list->SetShowCheckboxes(true);
    items[3]->SetIsChecked(true);
    list->SelectRange(items[1], items[2]);
    list->SetFocus();  // a check box changed by code focuses its list: the same ring throughout
    TvgScrollBar* v = list->VScrollBar();
    ASSERT_TRUE(v->Visible());
    auto picture = [&] {
        scene.PaintAll();
        queue.Advance(1000);  // check marks and highlights come to rest
        scene.PaintAll();
        std::vector<uint32_t> px;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 120; ++x)
                px.push_back(scene.Pixel(x, y));
        return px;
    };
    const std::vector<uint32_t> first = picture();
    TvgFilterPixbuf().SaveToFile((TempDir() / "list-before-release.png").string(), *scene.bitmap, "");
    ASSERT_NE(items[3]->ResourceLink(), nullptr);
    ASSERT_NE(items[3]->CheckPart(), nullptr);

    // Scrolled through page by page: the styled items stay a few pages' worth.
    size_t most = 0;
    for (float at = 0; at <= v->Max(); at += v->ViewportSize()) {
        v->SetValue(at);
        scene.PaintAll();
        most = std::max(most, list->StyledItems().size());
    }
    EXPECT_LE(most, size_t(40));
    EXPECT_EQ(items[3]->ResourceLink(), nullptr);
    EXPECT_EQ(items[3]->CheckPart(), nullptr);
    EXPECT_NE(items[299]->ResourceLink(), nullptr);

    // Changed while released: the selection reaches released items, the page's object still works.
    list->SelectRange(items[1], items[3]);
    items[4]->SetText("renamed");
    items[3]->SetIsChecked(false);
    EXPECT_TRUE(items[3]->IsSelected());

    v->SetValue(0);
    const std::vector<uint32_t> back = picture();
    EXPECT_NE(items[3]->ResourceLink(), nullptr);
    ASSERT_NE(items[3]->CheckPart(), nullptr);
    EXPECT_FALSE(items[3]->CheckPart()->IsChecked());
    EXPECT_TRUE(items[3]->CheckPart()->Visible());
    TvgFilterPixbuf().SaveToFile((TempDir() / "list-after-release.png").string(), *scene.bitmap, "");

    // Back to the first picture once the changes are undone: the looks are the same as before.
    items[3]->SetIsChecked(true);
    list->SelectRange(items[1], items[2]);
    items[4]->SetText("i4");
    EXPECT_EQ(picture(), first);
    TvgFilterPixbuf().SaveToFile((TempDir() / "list-returned.png").string(), *scene.bitmap, "");
    EXPECT_NE(back, first);
}

// Items a page makes keep their looks however far they scroll: the page wires handlers on their
// parts and hides some, and a restyle would make none of that again. The string list's own rows
// (made from strings alone) are the ones given back.
TEST_F(ListBox, PageMadeItemsKeepWhatThePageDidToTheirParts)
{
    TvgListBox* list = MakeList(300, 120, 100);
    TvgScrollBar* v = list->VScrollBar();
    ASSERT_TRUE(v->Visible());
    scene.PaintAll();
    TvgVisualObject* text = dynamic_cast<TvgVisualObject*>(items[0]->FindResource("text"));
    ASSERT_NE(text, nullptr);
    TvgObject* look = items[0]->ResourceLink();
    ASSERT_NE(look, nullptr);
    int clicks = 0;
    text->Tag = 7;
    text->OnClick = [&](TPersistent* Sender) { clicks += dynamic_cast<TvgObject*>(Sender)->Tag; };
    text->SetVisible(false);

    for (float at = 0; at <= v->Max(); at += v->ViewportSize()) {
        v->SetValue(at);
        scene.PaintAll();
    }
    EXPECT_TRUE(list->StyledItems().empty());
    v->SetValue(0);
    scene.PaintAll();

    ASSERT_EQ(items[0]->ResourceLink(), look);
    auto* part = dynamic_cast<TvgVisualObject*>(items[0]->FindResource("text"));
    ASSERT_EQ(part, text);
    EXPECT_FALSE(part->Visible());
    part->Click();
    EXPECT_EQ(clicks, 7);

    // The same scroll through a string list gives its rows' looks back and keeps a few pages' worth.
    auto* strings = Make<TvgStringListBox>(0, 0, 120, 100);
    strings->BeginUpdate();
    for (int i = 0; i < 300; ++i)
        strings->Items().Add("s" + std::to_string(i));
    strings->EndUpdate();
    TvgScrollBar* sv = strings->VScrollBar();
    ASSERT_TRUE(sv->Visible());
    size_t most = 0;
    for (float at = 0; at <= sv->Max(); at += sv->ViewportSize()) {
        sv->SetValue(at);
        scene.PaintAll();
        most = std::max(most, strings->StyledItems().size());
    }
    EXPECT_GT(most, size_t(0));
    EXPECT_LE(most, size_t(40));
    EXPECT_EQ(dynamic_cast<TvgListBoxItem*>(strings->ItemByIndex(0))->ResourceLink(), nullptr);
}

// A long list places, paints and highlights only the rows near the view on each scroll. What it
// passes over must stay right: every row's place on the screen follows the scroll (rows the test
// itself asked for their place while far off too), every row in view is painted, the highlight
// covers the selected rows in view, and a row the page moved out of the list's order is painted
// where it now stands.
TEST_F(ListBox, ALongListScrolledThroughKeepsEveryRowInPlaceAndPaintsWhatShows)
{
    for (const bool horizontal : {false, true}) {
        SCOPED_TRACE(horizontal ? "horizontal" : "vertical");
        TvgListBox* list = horizontal ? Make<TvgHorzListBox>(0, 0, 150, 64) : Make<TvgListBox>(0, 0, 120, 100);
        std::vector<TvgListBoxItem*> its = Fill(list, 300);
        for (TvgListBoxItem* it : its)
            it->SetReleasableLooks(true);
        if (horizontal) {
            list->SetItemHeight(30);
            list->SetItemWidth(70);
        }
        list->SetMultiSelect(true);
        list->SetHideSelectionUnfocused(false);
        list->SelectRange(its[100], its[140]);
        TvgScrollBar* bar = horizontal ? list->HScrollBar() : list->VScrollBar();
        ASSERT_NE(bar, nullptr);
        ASSERT_TRUE(bar->Visible());
        const auto meets = [](const TvgRect& a, const TvgRect& b) {
            return a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
        };
        int pages = 0, highlighted = 0;
        for (float at = 0; at <= bar->Max(); at += bar->ViewportSize() * 0.75f, ++pages) {
            bar->SetValue(at);
            scene.PaintAll();
            const TvgRect view = list->ContentLayout()->GetAbsoluteRect();
            TvgRect selected{};
            bool anySelected = false;
            for (size_t i = 0; i < its.size(); ++i) {
                TvgListBoxItem* it = its[i];
                const TvgPoint want =
                    list->Content()->LocalToAbsolute(vgPoint(it->Position()->X(), it->Position()->Y()));
                const TvgPoint got = it->LocalToAbsolute(vgPoint(0, 0));
                ASSERT_FLOAT_EQ(got.X, want.X) << "row " << i << " at " << at;
                ASSERT_FLOAT_EQ(got.Y, want.Y) << "row " << i << " at " << at;
                const TvgRect r = it->GetAbsoluteRect();
                if (!meets(r, view))
                    continue;
                ASSERT_NE(it->ResourceLink(), nullptr) << "row " << i << " in view unpainted at " << at;
                if (!it->IsSelected())
                    continue;
                selected = anySelected ? vgUnionRect(selected, r) : r;
                anySelected = true;
            }
            if (!anySelected)
                continue;
            ++highlighted;
            bool covered = false;
            for (TvgVisualObject* h : list->Selections()) {
                const TvgRect hr = h->GetAbsoluteRect();
                covered =
                    covered || (h->Visible() && hr.Left <= selected.Left + 0.01f && hr.Top <= selected.Top + 0.01f &&
                                hr.Right >= selected.Right - 0.01f && hr.Bottom >= selected.Bottom - 0.01f);
            }
            EXPECT_TRUE(covered) << "selected rows in view without their highlight at " << at;
        }
        EXPECT_GT(pages, 20);
        EXPECT_GT(highlighted, 1);

        // Far off, the first row has no looks; moved into the view by the page, it is painted there.
        bar->SetValue(bar->Max() / 2);
        scene.PaintAll();
        ASSERT_EQ(its[0]->ResourceLink(), nullptr);
        if (horizontal)
            its[0]->Position()->SetX(bar->Value() + 10);
        else
            its[0]->Position()->SetY(bar->Value() + 10);
        scene.PaintAll();
        EXPECT_NE(its[0]->ResourceLink(), nullptr);
        EXPECT_TRUE(meets(its[0]->GetAbsoluteRect(), list->ContentLayout()->GetAbsoluteRect()));
        TvgFilterPixbuf().SaveToFile(
            (TempDir() / (horizontal ? "long-list-moved-row-h.png" : "long-list-moved-row.png")).string(),
            *scene.bitmap, "");
        delete list;
    }
}

// Rows of a string list take their looks in batches as they come into view, the style looked up
// once a batch. A style changed between passes reaches every row: those shown at the change, those
// that gave their looks back and take them again, and those never shown before.
TEST_F(ListBox, AChangedStyleReachesShownReleasedAndNewRows)
{
    auto* strings = Make<TvgStringListBox>(0, 0, 120, 100);
    strings->BeginUpdate();
    for (int i = 0; i < 300; ++i)
        strings->Items().Add("s" + std::to_string(i));
    strings->EndUpdate();
    TvgScrollBar* v = strings->VScrollBar();
    ASSERT_TRUE(v->Visible());
    auto row = [&](int i) { return dynamic_cast<TvgListBoxItem*>(strings->ItemByIndex(i)); };
    auto textColor = [&](int i) -> uint32_t {
        auto* text = dynamic_cast<TvgText*>(row(i)->FindResource("text"));
        return text ? text->Fill().GetSolidColor() : 0;
    };
    scene.PaintAll();
    const uint32_t before = textColor(0);
    ASSERT_NE(before, 0u);

    // The item style's text colour changed in the default style, read anew.
    std::string changed = vgDefaultStyleText();
    const size_t at = changed.find("'#FF1C2733'", changed.find("ResourceName = 'listboxitemstyle'"));
    ASSERT_NE(at, std::string::npos);
    changed.replace(at, 11, "'#FFC00000'");
    vgSetDefaultStyleSource([changed] { return changed; });
    root.UpdateResource();
    scene.PaintAll();
    EXPECT_EQ(textColor(0), 0xFFC00000u) << "a row shown at the change";

    v = strings->VScrollBar();  // the bars are parts of the list's own looks, made anew
    ASSERT_NE(v, nullptr);
    for (float y = 0; y <= v->Max(); y += v->ViewportSize()) {
        v->SetValue(y);
        scene.PaintAll();
    }
    ASSERT_EQ(row(0)->ResourceLink(), nullptr);
    EXPECT_EQ(textColor(299), 0xFFC00000u) << "a row at the end";
    v->SetValue(0);
    scene.PaintAll();
    EXPECT_EQ(textColor(0), 0xFFC00000u) << "a row that took its looks again";
}

// A row look holding a selection trigger (an animation, or an effect alone) fires it for the row's
// state whenever the row takes its looks: a new copy, and a copy taken again after a release.
TEST_F(ListBox, RowLooksWithSelectionTriggersFollowTheRowsStateWhenTaken)
{
    struct Case {
        const char* What;
        const char* Part;
        std::function<bool(TvgObject*)> Fired;  // the part as the selected row's trigger leaves it
    };
    const std::vector<Case> cases = {
        {"an animation",
         "    object TvgFloatAnimation\n      PropertyName = 'Opacity'\n      StartValue = 1\n"
         "      StopValue = 0.5\n      Duration = 0.2\n      Trigger = 'IsSelected=true'\n    end\n",
         [](TvgObject* p) { return dynamic_cast<IvgAnimation*>(p)->GetRunning(); }},
        {"an effect", "    object TvgGlowEffect\n      Trigger = 'IsSelected=true'\n    end\n",
         [](TvgObject* p) { return dynamic_cast<TvgEffect*>(p)->Enabled(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        std::string text = vgDefaultStyleText();
        const std::string head = "ResourceName = 'listboxitemstyle'\n";
        const size_t at = text.find("    object TvgCheckBox", text.find(head));
        ASSERT_NE(at, std::string::npos);
        text.insert(at, c.Part);
        vgSetDefaultStyleSource([text] { return text; });
        auto* list = MakeList(300);
        for (TvgListBoxItem* item : items)
            item->SetReleasableLooks(true);
        list->SetItemIndex(0);
        // The trigger's part, as the row holds it now; nullptr when the row has no looks.
        auto part = [&](int i) -> TvgObject* {
            TvgObject* look = dynamic_cast<TvgListBoxItem*>(list->ItemByIndex(i))->ResourceLink();
            return look && look->ChildrenCount() > 0 ? look->GetChild(0) : nullptr;
        };
        scene.PaintAll();
        ASSERT_NE(part(0), nullptr);
        ASSERT_NE(part(1), nullptr);
        EXPECT_TRUE(c.Fired(part(0))) << "the selected row, first shown";
        EXPECT_FALSE(c.Fired(part(1))) << "a row not selected";

        TvgScrollBar* v = list->VScrollBar();
        ASSERT_NE(v, nullptr);
        v->SetValue(v->Max());
        scene.PaintAll();
        ASSERT_EQ(part(0), nullptr) << "released far off";
        list->SetItemIndex(1);
        v->SetValue(0);
        scene.PaintAll();
        ASSERT_NE(part(1), nullptr);
        EXPECT_TRUE(c.Fired(part(1))) << "selected while released, taken again";
        EXPECT_FALSE(c.Fired(part(0))) << "deselected while released, taken again";
        root.DeleteChildren();
    }
}

// Looks that rows far off give back go to the rows coming into view instead of new copies. Each
// row shows its own text; a row given a text colour of its own passes it on to no other; and a
// style changed after rows gave their looks back and before the rows coming into view are painted
// reaches those rows.
TEST_F(ListBox, LooksPassedBetweenRowsShowOnlyEachRowsOwn)
{
    auto* strings = Make<TvgStringListBox>(0, 0, 120, 100);
    strings->BeginUpdate();
    for (int i = 0; i < 300; ++i)
        strings->Items().Add("s" + std::to_string(1000 + i));
    strings->EndUpdate();
    TvgScrollBar* v = strings->VScrollBar();
    ASSERT_TRUE(v->Visible());
    auto row = [&](int i) { return dynamic_cast<TvgListBoxItem*>(strings->ItemByIndex(i)); };
    auto text = [&](int i) { return dynamic_cast<TvgText*>(row(i)->FindResource("text")); };
    scene.PaintAll();
    ASSERT_NE(text(0), nullptr);
    const uint32_t styled = text(0)->Fill().GetSolidColor();
    row(1)->SetFontFill(TvgBrush(vgBrushSolid, 0xFF00A000));
    ASSERT_EQ(text(1)->Fill().GetSolidColor(), 0xFF00A000u);

    auto checkShown = [&](uint32_t colour, const char* when) {
        int shown = 0;
        for (int i = 0; i < strings->Count(); ++i) {
            if (!row(i)->ResourceLink() ||
                !vgRectsIntersect(row(i)->GetAbsoluteRect(), strings->ContentLayout()->GetAbsoluteRect()))
                continue;
            ++shown;
            ASSERT_NE(text(i), nullptr) << when << ", row " << i;
            EXPECT_EQ(text(i)->Text(), "s" + std::to_string(1000 + i)) << when << ", row " << i;
            if (i != 1) {
                EXPECT_EQ(text(i)->Fill().GetSolidColor(), colour) << when << ", row " << i;
            }
        }
        EXPECT_GT(shown, 4) << when;
    };
    for (float y = 0; y <= v->Max(); y += v->ViewportSize()) {
        v->SetValue(y);
        scene.PaintAll();
        checkShown(styled, "scrolled down");
    }
    ASSERT_EQ(row(1)->ResourceLink(), nullptr);

    // Scrolled back (the rows at the end give their looks back), restyled, then painted.
    v->SetValue(0);
    std::string changed = vgDefaultStyleText();
    const size_t at = changed.find("'#FF1C2733'", changed.find("ResourceName = 'listboxitemstyle'"));
    ASSERT_NE(at, std::string::npos);
    changed.replace(at, 11, "'#FFC00000'");
    vgSetDefaultStyleSource([changed] { return changed; });
    root.UpdateResource();
    scene.PaintAll();
    checkShown(0xFFC00000u, "restyled between the release and the paint");
}

// A row taking its looks inside a pass that does not cover it (the pass redraws part of the list)
// asks for its area to be drawn; a row the pass covers asks for nothing, the pass draws it.
TEST_F(ListBox, RowsTakingLooksOutsideThePassAskForTheirArea)
{
    struct RecordingScene : TestScene {
        bool painting = false;
        std::vector<TvgRect> asked;
        void AddUpdateRect(const TvgRect& R) override
        {
            if (painting && !disableUpdate)
                asked.push_back(R);
            TestScene::AddUpdateRect(R);
        }
    } rec;
    rec.Resize(200, 200);
    TvgBackground top(nullptr);
    top.SetBounds(0, 0, 200, 200);
    rec.SetRoot(&top);
    auto* strings = new TvgStringListBox(nullptr);
    strings->SetBounds(0, 0, 120, 100);
    top.AddObject(strings);
    strings->ApplyResource();
    strings->BeginUpdate();
    for (int i = 0; i < 300; ++i)
        strings->Items().Add("s" + std::to_string(i));
    strings->EndUpdate();
    rec.PaintAll();
    const TvgRect view = strings->ContentLayout()->GetAbsoluteRect();
    auto pass = [&](const TvgRect& R) {
        rec.rects = {R};
        rec.asked.clear();
        rec.painting = true;
        rec.Paint();
        rec.painting = false;
    };
    auto inside = [](const TvgRect& a, const TvgRect& b) {
        return a.Left >= b.Left && a.Top >= b.Top && a.Right <= b.Right && a.Bottom <= b.Bottom;
    };
    for (const bool whole : {true, false}) {
        SCOPED_TRACE(whole ? "a pass over the whole list" : "a pass over its top rows");
        std::vector<TvgListBoxItem*> shown;
        for (int i = 0; i < strings->Count(); ++i) {
            auto* item = dynamic_cast<TvgListBoxItem*>(strings->ItemByIndex(i));
            TvgRect r;
            if (vgIntersectRect(r, item->GetAbsoluteRect(), view))
                shown.push_back(item);
        }
        ASSERT_GT(shown.size(), size_t(4));
        for (TvgListBoxItem* item : shown)
            item->ReleaseResource();
        const TvgRect drawn = whole ? vgRect(0, 0, 200, 200) : vgRect(view.Left, view.Top, view.Right, view.Top + 30);
        pass(drawn);
        for (TvgListBoxItem* item : shown) {
            ASSERT_NE(item->ResourceLink(), nullptr);
            TvgRect part;
            ASSERT_TRUE(vgIntersectRect(part, item->GetUpdateRect(), view));
            bool drawnOrAsked = inside(part, drawn);
            for (const TvgRect& r : rec.asked)
                drawnOrAsked = drawnOrAsked || inside(part, r);
            EXPECT_TRUE(drawnOrAsked) << item->Text();
        }
        if (whole) {
            EXPECT_TRUE(rec.asked.empty()) << "a second pass over rows the first one drew";
        } else {
            EXPECT_FALSE(rec.asked.empty());
        }
    }
    top.DeleteChildren();
}

}  // namespace

namespace {

// The rows of the pages' "+" menu (a list in a popup) keep their right-aligned text clear of the
// popup's border, as list rows do: at least 4 units of the row's background right of the ink.
class ListRowLooks : public SceneFixture {};

TEST_F(ListRowLooks, AddMenuTextIsPaddedLikeListRows)
{
    vgRegisterControls();
    std::ifstream in(JEK_SOURCE_DIR "/resources/bundle/style.txt", std::ios::binary);
    ASSERT_TRUE(in);
    auto bundle = StyleFromText(std::string(std::istreambuf_iterator<char>(in), {}));
    ASSERT_NE(bundle->Root(), nullptr) << bundle->ReadError();
    ControlScene scene(bundle.get(), 125, 30);
    TvgBackground back(nullptr);
    back.SetBounds(0, 0, 125, 30);
    back.SetFill(TvgBrush(vgBrushSolid, 0xFFFFFFFF));
    scene.SetRoot(&back);
    auto* item = new TvgListBoxItem(nullptr);
    item->SetBounds(2, 1, 121, 28);
    back.AddObject(item);
    item->SetResource("ListItemAddStyle");
    item->SetTextAlign(vgTextAlignFar);
    item->SetText("Add a new group");
    item->ApplyResource();
    scene.PaintAll();
    int right = -1;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 125; ++x)
            if ((scene.Pixel(x, y) & 0xFF) < 160)
                right = std::max(right, x);
    ASSERT_GT(right, 60) << "no text drawn";
    EXPECT_LE(right, 2 + 121 - 1 - 4) << "the text touches the row's right edge";
}

}  // namespace
