// The link editor's Save, Test and Delete, and DeleteLink, which the links page calls as well.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "BusyWait.h"
#include "Clock.h"
#include "Config.h"
#include "FieldLinks.h"
#include "LinkConfigForm.h"
#include "MainForm.h"
#include "Module.h"
#include "ModuleSets.h"
#include "NumberLocale.h"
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

bool IsMeasureType(int32_t t) { return t == 35 || t == 36 || t == 44 || (t >= 49 && t <= 54); }
bool IsEventTrigger(int32_t t) { return IsMeasureType(t) || t == 1011; }

bool CountsVar(const TVariable* V) { return V && (OfflineEditing || V->Snapshot().Valid); }

uint32_t SnapUInt(const TVariable* V)
{
    if (!V) return 0;
    const TVariableSnapshot s = V->Snapshot();
    switch (V->ValueType()) {
    case kValueUnsigned: return s.Value.UInt;
    case kValueSigned: return static_cast<uint32_t>(s.Value.Int);
    case kValueReal: return static_cast<uint32_t>(static_cast<int64_t>(s.Value.Real));
    case kValueBool: return s.Value.Bool;
    default: return 0;
    }
}

// The value a of a half (Open 0, Close 1) of a breaker or contactor command by its code; < 0 unused.
int HalfValue(int32_t Code, int Half)
{
    static constexpr int kTable[5][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 0}, {0, 1}};
    return Code >= 1 && Code <= 4 ? kTable[Code][Half] : -1;
}
constexpr const char* kHalves[2] = {"Open", "Close"};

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

std::string FieldResultText(const char* Key, const char* Default, uint32_t Result)
{
    return FormatText(UiFormat(kSection, Key, Default), {unsigned(Result >> 16), unsigned(Result & 0xFFFF)});
}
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
        ModuleSets.VariablesLoop(false, false, false, std::string());
        MarkBlockUnread(*m, V);
        const uint32_t mask = m->FastPollMask.fetch_or(BlockHead(*m, V)->PollGroups);
        ModuleSets.VariablesLoop(true, true, false, port);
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

void TLinkConfigForm::PutUInt(TModule* M, const std::string& Name, uint32_t Value, uint32_t Mask)
{
    TVariable* v = M ? M->FindVariable(Name) : nullptr;
    if (!v || Mask == 0) return;
    if (Online()) {
        if (v->WriteFunction == 0) return;
        if ((Mask != 0xFFFFFFFFu && !ReadBeforeMasking(v)) || !BusyWait(this, [v, Value, Mask] { return v->WriteUInt(Value, Mask); }))
            throw TLinkSaveError{FormatText(UiFormat(kSection, "WriteFailed", "Unable to write %s to the module."), {Name})};
        return;
    }
    std::lock_guard lock(v->Owner->ValuesLock);
    v->SetUInt((Value & Mask) | (v->AsUInt() & ~Mask));
}

void TLinkConfigForm::PutFloat(TModule* M, const std::string& Name, double Value, bool FieldToo)
{
    TVariable* v = M ? M->FindVariable(Name) : nullptr;
    if (!v) return;
    if (Online() && FieldToo) {
        if (v->WriteFunction == 0) return;
        if (!BusyWait(this, [v, Value] { return v->WriteFloat(Value); }))
            throw TLinkSaveError{FormatText(UiFormat(kSection, "WriteFailed", "Unable to write %s to the module."), {Name})};
        return;
    }
    std::lock_guard lock(v->Owner->ValuesLock);
    v->SetFloat(Value);
}

void TLinkConfigForm::PutMapping(TModule* M, const std::string& Name, uint32_t Value)
{
    PutUInt(M, Name, Value);
    if (TVariable* v = M ? M->FindVariable(Name) : nullptr) {
        std::lock_guard lock(v->Owner->ValuesLock);
        v->Valid = Value != kNotAvailable;
    }
}

