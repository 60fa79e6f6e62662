#include "ViewForm.h"

#include <cmath>
#include <limits>

#include "BusyWait.h"
#include "Clock.h"
#include "Config.h"
#include "EventLoop.h"
#include "LiveValueText.h"
#include "MainForm.h"
#include "NumberLocale.h"
#include "Module.h"
#include "ModuleSets.h"
#include "PageTables.h"
#include "ProjectTags.h"
#include "SafeFormat.h"
#include "UiTextHandler.h"
#include "ViewCalloutLines.h"
#include "ViewHarmonics.h"
#include "ViewProtection.h"
#include "ViewStates.h"
#include "ViewTabs.h"
#include "ViewValues.h"
#include "vg_boxes.h"
#include "vg_buttons.h"
#include "vg_combos.h"
#include "vg_indicators.h"
#include "vg_layouts.h"
#include "vg_lists.h"
#include "vg_scene.h"
#include "vg_tabs.h"
#include "vg_text_controls.h"
#include "vg_timer.h"
#include "ViewFormParts.h"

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
    BindMember("GridViewButton", GridViewButton);
    BindMember("LeftTitleLabel", LeftTitleLabel);
    BindMember("FilterComboBox", FilterComboBox);
    BindMember("ListBox", ListBox);
    BindMember("TabControl", TabControl);
    BindMember("StateTabControl", StateTabControl);
    BindMember("MeasureTabControl", MeasureTabControl);
    BindMember("ProtectionTabControl", ProtectionTabControl);
    BindMember("StateTabItem", StateTabItem);
    BindMember("MeasureTabItem", MeasureTabItem);
    BindMember("ProtectionTabItem", ProtectionTabItem);
    BindMember("StateBreakerTabItem", StateBreakerTabItem);
    BindMember("StatePositionTabItem", StatePositionTabItem);
    BindMember("StateContactorTabItem", StateContactorTabItem);
    BindMember("StateGenericTabItem", StateGenericTabItem);
    BindMember("MeasureEnergyTabItem", MeasureEnergyTabItem);
    BindMember("MeasurePowerTabItem", MeasurePowerTabItem);
    BindMember("MeasureVifTabItem", MeasureVifTabItem);
    BindMember("MeasureThdTabItem", MeasureThdTabItem);
    BindMember("MeasureHarmonicsTabItem", MeasureHarmonicsTabItem);
    BindMember("MeasurePulseEnergyTabItem", MeasurePulseEnergyTabItem);
    BindMember("ProtectionStateTabItem", ProtectionStateTabItem);
    BindMember("ProtectionRegulationTabItem", ProtectionRegulationTabItem);
    BindMember("ProtectionAlarmTabItem", ProtectionAlarmTabItem);
    BindMember("ProtectionTripsTabItem", ProtectionTripsTabItem);
    BindMember("BreakerCommandOpenButton", BreakerCommandOpenButton);
    BindMember("BreakerCommandCloseButton", BreakerCommandCloseButton);
    BindMember("ContactorCommandCheckBox", ContactorCommandCheckBox);
    BindMember("GenericCommand1CheckBox", GenericCommand1CheckBox);
    BindMember("GenericCommand2CheckBox", GenericCommand2CheckBox);
    BindMember("ChartCalloutPanel", ChartCalloutPanel);
    BindMember("ChartCalloutLabel", ChartCalloutLabel);
    BindHandler("FormShow", &TViewForm::FormShow);
    BindHandler("FormHide", &TViewForm::FormHide);

    UpdateTimer = new TvgTimer(this);
    UpdateTimer->SetName("UpdateTimer");
    UpdateTimer->SetEnabled(false);
    UpdateTimer->SetInterval(1);
    UpdateTimer->SetOnTimer([this](TPersistent* s) { UpdateTimerTimer(s); });
    ChartCalloutTimer = new TvgTimer(this);
    ChartCalloutTimer->SetName("ChartCalloutTimer");
    ChartCalloutTimer->SetEnabled(false);
    ChartCalloutTimer->SetInterval(500);
    ChartCalloutTimer->SetOnTimer([this](TPersistent* s) { ChartCalloutTimerTimer(s); });

    FProtectionRows[0] = {{"Temp", "TemperatureLabel", "°C"}};
    FProtectionRows[1] = {
        {"OvLoad Th", "OverloadThresholdLabel", "A"},      {"OvLoad T", "OverloadTimeLabel", "ms"},
        {"DShCi Th", "DShortCircuitThresholdLabel", "A"},  {"DShCi T", "DShortCircuitTimeLabel", "ms"},
        {"NePrOvLoad Th", "NeutralProtectionOLThresholdLabel", "A"},
        {"NePrDShCi Th", "NeutralProtectionSCThresholdLabel", "A"},
        {"EaFlt Th", "EarthFaultThresholdLabel", "A"},     {"EaFlt T", "EarthFaultTimeLabel", "ms"},
        {"EaLk Th", "EarthLeakageThresholdLabel", "mA"},   {"EaLk T", "EarthLeakageTimeLabel", "ms"},
        {"IShCi Th", "IShortCircuitThresholdLabel", "A"},  {"IShCi T", "IShortCircuitTimeLabel", "ms"},
    };
    FProtectionRows[2] = {
        {"Trips OvLoad", "OverloadTripsLabel", ""},       {"Trips DShCi", "DShortCircuitTripsLabel", ""},
        {"Trips IShCi", "IShortCircuitTripsLabel", ""},   {"Trips DevPr", "DeviceProtectionTripsLabel", ""},
        {"Trips EaFlt", "EarthFaultTripsLabel", ""},      {"Trips EaLk", "EarthLeakageTripsLabel", ""},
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
    for (auto& bars : HarmonicsBars)
        for (TvgProgressBar* bar : bars) bar->OnMouseEnter = bar->OnMouseLeave = nullptr;
    UpdateTimer->SetEnabled(false);
    ChartCalloutTimer->SetEnabled(false);
    if (ViewForm == this) ViewForm = nullptr;
}

