/*
 * Runs the live view's page: its filter, its list of sets, the periodic refresh and the commands.
 * ShowView chooses filter item 0, FilterComboBoxChange rebuilds the rows and selects the first,
 * and ListBoxChange then shows that set's tabs and starts UpdateTimer. Each tick refreshes the
 * rows, then the state, measure and protection tabs of the selected set. FormHide stops the timer
 * and drops the poll focus; a later FormShow that does not come from ShowView brings both back
 * through Rearm.
 */
#include "ViewForm.h"

#include <shared_mutex>

#include "BusyWait.h"
#include "Config.h"
#include "EventLoop.h"
#include "MainForm.h"
#include "ModuleSets.h"
#include "PageHelpers.h"
#include "PageTables.h"
#include "ProjectTags.h"
#include "ViewCommands.h"
#include "ViewFormParts.h"
#include "ViewStates.h"
#include "vg_boxes.h"
#include "vg_buttons.h"
#include "vg_combos.h"
#include "vg_indicators.h"
#include "vg_lists.h"
#include "vg_tabs.h"
#include "vg_text_controls.h"
#include "vg_timer.h"

// Set by the constructor; the destructor clears it only while it still points at the form being
// destroyed.
TViewForm* ViewForm = nullptr;

using namespace viewform;

const TClassInfo& TViewForm::StaticClassInfo()
{
    static const TClassInfo info("TViewForm", &TPageForm::StaticClassInfo(), TComponent::Factory<TViewForm>());
    return info;
}

TViewForm::TViewForm(TComponent* AOwner) : TPageForm(AOwner, kViewPageTable), FMeasureTables(MakeMeasureValueTables())
{
    ViewForm = this;
    BindHandler("FormShow", &TViewForm::FormShow);
    BindHandler("FormHide", &TViewForm::FormHide);

    UpdateTimer = NewPageTimer(this, "UpdateTimer", 1, [this](TPersistent* s) { UpdateTimerTimer(s); });
    ChartCalloutTimer =
        NewPageTimer(this, "ChartCalloutTimer", 500, [this](TPersistent* s) { ChartCalloutTimerTimer(s); });

    // Each row gives a variable, the name of its label and a unit; the label pointer stays null
    // here.
    FProtectionRows[0] = {{"Temp", "TemperatureLabel", "°C"}};
    FProtectionRows[1] = {
        {"OvLoad Th", "OverloadThresholdLabel", "A"},
        {"OvLoad T", "OverloadTimeLabel", "ms"},
        {"DShCi Th", "DShortCircuitThresholdLabel", "A"},
        {"DShCi T", "DShortCircuitTimeLabel", "ms"},
        {"NePrOvLoad Th", "NeutralProtectionOLThresholdLabel", "A"},
        {"NePrDShCi Th", "NeutralProtectionSCThresholdLabel", "A"},
        {"EaFlt Th", "EarthFaultThresholdLabel", "A"},
        {"EaFlt T", "EarthFaultTimeLabel", "ms"},
        {"EaLk Th", "EarthLeakageThresholdLabel", "mA"},
        {"EaLk T", "EarthLeakageTimeLabel", "ms"},
        {"IShCi Th", "IShortCircuitThresholdLabel", "A"},
        {"IShCi T", "IShortCircuitTimeLabel", "ms"},
    };
    FProtectionRows[2] = {
        {"Trips OvLoad", "OverloadTripsLabel", ""},        {"Trips DShCi", "DShortCircuitTripsLabel", ""},
        {"Trips IShCi", "IShortCircuitTripsLabel", ""},    {"Trips DevPr", "DeviceProtectionTripsLabel", ""},
        {"Trips EaFlt", "EarthFaultTripsLabel", ""},       {"Trips EaLk", "EarthLeakageTripsLabel", ""},
        {"Trips OvTemp", "OvertemperatureTripsLabel", ""},
    };
}

TViewForm::~TViewForm()
{
    // The scene's objects outlive this part of the form: what they fire while they are freed
    // (a list cleared, a tab removed) must not reach it.
    if (ListBox) ListBox->OnChange = nullptr;
    if (FilterComboBox) FilterComboBox->OnChange = nullptr;
    for (TvgTabControl* c : {TabControl, StateTabControl, MeasureTabControl, ProtectionTabControl})
        if (c) c->OnChange = nullptr;
    // The bars' handlers capture this form, so they are dropped together with the change handlers
    // above.
    for (auto& bars : HarmonicsBars)
        for (TvgProgressBar* bar : bars) bar->OnMouseEnter = bar->OnMouseLeave = nullptr;
    UpdateTimer->SetEnabled(false);
    ChartCalloutTimer->SetEnabled(false);
    // If another instance has taken the global since, it must stay set.
    if (ViewForm == this) ViewForm = nullptr;
}

TvgLabel* TViewForm::Label(const std::string& Name) const { return Find<TvgLabel>(Name); }