void TLinkConfigForm::WriteTrigger(TModule* M, int32_t C)
{
    const int32_t t = M->ModelType();
    const bool alarm = AlarmCheckBox->IsChecked();
    if (t == 22) {
        for (int k = 1; k <= 3; ++k) {
            const std::string ks = std::to_string(k);
            if (k == C) {
                uint32_t value = (GiTriggerActiveStateOnRadioButton->IsChecked() ? 0 : 1) + 0x10 + (alarm ? 2 : 0) +
                                 (alarm && !GiAlarmStateOnRadioButton->IsChecked() ? 4 : 0) + 0x20;
                uint32_t mask = 0x37;
                // Settings never read from the module stay as the module has them, unless the user set them.
                if (!Known({GiTriggerActiveStateOnRadioButton, GiTriggerActiveStateOffRadioButton})) mask &= ~1u;
                if (!Known({GiAlarmStateOnRadioButton, GiAlarmStateOffRadioButton})) mask &= ~4u;
                PutUInt(M, "Options " + ks, value, mask);
                if (alarm) {
                    if (Known({GiAlarmTimeSpinBox})) PutFloat(M, "Alarm time " + ks, GiAlarmTimeSpinBox->Value());
                    M->Labels["Event " + ks + " Tag"] = AlarmMessageTextBox->Text();
                }
                PutMapping(M, "Map position " + ks, kNotAvailable);
            } else {
                const uint32_t mask = 0x20 | (k == OpeningTriggerEntity && OpeningAlarm ? 0x02 : 0);
                PutUInt(M, "Options " + ks, 0, mask);
            }
        }
    } else if (t == 32 || t == 33) {
        PutMapping(M, "Map position Open", kNotAvailable);
        PutMapping(M, "Map position Close", kNotAvailable);
    } else if (IsEventTrigger(t)) {
        if (C == 1) {
            const TMeasureSpec* spec = FThresholdSpec;
            const TVariable* measured = spec ? M->FindVariable(MeasureVariable(spec->name)) : nullptr;
            if (measured) PutUInt(M, "Measure Ev1", measured->Descriptor->Register);
            // What the event shows is what it gets, a new event's proposals too, each as the module
            // holds it (whole units of its own), and shown so afterwards.
            if (spec) {
                double shown = 0;
                if (!ParseLocaleNumber(MsThresholdTextBox->Text(), UserDecimalSeparator(), shown)) shown = 0;
                const double stored = StoredThreshold(M, *spec, shown);
                PutFloat(M, "Threshold Ev1", stored);
                MsThresholdTextBox->SetText(FormatFixed(ShownThreshold(M, *spec, stored), FThresholdDecimals, UserDecimalSeparator()));
            }
            for (auto [box, name] : {std::pair{MsDelaySpinBox, "Delay Ev1"}, std::pair{MsHysteresisSpinBox, "Hysteresis Ev1"}}) {
                const TVariable* v = M->FindVariable(name);
                const double scale = v && v->Descriptor->Scale != 0 ? v->Descriptor->Scale : 1.0;
                const double held = std::round(double(box->Value()) / scale) * scale;
                PutFloat(M, name, held);
                box->SetValue(float(held));
            }
            if (alarm) M->Labels["Event 1 Tag"] = AlarmMessageTextBox->Text();
            PutUInt(M, "Options Ev1", (alarm ? 1 : 0) + 2 + (spec && spec->under ? 4 : 0), 7);
        } else {
            PutUInt(M, "Options Ev1", 0, 2 | (OpeningTriggerEntity == 1 && OpeningAlarm ? 1 : 0));
        }
    }
}

