// The pages' slots: every slot of the range, the last enumerated one included, gets its form made in
// its order; a registration outside the range stops with a message naming the slot instead of being
// dropped (its page would never be made and the button to it would do nothing), and a second page in
// one slot stops naming both instead of taking the first one's place.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "MainForm.h"
#include "ScreenRegistry.h"

namespace {

class ScreenRegistry : public ::testing::Test {
protected:
    void SetUp() override { ResetScreenSlots(); }
    void TearDown() override
    {
        ResetScreenSlots();
        ShellPages.CreateForms.clear();
    }
};

TEST_F(ScreenRegistry, EverySlotUpToTheLastMakesItsFormInOrder)
{
    std::vector<int> made;
    for (int s = kFirstScreenSlot; s < int(TScreenSlot::End); ++s)
        SetScreenFactory(TScreenSlot(s), "page " + std::to_string(s), [s, &made](TComponent*) -> TvgForm* {
            made.push_back(s);
            return new TvgForm(nullptr);
        });
    InstallScreenSlots();
    std::vector<std::unique_ptr<TvgForm>> forms;
    for (const auto& make : ShellPages.CreateForms)
        forms.emplace_back(make(nullptr));
    std::vector<int> expected;
    for (int s = kFirstScreenSlot; s < int(TScreenSlot::End); ++s)
        expected.push_back(s);
    EXPECT_EQ(made, expected);
    const auto last = TScreenSlot(int(TScreenSlot::End) - 1);
    EXPECT_TRUE(ScreenBuilt(last));
    ASSERT_NE(ScreenForm(last), nullptr) << "the last slot's form was not made";
    EXPECT_EQ(ScreenForm(last), forms.back().get());
}

TEST_F(ScreenRegistry, ASlotOutsideTheRangeThrowsNamingIt)
{
    for (int outside : {int(TScreenSlot::Menu), kFirstScreenSlot - 1, int(TScreenSlot::End), 40}) {
        try {
            SetScreenFactory(TScreenSlot(outside), "TOutsideForm", [](TComponent*) -> TvgForm* { return nullptr; });
            ADD_FAILURE() << "slot " << outside << " was taken without a word";
        } catch (const std::out_of_range& e) {
            EXPECT_NE(std::string(e.what()).find("screen slot " + std::to_string(outside) + " "), std::string::npos)
                << e.what();
        }
    }
    InstallScreenSlots();
    for (const auto& make : ShellPages.CreateForms)
        EXPECT_EQ(make(nullptr), nullptr) << "a slot took a form";
}

TEST_F(ScreenRegistry, ASecondPageInATakenSlotThrowsNamingBothAndTheFirstStays)
{
    TvgForm first(nullptr), second(nullptr);
    SetScreenFactory(TScreenSlot::Alarms, "TAlarmsForm", [&](TComponent*) { return &first; });
    try {
        SetScreenFactory(TScreenSlot::Alarms, "TNotesForm", [&](TComponent*) { return &second; });
        ADD_FAILURE() << "the second page took the slot without a word";
    } catch (const std::logic_error& e) {
        const std::string what = e.what();
        for (const char* name : {"TAlarmsForm", "TNotesForm"})
            EXPECT_NE(what.find(name), std::string::npos) << what;
    }
    InstallScreenSlots();
    std::vector<TvgForm*> made;
    for (const auto& make : ShellPages.CreateForms)
        if (TvgForm* f = make(nullptr))
            made.push_back(f);
    EXPECT_EQ(made, std::vector<TvgForm*>{&first});

    // A stand-in of a test goes where the slot was emptied first.
    ClearScreenSlot(TScreenSlot::Alarms);
    EXPECT_FALSE(ScreenBuilt(TScreenSlot::Alarms));
    SetScreenFactory(TScreenSlot::Alarms, "TStandInPage", [&](TComponent*) { return &second; });
    EXPECT_TRUE(ScreenBuilt(TScreenSlot::Alarms));
}

}  // namespace