void TViewForm::PageCreate()
{
    GridViewButton->OnClick = [this](TPersistent* s) { GridViewButtonClick(s); };
    // The button stays disabled when the grid screen was not built, so a click cannot ask for it.
    GridViewButton->SetEnabled(ScreenBuilt(TScreenSlot::ViewGrid));
    FilterComboBox->OnChange = [this](TPersistent* s) { FilterComboBoxChange(s); };
    ListBox->OnChange = [this](TPersistent* s) { ListBoxChange(s); };
    for (TvgTabControl* c : {TabControl, StateTabControl, MeasureTabControl, ProtectionTabControl}) {
        c->OnChange = [this](TPersistent* s) { TabControlsChange(s); };
        // The tabs are in the Tab order, and Ctrl+Tab switches them.
        for (TvgTabItem* item : TabItemsOf(c)) item->SetCanFocused(true);
    }
    BreakerCommandOpenButton->OnClick = [this](TPersistent* s) { BreakerCommandButtonsClick(s); };
    BreakerCommandCloseButton->OnClick = [this](TPersistent* s) { BreakerCommandButtonsClick(s); };
    for (TvgCheckBox* b : {ContactorCommandCheckBox, GenericCommand1CheckBox, GenericCommand2CheckBox}) {
        b->OnClick = [this](TPersistent* s) { CommandCheckBoxesClick(s); };
        ClickOnKeys(b);
    }
    // No row is selected yet, so the changes these fire do nothing.
    TabControl->SetItemIndex(0);
    StateTabControl->SetItemIndex(0);
    MeasureTabControl->SetItemIndex(0);
    ProtectionTabControl->SetItemIndex(0);
    BuildHarmonicsCharts();
}

// ---- opening, filtering, rows

uint32_t TViewForm::FilterBits(int Index) const
{
    // Covers -1 for no choice as well as an index past the end of the table.
    if (Index < 0 || Index >= static_cast<int>(std::size(kViewFilters))) return 0;
    return kViewFilters[Index].Bits;
}

void TViewForm::ShowView()
{
    auto& items = FilterComboBox->Items();
    items.BeginUpdate();
    items.Clear();
    for (const TViewFilter& f : kViewFilters)
        items.AddObject(ViewText(f.Key, f.Default), reinterpret_cast<void*>(static_cast<uintptr_t>(f.Bits)));
    items.EndUpdate();
    FilterComboBox->RebuildItems();
    // Choosing item 0 rebuilds the list also when it was chosen already.
    const int changes = FFilterChanges;
    FilterComboBox->SetItemIndex(0);
    // The counter tells whether the handler ran: if it was 4 and is now 5, the list is already
    // rebuilt; if it is still 4, the index was 0 before and the handler is called here.
    if (FFilterChanges == changes) FilterComboBoxChange(FilterComboBox);
    // Back to 1 ms, as an earlier opening may have left it at 1000; the first tick then comes at
    // once and also replays the selected row's animation.
    UpdateTimer->SetInterval(1);
    OfflineEditing = false;
    // Set before the page is shown, so that the FormShow that follows skips Rearm: the selection
    // above has already started the timer.
    FOpening = true;
    // Copied to a local so that the task holds its own string rather than reading Preferences.
    const std::string port = Preferences.ComPort;
    BusyWait(this, [port] { ModuleSets.VariablesLoop({.Start = true, .ClearReadFlags = true, .Port = port}); });
}

void TViewForm::FilterComboBoxChange(TPersistent*)
{
    const int index = FilterComboBox->ItemIndex();
    // Without a choice the list stays as it is, and the call is not counted as a rebuild.
    if (index < 0) return;
    ++FFilterChanges;
    // Forces the harmonics variables to be looked up again, even if the same set ends up selected.
    HarmonicsSet = nullptr;
    const uint32_t bits = FilterBits(index);
    {
        // Held only while the sets are walked; the block ends before the selection below runs
        // ListBoxChange and the tab updates.
        std::shared_lock lock(ModuleSets.Lock);
        ListBox->Clear();
        for (const auto& set : ModuleSets.Sets)
            if (SetMatchesFilter(*set, bits)) AddSetItem(set.get());
    }
    if (ListBox->Count() > 0) {
        // Index 0 may be the one already stored after a clear: select it for sure.
        ListBox->StoreItemIndex(-1);
        ListBox->SetItemIndex(0);
    } else {
        ListBox->StoreItemIndex(-1);
        // With no rows there is nothing to select, so the handler is called directly. Its null
        // Sender passes the guard there because the count is 0; it then shows the no-set state and
        // stops the timer.
        ListBoxChange(nullptr);
    }
}