TvgLabel* TViewForm::Label(const std::string& Name) const { return Find<TvgLabel>(Name); }

void TViewForm::PageCreate()
{
    auto handler = [this](void (TViewForm::*fn)(TPersistent*)) { return [this, fn](TPersistent* s) { (this->*fn)(s); }; };
    GridViewButton->OnClick = handler(&TViewForm::GridViewButtonClick);
    GridViewButton->SetEnabled(ScreenBuilt(TScreenSlot::ViewGrid));
    FilterComboBox->OnChange = handler(&TViewForm::FilterComboBoxChange);
    ListBox->OnChange = handler(&TViewForm::ListBoxChange);
    for (TvgTabControl* c : {TabControl, StateTabControl, MeasureTabControl, ProtectionTabControl}) {
        c->OnChange = handler(&TViewForm::TabControlsChange);
        // The tabs are in the Tab order, and Ctrl+Tab switches them.
        for (TvgTabItem* item : TabItemsOf(c)) item->SetCanFocused(true);
    }
    BreakerCommandOpenButton->OnClick = handler(&TViewForm::BreakerCommandButtonsClick);
    BreakerCommandCloseButton->OnClick = handler(&TViewForm::BreakerCommandButtonsClick);
    for (TvgCheckBox* b : {ContactorCommandCheckBox, GenericCommand1CheckBox, GenericCommand2CheckBox})
        b->OnClick = handler(&TViewForm::CommandCheckBoxesClick);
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
    if (FFilterChanges == changes) FilterComboBoxChange(FilterComboBox);
    UpdateTimer->SetInterval(1);
    OfflineEditing = false;
    FOpening = true;
    const std::string port = Preferences.ComPort;
    BusyWait(this, [port] { ModuleSets.VariablesLoop(true, false, true, port); });
}

void TViewForm::FilterComboBoxChange(TPersistent*)
{
    const int index = FilterComboBox->ItemIndex();
    if (index < 0) return;
    ++FFilterChanges;
    HarmonicsSet = nullptr;
    const uint32_t bits = FilterBits(index);
    {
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
        ListBoxChange(nullptr);
    }
}