void TLinkConfigForm::WriteAction(TModule* M, int32_t C, uint16_t R)
{
    const int32_t t = M->ModelType();
    // Online, a delay of an output or contactor whose box is disabled is kept in the project only.
    auto delay = [&](TvgSpinBox* box, const std::string& name) {
        if (Known({box})) PutFloat(M, name, box->Value(), box->Enabled());
    };
    auto halfLinks = [&](int h) {
        const int a = HalfValue(C, h);
        PutMapping(M, std::string("Map position ") + kHalves[h], a < 0 ? kNotAvailable : R);
        PutUInt(M, std::string("Automation ") + kHalves[h], uint32_t(std::abs(a)));
    };
    if (t == 22) {
        for (int k = 1; k <= 3; ++k) {
            const std::string ks = std::to_string(k);
            if (k == C) {
                uint32_t mask = 0x31;
                if (!Known({GiActionActiveStateOnRadioButton, GiActionActiveStateOffRadioButton})) mask &= ~1u;
                PutUInt(M, "Options " + ks, GiActionActiveStateOnRadioButton->IsChecked() ? 0x10 : 0x11, mask);
            } else {
                PutUInt(M, "Options " + ks, 0, 0x20);
            }
            PutMapping(M, "Map position " + ks, k == C ? R : kNotAvailable);
        }
    } else if (t == 30) {
        const std::string c = std::to_string(C);
        if (Known({GcNormalStateOpenRadioButton, GcNormalStateClosedRadioButton, GcInterlockedCheckBox, GcActivationComboBox}))
            PutUInt(M, "Options " + c,
                    (GcNormalStateClosedRadioButton->IsChecked() ? 1 : 0) + (GcInterlockedCheckBox->IsChecked() ? 8 : 0) +
                        2 * std::max(0, GcActivationComboBox->ItemIndex()),
                    0x0F);
        if (GcActivationTimeSpinBox->Enabled() && Known({GcActivationTimeSpinBox}))
            PutFloat(M, "Time " + c, GcActivationTimeSpinBox->Value());
        delay(GcDelaySpinBox, "Delay " + c);
        for (int k = 1; k <= 2; ++k) PutMapping(M, "Map position " + std::to_string(k), k == C ? R : kNotAvailable);
    } else if (t == 31) {
        // Each half whole before the next: a write that fails leaves the other half untouched.
        for (int h = 0; h < 2; ++h) {
            if (HalfValue(C, h) >= 0) {
                TBreakerHalfControls& b = Bc[C <= 2 ? 0 : size_t(h + 1)];
                if (b.Time->Enabled() && Known({b.Time})) PutFloat(M, std::string("Time ") + kHalves[h], b.Time->Value());
                // Written whether its box is enabled or not (a box never loaded is not known and stays out).
                if (Known({b.Delay})) PutFloat(M, std::string("Delay ") + kHalves[h], b.Delay->Value());
            }
            halfLinks(h);
        }
    } else if (t == 32 || t == 33) {
        if (Ccs.Time->Enabled() && Known({Ccs.Time})) PutFloat(M, "Time", Ccs.Time->Value());
        delay(Ccs.Delay, "Delay");
        halfLinks(0);
        halfLinks(1);
    }
}

// ---- Save

bool TLinkConfigForm::AskLoadShedding(TModule* Trigger, TModule* Action)
{
    TModule* measure = Trigger && Trigger->FunctionMasks && Trigger->FunctionMasks[3] != 0 ? Trigger : nullptr;
    TModule* command = Action && Action->ModelType() == 30 ? Action : nullptr;
    if (!measure && command && command->Set) {
        for (int32_t t : {35, 36, 44, 49, 50, 51, 52, 53, 54})
            if ((measure = command->Set->FindByType(t))) break;
    } else if (measure && !command && measure->Set) {
        measure->Set->BeginRead();
        for (const auto& m : measure->Set->Modules)
            if (m->ModelType() == 30) {
                command = m.get();
                break;
            }
        measure->Set->EndRead();
    }
    if (!measure || !command) return true;
    const TVariable* m = measure->FindVariable("Measure Ev1");
    const TVariable* p = command->FindVariable("Map position 1");
    if (!CountsVar(m) || !CountsVar(p) || SnapUInt(p) != (SnapUInt(m) & 0xFF00)) return true;
    // Shedding is set up only where output 1 maps a measure page; nothing mapped (or nothing
    // measured) is no configuration to conflict with.
    const uint32_t mapped = SnapUInt(p), measured = SnapUInt(m);
    if (mapped == 0 || mapped == kNotAvailable || measured == kNotAvailable) return true;
    // Output 1 mapped by this very link is its own doing, not shedding.
    if (!OwnsLink && Link && Link->Action == command && Link->ActionEntity == 1 && Link->TriggerAddress == mapped) return true;
    return AskQuestion(MainForm, mbYes | mbNo,
                       UiFormat(kSection, "IgnoreLsConflict",
                                "Selected modules are involved in a Load Shedding configuration; this P&L action can conflict "
                                "with it.\nAre you sure you want to save this link?")) == mrYes;
}

