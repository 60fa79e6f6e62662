// The link editor's measure events: the two measure lists, loading a stored event, the threshold's
// range, format and normalising, and the shared-threshold warning with its callout.
#include <algorithm>

#include "LinkConfigForm.h"
#include "MainForm.h"
#include "ModelTypes.h"
#include "Module.h"
#include "NumberLocale.h"
#include "PageHelpers.h"
#include "SafeFormat.h"
#include "UiTextHandler.h"
#include "Variable.h"
#include "vg_boxes.h"
#include "vg_buttons.h"
#include "vg_combos.h"
#include "vg_layouts.h"
#include "vg_lists.h"
#include "vg_spinbox.h"
#include "vg_tabs.h"
#include "vg_text_controls.h"
#include "vg_textbox.h"

namespace {
constexpr const char* kSection = "Link config";
}  // namespace

// Which list is in use is held only in the combos' visibility, so the right one must be shown
// before this is asked; LoadEventSettings does that before its first call.
TvgStringComboBox* TLinkConfigForm::MeasureCombo() const
{
    return MsMeasure4PComboBox->Visible() ? MsMeasure4PComboBox : MsMeasure2PComboBox;
}

// Fills the measure tab from the module's stored event: the list for its poles first, then the
// matching entry, then the numbers. With no matching entry the selection is cleared and the
// threshold, hysteresis and delay stay unloaded.
void TLinkConfigForm::LoadEventSettings(TModule* M, int32_t Type, int32_t Event)
{
    const bool twoPole = TwoPoleMeasures(*M, Type);
    MsMeasure2PComboBox->SetVisible(twoPole);
    MsMeasure4PComboBox->SetVisible(!twoPole);
    TvgStringComboBox* combo = MeasureCombo();
    // The number is part of every variable and label name: event 1 reads "Measure Ev1", "Options
    // Ev1" and "Event 1 Tag".
    const std::string n = std::to_string(Event);
    AlarmMessageTextBox->SetText(M->GetLabel("Event " + n + " Tag"));
    const TVariable* o = M->FindVariable("Options Ev" + n);
    const TVariable* measure = M->FindVariable("Measure Ev" + n);
    int match = -1;
    if (VariableCounts(measure)) {
        // The module stores a register and a direction bit, not a list index. Both must agree, as
        // entries for the same measure can differ only in direction.
        const bool under = (StoredUInt(o) & kEventOptionUnder) != 0;
        const uint32_t reg = StoredUInt(measure) & 0xFFFF;
        for (int i = 0; i < combo->Items().Count() && match < 0; ++i) {
            const auto* spec = static_cast<const TMeasureSpec*>(combo->Items().GetObject(i));
            const TVariable* v = M->FindVariable(MeasureVariable(spec->name));
            if (v && v->Descriptor->Register == reg && spec->under == under) match = i;
        }
    }
    combo->SetItemIndex(match);
    if (match >= 0) {
        const TVariable* threshold = M->FindVariable("Threshold Ev" + n);
        // ShownThreshold needs the entry that MsMeasureComboBoxChange puts into FThresholdSpec, so
        // the selection has to be set before the threshold is loaded.
        if (VariableCounts(threshold) && FThresholdSpec) {
            const double shown = ShownThreshold(M, *FThresholdSpec, StoredFloat(threshold));
            MsThresholdTextBox->SetText(FormatFixed(shown, FThresholdDecimals, UserDecimalSeparator()));
            MarkLoaded({MsThresholdTextBox});
        }
        for (auto [box, name] :
             {std::pair{MsHysteresisSpinBox, "Hysteresis Ev"}, std::pair{MsDelaySpinBox, "Delay Ev"}}) {
            const TVariable* v = M->FindVariable(name + n);
            if (VariableCounts(v)) {
                box->SetValue(float(StoredFloat(v)));
                MarkLoaded({box});
            }
        }
    }
    TriggerSettingsTabControl->SetItemIndex(1);
    AlarmCheckBox->SetIsChecked((StoredUInt(o) & kEventOptionAlarm) != 0);
}

void TLinkConfigForm::ShowThresholdLabel()
{
    std::string unit;
    // The unit brings its own trailing space: "A" gives "Threshold [A] :", and no unit gives
    // "Threshold :".
    if (MeasureCombo()->ItemIndex() >= 0 && FThresholdSpec && !FThresholdSpec->unit.empty())
        unit = "[" + FThresholdSpec->unit + "] ";
    MsThresholdLabel->SetText(FormatText(UiFormat(kSection, "MeasureThreshold", "Threshold %s:"), {unit}));
}

