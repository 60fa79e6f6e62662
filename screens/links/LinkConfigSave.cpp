// The link editor's Save, Test and Delete, and DeleteLink, which the links page calls as well. What
// each side writes or undoes comes from LinkConfigLogic; here it is read from the controls and applied.
#include <algorithm>
#include <cmath>
#include <map>

#include "BusyWait.h"
#include "Clock.h"
#include "Config.h"
#include "FieldJob.h"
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

// A write of Save (Reset false) or of a Delete that unlinked (Reset true) that failed: the lost
// connection (lost since LossesBefore), else what the module did with it, both in the page's terms.
std::string WriteFailedOf(const TModule& Module, const std::string& Variable, uint32_t LossesBefore, bool Reset)
{
    const std::string what = SettingOnPage(Module, Variable), who = ModuleOnPage(Module);
    if (ConnectionLostSince(LossesBefore))
        return Reset ? FormatText(UiFormat(kSection, "ResetLost",
                                           "The modules are unlinked, but the connection to the field was lost "
                                           "before %s of %s was set back."),
                                  {what, who})
                     : FormatText(UiFormat(kSection, "WriteLost",
                                           "The connection to the field was lost while %s of %s was written."),
                                  {what, who});
    const std::string text =
        Reset ? FormatText(
                    UiFormat(kSection, "ResetFailed", "The modules are unlinked, but %s of %s could not be set back."),
                    {what, who})
              : FormatText(UiFormat(kSection, "WriteFailed", "Unable to write %s to %s."), {what, who});
    // A write refused unsent (a masked write of a value never read) has no answer to tell.
    const TVariable* v = Module.FindVariable(Variable);
    const TVariableSnapshot s = v ? v->Snapshot() : TVariableSnapshot{};
    return s.WriteStatus == 2 ? WithFailureCause(text, uint32_t(s.WriteResult), who) : text;
}

TSpinSetting SpinOf(const TvgSpinBox* Box, bool Known) { return {Box->Value(), Known, Box->Enabled()}; }
}  // namespace

// ---- writes

bool TLinkConfigForm::ReadBeforeMasking(TVariable* V)
{
    // The model merges a masked write into the value last read, and refuses it for a variable never
    // read (it would write zeros into the module's other bits).
    if (!V || V->Snapshot().Valid) return true;
    return V->Owner && ModuleSets.LoopAlive() && ReadBack({V}) && V->Snapshot().Valid;
}

