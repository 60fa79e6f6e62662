// The settings editors of the modules page: their fill from a module's variables and labels and
// their save steps, with the store rules of ModulesStore.cpp.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "LinkConfigLogic.h"
#include "MainForm.h"
#include "ModelTypes.h"
#include "Module.h"
#include "ModuleModels.h"
#include "ModuleSets.h"
#include "ModulesForm.h"
#include "NumberLocale.h"
#include "SafeFormat.h"
#include "UiTextHandler.h"
#include "Variable.h"
#include "vg_boxes.h"
#include "vg_buttons.h"
#include "vg_combos.h"
#include "vg_layouts.h"
#include "vg_spinbox.h"
#include "vg_tabs.h"
#include "vg_textbox.h"

namespace {

constexpr int kUnitCount = 25;
constexpr double kMaxWeight = 10000000;
constexpr int kMaxContacts = 4;
// Where the form puts the contacts' tab strip, under the contactor's command.
constexpr float kContactsTop = 214;
constexpr uint32_t kSheddingOff = 0x8000;

// Entry i (from 0) of a numbered series of variables or labels: ("Options", 0) gives "Options 1".
std::string Numbered(const char* Stem, int i) { return std::string(Stem) + ' ' + std::to_string(i + 1); }

constexpr TSectionText Text{"Modules"};

// Whole text as a whole number; -1 when it is not one.
long ReadInteger(const std::string& Text)
{
    if (Text.empty()) return -1;
    char* end = nullptr;
    const long v = std::strtol(Text.c_str(), &end, 10);
    return *end == '\0' ? v : -1;
}

// The values the variable's register carries, short of its "not available" marker: a value the
// module cannot hold is refused online and makes the saved project unreadable.
bool RegisterLimits(const TVariable* V, double& Lo, double& Hi)
{
    return V && V->Descriptor && RegisterLimits(*V->Descriptor, Lo, Hi);
}

// A spin box takes its setting's range (within its variable's register carry); a box widened to show
// a value the editor does not set gets it back.
void LimitToRegister(const TVariable* V, TvgSpinBox* Box)
{
    double lo = 0, hi = 0;
    if (!(V && V->Descriptor && SettingLimits(*V->Descriptor, lo, hi)) && !RegisterLimits(V, lo, hi)) return;
    Box->SetMin(static_cast<float>(lo));
    Box->SetMax(static_cast<float>(hi));
}

// The box widened just enough to show a value outside its range as it is.
void WidenFor(TvgSpinBox* Box, double Value)
{
    if (Value < Box->Min()) Box->SetMin(static_cast<float>(Value));
    if (Value > Box->Max()) Box->SetMax(static_cast<float>(Value));
}

int CodeOf(TvgStringComboBox* Combo, int Index)
{
    return static_cast<int>(reinterpret_cast<intptr_t>(Combo->Items().GetObject(Index)));
}

}  // namespace

// ---- shared steps

void TModulesForm::ShowState(const TVariable* V, uint32_t Bit, TvgRadioButton* Clear, TvgRadioButton* Set) const
{
    (UIntOf(V, Bit) == 0 ? Clear : Set)->SetIsChecked(true);
}

void TModulesForm::FillState(TVariable* V, uint32_t Bit, TvgRadioButton* Clear, TvgRadioButton* Set)
{
    if (Usable(V))
        ShowState(V, Bit, Clear, Set);
    else
        NoteUnread(V, {Clear, Set});
}

void TModulesForm::FillCommandOptions(TCommandWidgets& W, const TVariable* Options) const
{
    ShowState(Options, kOutputOptionNormallyClosed, W.OpenRadioButton, W.ClosedRadioButton);
    W.ActivationComboBox->SetItemIndex(static_cast<int>(UIntOf(Options, kOutputOptionActivation) >> 1));
}

bool TModulesForm::FillSpin(TVariable* V, TvgSpinBox* Box)
{
    LimitToRegister(V, Box);
    FillSpinValue(V, Box);
    const bool usable = Usable(V);
    Box->SetEnabled(FEditable && usable);
    return usable;
}

void TModulesForm::FillSpinValue(TVariable* V, TvgSpinBox* Box)
{
    if (!Usable(V)) {
        NoteUnread(V, {Box});
        return;
    }
    const bool kept = Unsettable(V);
    if (kept) WidenFor(Box, FloatOf(V));
    // The value first: setting it ends a notice the box still had, and with it the hint the mark
    // would have given.
    Box->SetValue(static_cast<float>(FloatOf(V)));
    if (kept) NoteKept(V, {Box}, Box);
}

