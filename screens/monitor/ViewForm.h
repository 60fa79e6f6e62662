#pragma once
// The live view: the project's sets on the left, the selected set's states, measures, harmonics and
// protection data on the right in a tree of tabs, refreshed every second while the live loop runs,
// with the breaker, contactor and output commands. Only the selected set's modules are polled fast,
// in the poll groups of the leaf tab on screen.
//
// The page's source, by part: ViewForm.cpp (opening, the list of sets, the refresh, leaving, the
// commands), ViewFormTabs.cpp (the tab tree and the fast-poll masks), ViewFormStateTab.cpp,
// ViewFormMeasureTab.cpp (with the harmonics charts), ViewFormProtectionTab.cpp and ViewFormTexts.cpp.
#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "PageForm.h"
#include "ViewHarmonicsBar.h"
#include "ViewMeasures.h"
// The bound widgets' classes: a bound member's class is complete wherever the form's class is.
#include "vg_boxes.h"
#include "vg_buttons.h"
#include "vg_combos.h"
#include "vg_lists.h"
#include "vg_tabs.h"
#include "vg_text_controls.h"

class TModuleSet;
class TvgProgressBar;
class TvgTimer;
class TvgControl;
class TVariable;

class TViewForm : public TPageForm {
    VG_DECLARE_CLASS
public:
    explicit TViewForm(TComponent* AOwner);
    ~TViewForm() override;

    // Fills the filter, lists the sets with the first selected and starts the live loop (read-once
    // off, read flags cleared); the caller then shows the page.
    void ShowView();
    // The program-wide not-available text is renewed before the texts of the frame and the page.
    void Dispatch(TvgMessage& Message) override;

    TvgTimer* UpdateTimer = nullptr;  // 1 ms until the first refresh, then 1000 ms

    // The refresh of the selected set and its rows, at once rather than at the next tick.
    void UpdateTimerTimer(TPersistent* Sender);
    // The selected row's set; none without a selected row.
    TModuleSet* SelectedSet() const;
    // Puts the set's row in its place by address (a new row when Row is none); the row.
    TvgListBoxItem* AddSetItem(TModuleSet* Set, TvgListBoxItem* Row = nullptr);

    // The tab tree: the leaf tab on screen, or none; the top-level tab that holds a leaf, or none.
    TvgTabItem* ActiveLeafTab() const;
    TvgTabItem* OwnerTopTab(TvgTabItem* Leaf) const;

    // The harmonics bars of chart 0 (U), 1 (V), 2 (I), rank-major.
    std::array<std::vector<THarmonicsBar*>, 3> HarmonicsBars;

protected:
    void PageCreate() override;
    void ApplyPageTexts() override;

private:
    // The page's widgets (the frame's are TPageForm's); tests find them by name on the scene.
    VG_BOUND(TvgPathButton, GridViewButton);
    VG_BOUND(TvgLabel, LeftTitleLabel);
    VG_BOUND(TvgStringComboBox, FilterComboBox);
    VG_BOUND(TvgListBox, ListBox);
    VG_BOUND(TvgTabControl, TabControl);
    VG_BOUND(TvgTabControl, StateTabControl);
    VG_BOUND(TvgTabControl, MeasureTabControl);
    VG_BOUND(TvgTabControl, ProtectionTabControl);
    VG_BOUND(TvgTabItem, StateTabItem);
    VG_BOUND(TvgTabItem, MeasureTabItem);
    VG_BOUND(TvgTabItem, ProtectionTabItem);
    VG_BOUND(TvgTabItem, StateBreakerTabItem);
    VG_BOUND(TvgTabItem, StatePositionTabItem);
    VG_BOUND(TvgTabItem, StateContactorTabItem);
    VG_BOUND(TvgTabItem, StateGenericTabItem);
    VG_BOUND(TvgTabItem, MeasureEnergyTabItem);
    VG_BOUND(TvgTabItem, MeasurePowerTabItem);
    VG_BOUND(TvgTabItem, MeasureVifTabItem);
    VG_BOUND(TvgTabItem, MeasureThdTabItem);
    VG_BOUND(TvgTabItem, MeasureHarmonicsTabItem);
    VG_BOUND(TvgTabItem, MeasurePulseEnergyTabItem);
    VG_BOUND(TvgTabItem, ProtectionStateTabItem);
    VG_BOUND(TvgTabItem, ProtectionRegulationTabItem);
    VG_BOUND(TvgTabItem, ProtectionAlarmTabItem);
    VG_BOUND(TvgTabItem, ProtectionTripsTabItem);
    VG_BOUND(TvgButton, BreakerCommandOpenButton);
    VG_BOUND(TvgButton, BreakerCommandCloseButton);
    VG_BOUND(TvgCheckBox, ContactorCommandCheckBox);
    VG_BOUND(TvgCheckBox, GenericCommand1CheckBox);
    VG_BOUND(TvgCheckBox, GenericCommand2CheckBox);
    VG_BOUND(TvgCalloutPanel, ChartCalloutPanel);
    VG_BOUND(TvgLabel, ChartCalloutLabel);
    // Handlers, bound to the scene's objects in the constructor and PageCreate.
    void FormShow(TPersistent* Sender);
    void FormHide(TPersistent* Sender);
    void GridViewButtonClick(TPersistent* Sender);
    void FilterComboBoxChange(TPersistent* Sender);
    void ListBoxChange(TPersistent* Sender);
    void TabControlsChange(TPersistent* Sender);
    void BreakerCommandButtonsClick(TPersistent* Sender);
    void CommandCheckBoxesClick(TPersistent* Sender);
    void HarmonicsBarMouseEnter(TPersistent* Sender);
    void HarmonicsBarMouseLeave(TPersistent* Sender);
    void ChartCalloutTimerTimer(TPersistent* Sender);