bool TLinkConfigForm::ReadBack(const std::vector<TVariable*>& Vars)
{
    if (Vars.empty()) return true;
    const std::string port = Preferences.ComPort;
    return BusyWait(this, [&] {
        // The read-once loop does not read a block twice: restarted with these blocks marked unread,
        // and with their poll groups in the modules' masks (the links page leaves no focus).
        ModuleSets.StopVariablesLoop();
        std::map<TModule*, uint32_t> masks;
        for (TVariable* v : Vars) {
            MarkBlockUnread(*v->Owner, v);
            masks.emplace(v->Owner, v->Owner->FastPollMask.fetch_or(BlockHead(*v->Owner, v)->PollGroups));
        }
        ModuleSets.VariablesLoop({.Start = true, .ReadOnce = true, .Port = port});
        Clock& clock = DefaultClock();
        const int64_t start = clock.MonotonicMs();
        auto read = [&] {
            for (TVariable* v : Vars) {
                std::lock_guard lock(v->Owner->ValuesLock);
                if (!v->ReadSinceLoopStart) return false;
            }
            return true;
        };
        while (!read() && ModuleSets.LoopAlive() && clock.MonotonicMs() - start < kReadBeforeMaskMs) clock.SleepMs(1);
        for (const auto& [m, mask] : masks) m->FastPollMask = mask;
        return read();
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

std::vector<TLinkConfigForm::TPrior> TLinkConfigForm::Remember(const TModuleWrites& Writes) const
{
    std::vector<TPrior> priors;
    for (const auto& [m, w] : Writes) {
        TPrior p;
        if (w.Kind == TLinkWrite::Label) {
            const auto it = m->Labels.find(w.Variable);
            p.Known = it != m->Labels.end();
            if (p.Known) p.Text = it->second;
        } else if (const TVariable* v = m->FindVariable(w.Variable)) {
            p.Known = v->Snapshot().Valid || !Online();
            p.UInt = StoredUInt(v);
            p.Real = StoredFloat(v);
        }
        priors.push_back(std::move(p));
    }
    return priors;
}

std::string TLinkConfigForm::UndoWrites(const TModuleWrites& Writes, const std::vector<TPrior>& Priors, size_t Count)
{
    const std::string port = Preferences.ComPort;
    // After a lost line the loop is gone: the undo needs one.
    if (!ModuleSets.LoopAlive())
        BusyWait(this, [port] {
            ModuleSets.StopVariablesLoop();
            ModuleSets.VariablesLoop({.Start = true, .ReadOnce = true, .Port = port});
        });
    struct TSetBack {
        TModule* Module;
        TVariable* Variable;
        TLinkWrite Write;
    };
    std::vector<TSetBack> field;
    // Last written first, each back to what the module held before.
    for (size_t k = std::min(Count, Writes.size()); k-- > 0;) {
        TModule* m = Writes[k].first;
        const TLinkWrite& w = Writes[k].second;
        const TPrior& p = Priors[k];
        if (w.Kind == TLinkWrite::Label) {
            if (p.Known)
                m->Labels[w.Variable] = p.Text;
            else
                m->Labels.erase(w.Variable);
            continue;
        }
        TVariable* v = m->FindVariable(w.Variable);
        if (!v || w.Mask == 0) continue;
        TLinkWrite back = w;
        if (w.Kind == TLinkWrite::Map || w.Kind == TLinkWrite::Unmap) {
            // A mapping never read: none is the one that drives nothing.
            back.Kind = TLinkWrite::Map;
            back.Value = p.Known ? p.UInt : kNotAvailable;
        } else if (!p.Known) {
            continue;
        } else if (w.Kind == TLinkWrite::Float) {
            back.Real = p.Real;
        } else {
            back.Value = p.UInt;
        }
        Apply(m, back, true);
        if (v->WriteFunction != 0 && (back.Kind != TLinkWrite::Float || back.FieldToo)) field.push_back({m, v, back});
    }
    std::vector<TVariable*> vars;
    for (const TSetBack& b : field) vars.push_back(b.Variable);
    ReadBack(vars);
    // What the modules answered now, not what the writes were told: a line per module for what is
    // not as before, one for what could not be read, each setting named once as the page shows it.
    struct TLine {
        const TModule* Module;
        bool Read;
        std::vector<std::string> Settings;
    };
    std::vector<TLine> lines;
    for (const TSetBack& b : field) {
        const bool valid = b.Variable->Snapshot().Valid;
        bool read = false;
        {
            std::lock_guard lock(b.Module->ValuesLock);
            read = b.Variable->ReadSinceLoopStart;
        }
        // No mapping reads as a value not available: read so, the mapping is set back to none.
        if (read && !valid && b.Write.Kind == TLinkWrite::Map && b.Write.Value == kNotAvailable) continue;
        read = read && valid;
        if (b.Write.Kind == TLinkWrite::Float) {
            const double was = b.Write.Real, is = StoredFloat(b.Variable);
            if (read && std::fabs(is - was) <= 1e-6 * std::max(1.0, std::fabs(was))) continue;
        } else {
            const uint32_t is = StoredUInt(b.Variable);
            if (read && (is & b.Write.Mask) == (b.Write.Value & b.Write.Mask)) continue;
        }
        auto it = std::find_if(lines.begin(), lines.end(),
                               [&](const TLine& l) { return l.Module == b.Module && l.Read == read; });
        if (it == lines.end()) {
            lines.push_back({b.Module, read, {}});
            it = lines.end() - 1;
        }
        const std::string setting = SettingOnPage(*b.Module, b.Write.Variable);
        if (std::find(it->Settings.begin(), it->Settings.end(), setting) == it->Settings.end())
            it->Settings.push_back(setting);
    }
    std::string held;
    for (const TLine& l : lines) {
        std::string names;
        for (const std::string& n : l.Settings) names += (names.empty() ? "" : ", ") + n;
        held += '\n';
        held += l.Read ? FormatText(UiFormat(kSection, "FieldHolds", "%s: %s not set back"),
                                    {ModuleOnPage(*l.Module), names})
                       : FormatText(UiFormat(kSection, "FieldUnknown", "%s: %s could not be read back"),
                                    {ModuleOnPage(*l.Module), names});
    }
    return held;
}

void TLinkConfigForm::SetBack(const TModuleWrites& Writes, const std::vector<TPrior>& Priors, size_t Count,
                              const std::string& Failure)
{
    for (;;) {
        const std::string held = UndoWrites(Writes, Priors, Count);
        if (held.empty()) {
            ShowError(MainForm, "%s",
                      {Failure + "\n\n" +
                       TextHandler.GetText(kSection, "SaveUndone",
                                           "Nothing of the link was kept: the modules hold what they held before.")});
            return;
        }
        const std::string question =
            Failure + "\n\n" +
            FormatText(UiFormat(kSection, "SaveUndoFailed",
                                "The modules could not all be set back. The field now holds:%s\n\nTry again?"),
                       {held});
        if (AskQuestion(MainForm, mbYes | mbNo, question) != mrYes) return;
    }
}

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
    TModuleWrites writes;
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
    // A write refused online stops Save: the rest would describe an automation the module lacks, and
    // what was written goes back, the refused write too (it may have reached the module before the
    // line broke).
    const uint32_t losses = ModuleSets.PortLosses.load();
    const std::vector<TPrior> priors = Remember(writes);
    for (size_t i = 0; i < writes.size(); ++i)
        if (!Apply(writes[i].first, writes[i].second, Online())) {
            SetBack(writes, priors, i + 1, WriteFailedOf(*writes[i].first, writes[i].second.Variable, losses, false));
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
            return PauseLoopFor({.Start = true, .ReadOnce = true, .Port = port}, [&] {
                const uint32_t r = ModuleSets.LinkModules(trigger, action, kLinkMode, port);
                // The line may have broken after the Interface took the link: its table says (not
                // asked over a port just lost).
                bool holds = false;
                if (r != 0 && !IsPortError(uint16_t(r)) &&
                    ModuleSets.FieldHoldsLink(trigger, action, port, holds) == 0 && holds)
                    return uint32_t{0};
                return r;
            });
        });
        if (result != 0) {
            const std::string text =
                FieldResultText("SetLinkError", "Unable to create modules link.\nError: %04X-%04X", result);
            if (!FLinkedInField) {
                // Unlinked, the settings written for it go back.
                RollBackUnlinked();
                SetBack(writes, priors, writes.size(), text);
            } else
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

void TLinkConfigForm::RollBackUnlinked()
{
    // The field holds no such link: a project link (listed by modules the user may still switch away
    // from) would outlive its record.
    ModuleSets.RemoveLink(Link);
    Link = new TModulesLink();
    OwnsLink = true;
    TriggerModuleComboBox->SetEnabled(true);
    ActionModuleComboBox->SetEnabled(true);
    DeleteButton->SetEnabled(false);
    TestButton->SetEnabled(false);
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
                                   who ? ModuleOnPage(*who) : std::string())});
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
    // The unlink first: refused, it leaves the link whole and working, settings and all; the
    // settings reset first would leave a link in the table that drives nothing.
    uint32_t result = 0;
    if (L->HasAction) {
        TModule* trigger = L->Trigger;
        TModule* action = L->Action;
        const uint64_t triggerId = L->TriggerIdCode, actionId = L->ActionIdCode;
        result = BusyWait(this, [&] {
            return PauseLoopFor({.Start = true, .ReadOnce = true, .Port = port}, [&] {
                const uint32_t r = ModuleSets.LinkModules(trigger, action, kUnlinkMode, port, triggerId, actionId);
                // The line may have broken after the Interface took the unlink: its table says (not
                // asked over a port just lost).
                bool holds = true;
                if (r != 0 && !IsPortError(uint16_t(r)) &&
                    ModuleSets.FieldHoldsLink(trigger, action, port, holds, triggerId, actionId) == 0 && !holds)
                    return uint32_t{0};
                return r;
            });
        });
    }
    if (result == 0) {
        FResetLosses = ModuleSets.PortLosses.load();
        FailedReset = ResetSide(L, true, true);
        const std::string actionReset = ResetSide(L, false, true);
        if (FailedReset.empty()) FailedReset = actionReset;
    }
    if (!wasRunning) StopLiveLoop();
    // The project keeps what the field holds.
    if (result == 0) ModuleSets.RemoveLink(L);
    return result;
}