double TModulesForm::EditedSpinValue(const TVariable* V, TvgSpinBox* Box) const
{
    // An edit of a box widened for a kept value takes the setting's range again. A value beyond it
    // is refused, not stored as another one under "Module saved".
    LimitToRegister(V, Box);
    const float value = Box->Value();
    if (value < Box->Min() || value > Box->Max()) {
        Box->SetRangeNotice(Box->FormatValue(Box->Min()), Box->FormatValue(Box->Max()));
        throw TModuleSaveError(Box->Hint());
    }
    RefuseNotHeld(V, value, Box, Box->FormatValue(value));
    return value;
}

void TModulesForm::RefuseNotHeld(const TVariable* V, double Value, TvgCustomTextBox* Box,
                                 const std::string& Shown) const
{
    if (!V || !IsNotAvailableValue(*V, Value)) return;
    const std::string why =
        FormatText(UiFormat("Modules", "ValueNotHeld",
                            "The module cannot hold %s: it would read it back as no value. Please type another."),
                   {Shown});
    Box->SetNotice(true, why);
    throw TModuleSaveError(why);
}

void TModulesForm::SaveSpin(TVariable* V, TvgSpinBox* Box)
{
    if (!KeptAndUnchanged(V)) GuardedStoreFloat(V, EditedSpinValue(V, Box), Box);
}

// ---- inputs (type 22)

void TModulesForm::FillInputs(TModule* M)
{
    for (int i = 0; i < 3; ++i) {
        auto& g = Gi[i];
        g.NameTextBox->SetText(M->GetLabel(Numbered("Input", i) + " Tag"));
        FillState(Var(M, Numbered("Options", i)), kInputOptionActiveOff, g.OnRadioButton, g.OffRadioButton);
        g.OnRadioButton->SetEnabled(FEditable);
        g.OffRadioButton->SetEnabled(FEditable);
        g.NameTextBox->SetEnabled(true);
    }
}

void TModulesForm::SaveInputs(TModule* M)
{
    for (int i = 0; i < 3; ++i) {
        auto& g = Gi[i];
        Later([M, key = Numbered("Input", i) + " Tag", text = g.NameTextBox->Text()] { M->Labels[key] = text; });
        TVariable* v = Var(M, Numbered("Options", i));
        // The other bits belong to the links.
        if (!KeptAndUnchanged(v))
            StoreUInt(v, kInputOptionSaved | (g.OffRadioButton->IsChecked() ? kInputOptionActiveOff : 0u),
                      kInputOptionSaved | kInputOptionActiveOff);
    }
}

// ---- outputs (type 30)

void TModulesForm::FillOutputs(TModule* M)
{
    // Both outputs are filled before the interlock mirrors anything: a mirror in the middle would
    // copy what the other output still showed of the module before.
    FFillingOutputs = true;
    for (int i = 0; i < 2; ++i) {
        auto& g = Gc[i];
        const std::string n = std::to_string(i + 1);
        g.NameTextBox->SetText(M->GetLabel("Output " + n + " Tag"));
        TVariable* options = Var(M, "Options " + n);
        if (Usable(options))
            FillCommandOptions(g, options);
        else
            NoteUnread(options, {g.OpenRadioButton, g.ClosedRadioButton, g.ActivationComboBox, g.InterlockedCheckBox});
        g.OpenRadioButton->SetEnabled(FEditable);
        g.ClosedRadioButton->SetEnabled(FEditable);
        g.ActivationComboBox->SetEnabled(FEditable);
        FillSpin(Var(M, "Time " + n), g.ActivationTimeSpinBox);
        GcActivationComboBoxesChange(g.ActivationComboBox);
        FillSpin(Var(M, "Delay " + n), g.DelaySpinBox);
        g.InterlockedCheckBox->SetEnabled(FEditable);
    }
    FFillingOutputs = false;
    // Both boxes show output 2's interlock bit (output 1's when only that is known); interlocked,
    // output 1 shows output 2's activation, time and delay, as ticking output 2's box would do.
    TVariable* o1 = Var(M, "Options 1");
    TVariable* o2 = Var(M, "Options 2");
    const TVariable* source = Usable(o2) ? o2 : Usable(o1) ? o1 : nullptr;
    if (source) {
        const bool on = UIntOf(source, kOutputOptionInterlocked) != 0;
        for (auto& g : Gc) QuietlyCheck(g.InterlockedCheckBox, on);
        if (on) {
            // Output 1 now shows output 2's settings; what output 1 holds is kept unless the user
            // changes them (a save of a name must not write output 2's times into output 1).
            auto& g = Gc[0];
            NoteMirrored(o1, {g.OpenRadioButton, g.ClosedRadioButton, g.ActivationComboBox, g.InterlockedCheckBox});
            NoteMirrored(Var(M, "Time 1"), {g.ActivationTimeSpinBox});
            NoteMirrored(Var(M, "Delay 1"), {g.DelaySpinBox});
            GcInterlockedControlsChange(Gc[1].InterlockedCheckBox);
        }
    }
}