    TvgTimer* ChartCalloutTimer = nullptr;  // 500 ms of rest on a bar
    void UpdateSetItem(TvgListBoxItem* Row);

    // The tab tree.
    void SelectLeafTab(TvgTabItem* Leaf);
    static uint32_t FastPollMaskOfLayout(TvgObject* Layout);
    bool UpdatingTabs = false;

    // The tabs' refreshes.
    void UpdateStateTab(TModuleSet& Set);
    void UpdateMeasureTab(TModuleSet& Set);
    void UpdateProtectionTab(TModuleSet& Set);
    void UpdateCurrentGauges(TModuleSet& Set);
    void BuildHarmonicsCharts();
    void UpdateHarmonicsCharts(TModuleSet& Set);

    // When each chart's scale last changed (the clock's ms): it shrinks only 5 s later.
    std::array<int64_t, 3> HarmonicsRescaleTicks{};
    std::array<TvgLabel*, 3> HarmonicsYLabels{}, HarmonicsNaLabels{};
    TvgProgressBar* HoveredBar = nullptr;  // the bar under the mouse
    // The charts' variables (bar order) of the set they were looked up for; none after the list
    // was built again or the page hidden.
    const TModuleSet* HarmonicsSet = nullptr;
    std::array<std::vector<const TVariable*>, 3> HarmonicsVariablesOfSet;
    std::string HarmonicsHintSeparator;  // the decimal separator of the bars' hints

    TvgLabel* Label(const std::string& Name) const;
    template <class T>
    T* Find(const std::string& Name) const;
    void ShowTabsOf(TModuleSet& Set);
    void NoSetSelected();
    void SetMaskOfLeaf();
    // The filter item's bits by index; 0 when none is chosen.
    uint32_t FilterBits(int Index) const;
    // After the page was hidden (the grid view set every mask to 0): timer and mask again.
    void Rearm();
    TvgTabItem* FirstVisibleLeaf(TvgTabItem* Top) const;

    std::array<TMeasureValueTable, 4> FMeasureTables;
    struct TProtectionRow {
        const char* Variable;
        const char* LabelName;
        const char* Unit;
        TvgLabel* Label = nullptr;
    };
    std::vector<TProtectionRow> FProtectionRows[3];
    // Looked up once per run.
    std::vector<std::string> FAlarmTexts;
    std::vector<std::string> FTripTypeTexts;
    bool FOpening = false;
    // Components found by name, kept while they live: every refresh asks for the same few dozen
    // names among the form's many components.
    mutable std::unordered_map<std::string, TWeakRef<TComponent>> FFound;
    // Counts the list rebuilds: the combo box does not fire its change when the index stays.
    int FFilterChanges = 0;
};

extern TViewForm* ViewForm;
