// The tab control: the row's numbers, the selection by index, item and click, hidden tabs, pages
// shown and hidden, and the selected tab painted on top.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ControlsSupport.h"
#include "vg_tabs.h"
#include "vg_text_controls.h"

namespace {

const char* Style = R"(object TvgBackground
  object TvgRectangle
    ResourceName = 'tabcontrolstyle'
    object TvgRectangle
      ResourceName = 'background'
      Align = vaClient
      Margins.Left = 2
      Margins.Right = 2
    end
  end
  object TvgRectangle
    ResourceName = 'tabitemstyle'
    object TvgText
      ResourceName = 'text'
      Align = vaClient
    end
  end
  object TvgVisualObject
    ResourceName = 'hiddentabstyle'
    Width = 0
    Height = 0
    HitTest = False
    Visible = False
  end
  object TvgLayout
    ResourceName = 'labelstyle'
    object TvgText
      ResourceName = 'text'
      Align = vaClient
    end
  end
end
)";

class Tabs : public SceneFixture {
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        vgRegisterControlClasses();
        for (const TClassInfo* c : vgTabControlClasses())
            RegisterClass(*c);
        style = StyleFromText(Style);
        ASSERT_NE(style->Root(), nullptr) << style->ReadError();
        scene = std::make_unique<ControlScene>(style.get(), 400, 300);
        root = new TvgBackground(nullptr);
        root->SetBounds(0, 0, 400, 300);
        scene->SetRoot(root);
        tabs = new TvgTabControl(nullptr);
        tabs->SetBounds(0, 0, 400, 200);
        root->AddObject(tabs);
        tabs->ApplyResource();
        tabs->OnChange = [this](TPersistent*) { ++changes; };
    }
    void TearDown() override
    {
        delete root;
        scene.reset();
        style.reset();
        SceneFixture::TearDown();
    }
    // n tabs, each with a page.
    void AddTabs(int n)
    {
        for (int i = 0; i < n; ++i) {
            auto* page = new TvgVisualObject(nullptr);
            tabs->AddObject(page);
            auto* t = new TvgTabItem(nullptr);
            t->SetText("Tab " + std::to_string(i));
            t->SetLayout(page);
            tabs->AddObject(t);
            t->ApplyResource();
            items.push_back(t);
        }
    }
    std::vector<bool> PagesShown()
    {
        std::vector<bool> shown;
        for (TvgTabItem* t : items)
            shown.push_back(t->Layout()->Visible());
        return shown;
    }
    std::unique_ptr<TvgResources> style;
    std::unique_ptr<ControlScene> scene;
    TvgBackground* root = nullptr;
    TvgTabControl* tabs = nullptr;
    std::vector<TvgTabItem*> items;
    int changes = 0;
};

TEST_F(Tabs, RowHeightsWidthsAndPositions)
{
    AddTabs(4);
    items[1]->SetHeight(26);
    items[2]->Padding()->SetTop(2);
    items[2]->Padding()->SetLeft(3);
    struct Case {
        float itemHeight;
        bool fullSize;
        float rowHeight;
        std::vector<float> x, w;
    } cases[] = {
        // The tallest tab with its paddings (26) sets the row; tabs keep their own widths.
        {0, false, 26, {0, 80, 163, 243}, {80, 80, 80, 80}},
        {30, false, 30, {0, 80, 163, 243}, {80, 80, 80, 80}},
        // (400 - 2 - 2) / 4 = 99 each.
        {0, true, 26, {0, 99, 201, 300}, {99, 99, 99, 99}},
    };
    for (const Case& k : cases) {
        for (TvgTabItem* t : items) {
            t->SetWidth(80);
            t->SetHeight(t == items[1] ? 26 : 20);
        }
        tabs->SetItemHeight(k.itemHeight);
        tabs->SetFullSize(k.fullSize);
        tabs->Realign();
        for (size_t i = 0; i < items.size(); ++i) {
            EXPECT_EQ(items[i]->Index(), int(i));
            EXPECT_EQ(items[i]->Position()->X(), k.x[i]) << i;
            EXPECT_EQ(items[i]->Width(), k.w[i]) << i;
        }
        EXPECT_EQ(items[0]->Height(), k.rowHeight);
        EXPECT_EQ(items[2]->Height(), k.rowHeight - 2);
        auto* look = dynamic_cast<TvgVisualObject*>(tabs->ResourceLink());
        ASSERT_NE(look, nullptr);
        EXPECT_EQ(look->Position()->Y(), k.rowHeight);
        EXPECT_EQ(look->Height(), 200 - k.rowHeight);
        EXPECT_EQ(look->Width(), 400);
    }
}