void TModulesForm::SaveOutputs(TModule* M)
{
    for (int i = 0; i < 2; ++i) {
        auto& g = Gc[i];
        const std::string n = std::to_string(i + 1);
        Later([M, key = "Output " + n + " Tag", text = g.NameTextBox->Text()] { M->Labels[key] = text; });
        TVariable* options = Var(M, "Options " + n);
        const uint32_t o = (g.ClosedRadioButton->IsChecked() ? kOutputOptionNormallyClosed : 0u) |
                           (g.InterlockedCheckBox->IsChecked() ? kOutputOptionInterlocked : 0u) |
                           static_cast<uint32_t>(std::max(0, g.ActivationComboBox->ItemIndex()) * 2);
        // The bits the editor shows; the module's other option bits stay as they are.
        if (!KeptAndUnchanged(options))
            StoreUInt(options, o, kOutputOptionNormallyClosed | kOutputOptionActivation | kOutputOptionInterlocked);
        SaveSpin(Var(M, "Time " + n), g.ActivationTimeSpinBox);
        SaveSpin(Var(M, "Delay " + n), g.DelaySpinBox);
    }
}

void TModulesForm::GcActivationComboBoxesChange(TvgStringComboBox* Combo)
{
    for (auto& g : Gc)
        if (g.ActivationComboBox == Combo) g.ActivationTimeSpinBox->SetEnabled(Combo->ItemIndex() == 0);
    EditControlsChange(Combo);
}

void TModulesForm::GcInterlockedControlsChange(TPersistent* Sender)
{
    int own = -1;
    for (int i = 0; i < 2; ++i) {
        auto& g = Gc[i];
        if (Sender == g.InterlockedCheckBox || Sender == g.ActivationComboBox || Sender == g.ActivationTimeSpinBox ||
            Sender == g.DelaySpinBox)
            own = i;
    }
    if (own < 0) return;
    if (FFillingOutputs) {
        if (Sender == Gc[own].ActivationComboBox)
            GcActivationComboBoxesChange(Gc[own].ActivationComboBox);
        else
            EditControlsChange(Sender);
        return;
    }
    auto& mine = Gc[own];
    auto& other = Gc[1 - own];
    if (Sender == mine.InterlockedCheckBox)
        QuietlyCheck(other.InterlockedCheckBox, mine.InterlockedCheckBox->IsChecked());
    if (Gc[0].InterlockedCheckBox->IsChecked()) {
        Quietly(other.ActivationComboBox,
                [&] { other.ActivationComboBox->SetItemIndex(mine.ActivationComboBox->ItemIndex()); });
        GcActivationComboBoxesChange(other.ActivationComboBox);
        Quietly(other.ActivationTimeSpinBox,
                [&] { other.ActivationTimeSpinBox->SetValue(mine.ActivationTimeSpinBox->Value()); });
        Quietly(other.DelaySpinBox, [&] { other.DelaySpinBox->SetValue(mine.DelaySpinBox->Value()); });
    }
    if (Sender == mine.ActivationComboBox)
        GcActivationComboBoxesChange(mine.ActivationComboBox);
    else
        EditControlsChange(Sender);
}

// ---- breaker command (type 31)

void TModulesForm::FillBreaker(TModule* M)
{
    for (int i = 0; i < 2; ++i) {
        auto& b = Bc[i];
        const std::string suffix = i == 0 ? "Open" : "Close";
        FillShownOnlyCommand(b, M, suffix);
    }
}

void TModulesForm::FillShownOnlyCommand(TCommandWidgets& W, TModule* M, const std::string& Suffix)
{
    const std::string s = Suffix.empty() ? "" : " " + Suffix;
    if (TVariable* options = Var(M, "Options" + s); Usable(options)) FillCommandOptions(W, options);
    // They show the setting only.
    W.OpenRadioButton->SetEnabled(false);
    W.ClosedRadioButton->SetEnabled(false);
    W.ActivationComboBox->SetEnabled(false);
    FillSpin(Var(M, "Time" + s), W.ActivationTimeSpinBox);
    FillSpin(Var(M, "Delay" + s), W.DelaySpinBox);
}

void TModulesForm::SaveBreaker(TModule* M)
{
    for (int i = 0; i < 2; ++i) {
        auto& b = Bc[i];
        const std::string suffix = i == 0 ? "Open" : "Close";
        SaveSpin(Var(M, "Time " + suffix), b.ActivationTimeSpinBox);
        TVariable* delay = Var(M, "Delay " + suffix);
        if (!KeptAndUnchanged(delay)) StoreFloat(delay, EditedSpinValue(delay, b.DelaySpinBox));
    }
}

// ---- contactor (types 32, 33, 37)

