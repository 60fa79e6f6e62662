// The grid callout's lines written into its sixteen named labels and its command cells, on a small
// set of components with those names (no display).
#include <gtest/gtest.h>

#include "../../model/ProjectModels.h"
#include "ViewCalloutLines.h"
#include "vg_boxes.h"
#include "vg_buttons.h"
#include "vg_layouts.h"
#include "vg_text_controls.h"

namespace {

// Both tests build a module set, mark values as read through Put, call a Fill function with the
// fixture's owner and then look up the components by name to see what was written. SetUp must
// create them first, under exactly the names looked up here. Line turns an invisible label into
// "<hidden>", which tells a row left unused from a row shown with "-" for a value not read.
void Put(TModuleSet& set, const char* name, double value)
{
    TVariable* v = set.FindVariable(name);
    ASSERT_NE(v, nullptr) << name;
    v->SetFloat(value);
    v->ReadStatus = 1;
}

class Callout : public ProjectTest {
protected:
    void SetUp() override
    {
        ProjectTest::SetUp();
        for (int c = 1; c <= 2; ++c)
            for (int r = 1; r <= 8; ++r) {
                auto* l = new TvgLabel(&owner);
                l->SetName("StateMeasure" + std::to_string(c) + std::to_string(r) + "Label");
                // Hidden at first, so a row that reads as visible later was shown by the fill.
                l->SetVisible(false);
            }
        auto* layout = new TvgLayout(&owner);
        layout->SetName("CommandBreakerLayout");
        auto* button = new TvgButton(&owner);
        button->SetName("CommandBreakerButton");
        auto* contactor = new TvgLayout(&owner);
        contactor->SetName("CommandContactorLayout");
        box = new TvgCheckBox(&owner);
        box->SetName("CommandContactorCheckBox");
        // Disabled at first, so the enabled box expected later proves that the read "Energize"
        // value reached it.
        box->SetEnabled(false);
    }
    std::string Line(int c, int r)
    {
        auto* l = dynamic_cast<TvgLabel*>(
            owner.FindComponent("StateMeasure" + std::to_string(c) + std::to_string(r) + "Label"));
        return l->Visible() ? l->Text() : "<hidden>";
    }
    TComponent owner{nullptr};
    TvgCheckBox* box = nullptr;
    TModuleSets project;
};

TEST_F(Callout, StateLinesAndCommandCellsGoToTheirNamedWidgets)
{
    TModuleSet* set = AddSetOf(project, 1, "s", {23, 31, 33, 22});
    Put(*set, "Closed", 1);
    Put(*set, "Tripped", 1);
    Put(*set, "Energize", 1);
    // "Closed" and "Tripped" are both 1 and the trip wins. "Contacts" was not read, which counts
    // as one contact, so column 1 ends after row 2.
    FillGridStateLines(owner, *set, 1, 2);
    EXPECT_EQ(Line(1, 1), "Circuit state : TRIPPED");
    EXPECT_EQ(Line(1, 2), "Contactor state 1 : -");
    EXPECT_EQ(Line(1, 3), "<hidden>");
    EXPECT_EQ(Line(2, 1), "Input state 1 : -");
    EXPECT_EQ(Line(2, 3), "Input state 3 : -");
    auto* button = dynamic_cast<TvgButton*>(owner.FindComponent("CommandBreakerButton"));
    EXPECT_EQ(button->Text(), "Close");
    EXPECT_EQ(button->Tag, 1);
    EXPECT_TRUE(box->Enabled());
    EXPECT_TRUE(box->IsChecked());
}

TEST_F(Callout, MeasureLinesSplitOverTwoColumns)
{
    TModuleSet* set = AddSetOf(project, 1, "m", {35});
    // Seven measures: five go to column 1 and two to column 2.
    FillGridMeasureLines(owner, *set, 1, 2);
    EXPECT_EQ(Line(1, 1), "Ea+ : -");
    EXPECT_EQ(Line(1, 5), "I3 : -");
    EXPECT_EQ(Line(1, 6), "<hidden>");
    EXPECT_EQ(Line(2, 1), "Er+ : -");
    EXPECT_EQ(Line(2, 2), "Q : -");
}

}  // namespace