TEST_F(Tabs, ChildOrderAfterTheLayoutAndThePagePlace)
{
    AddTabs(3);
    tabs->SetItemIndex(1);
    // tab items, the other children, the style, the visible page
    ASSERT_EQ(tabs->ChildrenCount(), 7);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(tabs->GetChild(i), items[size_t(i)]);
    EXPECT_EQ(tabs->GetChild(5), tabs->ResourceLink());
    EXPECT_EQ(tabs->GetChild(6), items[1]->Layout());
    TvgVisualObject* page = items[1]->Layout();
    EXPECT_EQ(page->Position()->Y(), 20);
    EXPECT_EQ(page->Height(), 180);
    EXPECT_EQ(page->Width(), 400);
    EXPECT_TRUE(page->ClipChildren());
    EXPECT_TRUE(items[0]->Layout()->DesignHide());
    EXPECT_FALSE(page->DesignHide());
}

TEST_F(Tabs, SelectionByIndexItemAndClick)
{
    AddTabs(3);
    struct Step {
        int index;
        int changes;
        std::vector<bool> shown;
        int active;
    } steps[] = {
        {1, 1, {false, true, false}, 1},
        {1, 1, {false, true, false}, 1},    // the same index: nothing
        {5, 2, {false, false, false}, -1},  // beyond the tabs: nothing shown, still fires
        {0, 3, {true, false, false}, 0},
    };
    for (const Step& s : steps) {
        tabs->SetItemIndex(s.index);
        EXPECT_EQ(changes, s.changes) << s.index;
        EXPECT_EQ(PagesShown(), s.shown) << s.index;
        EXPECT_EQ(tabs->ActiveTabItem(), s.active < 0 ? nullptr : items[size_t(s.active)]);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(items[size_t(i)]->IsSelected(), i == s.active);
    }
    tabs->SetActiveTabItem(items[2]);
    EXPECT_EQ(tabs->ItemIndex(), 2);
    EXPECT_EQ(changes, 4);
    tabs->SetActiveTabItem(items[2]);
    EXPECT_EQ(changes, 4);
    items[1]->MouseDown(mbLeft, ssLeft, 5, 5);
    items[1]->MouseUp(mbLeft, 0, 5, 5);
    EXPECT_EQ(tabs->ItemIndex(), 1);
    uint16_t key = 39;  // keys never move the selection
    char32_t ch = 0;
    tabs->KeyDown(key, ch, 0);
    EXPECT_EQ(tabs->ItemIndex(), 1);
}

TEST_F(Tabs, HidingAndShowingTabs)
{
    struct Case {
        int tabs;
        int selected;
        int hide;
        int index;    // ItemIndex afterwards
        int active;   // the item shown afterwards, -1 none
        int changes;  // OnChange calls of the hide
    } cases[] = {
        {3, 0, 0, 0, 1, 1},     // the first, selected: the second takes ordinal 0
        {3, 1, 1, 1, 2, 1},     // the next tab takes the ordinal
        {3, 2, 2, 1, 1, 1},     // the last one: the new last
        {1, 0, 0, -1, -1, 0},   // the only tab: none, silently
        {3, 2, 0, 1, 2, 1},     // another tab: the same page, renumbered
        {3, -1, 0, -1, -1, 0},  // nothing selected: nothing fires
    };
    for (const Case& k : cases) {
        TearDown();
        items.clear();
        changes = 0;
        SetUp();
        AddTabs(k.tabs);
        tabs->SetItemIndex(k.selected);
        changes = 0;
        items[size_t(k.hide)]->SetVisible(false);
        EXPECT_EQ(tabs->ItemIndex(), k.index) << k.tabs << "/" << k.selected << "/" << k.hide;
        EXPECT_EQ(tabs->ActiveTabItem(), k.active < 0 ? nullptr : items[size_t(k.active)]);
        EXPECT_EQ(changes, k.changes);
        EXPECT_FALSE(items[size_t(k.hide)]->Layout()->Visible()) << k.tabs << "/" << k.selected << "/" << k.hide;
    }
    // Showing it again keeps the shown page and fires.
    changes = 0;
    items[0]->SetVisible(true);
    EXPECT_EQ(tabs->ItemIndex(), -1);
    EXPECT_EQ(changes, 0);
}