void TModulesForm::FillContactor(TModule* M)
{
    const int32_t type = EditorTypeOf(M);
    const bool command = type == kModelTypeContactorCommand || type == kModelTypeContactsContactor,
               contacts = type == kModelTypeContactsContactor || type == kModelTypeContacts;
    ContactorCommandLayout->SetVisible(command);
    ContactorStateTabControl->SetVisible(contacts);
    CcsNoContactsLabel->SetVisible(false);
    // The contacts' "-" and "+" sit beside the tab strip, not in it: they go with it.
    CcsContactRemoveButton->SetVisible(contacts);
    CcsContactAddButton->SetVisible(contacts);
    // The form places the contacts under the command; without the command they move up to its place,
    // leaving no blank band above them.
    const float top = command ? kContactsTop : 0;
    ContactorStateTabControl->Position()->SetY(top);
    CcsContactRemoveButton->Position()->SetY(top + 4);
    CcsContactAddButton->Position()->SetY(top + 4);
    CcsNoContactsLabel->Position()->SetY(top + 48);
    if (command) FillShownOnlyCommand(Cc, M, "");
    if (contacts) {
        TVariable* count = Var(M, "Contacts");
        // The count names widgets: anything outside 0 to 4 would reach past the fourth contact.
        const int n = std::clamp(IntOf(count), 0, kMaxContacts);
        ContactorStateTabControl->Tag = n;
        FContactsAtFill = n;
        // Unread, or more contacts than the editor has: the count is kept unless "-" or "+" changes it.
        FContactsUnread = count && (!Usable(count) || Unsettable(count));
        if (Unsettable(count)) MarkKept(ContactorStateTabControl);
        for (int i = 0; i < kMaxContacts; ++i) {
            auto& c = Ccs[i];
            c.NameTextBox->SetText(M->GetLabel(Numbered("Contact", i) + " Tag"));
            FillState(Var(M, Numbered("Options", i)), kContactOptionNormallyClosed, c.OpenRadioButton,
                      c.ClosedRadioButton);
        }
        CcsAddRemoveContactsButtonsClick(nullptr);
    }
}

void TModulesForm::CcsAddRemoveContactsButtonsClick(TPersistent* Sender)
{
    int n = static_cast<int>(std::clamp<intptr_t>(ContactorStateTabControl->Tag, 0, kMaxContacts));
    if (Sender == CcsContactAddButton && n < kMaxContacts) {
        ContactorStateTabControl->SetItemIndex(n);
        EditControlsChange(Sender);
        ++n;
    } else if (Sender == CcsContactRemoveButton && n > 0) {
        if (ContactorStateTabControl->ItemIndex() == n - 1) ContactorStateTabControl->SetItemIndex(n - 2);
        EditControlsChange(Sender);
        --n;
    } else {
        ContactorStateTabControl->SetItemIndex(n > 0 ? 0 : -1);
    }
    ComputeEditable();
    for (int i = 0; i < kMaxContacts; ++i) Ccs[i].TabItem->SetEnabled(FEditable && i < n);
    // Without contacts the frame would be empty: it says how to add one.
    if (CcsNoContactsLabel) CcsNoContactsLabel->SetVisible(n == 0);
    CcsContactRemoveButton->SetEnabled(FEditable && n > 0);
    CcsContactAddButton->SetEnabled(FEditable && n < kMaxContacts);
    ContactorStateTabControl->Tag = n;
    // The count the editor shows now: a kept one changed by "-" or "+" loses its mark.
    UnmarkEdited(Sender);
}

void TModulesForm::SaveContactor(TModule* M)
{
    if (ContactorCommandLayout->Visible()) {
        SaveSpin(Var(M, "Time"), Cc.ActivationTimeSpinBox);
        SaveSpin(Var(M, "Delay"), Cc.DelaySpinBox);
    }
    if (ContactorStateTabControl->Visible()) {
        const int n = static_cast<int>(std::clamp<intptr_t>(ContactorStateTabControl->Tag, 0, kMaxContacts));
        // An unread count that the user left alone is not written: it would set 0 contacts.
        if (!(FContactsUnread && n == FContactsAtFill)) StoreInt(Var(M, "Contacts"), n);
        for (int i = 0; i < n; ++i) {
            auto& c = Ccs[i];
            Later([M, key = Numbered("Contact", i) + " Tag", text = c.NameTextBox->Text()] { M->Labels[key] = text; });
            TVariable* v = Var(M, Numbered("Options", i));
            // Bit 0 is the editor's; the module's other option bits stay as they are.
            if (!KeptAndUnchanged(v))
                StoreUInt(v, c.ClosedRadioButton->IsChecked() ? kContactOptionNormallyClosed : 0u,
                          kContactOptionNormallyClosed);
        }
    }
}

// ---- pulse counter (type 34)

