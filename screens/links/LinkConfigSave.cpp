// The link editor's Save, Test and Delete, and DeleteLink, which the links page calls as well. What
// each side writes or undoes comes from LinkConfigLogic; here it is read from the controls and applied.
#include <algorithm>
#include <cmath>

#include "BusyWait.h"
#include "Clock.h"
#include "Config.h"
#include "FieldLinks.h"
#include "LinkConfigForm.h"
#include "MainForm.h"
#include "Module.h"
#include "ModuleSets.h"
#include "NumberLocale.h"
#include "PageHelpers.h"
#include "SafeFormat.h"
#include "UiTextHandler.h"
#include "Variable.h"
#include "vg_boxes.h"
#include "vg_buttons.h"
#include "vg_combos.h"
#include "vg_spinbox.h"
#include "vg_tabs.h"
#include "vg_textbox.h"

namespace {
constexpr const char* kSection = "Link config";

// How long a masked write waits for the loop to read its variable first.
constexpr int64_t kReadBeforeMaskMs = 10000;

// Marks the register block that holds V as not read, so that a read-once loop reads it again.
// Only while no loop runs: the loop reads these flags without the lock.
void MarkBlockUnread(TModule& M, const TVariable* V)
{
    const auto& vars = M.Variables;
    size_t at = 0;
    while (at < vars.size() && vars[at].get() != V) ++at;
    if (at == vars.size()) return;
    size_t head = at;
    while (head > 0 && vars[head]->Descriptor->BlockLength <= 0) --head;
    const size_t end = std::min(vars.size(), head + size_t(std::max(1, vars[head]->Descriptor->BlockLength)));
    std::lock_guard lock(M.ValuesLock);
    for (size_t i = head; i < std::max(end, at + 1); ++i) vars[i]->ReadSinceLoopStart = false;
}

const TVariableDescriptor* BlockHead(const TModule& M, const TVariable* V)
{
    const auto& vars = M.Variables;
    size_t at = 0;
    while (at < vars.size() && vars[at].get() != V) ++at;
    while (at > 0 && at < vars.size() && vars[at]->Descriptor->BlockLength <= 0) --at;
    return at < vars.size() ? vars[at]->Descriptor : V->Descriptor;
}

// With its cause; Who names the module the failed step addressed (empty: a broadcast to them all).
std::string FieldResultText(const char* Key, const char* Default, uint32_t Result, const std::string& Who = {})
{
    return WithFailureCause(
        FormatText(UiFormat(kSection, Key, Default), {unsigned(Result >> 16), unsigned(Result & 0xFFFF)}), Result, Who);
}

// The failed write's text, as every page says it, with the module's variable of that name.
std::string WriteFailedOf(const TModule* Module, const std::string& Variable, uint32_t LossesBefore)
{
    return WriteFailedText(Module ? Module->FindVariable(Variable) : nullptr, Variable, LossesBefore);
}

TSpinSetting SpinOf(const TvgSpinBox* Box, bool Known) { return {Box->Value(), Known, Box->Enabled()}; }
}  // namespace

// ---- writes

bool TLinkConfigForm::ReadBeforeMasking(TVariable* V)
{
    // The model merges a masked write into the value last read, and refuses it for a variable never
    // read (it would write zeros into the module's other bits).
    if (!V || V->Snapshot().Valid) return true;
    TModule* m = V->Owner;
    if (!m || !ModuleSets.LoopAlive()) return false;
    const std::string port = Preferences.ComPort;
    return BusyWait(this, [&] {
        // The read-once loop does not read a block twice: restarted with this block marked unread,
        // and with its poll group in the module's mask (the links page leaves no focus).
        ModuleSets.StopVariablesLoop();
        MarkBlockUnread(*m, V);
        const uint32_t mask = m->FastPollMask.fetch_or(BlockHead(*m, V)->PollGroups);
        ModuleSets.VariablesLoop({.Start = true, .ReadOnce = true, .Port = port});
        Clock& clock = DefaultClock();
        const int64_t start = clock.MonotonicMs();
        auto read = [&] {
            std::lock_guard lock(m->ValuesLock);
            return V->ReadSinceLoopStart;
        };
        while (!read() && ModuleSets.LoopAlive() && clock.MonotonicMs() - start < kReadBeforeMaskMs) clock.SleepMs(1);
        m->FastPollMask = mask;
        return V->Snapshot().Valid;
    });
}

