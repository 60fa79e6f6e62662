// The link editor's settings of the chosen entities: which panel and tab each side shows, and the
// panels filled from the module's stored values. The measure panel is filled in LinkConfigMeasure.cpp.
#include "LinkConfigForm.h"
#include "ModelTypes.h"
#include "Module.h"
#include "PageHelpers.h"
#include "Variable.h"
#include "vg_boxes.h"
#include "vg_buttons.h"
#include "vg_combos.h"
#include "vg_layouts.h"
#include "vg_spinbox.h"
#include "vg_tabs.h"
#include "vg_text_controls.h"
#include "vg_textbox.h"

namespace {
// OffChecked is usually handed a masked option word, so any non-zero bit picks Off and zero picks
// On. Callers run this only for a variable that counts, so the pair is enabled only together with
// a real choice.
void SetRadio(TvgRadioButton* On, TvgRadioButton* Off, bool OffChecked)
{
    (OffChecked ? Off : On)->SetIsChecked(true);
    On->SetEnabled(true);
    Off->SetEnabled(true);
}

// A spin box shows its variable when it counts; enabled exactly then.
template <class Mark>
void LoadSpin(TvgSpinBox* Box, const TVariable* V, bool Counts, Mark&& Loaded)
{
    // A variable that does not count is never read here: the box keeps the value it had and is
    // only disabled, and Loaded is not called.
    if (Counts) {
        Box->SetValue(float(StoredFloat(V)));
        Loaded();
    }
    Box->SetEnabled(Counts);
}
}  // namespace

// Serves both entity combo boxes; any sender other than the trigger's is taken as the action side.
// That side is forgotten first, then the panel picked from module type and entity code is loaded,
// and visibility is settled last, from what was loaded.
void TLinkConfigForm::EntityComboBoxesChange(TPersistent* Sender)
{
    const bool trigger = Sender == TriggerEntityComboBox;
    TModule* m = trigger ? SelectedTriggerModule() : SelectedActionModule();
    const int32_t code = EntityCode(SelectedEntity(trigger ? TriggerEntityComboBox : ActionEntityComboBox));
    ForgetSide(trigger);
    // Stays set until the function returns, so it also covers the handlers called directly below
    // and Validate(). The destructor of Done clears it on every way out, an exception included.
    FLoading = true;
    struct Done {
        bool& f;
        ~Done() { f = false; }
    } done{FLoading};
    // Without a module the panel is None, so the cases that load can use m unchecked.
    const int32_t t = m ? m->ModelType() : 0;
    const TPanel panel = m ? PanelOf(t, trigger, code) : TPanel::None;
    // Only an input trigger has an alarm tab to show; everything else leaves -1, no tab.
    int alarmTab = -1;
    switch (panel) {
    case TPanel::Input:
        if (trigger) {
            LoadInputTrigger(m, code);
            alarmTab = 0;
        } else {
            LoadInputAction(m, code);
        }
        break;
    case TPanel::GenericCommand: LoadGenericCommand(m, code); break;
    case TPanel::BreakerCommand:
        if (code < 1 || code > 4) break;  // loads nothing
        // One command may concern one half or both. A negative index skips a half; otherwise it
        // selects the rows in Bc, and the half's name, after a space, completes the variable
        // names, as in "Time" plus suffix.
        for (int h = 0; h < 2; ++h)
            if (const int ci = BreakerHalfControls(code, h); ci >= 0)
                LoadCommandRows(m, Bc[size_t(ci)], std::string(" ") + kHalfNames[h]);
        ActionSettingsTabControl->SetItemIndex(ActionTabOf(panel, code));
        BreakerCommand2TabControl->SetItemIndex(0);
        break;
    case TPanel::Contactor:
        LoadCommandRows(m, Ccs, "");
        ActionSettingsTabControl->SetItemIndex(ActionTabOf(panel, code));
        break;
    case TPanel::Measure: LoadEventSettings(m, t, code); break;
    case TPanel::None:
        // A protection event: the trigger's input tab comes back for the next entity.
        if (m && LinkSideRule(t, trigger).Entities == TEntities::Events) TriggerSettingsTabControl->SetItemIndex(0);
        break;
    }
    const bool showSettings = panel != TPanel::None;
    const bool showAlarm = showSettings && LinkSideRule(t, trigger).Alarm;
    if (trigger) {
        TriggerSettingsTabControl->SetVisible(showSettings);
        // A title over nothing looks like a fault.
        SettingsTitleLabel->SetVisible(showSettings);
        // Called directly, after the loaders have chosen the tab, so that the height is fitted to
        // the tab now active.
        if (showSettings) TriggerSettingsTabControlChange(TriggerSettingsTabControl);
        TriggerAlarmLayout->SetVisible(showAlarm);
        // Also called directly: the alarm controls must follow the check box even when loading
        // left its state unchanged.
        AlarmCheckBoxChange(AlarmCheckBox);
        AlarmTabControl->SetItemIndex(alarmTab);
    } else {
        ActionSettingsTabControl->SetVisible(showSettings);
    }
    if (!FShowing) SaveButton->SetEnabled(Validate());
}