void TModulesForm::FillPulseCounter(TModule* M)
{
    for (int i = 0; i < 3; ++i) {
        auto& p = Pc[i];
        TVariable* weight = Var(M, Numbered("Weight", i));
        p.WeightTextBox->SetText(FormatFixed(FloatOf(weight), 2, UserDecimalSeparator()));
        p.WeightTextBox->SetEnabled(FEditable);
        TVariable* unit = Var(M, Numbered("Unit", i));
        const uint32_t u = UIntOf(unit);
        // A unit the list does not have shows none, marked, and stays until one is chosen.
        p.UnitComboBox->SetItemIndex(u < kUnitCount ? static_cast<int>(u) : Unsettable(unit) ? -1 : 0);
        p.UnitComboBox->SetEnabled(FEditable);
        if (!Usable(weight)) NoteUnread(weight, {p.WeightTextBox});
        if (Unsettable(weight)) NoteKept(weight, {p.WeightTextBox}, p.WeightTextBox);
        if (!Usable(unit)) NoteUnread(unit, {p.UnitComboBox});
        if (Unsettable(unit)) NoteKept(unit, {p.UnitComboBox}, p.UnitComboBox);
    }
}

double TModulesForm::ReadWeight(TvgTextBox* Box, const TVariable* V) const
{
    double w = -1;
    const bool number = ParseLocaleNumber(Box->Text(), UserDecimalSeparator(), w);
    if (!number) w = -1;
    // The setting's range, as the project file's reader has it; the editor's own bound without one.
    double lo = 0, hi = kMaxWeight;
    if (V && V->Descriptor) SettingLimits(*V->Descriptor, lo, hi);
    const double typed = w;
    w = std::clamp(w, 0.0, hi);
    const std::string sep = UserDecimalSeparator();
    Box->SetText(FormatFixed(w, 2, sep));
    // A weight the module cannot hold is limited in sight, with the range as the box's hint.
    if (!number || w != typed) Box->SetRangeNotice(FormatFixed(0, 2, sep), FormatFixed(hi, 2, sep));
    return w;
}

void TModulesForm::PcWeightTextBoxChange(TPersistent* Sender)
{
    auto* box = dynamic_cast<TvgTextBox*>(Sender);
    if (!box) return;
    const TVariable* weight = nullptr;
    for (int i = 0; i < 3; ++i)
        if (Pc[i].WeightTextBox == box) weight = Var(SelectedModule(), Numbered("Weight", i));
    ReadWeight(box, weight);
    EditControlsChange(Sender);
}

void TModulesForm::SavePulseCounter(TModule* M)
{
    for (int i = 0; i < 3; ++i) {
        auto& p = Pc[i];
        TVariable* weight = Var(M, Numbered("Weight", i));
        // A kept weight left alone keeps its text too: read, it would show the editor's bound.
        if (!KeptAndUnchanged(weight)) {
            const double w = ReadWeight(p.WeightTextBox, weight);
            RefuseNotHeld(weight, w, p.WeightTextBox, p.WeightTextBox->Text());
            StoreFloat(weight, w);
        }
        TVariable* unit = Var(M, Numbered("Unit", i));
        if (!KeptAndUnchanged(unit)) StoreUInt(unit, static_cast<uint32_t>(std::max(0, p.UnitComboBox->ItemIndex())));
    }
}

// ---- measure (types 35, 36, 44, 49 to 54)

TvgStringComboBox* TModulesForm::NetworkComboOf(int32_t Type) const
{
    switch (Type) {
    case kModelTypeMeasure1P:
    case kModelTypeThreeChannel: return MsNetwork1PhComboBox;
    case kModelTypeMeasureCt: return MsNetwork1Ph3PhComboBox;
    default: return MsNetwork3PhComboBox;
    }
}

void TModulesForm::FillMeasure(TModule* M)
{
    const int32_t type = EditorTypeOf(M);
    TVariable* options = Var(M, "Options");
    const uint32_t v = UIntOf(options);
    TvgStringComboBox* network = NetworkComboOf(type);
    for (TvgStringComboBox* c : {MsNetwork1PhComboBox, MsNetwork3PhComboBox, MsNetwork1Ph3PhComboBox})
        c->SetVisible(c == network);
    network->SetItemIndex(network->Items().IndexOfObject(
        reinterpret_cast<void*>(static_cast<intptr_t>((v & kMeasureOptionNetwork) >> 8))));
    network->SetEnabled(FEditable);
    MsSupplyComboBox->SetItemIndex((v & kMeasureOptionSupply) == kSupplyDownstreamToUpstream ? 1 : 0);
    MsSupplyComboBox->SetEnabled(FEditable);
    if (!Usable(options)) NoteUnread(options, {network, MsSupplyComboBox});
    if (type == kModelTypeMeasureCt) {
        TVariable* ratio = Var(M, "CT Ratio");
        MsCtRatioTextBox->SetText(std::to_string(UIntOf(ratio)));
        if (!Usable(ratio)) NoteUnread(ratio, {MsCtRatioTextBox});
        if (Unsettable(ratio)) NoteKept(ratio, {MsCtRatioTextBox}, MsCtRatioTextBox);
    }
    MsCtRatioTextBox->SetVisible(type == kModelTypeMeasureCt);
    MsCtRatioLabel->SetVisible(type == kModelTypeMeasureCt);
}

