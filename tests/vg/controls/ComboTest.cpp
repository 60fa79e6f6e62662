#include <gtest/gtest.h>

#include <clocale>

#include "../../support/LocaleFolder.h"
#include "NumberLocale.h"
#include "TextBoxSupport.h"
#include "vg_combo.h"
#include "vg_combos.h"
#include "vg_popup.h"
#include "vg_track.h"

namespace {

class ComboFixture : public EditorFixture {
protected:
    void SetUp() override
    {
        vgRegisterComboClasses();
        EditorFixture::SetUp();
    }
    void TearDown() override
    {
        vgSetDropDownProc(nullptr);
        for (int i = 0; i < root->ChildrenCount(); ++i)
            if (auto* box = dynamic_cast<TvgCustomTextBox*>(root->GetChild(i)))
                box->OnChange = box->OnTyping = box->OnChangeTracking = nullptr;
        EditorFixture::TearDown();
    }
    TvgComboTextBox* Combo(std::initializer_list<const char*> Items)
    {
        auto* c = Add<TvgComboTextBox>(10, 10, 120, 22);
        for (const char* s : Items)
            c->Items().Add(s);
        return c;
    }
    // A press on the arrow, right of the text.
    static void PressArrow(TvgCustomTextBox* B)
    {
        B->MouseDown(mbLeft, ssLeft, B->Width() - 3, B->Height() / 2);
        B->MouseUp(mbLeft, ssLeft, B->Width() - 3, B->Height() / 2);
    }
};

TEST_F(ComboFixture, UpAndDownWalkTheItems)
{
    auto* c = Combo({"Kitchen", "Hallway", "Garage"});
    c->SetFocus();
    int changes = 0;
    c->OnChange = [&](TPersistent*) { ++changes; };
    Key(c, vkDown);
    EXPECT_EQ(c->ItemIndex(), 0);
    EXPECT_EQ(c->Text(), "Kitchen");
    EXPECT_EQ(c->SelText(), "Kitchen");
    Key(c, vkUp);
    EXPECT_EQ(c->ItemIndex(), 0);
    Key(c, vkDown);
    Key(c, vkDown);
    Key(c, vkDown);
    EXPECT_EQ(c->ItemIndex(), 2);
    EXPECT_EQ(changes, 3);
    c->SetItemIndex(2);  // the same index commits again
    EXPECT_EQ(changes, 4);
    c->SetItemIndex(7);  // beyond the items: the list only
    EXPECT_EQ(c->Text(), "Garage");
    EXPECT_EQ(changes, 4);
    c->SetItemIndex(-1);
    EXPECT_EQ(c->ItemIndex(), -1);
    EXPECT_EQ(c->Text(), "Garage");
    EXPECT_EQ(changes, 4);
}

TEST_F(ComboFixture, ReadOnlyBoxJumpsByFirstLetter)
{
    auto* c = Combo({"alpha", "Beta", "gamma"});
    c->SetReadOnly(true);
    struct Case {
        char32_t Typed;
        int Index;
        const char* Text;
    };
    const Case cases[] = {{U'b', 1, "Beta"}, {U'G', 2, "gamma"}, {U'z', 2, "gamma"}, {U'A', 0, "alpha"}};
    for (const Case& k : cases) {
        Char(c, k.Typed);
        EXPECT_EQ(c->ItemIndex(), k.Index) << char(k.Typed);
        EXPECT_EQ(c->Text(), k.Text);
    }
    // An editable box keeps what is typed and never completes it.
    auto* e = Combo({"alpha", "Beta"});
    e->SetFocus();
    Type(e, U"b");
    EXPECT_EQ(e->Text(), "b");
    EXPECT_EQ(e->ItemIndex(), -1);
}

TEST_F(ComboFixture, ItemChangesKeepTheIndexWithinTheList)
{
    auto* c = Combo({"a", "b", "c", "d"});
    c->SetItemIndex(3);
    c->Items().Delete(0);
    EXPECT_EQ(c->ItemIndex(), 2);  // still within the three
    c->Items().Delete(0);
    c->Items().Delete(0);
    EXPECT_EQ(c->ItemIndex(), 0);  // beyond the new count: the last item
    EXPECT_EQ(c->Text(), "d");     // the text is not rewritten
    c->Items().Clear();
    EXPECT_EQ(c->ItemIndex(), -1);
}

TEST_F(ComboFixture, DropDownSizesAndToggles)
{
    auto* c = Add<TvgComboTextBox>(10, 10, 120, 22);
    for (int i = 0; i < 20; ++i)
        c->Items().Add("item " + std::to_string(i));
    std::vector<std::pair<bool, float>> shown;
    vgSetDropDownProc([&](const TvgDropDownRequest& R, bool Open) { shown.push_back({Open, R.Height}); });
    PressArrow(c);
    ASSERT_TRUE(c->DroppedDown());
    EXPECT_FLOAT_EQ(c->PopupHeight(), 8 * 19 + 4);
    EXPECT_FLOAT_EQ(c->PopupWidth(), 120);
    PressArrow(c);
    EXPECT_FALSE(c->DroppedDown());
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_TRUE(shown[0].first);
    EXPECT_FALSE(shown[1].first);
    // A press on the text edits instead.
    c->MouseDown(mbLeft, ssLeft, 10, 11);
    EXPECT_FALSE(c->DroppedDown());
    // With no row height the rows keep their own height; the list's frame adds 4.
    c->SetItemHeight(0);
    c->SetDropDownCount(3);
    PressArrow(c);
    ASSERT_NE(c->ListBox()->ItemByIndex(0), nullptr);
    EXPECT_FLOAT_EQ(c->PopupHeight(), 3 * c->ListBox()->ItemByIndex(0)->Height() + 4);

    auto* t = Add<TvgComboTrackBar>(10, 50, 60, 22);
    PressArrow(t);
    EXPECT_TRUE(t->DroppedDown());
    EXPECT_FLOAT_EQ(t->PopupWidth(), 100);
    EXPECT_FLOAT_EQ(t->PopupHeight(), 30);
    vgDropDownClosed(t);
    EXPECT_FALSE(t->DroppedDown());
}

TEST_F(ComboFixture, DropDownIsAListBoxAndEnterChooses)
{
    auto* c = Combo({"Kitchen", "Hallway", "Garage"});
    TvgComboListBox* list = c->ListBox();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->Parent(), c->DropDownPopup());
    EXPECT_EQ(list->Count(), 3);
    EXPECT_EQ(list->Resource(), "combolistboxstyle");
    c->SetListBoxResource("hudcombolistboxstyle");
    EXPECT_EQ(list->Resource(), "hudcombolistboxstyle");
    c->SetListBoxResource("combolistboxstyle");
    int changes = 0;
    c->OnChange = [&](TPersistent*) { ++changes; };
    c->SetFocus();
    PressArrow(c);
    ASSERT_TRUE(c->DroppedDown());
    ASSERT_TRUE(c->DropDownPopup()->IsOpen());
    EXPECT_FLOAT_EQ(c->DropDownPopup()->Height(), 3 * 19 + 4);
    EXPECT_TRUE(list->IsFocused());
    EXPECT_NE(list->ResourceLink(), nullptr);  // the list's style is applied
    Key(list, vkDown);
    Key(list, vkDown);
    EXPECT_EQ(changes, 0);  // moving in the list is no choice yet
    Key(list, vkReturn);
    EXPECT_EQ(c->ItemIndex(), 1);
    EXPECT_EQ(c->Text(), "Hallway");
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(c->DroppedDown());
    EXPECT_FALSE(c->DropDownPopup()->IsOpen());
    EXPECT_TRUE(c->IsFocused());