// The entity code is part of each name: code 3 reads "Event 3 Tag", "Options 3" and "Alarm time
// 3". One options word holds the active state, the alarm bit and the alarm state.
void TLinkConfigForm::LoadInputTrigger(TModule* M, int32_t Code)
{
    const std::string c = std::to_string(Code);
    AlarmMessageTextBox->SetText(M->GetLabel("Event " + c + " Tag"));
    const TVariable* v = M->FindVariable("Options " + c);
    const uint32_t o = StoredUInt(v);
    if (VariableCounts(v)) {
        SetRadio(GiTriggerActiveStateOnRadioButton, GiTriggerActiveStateOffRadioButton, o & kInputOptionActiveOff);
        MarkLoaded({GiTriggerActiveStateOnRadioButton, GiTriggerActiveStateOffRadioButton});
    }
    // The alarm follows the module's bit even when it was never read.
    AlarmCheckBox->SetIsChecked((o & kInputOptionAlarm) != 0);
    if (VariableCounts(v)) {
        SetRadio(GiAlarmStateOnRadioButton, GiAlarmStateOffRadioButton, o & kInputOptionAlarmOff);
        MarkLoaded({GiAlarmStateOnRadioButton, GiAlarmStateOffRadioButton});
    }
    const TVariable* time = M->FindVariable("Alarm time " + c);
    if (VariableCounts(time)) {
        GiAlarmTimeSpinBox->SetValue(float(StoredFloat(time)));
        MarkLoaded({GiAlarmTimeSpinBox});
    }
    // Unlike LoadSpin, this enables the box even when no alarm time counts, so that one can still
    // be entered.
    GiAlarmTimeSpinBox->SetEnabled(true);
    TriggerSettingsTabControl->SetItemIndex(0);
}

// Reads the same "Options" word and active-off bit as LoadInputTrigger, but leaves the alarm bits
// alone.
void TLinkConfigForm::LoadInputAction(TModule* M, int32_t Code)
{
    const TVariable* v = M->FindVariable("Options " + std::to_string(Code));
    if (VariableCounts(v)) {
        SetRadio(GiActionActiveStateOnRadioButton, GiActionActiveStateOffRadioButton,
                 StoredUInt(v) & kInputOptionActiveOff);
        MarkLoaded({GiActionActiveStateOnRadioButton, GiActionActiveStateOffRadioButton});
    }
    ActionSettingsTabControl->SetItemIndex(ActionTabOf(TPanel::Input, Code));
}