TvgListBoxItem* TViewForm::AddSetItem(TModuleSet* Set, TvgListBoxItem* Row)
{
    // A new row gets its text, set, style and icons once; an existing row passed in skips this and
    // is only refreshed and put in its place.
    if (!Row) {
        Row = new TvgListBoxItem(this);
        Row->SetText(Set->Name);
        SetTagSet(*Row, Set);
        Row->SetParent(ListBox);
        Row->SetResource("ListItemModuleSetListStyle");
        Row->SetBinding("name", TVariant(Set->Name));
        auto part = [Row](const char* name, bool visible) {
            // A part that the style lacks, or that is not a visual object, is passed over.
            if (auto* v = dynamic_cast<TvgVisualObject*>(Row->FindBinding(name))) v->SetVisible(visible);
        };
        part("address", false);
        part("arrow", true);
        part("lightbutton", false);
        part("commstatus", true);
        part("breakerstate", true);
        ShowSetIcons(*Row, Set->Icons());
    }
    UpdateSetItem(Row);
    PlaceSetRow(*ListBox, *Row, *Set);
    return Row;
}

void TViewForm::UpdateSetItem(TvgListBoxItem* Row)
{
    TModuleSet* set = TagSet(Row);
    if (!set) return;
    ShowSetRowIcons(*Row, *set);
    // An interval below 2 means the first refresh after opening is not finished, as
    // UpdateTimerTimer raises it to 1000 at its end. The selected row's animation is therefore
    // started during opening and not again every second.
    if (UpdateTimer->Interval() < 2 && Row->IsSelected())
        if (TvgObject* functions = Row->FindBinding("functions")) functions->StartTriggerAnimation(Row, "IsSelected");
}

TModuleSet* TViewForm::SelectedSet() const { return ListBox ? TagSet(ListBox->Selected()) : nullptr; }

void TViewForm::ListBoxChange(TPersistent* Sender)
{
    // A null Sender is meant for the empty list only; with rows present such a call is ignored.
    if (!Sender && ListBox->Count() > 0) return;
    if (TModuleSet* set = SelectedSet())
        ShowTabsOf(*set);
    else
        NoSetSelected();
    // An empty filter result stops the refresh; the next choice that yields rows starts it again.
    UpdateTimer->SetEnabled(ListBox->Count() > 0);
}

void TViewForm::UpdateTimerTimer(TPersistent*)
{
    // Every row is refreshed, selected or not, while the tabs below follow the selected set alone.
    for (int i = 0; i < ListBox->Count(); ++i)
        if (auto* row = dynamic_cast<TvgListBoxItem*>(ListBox->ItemByIndex(i))) UpdateSetItem(row);
    if (TModuleSet* set = SelectedSet()) {
        UpdateStateTab(*set);
        UpdateMeasureTab(*set);
        UpdateProtectionTab(*set);
        // Comes after the rows' loop, so UpdateSetItem still sees the 1 ms interval in the first
        // tick. While no set is selected the interval is left alone.
        if (UpdateTimer->Interval() != 1000) UpdateTimer->SetInterval(1000);
    }
}

void TViewForm::FormShow(TPersistent*)
{
    const bool opening = FOpening;
    // The flag is used up by one show, so the next one counts as a return to the page.
    FOpening = false;
    if (opening) return;
    // Shown again from the grid view: its OnHide runs after this and sets every mask to 0, so the
    // timer and this page's mask come back in a task of their own.
    TEventLoop::Instance().Post([this] { Rearm(); });
}

void TViewForm::Rearm()
{
    // Checked again because this runs as a posted task: by then another page may be current or the
    // selection gone, and the timer must not start for a hidden page.
    if (!MainForm || MainForm->CurrentPage != this || !SelectedSet()) return;
    UpdateTimer->SetEnabled(true);
    SetMaskOfLeaf();
}

void TViewForm::FormHide(TPersistent*)
{
    UpdateTimer->SetEnabled(false);
    // Called directly, as no mouse event need come when the page goes: it forgets the hovered bar,
    // stops the callout's wait and hides the callout.
    HarmonicsBarMouseLeave(nullptr);
    // No set and an empty mask end the fast polling for this page; Rearm sets the mask again
    // through SetMaskOfLeaf.
    ModuleSets.SetPollFocus(nullptr, 0);
    // The project may change while the page is away.
    HarmonicsSet = nullptr;
}

void TViewForm::GridViewButtonClick(TPersistent*) { ShowScreen(TScreenSlot::ViewGrid); }

// ---- commands

void TViewForm::BreakerCommandButtonsClick(TPersistent* Sender)
{
    // Any other sender gives a null name, and SendSetCommand returns at once on that, as it does
    // when no set is selected.
    SendSetCommand(this, SelectedSet(),
                   Sender == BreakerCommandOpenButton    ? "Open"
                   : Sender == BreakerCommandCloseButton ? "Close"
                                                         : nullptr);
}

void TViewForm::CommandCheckBoxesClick(TPersistent* Sender)
{
    // The box's own check mark is not passed on: what is written is the negation of the stored
    // value, so a stored 0 gives true whatever the box shows.
    SendSetCommand(this, SelectedSet(),
                   Sender == ContactorCommandCheckBox  ? "Energize"
                   : Sender == GenericCommand1CheckBox ? "Output 1"
                   : Sender == GenericCommand2CheckBox ? "Output 2"
                                                       : nullptr);
}