void TModulesForm::SaveMeasure(TModule* M)
{
    TVariable* options = Var(M, "Options");
    TvgStringComboBox* network = NetworkComboOf(EditorTypeOf(M));
    const bool storeOptions = !KeptAndUnchanged(options);
    // Checked before anything is stored: a save that cannot end stores nothing.
    if (storeOptions && network->ItemIndex() < 0)
        throw TModuleSaveError(
            FormatText(UiFormat("Modules", "NoNetwork", "Please choose the measuring network."), {}));
    if (MsCtRatioTextBox->Visible()) {
        TVariable* ratio = Var(M, "CT Ratio");
        if (!KeptAndUnchanged(ratio)) {
            const long typed = ReadInteger(MsCtRatioTextBox->Text());
            long r = typed;
            if (r < 0) r = 50;
            if (r < 1) r = 1;
            if (r > 10000) r = 10000;
            MsCtRatioTextBox->SetText(std::to_string(r));
            // A ratio put in place of the typed one is shown as such, with the range as the hint.
            if (r != typed) MsCtRatioTextBox->SetRangeNotice("1", "10000");
            StoreUInt(ratio, static_cast<uint32_t>(r));
        }
    }
    SaveLoadShedding(M);
    if (storeOptions)
        StoreUIntIfChanged(options, static_cast<uint32_t>(CodeOf(network, network->ItemIndex()) * 256 +
                                                          std::max(0, MsSupplyComboBox->ItemIndex())));
}

// ---- load shedding

int TModulesForm::PrecisionOfP(TModule* M) const
{
    const TVariable* p = Var(M, "P");
    return p ? p->Descriptor->Decimals : 2;
}

double TModulesForm::FactorOf(TModule* M) const
{
    // Missing, unread (its block is optional) or 0: the module's power is not scaled.
    const TVariable* f = Var(M, "3P factor");
    if (!Usable(f)) return 1;
    const int32_t g = IntOf(f);
    return g == 0 ? 1 : g;
}

double TModulesForm::ReadThreshold(TModule* M)
{
    // An emptied or unreadable box keeps the threshold it showed: as -1 it would shed at any load.
    double t = FThresholdShown;
    const bool number = ParseLocaleNumber(LsThresholdTextBox->Text(), UserDecimalSeparator(), t);
    if (!number) t = FThresholdShown;
    double lo = 0, hi = 0;
    const bool ranged = M && M->MeasureRange("P", lo, hi);
    const double typed = t;
    if (ranged) t = std::clamp(t, lo, hi);
    // The module holds the threshold times the factor in whole steps of its register: 40.5 kW
    // with a factor of 1 would be kept as 40 by the module and the project file while the page
    // showed 40.50. The nearest step is taken and shown, unless it falls outside the range.
    const double factor = FactorOf(M);
    const TVariable* v = Var(M, "Threshold Ev1");
    const double step = v && v->Descriptor->Scale > 0 ? v->Descriptor->Scale : 1.0;
    double raw = std::round(t * factor / step) * step;
    if (ranged && (raw / factor < lo || raw / factor > hi)) raw = std::trunc(t * factor / step) * step;
    double rlo = 0, rhi = 0;
    if (RegisterLimits(v, rlo, rhi)) raw = std::clamp(raw, rlo, rhi);
    FThresholdShown = raw / factor;
    const std::string sep = UserDecimalSeparator();
    const int digits = PrecisionOfP(M);
    LsThresholdTextBox->SetText(FormatFixed(FThresholdShown, digits, sep));
    // A threshold beyond the measure's range is limited in sight, with the range as the box's hint.
    if (!number || t != typed) {
        if (ranged)
            LsThresholdTextBox->SetRangeNotice(FormatFixed(lo, digits, sep), FormatFixed(hi, digits, sep));
        else
            LsThresholdTextBox->SetNotice(true);
    }
    return raw;
}