bool TLinkConfigForm::Apply(TModule* M, const TLinkWrite& W, bool AOnline)
{
    if (W.Kind == TLinkWrite::Label) {
        M->Labels[W.Variable] = W.Text;
        return true;
    }
    TVariable* v = M->FindVariable(W.Variable);
    if (!v || W.Mask == 0) return true;
    bool ok = true;
    if (W.Kind == TLinkWrite::Float) {
        // Online through the loop; offline, or a value the field does not take now, in the project.
        if (AOnline && W.FieldToo) {
            if (v->WriteFunction != 0) ok = BusyWait(this, [v, &W] { return v->WriteFloat(W.Real); });
        } else {
            std::lock_guard lock(M->ValuesLock);
            v->SetFloat(W.Real);
        }
        return ok;
    }
    if (AOnline) {
        if (v->WriteFunction != 0)
            ok = (W.Mask == 0xFFFFFFFFu || ReadBeforeMasking(v)) &&
                 BusyWait(this, [v, &W] { return v->WriteUInt(W.Value, W.Mask); });
    } else {
        std::lock_guard lock(M->ValuesLock);
        v->SetUInt((W.Value & W.Mask) | (v->AsUInt() & ~W.Mask));
    }
    // A mapping is valid exactly while it maps something; a reset one is not, whatever its write did.
    if ((W.Kind == TLinkWrite::Map && ok) || W.Kind == TLinkWrite::Unmap) {
        std::lock_guard lock(M->ValuesLock);
        v->Valid = W.Kind == TLinkWrite::Map && W.Value != kNotAvailable;
    }
    return ok;
}

TLinkControls TLinkConfigForm::ReadControls(TModule* Trigger) const
{
    TLinkControls c;
    c.ActiveOn = GiTriggerActiveStateOnRadioButton->IsChecked();
    c.ActiveKnown = Known({GiTriggerActiveStateOnRadioButton, GiTriggerActiveStateOffRadioButton});
    c.Alarm = AlarmCheckBox->IsChecked();
    c.AlarmStateOn = GiAlarmStateOnRadioButton->IsChecked();
    c.AlarmStateKnown = Known({GiAlarmStateOnRadioButton, GiAlarmStateOffRadioButton});
    c.AlarmTime = SpinOf(GiAlarmTimeSpinBox, Known({GiAlarmTimeSpinBox}));
    c.AlarmMessage = AlarmMessageTextBox->Text();
    if (const TMeasureSpec* spec = FThresholdSpec; spec && Trigger) {
        c.HasMeasure = true;
        c.Under = spec->under;
        if (const TVariable* measured = Trigger->FindVariable(MeasureVariable(spec->name))) {
            c.HasMeasureVariable = true;
            c.MeasureRegister = measured->Descriptor->Register;
        }
        double shown = 0;
        if (!ParseLocaleNumber(MsThresholdTextBox->Text(), UserDecimalSeparator(), shown)) shown = 0;
        c.Threshold = StoredThreshold(Trigger, *spec, shown);
    }
    if (Trigger) {
        c.Delay = HeldValue(*Trigger, "Delay Ev1", MsDelaySpinBox->Value());
        c.Hysteresis = HeldValue(*Trigger, "Hysteresis Ev1", MsHysteresisSpinBox->Value());
    }
    c.ActionActiveOn = GiActionActiveStateOnRadioButton->IsChecked();
    c.ActionActiveKnown = Known({GiActionActiveStateOnRadioButton, GiActionActiveStateOffRadioButton});
    c.NormalClosed = Gc.NormalClosed->IsChecked();
    c.Interlocked = GcInterlockedCheckBox->IsChecked();
    c.Activation = Gc.Activation->ItemIndex();
    c.OptionsKnown = Known({Gc.NormalOpen, Gc.NormalClosed, GcInterlockedCheckBox, Gc.Activation});
    c.Time = SpinOf(Gc.Time, Known({Gc.Time}));
    c.OutputDelay = SpinOf(Gc.Delay, Known({Gc.Delay}));
    const int32_t code = EntityCode(SelectedEntity(ActionEntityComboBox));
    for (int h = 0; h < 2; ++h) {
        const TCommandRows& b = Bc[code <= 2 ? 0 : size_t(h + 1)];
        c.HalfTime[h] = SpinOf(b.Time, Known({b.Time}));
        c.HalfDelay[h] = SpinOf(b.Delay, Known({b.Delay}));
    }
    c.ContactorTime = SpinOf(Ccs.Time, Known({Ccs.Time}));
    c.ContactorDelay = SpinOf(Ccs.Delay, Known({Ccs.Delay}));
    c.OpeningTriggerEntity = OpeningTriggerEntity;
    c.OpeningAlarm = OpeningAlarm != 0;
    return c;
}

// ---- Save

