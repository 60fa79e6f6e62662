// The popup box: its index and text kept in step with its items, the menu it pops up, its data.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "ControlsSupport.h"
#include "vg_popupbox.h"
#include "vg_registration.h"

namespace {

// Puts one popup box on a small scene and counts its change reports, keeping the last sender. The
// tests set index, text or data and then read all of them back, since each setter must keep the
// others in step. The menu test replaces the popping up with a procedure that records what it was
// given, so no real menu opens. TearDown removes that procedure, then deletes the root before the
// scene that shows it.
class PopupBoxes : public SceneFixture {
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        vgRegisterControls();
        scene = std::make_unique<ControlScene>(nullptr, 200, 100);
        root = new TvgBackground(nullptr);
        root->SetBounds(0, 0, 200, 100);
        scene->SetRoot(root);
        box = new TvgPopupBox(nullptr);
        root->AddObject(box);
        box->OnChange = [this](TPersistent* s) {
            ++changes;
            sender = s;
        };
    }
    void TearDown() override
    {
        // The procedure captures locals of the test by reference and must not outlive it.
        vgSetPopupBoxMenuProc(nullptr);
        delete root;
        scene.reset();
        SceneFixture::TearDown();
    }
    void Items(std::initializer_list<const char*> texts)
    {
        for (const char* t : texts)
            box->Items().Add(t);
    }
    std::unique_ptr<ControlScene> scene;
    TvgBackground* root = nullptr;
    TvgPopupBox* box = nullptr;
    int changes = 0;
    TPersistent* sender = nullptr;
};

}  // namespace

TEST_F(PopupBoxes, IndexAndTextFollowTheItems)
{
    EXPECT_EQ(box->Height(), 21);
    EXPECT_EQ(box->Width(), 80);
    EXPECT_TRUE(box->CanFocused());
    // Steps run on one box and build on each other: index, text and count carry over unless the
    // loop resets them. When text is given, index is only a filler.
    struct Step {
        const char* what;
        bool withItems;
        int index;         // set ItemIndex, or
        const char* text;  // set Text when not nullptr
        int expectIndex;
        const char* expectText;
        int expectChanges;
        bool fails;
    } const steps[] = {
        {"an item", true, 1, nullptr, 1, "B", 1, false},
        {"the same item again", true, 1, nullptr, 1, "B", 1, false},
        {"a text not among the items", true, 0, "C", -1, "", 1, false},
        {"a text among them", true, 0, "A", 0, "A", 1, false},
        {"an index past the items", true, 5, nullptr, 0, "A", 1, true},
        {"an index at the count", true, 2, nullptr, 0, "A", 1, true},
        {"a negative index", true, -3, nullptr, -1, "", 2, false},
        {"no items, index 0", false, 0, nullptr, -1, "", 1, false},
        {"no items, a text", false, 0, "A", -1, "", 0, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        box->Items().Clear();
        if (s.withItems)
            Items({"A", "B"});
        // Compared as std::string so that the characters count, not the pointers. The first step
        // and the steps without items start from no selection and a count of zero.
        if (s.what == std::string("an item") || !s.withItems) {
            box->SetText("");
            changes = 0;
        }
        if (s.text) {
            box->SetText(s.text);
        } else if (s.fails) {
            // The error must leave the box as it was: the checks after the branch still expect
            // index 0 and "A" from the step before.
            try {
                box->SetItemIndex(s.index);
                ADD_FAILURE() << "no error";
            } catch (const std::out_of_range& e) {
                EXPECT_STREQ(e.what(), "List index error");
            }
        } else {
            box->SetItemIndex(s.index);
        }
        EXPECT_EQ(box->ItemIndex(), s.expectIndex);
        EXPECT_EQ(box->Text(), s.expectText);
        EXPECT_EQ(changes, s.expectChanges);
    }
    box->Items().Clear();
    Items({"A", "B"});
    box->SetItemIndex(1);
    EXPECT_EQ(sender, box);
    // Index 1 now lies past the single item left, and "B" is still returned, so the text is kept
    // in the box and not looked up in the list.
    box->Items().Delete(1);  // a change of the list leaves index and text alone
    EXPECT_EQ(box->ItemIndex(), 1);
    EXPECT_EQ(box->Text(), "B");
}

TEST_F(PopupBoxes, DataSetsIndexOrText)
{
    Items({"A", "B"});
    struct Case {
        const char* what;
        TVariant value;
        int index;
        const char* text;
    } const cases[] = {
        {"a number", TVariant(1), 1, "B"},
        {"a listed text", TVariant("A"), 0, "A"},
        {"null", TVariant::Null(), -1, ""},
        {"a text not listed", TVariant("Z"), -1, ""},
    };
    // One box takes all the values in turn, so each must replace the selection left by the one
    // before. Data is read back as the text, even when a number was set: 1 gives "B".
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        box->SetData(c.value);
        EXPECT_EQ(box->ItemIndex(), c.index);
        EXPECT_EQ(box->GetData().ToString(), c.text);
    }
}

TEST_F(PopupBoxes, ClickPopsUpTheItemsCentredOnTheBox)
{
    Items({"A", "B", "C"});
    box->SetBounds(10, 40, 80, 21);
    box->SetItemIndex(2);
    int clicks = 0;
    box->OnClick = [&](TPersistent*) { ++clicks; };
    TvgPoint at{};
    int shown = 0;
    // Stands in for showing the menu and keeps the point for the checks below.
    vgSetPopupBoxMenuProc([&](TvgPopupBox* b, const std::vector<TvgMenuEntry>& menu, TvgPoint p) {
        EXPECT_EQ(b, box);
        EXPECT_EQ(menu.size(), 3u);
        at = p;
        ++shown;
    });
    box->Click();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(shown, 1);
    // Trunc(10.5 - 30): 19 above the box's top, at its left edge; the test scene's screen is
    // shifted by (1000, 2000).
    EXPECT_EQ(at.X, 1010);
    // Half the height of 21 is 10.5, less 30 is -19.5, truncated towards zero to -19; 40 - 19 +
    // 2000 gives 2021.
    EXPECT_EQ(at.Y, 2021);
    const auto& menu = box->Menu();
    ASSERT_EQ(menu.size(), 3u);
    EXPECT_EQ(menu[0].Caption, "A");
    EXPECT_FALSE(menu[0].Checked);
    // Entry 2 is checked because it is the current index.
    EXPECT_TRUE(menu[2].Checked);
    EXPECT_TRUE(menu[1].Enabled);
    // Choosing item 2 above has already counted as a change.
    changes = 0;
    // Runs the entry's own handler, as a user's choice would; going from item 2 to item 0 must
    // report exactly once.
    menu[0].OnClick();
    EXPECT_EQ(box->ItemIndex(), 0);
    EXPECT_EQ(changes, 1);
}