void TModulesForm::ShowLoadShedding(TModule* M)
{
    TModule* c = FModuleSet ? FModuleSet->FindByType(kModelTypeGenericCommand) : nullptr;
    TVariable* map = c ? Var(c, "Map position 1") : nullptr;
    TVariable* measure = Var(M, "Measure Ev1");
    // Two modules that both say "none" (the off code, or the zeros of a new module) match as well;
    // only a measure code that names a register counts as on.
    const uint32_t page = UIntOf(measure) & 0xFF00;
    const bool on = Usable(map) && Usable(measure) && page != 0 && page != kSheddingOff && UIntOf(map) == page;
    LoadSheddingDataLayout->SetVisible(on);
    const int precision = PrecisionOfP(M);
    // A link made in the link editor maps output 1 the same way: the event may watch another
    // measure, below its threshold, or raise the alarm. It is shown as it is and kept.
    const uint32_t held = UIntOf(measure) & 0xFFFF;
    const uint32_t options = Usable(Var(M, "Options Ev1")) ? UIntOf(Var(M, "Options Ev1")) : 0;
    const bool under = (options & kEventOptionUnder) != 0;
    FHeldEvent = {};
    FHeldEvent.Shown = on && (held != kMeasureCodeP || (options & (kEventOptionAlarm | kEventOptionUnder)) != 0);
    while (LsMeasureComboBox->Items().Count() > 1) LsMeasureComboBox->Items().Delete(1);
    TVariable* t = Var(M, "Threshold Ev1");
    TVariable* h = Var(M, "Hysteresis Ev1");
    TVariable* d = Var(M, "Delay Ev1");
    LimitToRegister(h, LsHysteresisSpinBox);
    LimitToRegister(d, LsDelaySpinBox);
    LsThresholdTextBox->SetEnabled(true);
    const size_t noted = FUnread.size();
    if (FHeldEvent.Shown) {
        TMeasureSpec spec;
        for (const TMeasureSpec& s : MeasureList(true))
            if (const TVariable* v = Var(M, MeasureVariable(s.name)); v && v->Descriptor->Register == held) {
                spec = s;
                break;
            }
        spec.under = under;
        const TVariable* watched = spec.name.empty() ? nullptr : Var(M, MeasureVariable(spec.name));
        std::string name = spec.name.empty() ? FormatText("0x%04X", {static_cast<unsigned>(held)})
                                             : TextHandler.GetText("Link config", "Measure" + spec.name, spec.name);
        name += under ? " \u2193" : " \u2191";
        const int i = LsMeasureComboBox->Items().Add(name);
        LsMeasureComboBox->Items().PutObject(i, reinterpret_cast<void*>(static_cast<intptr_t>(held)));
        FHeldEvent.Unit = spec.unit;
        const int digits = watched ? watched->Descriptor->Decimals : 0;
        if (Usable(t))
            FHeldEvent.Threshold = FormatFixed(ShownThreshold(M, spec, FloatOf(t)), digits, UserDecimalSeparator());
        // Power instead: a power threshold is in kW already; any other measure's is not one.
        FThresholdShown = held == kMeasureCodeP && Usable(t) ? FloatOf(t) / FactorOf(M) : 25;
        FHeldEvent.PowerThreshold = FormatFixed(FThresholdShown, precision, UserDecimalSeparator());
        LsMeasureComboBox->SetItemIndex(i);
        MarkKept(LsMeasureComboBox);
        if (h) FillSpinValue(h, LsHysteresisSpinBox);
        if (d) FillSpinValue(d, LsDelaySpinBox);
    } else if (on) {
        LsMeasureComboBox->SetItemIndex(0);
        const double factor = FactorOf(M);
        if (Usable(t)) {
            FThresholdShown = FloatOf(t) / factor;
            LsThresholdTextBox->SetText(FormatFixed(FThresholdShown, precision, UserDecimalSeparator()));
            // Past the range of "P" the editor would not give it: kept until the box is edited.
            double lo = 0, hi = 0;
            if (M->MeasureRange("P", lo, hi) && (FThresholdShown < lo || FThresholdShown > hi))
                NoteKept(t, {LsThresholdTextBox}, LsThresholdTextBox);
        } else if (t) {
            // Not read yet: the box shows what it held before, stored only if changed.
            NoteUnread(t, {LsThresholdTextBox});
        }
        if (h) FillSpinValue(h, LsHysteresisSpinBox);
        if (d) FillSpinValue(d, LsDelaySpinBox);
    } else {
        LsMeasureComboBox->SetItemIndex(0);
        FThresholdShown = 25;
        LsThresholdTextBox->SetText(FormatFixed(25, precision, UserDecimalSeparator()));
        LsHysteresisSpinBox->SetValue(5);
        LsDelaySpinBox->SetValue(1);
    }
    ShowLsMeasure();
    if (on) {
        // What the module holds stays as read unless its control changes: the measure (with the
        // event's options), the threshold, the hysteresis and the delay.
        auto keep = [this](TVariable* V, const TvgObject* C) {
            if (V && !std::any_of(FUnread.begin(), FUnread.end(), [V](const TUnread& u) { return u.Variable == V; }))
                NoteUnread(V, {C});
        };
        keep(measure, LsMeasureComboBox);
        keep(t, LsThresholdTextBox);
        keep(h, LsHysteresisSpinBox);
        keep(d, LsDelaySpinBox);
    }
    // The editor's fill has taken its controls' states already, so these take theirs now.
    for (size_t i = noted; i < FUnread.size(); ++i) FUnread[i].State = ControlState(FUnread[i].Controls);
    ShowLoadSheddingState();
}

