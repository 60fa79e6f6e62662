// Combo boxes: OnChange on every assignment, the string combo box keeping its position when its
// strings change, the drop-down's size, wheel and keys on the closed box, choosing in the open
// list with the mouse, Enter and Esc, and the face's chosen row: centred, laid out only as needed.
#include <gtest/gtest.h>

#include <functional>

#include "EventLoop.h"
#include "ListSupport.h"
#include "vg_combos.h"
#include "vg_popup.h"

namespace {

class ComboBox : public ListFixture {
protected:
    void SetUp() override
    {
        TEventLoop::Instance();  // made first: the fixture's fake clock then takes the timers back
        vgRegisterPopupClasses();
        ListFixture::SetUp();
        screen.Displays = {{0, 0, 800, 600}};
        vgSetPopupScreen(&screen);
    }
    void TearDown() override
    {
        CloseAllPopups();
        ListFixture::TearDown();
        TEventLoop::Instance().ProcessPending();
        vgSetPopupScreen(nullptr);
        TEventLoop::Shutdown();
    }
    TvgPopupScreen screen;
    TvgStringComboBox* MakeCombo(int N)
    {
        auto* combo = Make<TvgStringComboBox>(10, 10, 120, 22);
        for (int i = 0; i < N; ++i)
            combo->Items().Add("s" + std::to_string(i));
        return combo;
    }
    int changes = 0;
    void Count(TvgComboBox* Combo)
    {
        Combo->OnChange = [this, Combo](TPersistent* Sender) { changes += Sender == Combo ? 1 : 1000; };
    }
};

TEST_F(ComboBox, EveryAssignmentOfTheIndexFiresOnChangeOnce)
{
    TvgStringComboBox* combo = MakeCombo(3);
    int inner = 0;
    combo->ListBox()->OnChange = [&](TPersistent*) { ++inner; };
    combo->SetItemIndex(1);
    Count(combo);
    combo->SetItemIndex(1);
    EXPECT_EQ(changes, 1);
    combo->SetItemIndex(2);
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(combo->ItemIndex(), 2);
    EXPECT_EQ(combo->GetData().ToString(), "s2");
}

TEST_F(ComboBox, EditedStringsKeepThePositionWithoutAnEvent)
{
    struct Case {
        int before, start;
        std::function<void(TvgWideStringList&)> edit;
        int count, index;
    };
    const Case cases[] = {
        {3, 2, [](TvgWideStringList& s) { s.Delete(2); }, 2, 1},
        {3, 1, [](TvgWideStringList& s) { s.Add("more"); }, 4, 1},
        {3, 2, [](TvgWideStringList& s) { s.Clear(); }, 0, -1},
        {3, -1, [](TvgWideStringList& s) { s.Delete(0); }, 2, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.before << " strings at " << c.start);
        TvgStringComboBox* combo = MakeCombo(c.before);
        combo->SetItemIndex(c.start);
        changes = 0;
        Count(combo);
        c.edit(combo->Items());
        EXPECT_EQ(combo->Count(), c.count);
        EXPECT_EQ(combo->ItemIndex(), c.index);
        EXPECT_EQ(changes, 0);
        delete combo;
    }
}

// The drop-down shows its rows whole (at most DropDownCount of them) inside the list's frame: 2 at
// the top and 2 at the bottom in the default style. Even an empty one keeps its frame, which a real
// window can show.
TEST_F(ComboBox, TheDropDownIsAsTallAsItsRows)
{
    struct Case {
        int items;
        float innerItemHeight, height;
    };
    const Case cases[] = {{20, 0, 8 * 19 + 4}, {3, 0, 3 * 19 + 4}, {20, 25, 8 * 25 + 4}, {0, 0, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.items << " items, item height " << c.innerItemHeight);
        auto* combo = Make<TvgComboBox>(10, 10, 100, 22);
        Fill(combo->ListBox(), c.items);
        combo->SetItemHeight(c.innerItemHeight);
        combo->DropDown();
        EXPECT_FLOAT_EQ(combo->DropDownPopup()->Height(), c.height);
        EXPECT_FLOAT_EQ(combo->DropDownPopup()->Width(), 100);
        EXPECT_TRUE(combo->DropDownPopup()->IsOpen());
        EXPECT_TRUE(combo->ListBox()->IsFocused());
        combo->DropDown();  // a second call closes it
        EXPECT_FALSE(combo->DropDownPopup()->IsOpen());
        delete combo;
    }
}

TEST_F(ComboBox, WheelAndKeysOnTheClosedBox)
{
    struct Case {
        const char* name;
        int start;
        std::function<void(TvgComboBox*)> act;
        int index, events;
        bool open;
    };
    auto key = [](uint16_t k, char32_t ch, TShiftState shift) {
        return [=](TvgComboBox* c) {
            uint16_t key = k;
            char32_t typed = ch;
            c->KeyDown(key, typed, shift);
        };
    };
    auto wheel = [](int delta) {
        return [=](TvgComboBox* c) {
            bool handled = false;
            c->MouseWheel(0, delta, handled);
            EXPECT_TRUE(handled);
        };
    };
    const Case cases[] = {
        {"wheel towards the user on the last item", 4, wheel(-120), 4, 0, false},
        {"wheel towards the user", 1, wheel(-120), 2, 1, false},
        {"wheel away on the first item", 0, wheel(120), 0, 0, false},
        {"wheel away", 3, wheel(120), 2, 1, false},
        {"Alt+Down opens", 1, key(40, 0, ssAlt), 1, 0, true},
        {"Down moves", 1, key(40, 0, 0), 2, 1, false},
        {"Up moves", 1, key(38, 0, 0), 0, 1, false},
        {"Home on the first item still fires", 0, key(36, 0, 0), 0, 1, false},
        {"End", 1, key(35, 0, 0), 4, 1, false},
        {"a letter that starts no item", 2, key(0, U'q', 0), 2, 0, false},
        {"a letter, any case", 0, key(0, U'S', 0), 0, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TvgStringComboBox* combo = MakeCombo(5);
        combo->SetItemIndex(c.start);
        changes = 0;
        Count(combo);
        c.act(combo);
        EXPECT_EQ(combo->ItemIndex(), c.index);
        EXPECT_EQ(changes, c.events);
        EXPECT_EQ(combo->DropDownPopup()->IsOpen(), c.open);
        delete combo;
    }
}

TEST_F(ComboBox, TheOpenListChoosesByMouseAndEnterAndEscLeavesIt)
{
    struct Case {
        const char* name;
        std::function<void(TvgComboListBox*)> act;
        int index, events;
    };
    auto rowY = [](int row) { return 2 + float(row) * 19 + 5; };
    const Case cases[] = {
        {"click on the third row",
         [&](TvgComboListBox* l) {
             l->MouseDown(mbLeft, ssLeft, 20, rowY(2));
             l->MouseUp(mbLeft, 0, 20, rowY(2));
         },
         2, 1},
        {"press on one row, release on another",
         [&](TvgComboListBox* l) {
             l->MouseDown(mbLeft, ssLeft, 20, rowY(0));
             l->MouseMove(ssLeft, 20, rowY(3), 0, 0);
             l->MouseUp(mbLeft, 0, 20, rowY(3));
         },
         3, 1},
        {"release outside any item",
         [&](TvgComboListBox* l) {
             l->MouseDown(mbLeft, ssLeft, 20, 200);
             l->MouseUp(mbLeft, 0, 20, 200);
         },
         1, 0},
        {"dragged off the items before the release",
         [&](TvgComboListBox* l) {
             l->MouseDown(mbLeft, ssLeft, 20, rowY(0));
             l->MouseUp(mbLeft, 0, 20, 200);
         },
         1, 0},
        {"arrows then Enter",
         [](TvgComboListBox* l) {
             for (uint16_t k : {40, 40, 13}) {
                 uint16_t key = k;
                 char32_t ch = 0;
                 l->KeyDown(key, ch, 0);
             }
         },
         3, 1},
        {"arrows then Esc",
         [](TvgComboListBox* l) {
             uint16_t key = 40;
             char32_t ch = 0;
             l->KeyDown(key, ch, 0);
             key = 27;
             static_cast<TvgPopup*>(l->Parent())->DialogKey(key, 0);
         },
         1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TvgStringComboBox* combo = MakeCombo(5);
        combo->SetItemIndex(1);
        combo->DropDown();
        ASSERT_TRUE(combo->DropDownPopup()->IsOpen());
        combo->ListBox()->ApplyResource();
        combo->ListBox()->Realign();
        changes = 0;
        Count(combo);
        c.act(combo->ListBox());
        EXPECT_FALSE(combo->DropDownPopup()->IsOpen());
        EXPECT_EQ(combo->ItemIndex(), c.index);
        EXPECT_EQ(changes, c.events);
        EXPECT_EQ(scene.GetFocused(), combo);  // the focus is back on the box
        delete combo;
    }
}

// The chosen row is drawn on the face in the middle of the box, whatever the box's height against
// the rows': a row laid out for 19 pixels painted into a 40-high face kept its text at the top.
TEST_F(ComboBox, TheFaceCentresTheChosenRowsText)
{
    for (float height : {22.f, 40.f, 60.f}) {
        SCOPED_TRACE(testing::Message() << "box " << height << " high");
        TvgStringComboBox* combo = Make<TvgStringComboBox>(10, 10, 160, height);
        combo->Items().Add("HHHH");
        combo->SetItemIndex(0);
        scene.PaintAll();
        // The ink of the text: rows of the face with a dark pixel left of the arrow.
        int top = -1, bottom = -1;
        for (int y = 12; y < int(10 + height) - 2; ++y)
            for (int x = 14; x < 120; ++x)
                if ((scene.Pixel(x, y) & 0xFF) < 0x80) {
                    if (top < 0)
                        top = y;
                    bottom = y;
                    break;
                }
        ASSERT_GE(top, 0) << "no text drawn";
        const float inkMiddle = (top + bottom + 1) / 2.f, boxMiddle = 10 + height / 2;
        EXPECT_NEAR(inkMiddle, boxMiddle, 2.f) << "ink from " << top << " to " << bottom;
        delete combo;
    }
}

TEST_F(ComboBox, ItemsPlacedOnTheBoxGoIntoItsListAndAreStoredAsItsChildren)
{
    auto* combo = Make<TvgComboBox>(10, 10, 100, 22);
    auto* item = new TvgListBoxItem(nullptr);
    item->SetText("placed");
    combo->AddObject(item);
    EXPECT_EQ(item->Parent(), combo->ListBox()->Content());
    EXPECT_EQ(item->ListBox(), combo->ListBox());
    EXPECT_EQ(item->ComboBox(), combo);
    EXPECT_EQ(item->GetParentComponent(), combo);
    std::vector<TComponent*> stored;
    combo->GetChildren([&](TComponent* c) { stored.push_back(c); }, nullptr);
    EXPECT_NE(std::find(stored.begin(), stored.end(), item), stored.end());
    EXPECT_EQ(combo->ItemClass(), "TvgListBoxItem");
    combo->Clear();
    EXPECT_EQ(combo->Count(), 0);
}

// A row that counts its layouts.
struct CountingRow : TvgListBoxItem {
    using TvgListBoxItem::TvgListBoxItem;
    int layouts = 0;
    void Realign() override
    {
        ++layouts;
        TvgListBoxItem::Realign();
    }
};

// The face lays its chosen row out across itself only when the row has another size, and a paint
// of the face never lays the list out: before, every paint laid the row out twice, and once the
// list had been opened every paint (open or closed) laid the whole list out again and the row four
// times.
TEST_F(ComboBox, TheFaceLaysOutItsRowOnlyWhenItsSizeDiffersAndNeverTheList)
{
    auto* combo = Make<TvgComboBox>(10, 10, 160, 22);
    std::vector<CountingRow*> rows;
    for (int i = 0; i < 5; ++i) {
        auto* row = new CountingRow(nullptr);
        row->SetText("row " + std::to_string(i));
        row->SetHeight(19);
        row->SetTextAlign(vgTextAlignCenter);
        combo->AddObject(row);
        rows.push_back(row);
    }
    // The list sorts its rows at every layout of it: its comparisons count the layouts.
    int listLayouts = 0;
    combo->ListBox()->OnCompare = [&](TvgListBoxItem* a, TvgListBoxItem* b) {
        ++listLayouts;
        return a->GetIndex() - b->GetIndex();
    };
    combo->ListBox()->SetSorted(true);
    combo->SetItemIndex(2);
    CountingRow* chosen = rows[2];
    auto rowLayouts = [&] {
        int n = 0;
        for (CountingRow* r : rows)
            n += r->layouts;
        return n;
    };
    auto paintTwice = [&](const char* when, int chosenLayouts) {
        SCOPED_TRACE(when);
        for (int i = 0; i < 2; ++i) {
            for (CountingRow* r : rows)
                r->layouts = 0;
            listLayouts = 0;
            combo->Repaint();
            scene.PaintAll();
            EXPECT_EQ(listLayouts, 0);
            EXPECT_EQ(chosen->layouts, chosenLayouts);
            EXPECT_EQ(rowLayouts(), chosen->layouts) << "another row was laid out";
        }
    };
    // The ink of the face's text, between the box's left edge and its arrow, is centred on the face.
    auto faceTextCentred = [&] {
        int left = -1, right = -1;
        for (int x = 12; x < 137; ++x)
            for (int y = 12; y < 30; ++y)
                if ((scene.Pixel(x, y) & 0xFF) < 0x80) {
                    if (left < 0)
                        left = x;
                    right = x;
                    break;
                }
        ASSERT_GE(left, 0) << "no text on the face";
        auto* part = dynamic_cast<TvgVisualObject*>(combo->FindResource("Content"));
        ASSERT_NE(part, nullptr);
        const TvgRect face = part->GetAbsoluteRect();
        EXPECT_NEAR((left + right + 1) / 2.f, (face.Left + face.Right) / 2, 2.f) << left << " to " << right;
    };
    scene.PaintAll();  // the row takes the face's width: the first paint lays it out
    paintTwice("closed", 0);
    faceTextCentred();

    combo->DropDown();
    ASSERT_TRUE(combo->DropDownPopup()->IsOpen());
    combo->ListBox()->ApplyResource();
    combo->ListBox()->Realign();
    const float listWidth = chosen->Width();
    auto* text = dynamic_cast<TvgVisualObject*>(chosen->FindResource("text"));
    ASSERT_NE(text, nullptr);
    const TvgRect textInList = text->GetAbsoluteRect();
    ASSERT_GT(listWidth, 130.f) << "the list's row is wider than the face";
    // The face lays the row out across itself for its paint and gives it back as the list had it.
    paintTwice("the list open", 2);
    faceTextCentred();
    EXPECT_EQ(chosen->Width(), listWidth);
    const TvgRect textAfter = text->GetAbsoluteRect();
    EXPECT_EQ(textAfter.Left, textInList.Left);
    EXPECT_EQ(textAfter.Right, textInList.Right);

    combo->DropDown();
    ASSERT_FALSE(combo->DropDownPopup()->IsOpen());
    scene.PaintAll();  // the row takes the face's width again
    paintTwice("closed after opening", 0);
    faceTextCentred();
}

}  // namespace