void TLinkConfigForm::SaveButtonClick(TPersistent*)
{
    TModule* trigger = SelectedTriggerModule();
    TModule* action = ActionModuleComboBox->ItemIndex() >= 1 ? SelectedActionModule() : nullptr;
    const uint32_t triggerEntity = SelectedEntity(TriggerEntityComboBox);
    const int32_t triggerCode = EntityCode(triggerEntity);
    const uint16_t r = EntityRegister(triggerEntity);
    const int32_t actionCode = EntityCode(SelectedEntity(ActionEntityComboBox));
    if (!Link) return;
    if (LoadSheddingConflict(trigger, action, Link, OwnsLink) &&
        AskQuestion(
            MainForm, mbYes | mbNo,
            UiFormat(kSection, "IgnoreLsConflict",
                     "Selected modules are involved in a Load Shedding configuration; this P&L action can conflict "
                     "with it.\nAre you sure you want to save this link?")) != mrYes)
        return;
    const TLinkControls controls = ReadControls(trigger);
    std::vector<std::pair<TModule*, TLinkWrite>> writes;
    if (trigger)
        for (TLinkWrite& w : TriggerWrites(trigger->ModelType(), triggerCode, controls))
            writes.emplace_back(trigger, std::move(w));
    if (action)
        for (TLinkWrite& w : ActionWrites(action->ModelType(), actionCode, r, controls))
            writes.emplace_back(action, std::move(w));
    // The measure event as the module will hold it: whole units of its own.
    if (trigger && LinkSideRule(trigger->ModelType(), true).Writes == TWrites::MeasureEvent && triggerCode == 1) {
        if (FThresholdSpec)
            MsThresholdTextBox->SetText(FormatFixed(ShownThreshold(trigger, *FThresholdSpec, controls.Threshold),
                                                    FThresholdDecimals, UserDecimalSeparator()));
        MsDelaySpinBox->SetValue(float(controls.Delay));
        MsHysteresisSpinBox->SetValue(float(controls.Hysteresis));
    }
    // A write refused online stops Save: the rest would describe an automation the module lacks.
    const uint32_t losses = ModuleSets.PortLosses.load();
    for (const auto& [module, w] : writes)
        if (!Apply(module, w, Online())) {
            ShowError(MainForm, "%s", {WriteFailedOf(module, w.Variable, losses)});
            return;
        }
    Link->Trigger = trigger;
    Link->Action = action;
    Link->TriggerEntity = triggerCode;
    Link->ActionEntity = actionCode;
    Link->TriggerAddress = r;
    Link->HasAction = 1;
    Link->Alarm = AlarmCheckBox->IsChecked() ? 1 : 0;
    if (OwnsLink) {
        ModuleSets.AddLink(std::unique_ptr<TModulesLink>(Link));
        OwnsLink = false;
    }
    if (Online() && IsNewLink) {
        const std::string port = Preferences.ComPort;
        const uint32_t result = BusyWait(this, [&] {
            return PauseLoopFor({.Start = true, .ReadOnce = true, .Port = port},
                                [&] { return ModuleSets.LinkModules(trigger, action, kLinkMode, port); });
        });
        if (result != 0) {
            std::string text =
                FieldResultText("SetLinkError", "Unable to create modules link.\nError: %04X-%04X", result);
            if (!FLinkedInField) {
                const std::string failed = RollBackUnlinked();
                if (!failed.empty()) {
                    text += '\n';  // two appends: GCC 12 warns falsely of "\n" + text's insert
                    text += WriteFailedText(nullptr, failed, losses);
                }
            }
            ShowError(MainForm, "%s", {text});
            Unsaved = true;
            SaveButton->SetEnabled(Validate());
            return;
        }
        FLinkedInField = true;
    }
    TriggerModuleComboBox->SetEnabled(false);
    ActionModuleComboBox->SetEnabled(false);
    DeleteButton->SetEnabled(true);
    TestButton->SetEnabled(Online() && Link->HasAction);
    SaveButton->SetEnabled(false);
    Unsaved = false;
    ShowHint(TextHandler.GetText(kSection, "Saved", "Link saved"), true);
    ModuleSets.Modified = true;
}

std::string TLinkConfigForm::RollBackUnlinked()
{
    // The field holds no such link: its mappings would drive an action nobody linked, and a project
    // link (listed by modules the user may still switch away from) would outlive its record.
    std::string failed = ResetSide(Link, true, true);
    const std::string action = ResetSide(Link, false, true);
    if (failed.empty()) failed = action;
    ModuleSets.RemoveLink(Link);
    Link = new TModulesLink();
    OwnsLink = true;
    TriggerModuleComboBox->SetEnabled(true);
    ActionModuleComboBox->SetEnabled(true);
    DeleteButton->SetEnabled(false);
    TestButton->SetEnabled(false);
    return failed;
}

// ---- Test