TEST_F(Tabs, ShowingATabBeforeTheSelectedOneKeepsItsPage)
{
    AddTabs(3);
    items[0]->SetVisible(false);
    tabs->SetItemIndex(1);  // items[2]
    changes = 0;
    items[0]->SetVisible(true);
    EXPECT_EQ(tabs->ItemIndex(), 2);
    EXPECT_EQ(tabs->ActiveTabItem(), items[2]);
    EXPECT_EQ(changes, 1);
}

TEST_F(Tabs, SelectedTabIsPaintedAboveItsNeighbours)
{
    AddTabs(2);
    // Overlapping tabs: the second covers the first's right part unless the first is selected.
    items[0]->Padding()->SetRight(-20);
    for (TvgTabItem* t : items) {
        auto* look = dynamic_cast<TvgShape*>(t->ResourceLink());
        ASSERT_NE(look, nullptr);
        look->Fill().SetSolidColor(t == items[0] ? 0xFFFF0000 : 0xFF0000FF);
    }
    tabs->Realign();
    tabs->SetItemIndex(1);
    scene->PaintAll();
    EXPECT_EQ(scene->Pixel(70, 10), 0xFF0000FFu);
    tabs->SetItemIndex(0);
    scene->PaintAll();
    EXPECT_EQ(scene->Pixel(70, 10), 0xFFFF0000u);
}

// A label on a page that is not shown gets a new text (a refresh fills every table of a set): the
// first pass after its tab is chosen draws the new text, the same cells as a text set on a page in view.
TEST_F(Tabs, ATextSetOnAHiddenPageIsDrawnWhenItsTabIsChosen)
{
    AddTabs(2);
    auto* label = new TvgLabel(nullptr);
    label->SetBounds(20, 20, 120, 24);
    items[1]->Layout()->AddObject(label);
    auto cells = [&] {
        std::vector<uint32_t> c;
        for (int y = 40; y < 64; ++y)
            for (int x = 20; x < 140; ++x)
                c.push_back(scene->Pixel(x, y));
        return c;
    };
    label->SetText("-");
    tabs->SetItemIndex(1);
    scene->PaintAll();
    const std::vector<uint32_t> dash = cells();
    label->SetText("100000");
    scene->PaintAll();
    const std::vector<uint32_t> value = cells();
    ASSERT_NE(value, dash);
    label->SetText("-");
    tabs->SetItemIndex(0);
    scene->PaintAll();
    label->SetText("100000");
    scene->rects.clear();
    tabs->SetItemIndex(1);
    ASSERT_FALSE(scene->rects.empty()) << "choosing the tab asked for no pass";
    scene->Paint();
    EXPECT_EQ(cells(), value);
}

TEST_F(Tabs, ItemIndexStreamsAnOrderAndTheHudControlNamesItsItems)
{
    AddTabs(3);
    items[2]->SetIndex(0);
    EXPECT_EQ(tabs->GetChild(0), items[2]);
    EXPECT_EQ(items[2]->Index(), 0);
    TvgHudTabControl hud(nullptr);
    EXPECT_EQ(hud.ItemClass(), "TvgHudTabItem");
    EXPECT_EQ(tabs->ItemClass(), "TvgTabItem");
}