void TLinkConfigForm::SaveButtonClick(TPersistent*)
{
    TModule* trigger = SelectedTriggerModule();
    TModule* action = ActionModuleComboBox->ItemIndex() >= 1 ? SelectedActionModule() : nullptr;
    const uint32_t triggerEntity = SelectedEntity(TriggerEntityComboBox);
    const int32_t triggerCode = int32_t(triggerEntity & 0xFFFF);
    const uint16_t r = uint16_t(triggerEntity >> 16);
    const int32_t actionCode = int32_t(SelectedEntity(ActionEntityComboBox) & 0xFFFF);
    if (!Link || !AskLoadShedding(trigger, action)) return;
    try {
        if (trigger) WriteTrigger(trigger, triggerCode);
        if (action) WriteAction(action, actionCode, r);
    } catch (const TLinkSaveError& e) {
        ShowError(MainForm, e.Text);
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
            ModuleSets.VariablesLoop(false, false, false, std::string());
            const uint32_t rr = ModuleSets.LinkModules(trigger, action, kLinkMode, port);
            ModuleSets.VariablesLoop(true, true, false, port);
            return rr;
        });
        if (result != 0) {
            std::string text = FieldResultText("SetLinkError", "Unable to create modules link.\nError: %04X-%04X", result);
            if (!FLinkedInField) {
                const std::string failed = RollBackUnlinked();
                if (!failed.empty())
                    text += "\n" + FormatText(UiFormat(kSection, "WriteFailed", "Unable to write %s to the module."), {failed});
            }
            ShowError(MainForm, text);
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
        UiFormat(kSection, "ConfirmTest",
                 "You are testing the automation.\nSome devices on your installation could change state as consequence of "
                 "this test. Be sure to perform the test in security condition."));
    if (answer != mrOk) return;
    const std::string port = Preferences.ComPort;
    TModule* trigger = Link->Trigger;
    TModule* action = Link->Action;
    const uint16_t reg = Link->TriggerAddress;
    const uint32_t result = BusyWait(this, [&] {
        ModuleSets.VariablesLoop(false, false, false, std::string());
        const uint32_t r = ModuleSets.TestLink(trigger, action, reg, port);
        ModuleSets.VariablesLoop(true, true, false, port);
        return r;
    });
    if (result != 0)
        ShowError(MainForm, FieldResultText("TestLinkError", "Unable to test modules link.\nError: %04X-%04X", result));
    else
        ShowHint(TextHandler.GetText(kSection, "Tested", "Link tested"), true);
}

// ---- Delete