// Works out the chosen entry's range and decimals, then passes the threshold box through
// MsThresholdChange so that its text fits the new measure.
void TLinkConfigForm::MsMeasureComboBoxChange(TPersistent*)
{
    TvgStringComboBox* combo = MeasureCombo();
    const bool fourPole = combo == MsMeasure4PComboBox;
    const int index = combo->ItemIndex();
    const bool chosen = index >= 0;
    bool conflict = false;
    if (chosen) {
        TModule* m = SelectedTriggerModule();
        auto* spec = static_cast<TMeasureSpec*>(combo->Items().GetObject(index));
        const std::string name = MeasureVariable(spec->name);
        const TVariable* v = m ? m->FindVariable(name) : nullptr;
        FThresholdDecimals = v ? v->Descriptor->Decimals : 0;
        spec->min = -1e10;
        spec->max = 1e10;
        // The neutral carries at most what a phase does.
        if (m) m->MeasureRange(name == "IN" ? "I1" : name, spec->min, spec->max);
        // Nor more than the module's threshold register holds (signed 32 bits of its own units).
        constexpr double kStoredLimit = 0x7FFFFFFF;
        // The narrower limit wins on each side. If one shown unit were 1000 stored units, the
        // register would allow about ±2147483.647, well inside the initial ±1e10.
        spec->min = std::max(spec->min, ShownThreshold(m, *spec, -kStoredLimit));
        spec->max = std::min(spec->max, ShownThreshold(m, *spec, kStoredLimit));
        // Points at the list's own entry, not a copy, so MsThresholdChange clamps to the range
        // just written there.
        FThresholdSpec = spec;
        conflict = ThresholdConflict(m, index, fourPole, Link);
    }
    ShowThresholdLabel();
    for (TvgControl* c : std::initializer_list<TvgControl*>{MsThresholdTextBox, MsHysteresisSpinBox, MsDelaySpinBox})
        c->SetEnabled(chosen);
    // Must follow the enabling above, because the handler empties a disabled box instead of
    // normalising its text.
    MsThresholdChange(MsThresholdTextBox);
    MsThresholdConflictPanel->SetVisible(conflict);
    // A conflict does not open the callout by itself; a click on the warning panel does. Without a
    // conflict an open callout must go along with its panel.
    if (!conflict) CalloutPanel->SetVisible(false);
}

// Rewrites the typed threshold as a value the module can hold. Text that is not a number becomes
// the minimum.
void TLinkConfigForm::MsThresholdChange(TPersistent* Sender)
{
    auto* box = dynamic_cast<TvgTextBox*>(Sender);
    if (!box) return;
    if (box->Enabled() && FThresholdSpec) {
        const std::string sep = UserDecimalSeparator();
        double value = FThresholdSpec->min;
        const bool number = ParseLocaleNumber(box->Text(), sep, value);
        // Set again so that the result does not depend on what a failed parse leaves in the
        // variable.
        if (!number) value = FThresholdSpec->min;
        // Kept from before the clamp, so the notice appears for a limited value but not for mere
        // rounding to a step.
        const double typed = value;
        value = std::clamp(value, FThresholdSpec->min, FThresholdSpec->max);
        // Shown as the module will hold it, on a step of its own units inside the range.
        const TModule* m = SelectedTriggerModule();
        const double stored = StoredThreshold(m, *FThresholdSpec, value);
        double shown = ShownThreshold(m, *FThresholdSpec, stored);
        // Rounding to a whole unit can leave the range again, so one step back is taken. With 10
        // shown per unit and a range of 12 to 96, 96 rounds to 10 units, shown as 100, and becomes
        // 90; 12 rounds to 10 and becomes 20.
        if (shown > FThresholdSpec->max) shown = ShownThreshold(m, *FThresholdSpec, stored - 1);
        if (shown < FThresholdSpec->min) shown = ShownThreshold(m, *FThresholdSpec, stored + 1);
        box->SetText(FormatFixed(shown, FThresholdDecimals, sep));
        // Limited in sight, with the range as the box's hint.
        if (!number || value != typed)
            box->SetRangeNotice(FormatFixed(FThresholdSpec->min, FThresholdDecimals, sep),
                                FormatFixed(FThresholdSpec->max, FThresholdDecimals, sep));
    } else {
        box->SetText("");
    }
    // Called last, so that it finds the normalised text in the box.
    EditControlsChange(Sender);
}

void TLinkConfigForm::MsThresholdConflictPanelClick(TPersistent*)
{
    const bool show = !CalloutPanel->Visible();
    CalloutPanel->SetVisible(show);
    if (!show) return;
    // The anchor is the middle of the warning panel's top edge, in absolute coordinates.
    const TvgPoint p = MsThresholdConflictPanel->LocalToAbsolute(TvgPoint{MsThresholdConflictPanel->Width() / 2, 0});
    // Shifts the callout left so that its pointer meets the anchor: width 200, offset 20 and
    // pointer width 24 put it 208 left of p.X.
    CalloutPanel->Position()->SetX(
        p.X - (CalloutPanel->Width() + CalloutPanel->CalloutOffset() - CalloutPanel->CalloutWidth() / 2));
    CalloutPanel->Position()->SetY(p.Y - CalloutPanel->Height() - 2);
}