// Tabs that take the focus are reached by keys: Ctrl+Tab and Ctrl+PageDown select the next tab of
// the innermost such control that holds the focus (the outermost one when none does), Ctrl+Shift+Tab
// and Ctrl+PageUp the one before, both wrapping; Space or Enter on a focused tab selects it.
TEST_F(Tabs, CtrlTabSwitchesTheTabsThatHoldTheFocus)
{
    AddTabs(3);
    tabs->SetItemIndex(0);
    // A second row of tabs on the first page.
    auto* inner = new TvgTabControl(nullptr);
    inner->SetBounds(0, 0, 300, 100);
    items[0]->Layout()->AddObject(inner);
    inner->ApplyResource();
    std::vector<TvgTabItem*> innerItems;
    for (int i = 0; i < 2; ++i) {
        auto* page = new TvgVisualObject(nullptr);
        inner->AddObject(page);
        auto* t = new TvgTabItem(nullptr);
        t->SetLayout(page);
        inner->AddObject(t);
        t->ApplyResource();
        innerItems.push_back(t);
    }
    inner->SetItemIndex(0);
    auto press = [&](uint16_t key, TShiftState shift) {
        root->DialogKey(key, shift);
        return key;
    };
    // Tabs that do not take the focus (page switchers) ignore the keys.
    EXPECT_EQ(press(9, ssCtrl), 9);
    EXPECT_EQ(tabs->ItemIndex(), 0);
    for (TvgTabItem* t : items)
        t->SetCanFocused(true);
    for (TvgTabItem* t : innerItems)
        t->SetCanFocused(true);
    struct Case {
        TvgVisualObject* focus;
        uint16_t key;
        TShiftState shift;
        int outer, inner;
        TvgVisualObject* focusAfter;
    } cases[] = {
        {nullptr, 9, ssCtrl, 1, 0, nullptr},            // nothing focused: the outer row
        {nullptr, 34, ssCtrl, 2, 0, nullptr},           // Ctrl+PageDown
        {nullptr, 9, ssCtrl, 0, 0, nullptr},            // wraps to the first
        {nullptr, 9, ssCtrl | ssShift, 2, 0, nullptr},  // back, wrapping to the last
        {nullptr, 33, ssCtrl, 1, 0, nullptr},           // Ctrl+PageUp
        {items[1], 9, ssCtrl, 2, 0, items[2]},          // a focused tab: its row, the focus follows
        {items[2], 9, ssCtrl, 0, 0, items[0]},
        {innerItems[0], 9, ssCtrl, 0, 1, innerItems[1]},  // inside the page: the inner row
        {innerItems[1], 34, ssCtrl, 0, 0, innerItems[0]},
        {innerItems[0], 9, 0, 0, 0, innerItems[0]},  // Tab alone is not theirs
    };
    for (const Case& c : cases) {
        scene->SetFocused(c.focus);
        const uint16_t left = press(c.key, c.shift);
        const bool mine = (c.shift & ssCtrl) != 0;
        EXPECT_EQ(left, mine ? 0 : c.key) << c.key << " " << c.shift;
        EXPECT_EQ(tabs->ItemIndex(), c.outer) << c.key << " " << c.shift;
        EXPECT_EQ(inner->ItemIndex(), c.inner) << c.key << " " << c.shift;
        EXPECT_EQ(scene->GetFocused(), c.focusAfter);
    }
    // Space or Enter on a focused tab.
    for (uint16_t key : {uint16_t(32), uint16_t(13)}) {
        TvgTabItem* t = key == 32 ? items[2] : items[1];
        char32_t ch = 0;
        t->KeyDown(key, ch, 0);
        EXPECT_EQ(key, 0);
        EXPECT_EQ(tabs->ActiveTabItem(), t);
    }
}

}  // namespace

// Page switchers: tabs whose look is hidden, switched from code. A click where their row lies
// reaches what is beneath (the control, the background), never a tab nor a part of one, whether the
// row has a height (a tab left taller) or not; a tab of no area is not hit either.
TEST_F(Tabs, TabsWithAHiddenLookOrNoAreaAreNeverHit)
{
    AddTabs(3);
    struct Case {
        std::string look;  // of every tab
        float height0, width2;
    } cases[] = {
        {"hiddentabstyle", 20, 80},
        {"hiddentabstyle", 0, 80},
        {"", 20, 0},  // the last tab, with its look, has no width
    };
    for (const Case& k : cases) {
        for (TvgTabItem* t : items) {
            t->SetResource(k.look);
            t->ApplyResource();
            t->SetWidth(80);
            t->SetHeight(0);
        }
        items[0]->SetHeight(k.height0);
        items[2]->SetWidth(k.width2);
        tabs->SetItemIndex(0);
        tabs->Realign();
        changes = 0;
        for (float x : {5.f, 40.f, 79.f, 85.f, 120.f, 159.f, 161.f, 200.f})
            for (float y : {1.f, 7.f, 19.f}) {
                TvgVisualObject* hit = root->ObjectByPoint(x, y);
                const bool onTab = k.look.empty() && x < 160 && y < k.height0;
                if (onTab)
                    continue;  // a tab with a look takes the click
                for (TvgObject* v = hit; v; v = v->Parent())
                    EXPECT_EQ(dynamic_cast<TvgTabItem*>(v), nullptr)
                        << k.look << " " << k.height0 << " " << k.width2 << ": " << x << ", " << y;
            }
    }
    // A tab with its own look and an area still takes the click.
    items[2]->SetWidth(80);
    tabs->Realign();
    TvgObject* hit = root->ObjectByPoint(items[2]->Position()->X() + 40, 10);
    while (hit && hit != items[2])
        hit = hit->Parent();
    EXPECT_EQ(hit, static_cast<TvgObject*>(items[2]));
    EXPECT_EQ(changes, 0);
}
