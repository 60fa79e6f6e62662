// The live view's Measure tab: the value tables, the pulse energies and the harmonics charts with
// their callout. The charts ask for repaints of what moved only, as they change 120 bars a second.
#include <algorithm>
#include <cmath>

#include "Clock.h"
#include "LiveValueText.h"
#include "ModuleSets.h"
#include "NumberLocale.h"
#include "ViewForm.h"
#include "ViewFormParts.h"
#include "ViewHarmonics.h"
#include "ViewMeasures.h"
#include "ViewValues.h"
#include "vg_indicators.h"
#include "vg_scene.h"
#include "vg_tabs.h"
#include "vg_text_controls.h"
#include "vg_timer.h"

using namespace viewform;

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
            // Appended, not "H" + text: GCC 12 warns falsely of an overlapping copy in that insert.
            std::string rankText = "H";
            rankText += std::to_string(HarmonicsRank(k));
            rank->SetText(rankText);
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
        return vgRect(Before.Left, std::min(Before.Top, After.Top) - 1, Before.Right,
                      std::max(Before.Top, After.Top) + 1);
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
                const TVariableSnapshot snapshot =
                    v && b < scan.Snapshots.size() ? scan.Snapshots[b] : TVariableSnapshot{};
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
                        hint.append("H")
                            .append(std::to_string(HarmonicsRank(k)))
                            .append("/")
                            .append(chart.Phases[p])
                            .append(": ");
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
                    if (!IsEmpty(band))
                        panel->InvalidateRect(vgRect(std::max(band.Left, inside.Left), std::max(band.Top, inside.Top),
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