std::string TLinkConfigForm::ResetSide(TModulesLink* L, bool TriggerSide, bool AOnline)
{
    TModule* m = TriggerSide ? L->Trigger : L->Action;
    const int32_t code = TriggerSide ? L->TriggerEntity : L->ActionEntity;
    // A side whose entity could not be decoded (0) still loses what does not depend on it: the
    // mappings, the link bits.
    if (!m) return {};
    // Online through the loop; offline in the project, so that an export does not bring the
    // automation back. A write that does not reach the module is reported, not taken as done.
    std::string failed;
    auto failedOn = [&](const TVariable* v) {
        if (failed.empty()) failed = std::string(v->Name());
    };
    auto clearBits = [&](const std::string& name, uint32_t mask) {
        TVariable* v = m->FindVariable(name);
        if (!v || mask == 0) return;
        if (AOnline) {
            if (v->WriteFunction == 0) return;
            if (!ReadBeforeMasking(v) || !BusyWait(this, [v, mask] { return v->WriteUInt(0, mask); })) failedOn(v);
        } else {
            std::lock_guard lock(m->ValuesLock);
            v->SetUInt(v->AsUInt() & ~mask);
        }
    };
    auto reset = [&](const std::string& name) {
        TVariable* v = m->FindVariable(name);
        if (!v) return;
        if (AOnline && v->WriteFunction != 0 && !BusyWait(this, [v] { return v->WriteUInt(kNotAvailable); })) failedOn(v);
        std::lock_guard lock(m->ValuesLock);
        if (!AOnline) v->SetUInt(kNotAvailable);
        v->Valid = false;
    };
    const int32_t t = m->ModelType();
    if (t == 22 && TriggerSide) {
        for (int k = 1; k <= 3; ++k) clearBits("Options " + std::to_string(k), (k == code ? 2 : 0) + (L->HasAction ? 0x20 : 0));
    } else if (t == 22) {
        for (int k = 1; k <= 3; ++k) reset("Map position " + std::to_string(k));
    } else if (t == 30) {
        reset("Map position 1");
        reset("Map position 2");
    } else if (t == 31 || t == 32 || t == 33) {
        reset("Map position Open");
        reset("Map position Close");
    } else if (IsEventTrigger(t)) {
        clearBits("Options Ev1", (code == 1 ? 1 : 0) + (L->HasAction ? 2 : 0));
    }
    return failed;
}

uint32_t TLinkConfigForm::DeleteLink(TModulesLink* L, bool AOnline)
{
    FailedReset.clear();
    if (!L) return 0;
    if (!AOnline) {
        ResetSide(L, true, false);
        ResetSide(L, false, false);
        ModuleSets.RemoveLink(L);
        return 0;
    }
    const std::string port = Preferences.ComPort;
    const bool wasRunning = ModuleSets.LoopRunning();
    if (!wasRunning) BusyWait(this, [port] { ModuleSets.VariablesLoop(true, true, false, port); });
    FailedReset = ResetSide(L, true, true);
    const std::string actionReset = ResetSide(L, false, true);
    if (FailedReset.empty()) FailedReset = actionReset;
    uint32_t result = 0;
    if (L->HasAction) {
        TModule* trigger = L->Trigger;
        TModule* action = L->Action;
        result = BusyWait(this, [&] {
            ModuleSets.VariablesLoop(false, false, false, std::string());
            const uint32_t r = ModuleSets.LinkModules(trigger, action, kUnlinkMode, port, L->TriggerIdCode, L->ActionIdCode);
            ModuleSets.VariablesLoop(true, true, false, port);
            return r;
        });
    }
    if (!wasRunning) StopLiveLoop();
    ModuleSets.RemoveLink(L);
    return result;
}

std::string TLinkConfigForm::DeleteLinkError(uint32_t Result) const
{
    if (Result != 0) return FieldResultText("DeleteLinkError", "Unable to delete modules link.\nError: %04X-%04X", Result);
    // Unlinked but with its bits or mappings left in a module, the automation is not gone either.
    if (!FailedReset.empty()) return FormatText(UiFormat(kSection, "WriteFailed", "Unable to write %s to the module."), {FailedReset});
    return {};
}

void TLinkConfigForm::DeleteButtonClick(TPersistent*)
{
    if (!Link || OwnsLink) return;
    if (AskQuestion(MainForm, mbYes | mbNo, UiFormat(kSection, "ConfirmDelete", "Are you sure you want to delete this link?")) != mrYes)
        return;
    TModulesLink* link = Link;
    Link = nullptr;  // freed by DeleteLink whatever its result
    const std::string error = DeleteLinkError(DeleteLink(link, Online()));
    if (!error.empty())
        ShowError(MainForm, error);
    else
        BusyWait(this, [] { DefaultClock().SleepMs(1000); });
    // Also after a failure: the link is gone and the links page reads the field again.
    if (Online()) StopLiveLoop();
    Unsaved = false;
    ShowScreen(TScreenSlot::Links);
}