void TModulesForm::ShowLsMeasure()
{
    const bool held = FHeldEvent.Shown && LsMeasureComboBox->ItemIndex() > 0;
    if (held) {
        const std::string unit = FHeldEvent.Unit.empty() ? std::string() : "[" + FHeldEvent.Unit + "] ";
        LsThresholdLabel->SetText(FormatText(UiFormat("Link config", "MeasureThreshold", "Threshold %s:"), {unit}));
    } else {
        LsThresholdLabel->SetText(Text("LoadSheddingThreshold", "Threshold [kW] :"));
    }
    // The held event's threshold is in its measure's unit: the link editor sets it.
    LsThresholdTextBox->SetEnabled(!held);
}

void TModulesForm::LsMeasureComboBoxChange(TPersistent* Sender)
{
    if (FHeldEvent.Shown)
        LsThresholdTextBox->SetText(LsMeasureComboBox->ItemIndex() > 0 ? FHeldEvent.Threshold
                                                                       : FHeldEvent.PowerThreshold);
    ShowLsMeasure();
    EditControlsChange(Sender);
}

void TModulesForm::ShowLoadSheddingState()
{
    // The button says what a click does.
    LoadSheddingEnableButton->SetText(LoadSheddingDataLayout->Visible()
                                          ? Text("LoadSheddingDisable", "Click to deactivate load shedding")
                                          : Text("LoadSheddingEnable", "Click to activate load shedding"));
}

void TModulesForm::LoadSheddingEnableButtonClick(TPersistent* Sender)
{
    LoadSheddingDataLayout->SetVisible(!LoadSheddingDataLayout->Visible());
    if (LoadSheddingDataLayout->Visible()) LsMeasureComboBox->SetFocus();
    ShowLoadSheddingState();
    EditControlsChange(Sender);
}

void TModulesForm::LsThresholdChange(TPersistent* Sender)
{
    ReadThreshold(SelectedModule());
    EditControlsChange(Sender);
}

void TModulesForm::SaveLoadShedding(TModule* M)
{
    TModule* c = FModuleSet ? FModuleSet->FindByType(kModelTypeGenericCommand) : nullptr;
    if (LoadSheddingLayout->Visible() && LoadSheddingDataLayout->Visible()) {
        TVariable* measure = Var(M, "Measure Ev1");
        TVariable* options = Var(M, "Options Ev1");
        // Switched on now, or Power chosen in place of the event the module held, the whole event
        // is stored: shedding on with a threshold never written would act on whatever the module
        // held. Otherwise the event stays as read but for the values the user changed.
        const bool whole = !FLoadSheddingWasOn || !KeptAndUnchanged(measure);
        if (whole) {
            const int i = LsMeasureComboBox->ItemIndex();
            const uint32_t code = i >= 0 ? static_cast<uint32_t>(CodeOf(LsMeasureComboBox, i)) : kMeasureCodeP;
            StoreUInt(measure, code);
            if (c) StoreUInt(Var(c, "Map position 1"), code & 0xFF00);
        }
        // The fill divided by the factor; the module holds the raw value.
        TVariable* threshold = Var(M, "Threshold Ev1");
        TVariable* d = Var(M, "Delay Ev1");
        TVariable* h = Var(M, "Hysteresis Ev1");
        const bool edited = !KeptAndUnchanged(threshold) || !KeptAndUnchanged(d) || !KeptAndUnchanged(h);
        // A kept threshold left alone keeps its text too: read, it would show the range's bound.
        if (whole || !KeptAndUnchanged(threshold)) StoreFloat(threshold, ReadThreshold(M));
        // The module keeps the delay in whole seconds.
        if (whole || !KeptAndUnchanged(d)) StoreFloat(d, std::round(EditedSpinValue(d, LsDelaySpinBox)));
        if (whole || !KeptAndUnchanged(h)) StoreFloat(h, EditedSpinValue(h, LsHysteresisSpinBox));
        if (whole)
            StoreUInt(options, kEventOptionLinked);
        else if (edited && Usable(options) && (UIntOf(options) & kEventOptionLinked) == 0)
            // An edited event acts on the output: its alarm and direction stay as they are.
            StoreUInt(options, kEventOptionLinked, kEventOptionLinked);
        Later([this] {
            FLoadSheddingWasOn = 1;
            LoadSheddingDataLayout->SetVisible(true);
            ShowLoadSheddingState();
        });
    } else if (FLoadSheddingWasOn) {
        StoreUInt(Var(M, "Measure Ev1"), kSheddingOff);
        if (c) StoreUInt(Var(c, "Map position 1"), kSheddingOff);
        Later([this] {
            FLoadSheddingWasOn = 0;
            LoadSheddingDataLayout->SetVisible(false);
            ShowLoadSheddingState();
        });
    } else {
        LoadSheddingDataLayout->SetVisible(false);
        ShowLoadSheddingState();
    }
}
