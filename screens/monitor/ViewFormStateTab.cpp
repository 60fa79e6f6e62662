// The live view's State tab: breaker, position, contactor and generic leaves, refreshed every
// second for the selected set.
#include "ModelTypes.h"
#include "ModuleSets.h"
#include "ViewCalloutLines.h"
#include "ViewForm.h"
#include "ViewFormParts.h"
#include "ViewStates.h"
#include "vg_tabs.h"
#include "vg_text_controls.h"

using namespace viewform;

// Shows on each visible State leaf only the blocks the set has functions for, and fills them from
// its variables. HasFunction decides whether a block appears; the matching read helper then gives
// a state that a text helper turns into words, while check boxes follow their own command
// variable. On the Breaker leaf the state that was read also decides which command is offered. The
// leaves are independent of each other, except that the Generic one comes last and ends the method
// early when hidden.
void TViewForm::UpdateStateTab(TModuleSet& Set)
{
    // This asks only whether the tab is shown, not whether it is the selected one, unlike the test
    // in UpdateProtectionTab.
    if (!StateTabItem->Visible()) return;
    if (StateBreakerTabItem->Visible()) {
        auto* layout = Find<TvgVisualObject>("BreakerStateLayout");
        const bool hasState = Set.HasFunction(kMaskState, kStateBreaker);
        ShowObject(layout, hasState);
        // Stays -1 for a set that has the breaker command but no breaker state, which the command
        // layouts below rely on.
        int index = -1;
        if (hasState) {
            index = ReadThreeWayState(Set, kBreakerState);
            SetText(Label("BreakerStateValueLabel"),
                    ViewFormat("BreakerState", "Circuit state: %s", {ThreeWayText(kBreakerState, index, false)}));
            if (auto* icon = Find<TvgControl>("BreakerStateValuePanel")) {
                // Setting a style makes its parts anew, so it is done only when the state calls
                // for another icon.
                if (icon->Resource() != BreakerIconStyle(index)) icon->SetResource(BreakerIconStyle(index));
                ShowObject(icon, index >= 0);
            }
        }
        const bool command = Set.HasFunction(kMaskCommand, kCommandBreaker);
        // Index 1 offers only Open, 0 and 2 only Close. At -1 both are offered, so an unknown
        // state doesn't take the command away.
        ShowObject(Find<TvgVisualObject>("BreakerCommandOpenLayout"), command && (index == 1 || index == -1));
        ShowObject(Find<TvgVisualObject>("BreakerCommandCloseLayout"),
                   command && (index == 0 || index == 2 || index == -1));
    }
    if (StatePositionTabItem->Visible()) {
        const bool drawOut = Set.HasFunction(kMaskState, kStateDrawOut),
                   spring = Set.HasFunction(kMaskState, kStateSpringCharge);
        ShowObject(Find<TvgVisualObject>("PositionBreakerLayout"), drawOut);
        if (drawOut)
            SetText(Label("PositionBreakerValueLabel"),
                    ThreeWayText(kPositionState, ReadThreeWayState(Set, kPositionState), false));
        ShowObject(Find<TvgVisualObject>("PositionSpringStateLayout"), spring);
        if (spring)
            SetText(Label("PositionSpringStateValueLabel"),
                    ThreeWayText(kSpringState, ReadThreeWayState(Set, kSpringState), false));
    }
    if (StateContactorTabItem->Visible()) {
        const bool state = Set.HasFunction(kMaskState, kStateContacts);
        auto* layout = Find<TvgVisualObject>("ContactorStateLayout");
        ShowObject(layout, state);
        if (state) {
            const int n = ContactCount(Set);
            auto* panel = Find<TvgVisualObject>("ContactorStateTablePanel");
            // Runs over all four rows, not just n, so that rows shown for a set with more contacts
            // are hidden again.
            for (int i = 1; i <= 4; ++i) {
                const std::string variable = "Contact " + std::to_string(i);
                auto* value = Label("ContactorState" + std::to_string(i) + "ValueLabel");
                auto* tag = Label("ContactorState" + std::to_string(i) + "TagLabel");
                SetText(value, TwoWayText(TTwoWayKind::Contactor, ReadTwoWay(Set, variable), false));
                ShowObject(value, i <= n);
                SetText(tag, RowTag(Set, variable, i));
                ShowObject(tag, i <= n);
                // Each shown row overwrites the height, so the last one decides: a tag at 60 with
                // height 20 gives 82. The rows must therefore stay in ascending order.
                if (tag && panel && i <= n) panel->SetHeight(tag->Position()->Y() + tag->Height() + 2);
            }
            // Needs the panel's final height, hence after the loop: a panel of 82 makes the layout
            // 72.
            if (panel && layout) layout->SetHeight(panel->Height() - 10);
        }
        const bool command = Set.HasFunction(kMaskCommand, kCommandContactor);
        ShowObject(Find<TvgVisualObject>("ContactorCommandLayout"), command);
        if (command) FollowCheckBox(ContactorCommandCheckBox, CheckBoxValue(Set, "Energize"));
    }
    // Leaves the whole method, so code for any other leaf has to stand above this line.
    if (!StateGenericTabItem->Visible()) return;
    const bool inputs = Set.HasFunction(kMaskState, kStateInputs);
    ShowObject(Find<TvgVisualObject>("GenericStateLayout"), inputs);
    if (inputs)
        for (int i = 1; i <= 3; ++i) {
            const std::string variable = "Input " + std::to_string(i);
            SetText(Label("GenericState" + std::to_string(i) + "ValueLabel"),
                    TwoWayText(TTwoWayKind::Generic, ReadTwoWay(Set, variable), false));
            SetText(Label("GenericState" + std::to_string(i) + "TagLabel"), RowTag(Set, variable, i));
        }
    const bool outputs = Set.HasFunction(kMaskCommand, kCommandGeneric);
    ShowObject(Find<TvgVisualObject>("GenericCommandLayout"), outputs);
    if (outputs)
        for (int i = 1; i <= 2; ++i) {
            const std::string variable = "Output " + std::to_string(i);
            // The check boxes are members, while the tags are found by number in their names; both
            // must mean the same output as the variable.
            FollowCheckBox(i == 1 ? GenericCommand1CheckBox : GenericCommand2CheckBox, CheckBoxValue(Set, variable));
            SetText(Label("GenericCommand" + std::to_string(i) + "TagLabel"), RowTag(Set, variable, i));
        }
}