TvgListBoxItem* TViewForm::AddSetItem(TModuleSet* Set, TvgListBoxItem* Row)
{
    if (!Row) {
        Row = new TvgListBoxItem(this);
        Row->SetText(Set->Name);
        SetTagSet(*Row, Set);
        Row->SetParent(ListBox);
        Row->SetResource("ListItemModuleSetListStyle");
        Row->SetBinding("name", TVariant(Set->Name));
        auto part = [Row](const char* name, bool visible) {
            if (auto* v = dynamic_cast<TvgVisualObject*>(Row->FindBinding(name))) v->SetVisible(visible);
        };
        part("address", false);
        part("arrow", true);
        part("lightbutton", false);
        part("commstatus", true);
        part("breakerstate", true);
        part("functionmeasure", Set->HasFunction(3, 0xFFFF) || Set->HasFunction(2, 0xFFFF));
        part("functionstate", Set->HasFunction(0, 0xFFFF));
        part("functioncommand", Set->HasFunction(1, 0xFFFF));
        part("linked", Set->HasLinks());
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
    if (UpdateTimer->Interval() < 2 && Row->IsSelected())
        if (TvgObject* functions = Row->FindBinding("functions")) functions->StartTriggerAnimation(Row, "IsSelected");
}

TModuleSet* TViewForm::SelectedSet() const { return ListBox ? TagSet(ListBox->Selected()) : nullptr; }

void TViewForm::ListBoxChange(TPersistent* Sender)
{
    if (!Sender && ListBox->Count() > 0) return;
    if (TModuleSet* set = SelectedSet())
        ShowTabsOf(*set);
    else
        NoSetSelected();
    UpdateTimer->SetEnabled(ListBox->Count() > 0);
}

void TViewForm::UpdateTimerTimer(TPersistent*)
{
    for (int i = 0; i < ListBox->Count(); ++i)
        if (auto* row = dynamic_cast<TvgListBoxItem*>(ListBox->ItemByIndex(i))) UpdateSetItem(row);
    if (TModuleSet* set = SelectedSet()) {
        UpdateStateTab(*set);
        UpdateMeasureTab(*set);
        UpdateProtectionTab(*set);
        if (UpdateTimer->Interval() != 1000) UpdateTimer->SetInterval(1000);
    }
}

void TViewForm::FormShow(TPersistent*)
{
    const bool opening = FOpening;
    FOpening = false;
    if (opening) return;
    // Shown again from the grid view: its OnHide runs after this and sets every mask to 0, so the
    // timer and this page's mask come back in a task of their own.
    TEventLoop::Instance().Post([this] { Rearm(); });
}

void TViewForm::Rearm()
{
    if (!MainForm || MainForm->CurrentPage != this || !SelectedSet()) return;
    UpdateTimer->SetEnabled(true);
    SetMaskOfLeaf();
}

void TViewForm::FormHide(TPersistent*)
{
    UpdateTimer->SetEnabled(false);
    HarmonicsBarMouseLeave(nullptr);
    ModuleSets.SetPollFocus(nullptr, 0);
    // The project may change while the page is away.
    HarmonicsSet = nullptr;
}

void TViewForm::GridViewButtonClick(TPersistent*) { ShowScreen(TScreenSlot::ViewGrid); }

// ---- commands

void TViewForm::BreakerCommandButtonsClick(TPersistent* Sender)
{
    TModuleSet* set = SelectedSet();
    if (!set) return;
    const char* name = Sender == BreakerCommandOpenButton ? "Open" : Sender == BreakerCommandCloseButton ? "Close" : nullptr;
    TVariable* v = name ? set->FindVariable(name) : nullptr;
    if (!v) return;
    // The stored value through one snapshot: the loop writes it meanwhile.
    const bool value = set->HasFunction(0, 0x1) ? true : !StoredBool(*v);
    // A failed write is not reported: the next refresh shows what the field holds.
    BusyWait(this, [v, value] { return v->WriteBool(value); });
}

void TViewForm::CommandCheckBoxesClick(TPersistent* Sender)
{
    TModuleSet* set = SelectedSet();
    if (!set) return;
    const char* name = Sender == ContactorCommandCheckBox  ? "Energize"
                       : Sender == GenericCommand1CheckBox ? "Output 1"
                       : Sender == GenericCommand2CheckBox ? "Output 2"
                                                           : nullptr;
    TVariable* v = name ? set->FindVariable(name) : nullptr;
    if (!v) return;
    const bool value = !StoredBool(*v);
    BusyWait(this, [v, value] { return v->WriteBool(value); });
}

// ---- Measure tab

void TViewForm::UpdateMeasureTab(TModuleSet& Set)
{
    if (!MeasureTabItem->Visible()) return;
    for (TMeasureValueTable& table : FMeasureTables) {
        auto* leaf = Find<TvgTabItem>(table.LeafTab);
        if (!leaf || !leaf->IsSelected()) continue;
        for (TMeasureValueRow& row : table.Rows) {
            if (!row.Label) row.Label = Label(row.LabelName);
            if (!row.Label) continue;
            SetText(row.Label, CellText(Set, row.Variable, ""));
        }
    }
    if (MeasurePulseEnergyTabItem->IsSelected())
        for (int i = 1; i <= 3; ++i) SetText(Label("En" + std::to_string(i) + "Label"), PulseEnergyText(Set, i));
    if (MeasureHarmonicsTabItem->IsSelected()) UpdateHarmonicsCharts(Set);
}

// ---- Harmonics

void TViewForm::BuildHarmonicsCharts()
{
    for (int c = 0; c < 3; ++c) {
        const THarmonicsChart& chart = kHarmonicsCharts[c];
        const std::string letter(1, chart.Letter);
        auto* panel = Find<TvgVisualObject>(letter + "ChartPanel");
        auto* labels = Find<TvgVisualObject>(letter + "ChartXLabelsLayout");
        auto* yLabel = Label(letter + "ChartYLabel");
        if (!panel || !labels || !yLabel) continue;
        HarmonicsYLabels[c] = yLabel;
        HarmonicsNaLabels[c] = Label(letter + "ChartNaLabel");
        float x0 = 0, xl = 0;
        for (int k = 0; k < kHarmonicsRanks; ++k) {
            for (int p = 0; p < chart.BarsPerRank; ++p) {
                auto* bar = new THarmonicsBar(this);
                bar->SetParent(panel);
                bar->SetOrientation(vgVertical);
                bar->SetHeight(panel->Height());
                bar->SetWidth(7);
                bar->SetPosition({p * 8 + x0 + 1, 0});
                bar->SetResource("ProgressBarHarmonicsChart" + std::to_string(p + 1) + "Style");
                bar->SetMax(static_cast<float>(kHarmonicsStartScale));
                bar->SetValue(0);
                bar->TagString = chart.Phases[p];
                bar->OnMouseEnter = [this](TPersistent* s) { HarmonicsBarMouseEnter(s); };
                bar->OnMouseLeave = [this](TPersistent* s) { HarmonicsBarMouseLeave(s); };
                HarmonicsBars[c].push_back(bar);
            }
            x0 += 36;
            auto* rank = new TvgLabel(this);
            rank->SetParent(labels);
            rank->SetHeight(15);
            rank->SetWidth(31);
            rank->SetPosition({xl, 2});
            rank->SetTextAlign(vgTextAlignCenter);
            rank->SetVertTextAlign(vgTextAlignCenter);
            rank->Font().Assign(yLabel->Font());
            rank->SetText("H" + std::to_string(HarmonicsRank(k)));
            xl = std::floor(5 + rank->Width() + xl);
        }
        yLabel->SetText(std::to_string(static_cast<int>(kHarmonicsStartScale)) + " %");
        HarmonicsRescaleTicks[c] = DefaultClock().MonotonicMs() - 10000;
    }
}

namespace {

bool IsEmpty(const TvgRect& R) { return !(R.Right > R.Left) || !(R.Bottom > R.Top); }

// Where a bar's fill is drawn, in its chart panel's coordinates (the bars are the panel's children,
// moved only).
TvgRect FillInPanel(const THarmonicsBar& Bar)
{
    TvgRect r = Bar.FillRect();
    if (IsEmpty(r)) return {};
    vgOffsetRect(r, Bar.Position()->X(), Bar.Position()->Y());
    return r;
}

// What differs between two placements of a fill: the band between the two free ends when it grew
// or shrank along one side (a bar filling from the bottom moves its top only), else both.
TvgRect ChangedBand(const TvgRect& Before, const TvgRect& After)
{
    if (IsEmpty(Before)) return After;
    if (IsEmpty(After)) return Before;
    const bool sameSides = Before.Left == After.Left && Before.Right == After.Right;
    if (sameSides && Before.Bottom == After.Bottom)
        return vgRect(Before.Left, std::min(Before.Top, After.Top) - 1, Before.Right, std::max(Before.Top, After.Top) + 1);
    if (sameSides && Before.Top == After.Top)
        return vgRect(Before.Left, std::min(Before.Bottom, After.Bottom) - 1, Before.Right,
                      std::max(Before.Bottom, After.Bottom) + 1);
    return vgUnionRect(Before, After);
}

}  // namespace

void TViewForm::UpdateHarmonicsCharts(TModuleSet& Set)
{
    const int64_t now = DefaultClock().MonotonicMs();
    const std::string separator = UserDecimalSeparator();
    // The hints follow a change of the user's decimal separator whether or not the values moved.
    const bool allHints = separator != HarmonicsHintSeparator;
    HarmonicsHintSeparator = separator;
    if (HarmonicsSet != &Set) {
        for (int c = 0; c < 3; ++c) HarmonicsVariablesOfSet[c] = HarmonicsVariables(Set, kHarmonicsCharts[c]);
        HarmonicsSet = &Set;
    }
    for (int c = 0; c < 3; ++c) {
        const THarmonicsChart& chart = kHarmonicsCharts[c];
        auto& bars = HarmonicsBars[c];
        if (bars.empty()) continue;
        const std::string letter(1, chart.Letter);
        const THarmonicsScan scan = ScanHarmonics(HarmonicsVariablesOfSet[c]);
        const double scale = RescaleHarmonics(scan, bars.front()->Max(), HarmonicsRescaleTicks[c], now);
        ShowObject(HarmonicsNaLabels[c], scan.Invalid);
        SetText(HarmonicsYLabels[c], std::to_string(static_cast<int64_t>(scale)) + " %");
        // The bars change without asking for repaints of their own (each would be a rect of its
        // own, and the scene draws more than 20 as their union); what moved is asked for after:
        // per pair of ranks the band between the old and the new ends of the bars that moved, or
        // the whole chart when the scale changed. The chart's labels touch its edges, not the bands.
        auto* panel = dynamic_cast<TvgVisualObject*>(bars.front()->Parent());
        IvgScene* scene = panel ? panel->Scene() : nullptr;
        const bool wasDisabled = scene && scene->GetDisableUpdate();
        if (scene) scene->SetDisableUpdate(true);
        bool wholeChart = false;
        std::array<TvgRect, (kHarmonicsRanks + 1) / 2> bands{};
        int hovered = -1;  // the hovered bar: -1 not in this chart, 0 nothing to show, 1 shown
        size_t b = 0;
        for (int k = 0; k < kHarmonicsRanks; ++k)
            for (int p = 0; p < chart.BarsPerRank && b < bars.size(); ++p, ++b) {
                THarmonicsBar* bar = bars[b];
                // An invalid chart shows no values: its variables are not needed.
                const TVariable* v = !scan.Invalid && b < scan.Variables.size() ? scan.Variables[b] : nullptr;
                // The value and its hint from the scan's look, which the scale was worked out from.
                const TVariableSnapshot snapshot = v && b < scan.Snapshots.size() ? scan.Snapshots[b] : TVariableSnapshot{};
                const auto value = v ? LiveFloat(snapshot, v->ValueType()) : std::nullopt;
                const bool shown = value && !scan.Invalid;
                // Only what changed is set.
                const float max = static_cast<float>(scale);
                const float newValue = shown ? static_cast<float>(std::min(*value, scale)) : 0.0f;
                const bool maxChanged = bar->Max() != max, valueChanged = bar->Value() != newValue;
                if (maxChanged) {
                    bar->SetMax(max);
                    wholeChart = true;
                }
                // A bar paints its fill itself: the band its new value moved is asked for here.
                if (valueChanged) {
                    const TvgRect before = wholeChart ? TvgRect{} : FillInPanel(*bar);
                    bar->SetValue(newValue);
                    if (!wholeChart) {
                        const TvgRect band = ChangedBand(before, FillInPanel(*bar));
                        if (!IsEmpty(band)) {
                            TvgRect& pair = bands[size_t(k / 2)];
                            pair = IsEmpty(pair) ? band : vgUnionRect(pair, band);
                        }
                    }
                }
                // A hint is formatted only when its text can differ: a new value, or shown or not.
                if (valueChanged || maxChanged || allHints || shown == bar->Hint().empty()) {
                    // "H%u/%s: %s", put together without the formatter (120 bars a second).
                    std::string hint;
                    if (shown) {
                        hint.reserve(24);
                        hint.append("H").append(std::to_string(HarmonicsRank(k))).append("/").append(chart.Phases[p]).append(": ");
                        hint.append(LiveValueText(snapshot, *v->Descriptor, "%", NotAvailableText, separator));
                    }
                    if (bar->Hint() != hint) bar->SetHint(hint);
                }
                if (bar == HoveredBar) hovered = shown ? 1 : 0;
            }
        if (scene) scene->SetDisableUpdate(wasDisabled);
        if (panel) {
            if (wholeChart) {
                panel->Repaint();
            } else {
                // Kept inside the chart (a band's margin may reach past its edge).
                const TvgRect inside = panel->LocalRect();
                for (const TvgRect& band : bands)
                    if (!IsEmpty(band)) panel->InvalidateRect(vgRect(std::max(band.Left, inside.Left), std::max(band.Top, inside.Top),
                                                                     std::min(band.Right, inside.Right),
                                                                     std::min(band.Bottom, inside.Bottom)));
            }
        }
        if (hovered == 1) {
            ChartCalloutTimerTimer(nullptr);
        } else if (hovered == 0) {
            ChartCalloutPanel->SetVisible(false);
            ChartCalloutTimer->SetEnabled(false);
        }
    }
}

void TViewForm::HarmonicsBarMouseEnter(TPersistent* Sender)
{
    HoveredBar = dynamic_cast<TvgProgressBar*>(Sender);
    // Entering another bar restarts the wait.
    ChartCalloutTimer->SetEnabled(false);
    ChartCalloutTimer->SetEnabled(HoveredBar != nullptr);
}

void TViewForm::HarmonicsBarMouseLeave(TPersistent*)
{
    HoveredBar = nullptr;
    ChartCalloutTimer->SetEnabled(false);
    if (ChartCalloutPanel) ChartCalloutPanel->SetVisible(false);
}

void TViewForm::ChartCalloutTimerTimer(TPersistent*)
{
    ChartCalloutTimer->SetEnabled(false);
    TvgProgressBar* bar = HoveredBar;
    if (!bar) {
        ChartCalloutPanel->SetVisible(false);
        return;
    }
    const float max = bar->Max() > 0 ? bar->Max() : 1;
    const float fill = std::min(1.0f, (bar->Max() - bar->Value()) / max);
    const TvgPoint tip = bar->LocalToAbsolute({bar->Width() / 2, bar->Height() * fill});
    const float w = ChartCalloutPanel->Width(), cw = ChartCalloutPanel->CalloutWidth();
    auto* parent = dynamic_cast<TvgVisualObject*>(bar->Parent());
    const float parentWidth = parent ? parent->Width() : 0;
    float x;
    if (bar->Position()->X() + bar->Width() / 2 + w - cw / 2 - 10 > parentWidth) {
        // It would stick out on the right: the pointer moves to the callout's right end.
        ChartCalloutPanel->SetCalloutOffset(-10);
        x = tip.X - (w - cw / 2 - 10);
    } else {
        ChartCalloutPanel->SetCalloutOffset(10);
        x = tip.X - 10 - cw / 2;
    }
    ChartCalloutPanel->SetPosition({x, tip.Y - ChartCalloutPanel->Height()});
    ChartCalloutLabel->SetText(bar->Hint());
    ChartCalloutPanel->SetVisible(!bar->Hint().empty());
}

// ---- Protection tab

void TViewForm::UpdateProtectionTab(TModuleSet& Set)
{
    if (!ProtectionTabItem->IsSelected()) return;
    ComputeProtectionThresholds(Set);
    TvgTabItem* leaves[3] = {ProtectionStateTabItem, ProtectionRegulationTabItem, ProtectionTripsTabItem};
    for (int t = 0; t < 3; ++t) {
        if (!leaves[t]->Visible()) continue;
        for (TProtectionRow& row : FProtectionRows[t]) {
            if (!row.Label) row.Label = Label(row.LabelName);
            if (!row.Label) continue;
            SetText(row.Label, CellText(Set, row.Variable, row.Unit));
        }
    }
    if (ProtectionStateTabItem->Visible()) {
        std::string text = NotAvailable();
        if (LiveBool(Set, "Tripped").value_or(false))
            text = ViewText("StateTripped", "Tripped");
        else if (LiveBool(Set, "Closed").value_or(false))
            text = ViewText("StateClosed", "Closed");
        else if (LiveBool(Set, "Opened").value_or(false))
            text = ViewText("StateOpen", "Open");
        SetText(Label("StateLabel"), text);
        UpdateCurrentGauges(Set);
    }
    if (ProtectionAlarmTabItem->Visible()) {
        static const char* const kStems[3] = {"OvTemp", "OvLoad", "EaLk"};
        static const char* const kLabels[3] = {"OvertemperatureAlarmLabel", "OverloadAlarmLabel", "EarthLeakageAlarmLabel"};
        if (FAlarmTexts.empty()) {
            static const char* const kKeys[9] = {"NoTemperatureAlarm",  "TemperaturePrealarm",  "TemperatureAlarm",
                                                 "NoOverloadAlarm",     "OverloadPrealarm",     "OverloadAlarm",
                                                 "NoEarthLeakageAlarm", "EarthLeakagePrealarm", "EarthLeakageAlarm"};
            static const char* const kDefaults[9] = {"-", "Temperature prealarm",   "Temperature alarm",
                                                     "-", "Overload prealarm",      "Overload alarm",
                                                     "-", "Earth leakage prealarm", "Earth leakage alarm"};
            for (int i = 0; i < 9; ++i) {
                FAlarmTexts.push_back(ViewText(kKeys[i], kDefaults[i]));
                if (i % 3 == 2) FAlarmTexts.emplace_back();  // level 3
            }
        }
        for (int a = 0; a < 3; ++a) {
            const int level = AlarmLevel(Set, kStems[a]);
            auto* label = Label(kLabels[a]);
            if (!label) continue;
            label->ApplyResource();
            SetText(label, level >= 0 && level <= 3 ? FAlarmTexts[a * 4 + level] : NotAvailable());
            if (auto* on = dynamic_cast<TvgVisualObject*>(label->FindBinding("ledon"))) on->SetVisible(level > 0);
            if (auto* off = dynamic_cast<TvgVisualObject*>(label->FindBinding("ledoff"))) off->SetVisible(level == 0);
        }
    }
    if (ProtectionTripsTabItem->Visible()) {
        if (FTripTypeTexts.empty())
            for (int t = 0; t <= 6; ++t) FTripTypeTexts.push_back(TripTypeText(t));
        uint32_t type = 0;
        std::string info = NotAvailable();
        if (const auto t = LiveUInt(Set, "Trip Type")) {
            type = *t;
            const TVariable* value = Set.FindVariable("Trip Value");
            if (type >= 1 && type <= 6 && LiveFloat(value)) info = LiveValueText(value, TripValueUnit(static_cast<int>(type)));
        }
        SetText(Label("LastTripTypeLabel"), type <= 6 ? FTripTypeTexts[type] : NotAvailable());
        SetText(Label("LastTripInfoLabel"), info);
    }
}

void TViewForm::UpdateCurrentGauges(TModuleSet& Set)
{
    const double in = LiveFloat(Set, "Inom").value_or(kNaN);
    const double ir = LiveFloat(Set, "OvLoad Th").value_or(kNaN);
    auto* container = Find<TvgControl>("CurrentsGaugePanel");
    if (!container) return;
    container->ApplyResource();
    auto part = [](TvgControl* c, const char* name) { return dynamic_cast<TvgVisualObject*>(c->FindResource(name)); };
    if (auto* inText = part(container, "inomtext")) {
        inText->SetVisible(!std::isnan(in));
        if (Set.FindVariable("Inom")) inText->SetData(TVariant("In\n" + CellText(Set, "Inom", "A")));
    }
    auto* i1 = Find<TvgVisualObject>("I1GaugePanel");
    auto* irText = part(container, "irtext");
    auto* irLine = part(container, "irline");
    if (irText && irLine) {
        const bool shown = IrMarkerShown(in, ir);
        irText->SetVisible(shown);
        irLine->SetVisible(shown);
        if (shown && i1 && Set.FindVariable("OvLoad Th")) {
            // The gauge panels sit in their rows: the marker goes on the container's scale.
            const float rowX = i1->Parent() ? static_cast<TvgVisualObject*>(i1->Parent())->Position()->X() : 0;
            const int x = IrMarkerX(in, ir, i1->Width(), i1->Position()->X() + rowX);
            irLine->Position()->SetX(static_cast<float>(x));
            irText->SetData(TVariant("Ir\n" + CellText(Set, "OvLoad Th", "A")));
            irText->Position()->SetX(x - irText->Width() * 0.5f);
        }
    }
    const double reference = std::isnan(ir) ? in : ir;
    static const char* const kPhases[4] = {"I1", "I2", "I3", "IN"};
    for (const char* phase : kPhases) {
        auto* gauge = Find<TvgControl>(std::string(phase) + "GaugePanel");
        if (!gauge) continue;
        gauge->ApplyResource();
        const TVariable* v = Set.FindVariable(phase);
        const auto value = LiveFloat(v);
        if (auto* text = part(gauge, "text")) {
            text->SetVisible(value.has_value());
            if (v) text->SetData(TVariant(value ? FormatText("%.0f A", {*value}) : NotAvailableText));
        }
        const float inner = gauge->Width() - gauge->Margins()->Left() - gauge->Margins()->Right();
        const TGauge g = GaugeOf(value.value_or(kNaN), in, reference, inner);
        const std::pair<const char*, TGaugeBar> bars[3] = {
            {"okbar", TGaugeBar::Ok}, {"prealarmbar", TGaugeBar::Prealarm}, {"alarmbar", TGaugeBar::Alarm}};
        for (const auto& [name, kind] : bars)
            if (auto* bar = part(gauge, name)) {
                bar->SetVisible(g.Bar == kind);
                if (g.Bar == kind) bar->SetWidth(static_cast<float>(g.Width));
            }
    }
}

// ---- texts

void TViewForm::Dispatch(TvgMessage& Message)
{
    if (Message.Msg == UM_TEXTS_CHANGED) NotAvailableText = TextHandler.GetText("Common", "MeasureNotAvailable", "-");
    TPageForm::Dispatch(Message);
}

void TViewForm::ApplyPageTexts()
{
    // The texts kept for the run are looked up again in the new language.
    FAlarmTexts.clear();
    FTripTypeTexts.clear();
    auto set = [this](const char* name, const char* section, const char* key, const char* def) {
        if (auto* c = Find<TvgControl>(name)) c->SetText(TextHandler.GetText(section, key, def));
    };
    set("GridViewButton", "Common", "GridViewButton", "grid view");
    set("HeaderTitleLabel", "View", "HeaderTitle", "Devices");
    set("LeftTitleLabel", "View", "LeftTitle", "Devices");
    struct T {
        const char* name;
        const char* key;
        const char* def;
    };
    static const T kView[] = {
        {"StateTabItem", "StateTab", "State"},
        {"MeasureTabItem", "MeasureTab", "Measure"},
        {"ProtectionTabItem", "ProtectionTab", "Protection"},
        {"StateBreakerTabItem", "StateBreakerTab", "Breaker"},
        {"StatePositionTabItem", "StatePositionTab", "Position"},
        {"StateContactorTabItem", "StateContactorTab", "Contactor"},
        {"StateGenericTabItem", "StateGenericTab", "Generic"},
        {"MeasureEnergyTabItem", "MeasureEnergyTab", "Energy"},
        {"MeasurePowerTabItem", "MeasurePowerTab", "Power"},
        {"MeasureVifTabItem", "MeasureVIFTab", "V / A / Hz"},
        {"MeasureThdTabItem", "MeasureThdTab", "THD"},
        {"MeasureHarmonicsTabItem", "MeasureHarmonicsTab", "Harmonics"},
        {"MeasurePulseEnergyTabItem", "MeasureEnergyTab", "Energy"},
        {"ProtectionStateTabItem", "ProtectionStateTab", "State"},
        {"ProtectionRegulationTabItem", "ProtectionRegulationTab", "Regulation"},
        {"ProtectionAlarmTabItem", "ProtectionAlarmTab", "Alarm"},
        {"ProtectionTripsTabItem", "ProtectionTrips", "Trips"},
        {"BreakerCommandOpenLabel", "BreakerCommandOpenTag", "Click to open (O - OFF)"},
        {"BreakerCommandOpenButton", "BreakerCommandOpen", "Open"},
        {"BreakerCommandCloseLabel", "BreakerCommandCloseTag", "Click to close (I - ON)"},
        {"BreakerCommandCloseButton", "BreakerCommandClose", "Close"},
        {"PositionBreakerTableTitleLabel", "PositionBreaker", "Breaker position"},
        {"PositionSpringStateTableTitleLabel", "PositionSpringState", "Spring state"},
        {"ContactorStateTableTitleLabel", "ContactorState", "State"},
        {"ContactorCommandTableTitleLabel", "ContactorCommand", "Command"},
        {"GenericStateTableTitleLabel", "GenericState", "State"},
        {"GenericCommandTableTitleLabel", "GenericCommand", "Command"},
        {"ActiveEnergyTableTitleLabel", "ActiveEnergy", "Active energy [kWh]"},
        {"EaPositiveLabel", "PositiveEnergy", "Positive"},
        {"ErPositiveLabel", "PositiveEnergy", "Positive"},
        {"EaNegativeLabel", "NegativeEnergy", "Negative"},
        {"ErNegativeLabel", "NegativeEnergy", "Negative"},
        {"ReactiveEnergyTableTitleLabel", "ReactiveEnergy", "Reactive energy [kvarh]"},
        {"ApparentEnergyTableTitleLabel", "ApparentEnergy", "Apparent energy [kVAh]"},
        {"ActivePowerTableTitleLabel", "ActivePower", "Active power [kW]"},
        {"ReactivePowerTableTitleLabel", "ReactivePower", "Reactive power [kvar]"},
        {"ApparentPowerTableTitleLabel", "ApparentPower", "Apparent power [kVA]"},
        {"PowerFactorTableTitleLabel", "PowerFactor", "Power factor"},
        {"P2pVoltageTableTitleLabel", "P2PVoltage", "Phase to phase voltage [V]"},
        {"VoltageTableTitleLabel", "Voltage", "Voltage [V]"},
        {"CurrentTableTitleLabel", "Current", "Current [A]"},
        {"FrequencyTableTitleLabel", "Frequency", "Frequency [Hz]"},
        {"ResidualCurrentTableTitleLabel", "ResidualCurrent", "Residual current [mA]"},
        {"ThdP2pVoltageTableTitleLabel", "ThdP2PVoltage", "Chained voltage THD [%]"},
        {"ThdVoltageTableTitleLabel", "ThdVoltage", "Voltage THD [%]"},
        {"ThdCurrentTableTitleLabel", "ThdCurrent", "Current THD [%]"},
        {"ContactorCommandCheckBox", "ContactorEnergize", "Energize"},
        {"ActivePowerTableRow1TagLabel", "ValueInst", "inst."},
        {"ActivePowerTableRow2TagLabel", "ValueAvgRange", "avg +/-"},
        {"ActivePowerTableRow3TagLabel", "ValueMaxRange", "max +/-"},
        {"ReactivePowerTableRow1TagLabel", "ValueInst", "inst."},
        {"ReactivePowerTableRow2TagLabel", "ValueAvgRange", "avg +/-"},
        {"ReactivePowerTableRow3TagLabel", "ValueMaxRange", "max +/-"},
        {"ApparentPowerTableRow1TagLabel", "ValueInst", "inst."},
        {"ApparentPowerTableRow2TagLabel", "ValueAvgMax", "avg / max"},
        {"PowerFactorTableRow1TagLabel", "ValueInst", "inst."},
        {"UInstHead", "ValueInst", "inst."},
        {"UAvgHead", "ValueAvg", "avg"},
        {"UMaxHead", "ValueMax", "max"},
        {"VInstHead", "ValueInst", "inst."},
        {"VAvgHead", "ValueAvg", "avg"},
        {"VMaxHead", "ValueMax", "max"},
        {"IInstHead", "ValueInst", "inst."},
        {"IAvgHead", "ValueAvg", "avg"},
        {"IMaxHead", "ValueMax", "max"},
    };
    for (const T& t : kView) set(t.name, "View", t.key, t.def);
    for (const char* na : {"UChartNaLabel", "VChartNaLabel", "IChartNaLabel"})
        set(na, "Common", "DataNotAvailable", "Data not available");
    set("PulseEnergyTableTitleLabel", "View", "PulseEnergy", "Energy");
    static const T kProtection[] = {
        {"StateTitleLabel", "StateTable", "State"},
        {"TemperatureTitleLabel", "TemperatureTable", "Temperature"},
        {"OverloadTitleLabel", "OverloadTable", "Overload"},
        {"DShortCircuitTitleLabel", "DShortCircuitTable", "Delayable short circuit"},
        {"NeutralProtectionTitleLabel", "NeutralProtectionTable", "Neutral protection"},
        {"EarthFaultTitleLabel", "EarthFaultTable", "Earth fault"},
        {"EarthLeakageTitleLabel", "EarthLeakageTable", "Earth leakage"},
        {"IShortCircuitTitleLabel", "IShortCircuitTable", "Instantaneous short circuit"},
        {"AlarmTitleLabel", "AlarmTable", "Alarm"},
        {"LastTripTitleLabel", "LastTripTable", "Last trip value"},
        {"TripCountersTitleLabel", "TripCountersTable", "Trip counters"},
        {"OverloadTripsTagLabel", "TripCounterOverload", "Overload"},
        {"DShortCircuitTripsTagLabel", "TripCounterDShortCircuit", "Delayable short circuit"},
        {"IShortCircuitTripsTagLabel", "TripCounterIShortCircuit", "Instantaneous short circuit"},
        {"DeviceProtectionTripsTagLabel", "TripCounterDeviceProt", "Device protection"},
        {"EarthFaultTripsTagLabel", "TripCounterEarthFault", "Earth fault"},
        {"EarthLeakageTripsTagLabel", "TripCounterEarthLeakage", "Earth leakage"},
        {"OvertemperatureTripsTagLabel", "TripCounterOvertemp", "Overtemperature"},
    };
    for (const T& t : kProtection) set(t.name, "View", t.key, t.def);
}