void TLinkConfigForm::LoadGenericCommand(TModule* M, int32_t Code)
{
    const std::string c = std::to_string(Code);
    const TVariable* v = M->FindVariable("Options " + c);
    if (VariableCounts(v)) {
        const uint32_t o = StoredUInt(v);
        SetRadio(Gc.NormalOpen, Gc.NormalClosed, o & kOutputOptionNormallyClosed);
        GcInterlockedCheckBox->SetIsChecked((o & kOutputOptionInterlocked) != 0);
        // The shift drops bit 0, turning the masked field into a list index: a masked value of 2
        // selects item 1.
        Gc.Activation->SetItemIndex(int((o & kOutputOptionActivation) >> 1));
        GcInterlockedCheckBox->SetEnabled(true);
        Gc.Activation->SetEnabled(true);
        MarkLoaded({Gc.NormalOpen, Gc.NormalClosed, GcInterlockedCheckBox, Gc.Activation});
    }
    const TVariable* time = M->FindVariable("Time " + c);
    LoadSpin(Gc.Time, time, VariableCounts(time), [&] { MarkLoaded({Gc.Time}); });
    // Must follow the LoadSpin above, which enables the time box by its variable alone; in the
    // other order the box could end up enabled for an activation other than item 0.
    if (Gc.Activation->Enabled()) GcActivationComboBoxChange(Gc.Activation);
    const TVariable* delay = M->FindVariable("Delay " + c);
    LoadSpin(Gc.Delay, delay, VariableCounts(delay), [&] { MarkLoaded({Gc.Delay}); });
    ActionSettingsTabControl->SetItemIndex(ActionTabOf(TPanel::GenericCommand, Code));
}

// Shared by the breaker halves and the contactor, whose empty Suffix gives plain "Options", "Time"
// and "Delay". Only time and delay are marked as loaded.
void TLinkConfigForm::LoadCommandRows(TModule* M, TCommandRows& R, const std::string& Suffix)
{
    // The options of a breaker or contactor command are shown, never written.
    const TVariable* v = M->FindVariable("Options" + Suffix);
    if (VariableCounts(v)) {
        const uint32_t o = StoredUInt(v);
        (o & kOutputOptionNormallyClosed ? R.NormalClosed : R.NormalOpen)->SetIsChecked(true);
        Quietly(R.Activation, [&] { R.Activation->SetItemIndex(int((o & kOutputOptionActivation) >> 1)); });
    }
    // Disabled whether or not the options counted.
    for (TvgControl* d : std::initializer_list<TvgControl*>{R.NormalOpen, R.NormalClosed, R.Activation})
        d->SetEnabled(false);
    const TVariable* time = M->FindVariable("Time" + Suffix);
    LoadSpin(R.Time, time, VariableCounts(time), [&] { MarkLoaded({R.Time}); });
    const TVariable* delay = M->FindVariable("Delay" + Suffix);
    LoadSpin(R.Delay, delay, VariableCounts(delay), [&] { MarkLoaded({R.Delay}); });
}

// Fits the layout's height to the last label among the active tab's children, searching from the
// end. A label at Y 100, 20 high, in a layout at Y 30 gives 100 + 20 + 4 + 30 = 154. With no tab
// or no label the height stays.
void TLinkConfigForm::TriggerSettingsTabControlChange(TPersistent*)
{
    TvgTabItem* tab = TriggerSettingsTabControl->ActiveTabItem();
    auto* layout = tab ? dynamic_cast<TvgVisualObject*>(tab->Layout()) : nullptr;
    if (!layout) return;
    for (int i = layout->ChildrenCount() - 1; i >= 0; --i)
        if (auto* label = dynamic_cast<TvgLabel*>(layout->GetChild(i))) {
            TriggerSettingsLayout->SetHeight(label->Position()->Y() + label->Height() + 4 + layout->Position()->Y());
            return;
        }
}

// Unchecking only hides the message and the alarm tab; their contents are kept. Visibility is set
// before EditControlsChange runs.
void TLinkConfigForm::AlarmCheckBoxChange(TPersistent* Sender)
{
    const bool on = AlarmCheckBox->IsChecked();
    AlarmMessageLabel->SetVisible(on);
    AlarmMessageTextBox->SetVisible(on);
    AlarmTabControl->SetVisible(on);
    EditControlsChange(Sender);
}

// The time can be edited only with the first activation item; any other choice, or none (-1),
// disables it.
void TLinkConfigForm::GcActivationComboBoxChange(TPersistent* Sender)
{
    Gc.Time->SetEnabled(Gc.Activation->ItemIndex() == 0);
    EditControlsChange(Sender);
}