std::string TLinkConfigForm::DeleteLinkError(uint32_t Result) const
{
    if (Result != 0)
        return FieldResultText("DeleteLinkError", "Unable to delete modules link.\nError: %04X-%04X", Result);
    // Unlinked but with its bits or mappings left in a module, the automation is not gone either.
    if (!FailedReset.empty() && FFailedResetModule)
        return WriteFailedOf(*FFailedResetModule, FailedReset, FResetLosses, true);
    return {};
}

void TLinkConfigForm::DeleteButtonClick(TPersistent*)
{
    if (!Link || OwnsLink) return;
    if (AskQuestion(MainForm, mbYes | mbNo | mbDefaultNo,
                    UiFormat(kSection, "ConfirmDelete", "Are you sure you want to delete this link?")) != mrYes)
        return;
    TModulesLink* link = Link;
    Link = nullptr;  // freed by DeleteLink when the field let it go
    const uint32_t result = DeleteLink(link, Online());
    const std::string error = DeleteLinkError(result);
    if (result != 0) {
        // Still linked in the field, with its settings: the page keeps it, Delete may be tried again.
        Link = link;
        ShowError(MainForm, "%s", {error});
        return;
    }
    if (!error.empty())
        ShowError(MainForm, "%s", {error});
    else
        BusyWait(this, [] { DefaultClock().SleepMs(1000); });
    // Also after a failed reset: the link is gone and the links page reads the field again.
    if (Online()) StopLiveLoop();
    Unsaved = false;
    ShowScreen(TScreenSlot::Links);
}