void TLinkConfigForm::TestButtonClick(TPersistent*)
{
    if (!Link) return;
    const int answer = AskQuestion(
        MainForm, mbOK | mbCancel,
        UiFormat(
            kSection, "ConfirmTest",
            "You are testing the automation.\nSome devices on your installation could change state as consequence of "
            "this test. Be sure to perform the test in security condition."));
    if (answer != mrOk) return;
    const std::string port = Preferences.ComPort;
    TModule* trigger = Link->Trigger;
    TModule* action = Link->Action;
    const uint16_t reg = Link->TriggerAddress;
    const uint32_t result = BusyWait(this, [&] {
        return PauseLoopFor({.Start = true, .ReadOnce = true, .Port = port},
                            [&] { return ModuleSets.TestLink(trigger, action, reg, port); });
    });
    if (result != 0) {
        // Steps 4 to 6 prepare the action; the others talk to the trigger.
        const uint32_t step = result >> 16;
        const TModule* who = step >= 4 && step <= 6 ? action : trigger;
        ShowError(MainForm, "%s",
                  {FieldResultText("TestLinkError", "Unable to test modules link.\nError: %04X-%04X", result,
                                   ModuleNamed(who))});
    } else
        ShowHint(TextHandler.GetText(kSection, "Tested", "Link tested"), true);
}

// ---- Delete

std::string TLinkConfigForm::ResetSide(TModulesLink* L, bool TriggerSide, bool AOnline)
{
    TModule* m = TriggerSide ? L->Trigger : L->Action;
    // A side whose entity could not be decoded (0) still loses what does not depend on it: the
    // mappings, the link bits.
    if (!m) return {};
    // Online through the loop; offline in the project, so that an export does not bring the
    // automation back. A write that does not reach the module is reported, not taken as done.
    std::string failed;
    const int32_t code = TriggerSide ? L->TriggerEntity : L->ActionEntity;
    for (const TLinkWrite& w : ResetWrites(m->ModelType(), TriggerSide, code, L->HasAction != 0))
        if (!Apply(m, w, AOnline) && failed.empty()) {
            failed = w.Variable;
            if (!FFailedResetModule) FFailedResetModule = m;
        }
    return failed;
}

uint32_t TLinkConfigForm::DeleteLink(TModulesLink* L, bool AOnline)
{
    FailedReset.clear();
    FFailedResetModule = nullptr;
    if (!L) return 0;
    if (!AOnline) {
        ResetSide(L, true, false);
        ResetSide(L, false, false);
        ModuleSets.RemoveLink(L);
        return 0;
    }
    const std::string port = Preferences.ComPort;
    const bool wasRunning = ModuleSets.LoopRunning();
    if (!wasRunning)
        BusyWait(this, [port] { ModuleSets.VariablesLoop({.Start = true, .ReadOnce = true, .Port = port}); });
    FailedReset = ResetSide(L, true, true);
    const std::string actionReset = ResetSide(L, false, true);
    if (FailedReset.empty()) FailedReset = actionReset;
    uint32_t result = 0;
    if (L->HasAction) {
        TModule* trigger = L->Trigger;
        TModule* action = L->Action;
        result = BusyWait(this, [&] {
            return PauseLoopFor({.Start = true, .ReadOnce = true, .Port = port}, [&] {
                return ModuleSets.LinkModules(trigger, action, kUnlinkMode, port, L->TriggerIdCode, L->ActionIdCode);
            });
        });
    }
    if (!wasRunning) StopLiveLoop();
    ModuleSets.RemoveLink(L);
    return result;
}

std::string TLinkConfigForm::DeleteLinkError(uint32_t Result) const
{
    if (Result != 0)
        return FieldResultText("DeleteLinkError", "Unable to delete modules link.\nError: %04X-%04X", Result);
    // Unlinked but with its bits or mappings left in a module, the automation is not gone either.
    if (!FailedReset.empty()) return WriteFailedOf(FFailedResetModule, FailedReset, ModuleSets.PortLosses.load());
    return {};
}

void TLinkConfigForm::DeleteButtonClick(TPersistent*)
{
    if (!Link || OwnsLink) return;
    if (AskQuestion(MainForm, mbYes | mbNo | mbDefaultNo,
                    UiFormat(kSection, "ConfirmDelete", "Are you sure you want to delete this link?")) != mrYes)
        return;
    TModulesLink* link = Link;
    Link = nullptr;  // freed by DeleteLink whatever its result
    const std::string error = DeleteLinkError(DeleteLink(link, Online()));
    if (!error.empty())
        ShowError(MainForm, "%s", {error});
    else
        BusyWait(this, [] { DefaultClock().SleepMs(1000); });
    // Also after a failure: the link is gone and the links page reads the field again.
    if (Online()) StopLiveLoop();
    Unsaved = false;
    ShowScreen(TScreenSlot::Links);
}