    // Closed without a choice, the index goes back to what the text shows.
    PressArrow(c);
    Key(list, vkDown);
    EXPECT_EQ(list->ItemIndex(), 2);
    PressArrow(c);
    EXPECT_EQ(c->ItemIndex(), 1);
    EXPECT_EQ(c->Text(), "Hallway");
    EXPECT_EQ(changes, 1);

    // A new list of texts rebuilds the rows and keeps the index within them.
    c->Items().Delete(2);
    c->Items().Delete(1);
    EXPECT_EQ(list->Count(), 1);
    EXPECT_EQ(c->ItemIndex(), 0);
}

TEST_F(ComboFixture, TrackBarCommitsTypedNumbers)
{
    auto* t = Add<TvgComboTrackBar>(10, 10, 100, 22);
    EXPECT_EQ(t->Text(), "0");
    EXPECT_FLOAT_EQ(t->Max(), 100);
    int changes = 0;
    t->OnChange = [&](TPersistent*) { ++changes; };
    t->SetFocus();
    Type(t, U"abc42");  // the filter lets only the digits through
    EXPECT_EQ(t->Text(), "42");
    Key(t, vkReturn);
    EXPECT_FLOAT_EQ(t->Value(), 42);
    EXPECT_EQ(changes, 2);  // once from the track bar, once from the commit
    t->TrackBar()->SetValue(0.5f);
    EXPECT_EQ(t->Text(), "0.5");
    EXPECT_EQ(t->SelText(), "0.5");
    t->SetText("500");
    Key(t, vkReturn);
    EXPECT_FLOAT_EQ(t->Value(), 100);  // clamped
    EXPECT_EQ(t->Text(), "100");
    t->SetText("-");
    Key(t, vkReturn);
    EXPECT_FLOAT_EQ(t->Value(), 100);
    EXPECT_EQ(t->Text(), "100");  // not a number: the value written back
}

TEST_F(ComboFixture, HudVariantsAndClasses)
{
    auto* h = Add<TvgHudComboTextBox>(10, 10, 100, 22);
    EXPECT_EQ(h->Resource(), "hudcombotextboxstyle");
    EXPECT_EQ(h->ListBoxResource(), "hudcombolistboxstyle");
    auto* ht = Add<TvgHudComboTrackBar>(10, 40, 100, 22);
    EXPECT_EQ(ht->Resource(), "hudcombotextboxstyle");
    EXPECT_EQ(ht->TrackBar()->Resource(), "hudtrackbarstyle");
    EXPECT_EQ(vgComboClasses().size(), 4u);
    EXPECT_NE(h->FindResource("arrow"), nullptr);
}

// The combo track bar reads and writes the user's separator; a "." typed under a "," locale is
// still read as the decimal point.
class ComboTrackLocale : public ComboFixture, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override
    {
        ComboFixture::SetUp();
        locale_ = std::make_unique<testlocale::UserLocale>(GetParam());
        if (!locale_->Active())
            GTEST_SKIP() << locale_->Why();
    }
    void TearDown() override
    {
        ComboFixture::TearDown();
        locale_.reset();
    }
    std::unique_ptr<testlocale::UserLocale> locale_;
};

TEST_P(ComboTrackLocale, TrackBarSpeaksTheUsersSeparator)
{
    const std::string sep = UserDecimalSeparator();
    auto* t = Add<TvgComboTrackBar>(10, 10, 100, 22);
    t->TrackBar()->SetValue(0.5f);
    EXPECT_EQ(t->Text(), "0" + sep + "5");
    struct {
        std::string typed;
        float value;
        std::string text;
    } cases[] = {
        {"12" + sep + "5", 12.5f, "12" + sep + "5"},
        {"12.5", 12.5f, "12" + sep + "5"},
        {"7", 7, "7"},
        {"1.2.3", 7, "7"},  // no number: the value stays and its text comes back
    };
    t->SetFocus();
    for (const auto& c : cases) {
        t->SetText(c.typed);
        Key(t, vkReturn);
        EXPECT_FLOAT_EQ(t->Value(), c.value) << c.typed;
        EXPECT_EQ(t->Text(), c.text) << c.typed;
    }
}

INSTANTIATE_TEST_SUITE_P(Locales, ComboTrackLocale, ::testing::Values("en_US.UTF-8", "de_DE.UTF-8"),
                         [](const auto& info) { return std::string(info.param[0] == 'd' ? "Comma" : "Point"); });

}  // namespace
