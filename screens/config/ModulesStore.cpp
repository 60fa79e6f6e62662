// The store rules of the modules page, the fill's bookkeeping and the save.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "BusyWait.h"
#include "MainForm.h"
#include "Module.h"
#include "ModuleModels.h"
#include "ModuleSets.h"
#include "ModulesForm.h"
#include "ModulesSettings.h"
#include "PageHelpers.h"
#include "ProjectTags.h"
#include "SafeFormat.h"
#include "UiTextHandler.h"
#include "Variable.h"
#include "vg_boxes.h"
#include "vg_buttons.h"
#include "vg_combos.h"
#include "vg_lists.h"
#include "vg_scene.h"
#include "vg_shapes.h"
#include "vg_spinbox.h"
#include "vg_tabs.h"
#include "vg_textbox.h"

// With OfflineEditing set, a variable only has to exist; otherwise its snapshot must also be
// valid.
bool TModulesForm::Usable(const TVariable* V) const { return V && (OfflineEditing || V->Snapshot().Valid); }

uint32_t TModulesForm::UIntOf(const TVariable* V, uint32_t Mask) const { return StoredUInt(V) & Mask; }

// Reinterprets the same 32 bits as signed: a stored 0xFFFFFFFF comes out as -1.
int32_t TModulesForm::IntOf(const TVariable* V) const { return static_cast<int32_t>(UIntOf(V)); }

double TModulesForm::FloatOf(const TVariable* V) const { return StoredFloat(V); }

// A null module gives a null variable, which the Store functions skip, so an editor need not test
// for a setting its model lacks.
TVariable* TModulesForm::Var(TModule* M, const std::string& Name) const { return M ? M->FindVariable(Name) : nullptr; }

namespace {

// LossesBefore is the port loss count read before the write began; reading it after the failure
// would already include losses that happened during the write.
TModuleSaveError WriteFailed(const TVariable* V, const std::string& Name, uint32_t LossesBefore)
{
    return TModuleSaveError(WriteFailedText(V, Name, LossesBefore));
}

}  // namespace

void TModulesForm::WriteOnline(TVariable* V, const std::function<bool()>& Write)
{
    // During a collected save nothing is sent yet. The step keeps the variable and its name so
    // that a later failure can still say which setting it was.
    if (FCollecting) {
        FPending.push_back({Write, std::string(V->Name()), nullptr, V});
        return;
    }
    // The model refuses a masked write of an unread value without a result, so the return value
    // is what tells.
    const uint32_t losses = ModuleSets.PortLosses.load();
    if (!BusyWait(this, Write)) throw WriteFailed(V, std::string(V->Name()), losses);
}

// For changes that touch only the project. In a collected save they queue among the writes, in
// order, so a change placed behind a failed write is not applied; outside one they run at once.
void TModulesForm::Later(std::function<void()> Apply)
{
    if (FCollecting)
        FPending.push_back({nullptr, std::string(), std::move(Apply)});
    else
        Apply();
}

// Runs an editor's save in two passes when online: first the editor only queues its steps, then
// the writes run together in one wait, and the project-only steps follow.
void TModulesForm::SaveCollected(TModule* M, void (TModulesForm::*Save)(TModule*))
{
    // Offline, the stores set the values directly, so there is nothing to gather.
    if (!Online()) {
        (this->*Save)(M);
        return;
    }
    // Each write waits for the live loop's turn; one busy wait for all of them spares the worker's
    // start, the wait cursor and the held timers per store.
    FPending.clear();
    // From here until the flag is cleared, WriteOnline and Later only queue.
    FCollecting = true;
    try {
        (this->*Save)(M);
    } catch (...) {
        // An editor that throws halfway has sent nothing yet: dropping the queue leaves the module
        // unwritten, and clearing the flag keeps the next store from being queued with nobody to
        // run it.
        FCollecting = false;
        FPending.clear();
        throw;
    }
    FCollecting = false;
    // The steps move to a local list, which the worker's lambda refers to until the wait ends. The
    // member is cleared as well, since a moved-from vector is not guaranteed to be empty.
    std::vector<TPendingStep> steps = std::move(FPending);
    FPending.clear();
    // The index past the end means that no step failed.
    size_t failed = steps.size();
    const uint32_t losses = ModuleSets.PortLosses.load();
    // A save that queued only project changes needs no wait.
    const bool writes =
        std::any_of(steps.begin(), steps.end(), [](const TPendingStep& p) { return p.Write != nullptr; });
    if (writes)
        BusyWait(this, [&steps, &failed] {
            // Stops at the first refused write: those before it stay written, those after it are
            // not sent.
            for (size_t i = 0; i < steps.size(); ++i)
                if (steps[i].Write && !steps[i].Write()) {
                    failed = i;
                    return;
                }
        });
    // Applies only what was queued ahead of the failure. With steps write, apply, write, apply and
    // the third refused, failed is 2: the first apply runs, the last does not, and the error names
    // the third step's variable.
    for (size_t i = 0; i < failed; ++i)
        if (steps[i].Apply) steps[i].Apply();
    if (failed < steps.size()) throw WriteFailed(steps[failed].Variable, steps[failed].Name, losses);
}

// Holds each save to the settings table, offline as well as online. V must not be null; a variable
// without an owner is looked up as type 0.
void TModulesForm::CheckSetting(const TVariable* V) const
{
    const TModule* m = SelectedModule();
    const int tab = TabOfType(EditorTypeOf(m));
    if (!FindModuleSetting(tab, V->Owner ? V->Owner->ModelType() : 0, V->Name()))
        throw std::logic_error("the editor of tab " + std::to_string(tab) + " saves \"" + std::string(V->Name()) +
                               "\", which the editors' settings table (ModulesSettings.cpp) lacks");
}

// The common path of the stores: W writes to the module, S sets the project's value. W may be
// queued and run after this call has returned, so the callers' lambdas capture by value.
template <class Write, class Set>
void TModulesForm::Store(TVariable* V, Write&& W, Set&& S)
{
    if (!V) return;
    CheckSetting(V);
    if (Online()) {
        WriteOnline(V, W);
        return;
    }
    // The offline change is made under the owner's lock, so V must have an owner here.
    std::lock_guard lock(V->Owner->ValuesLock);
    S();
}

// Only the bits under Mask change. Offline the merge is done here: X 0x5 with Mask 0x3 over a
// stored 0xF0 gives 0x1 | 0xF0 = 0xF1. Online the mask goes along with the write.
void TModulesForm::StoreUInt(TVariable* V, uint32_t X, uint32_t Mask)
{
    Store(
        V, [V, X, Mask] { return V->WriteUInt(X, Mask); },
        [V, X, Mask] { V->SetUInt((X & Mask) | (V->AsUInt() & ~Mask)); });
}

void TModulesForm::StoreInt(TVariable* V, int32_t X)
{
    Store(
        V, [V, X] { return V->WriteInt(X); }, [V, X] { V->SetInt(X); });
}

void TModulesForm::StoreFloat(TVariable* V, double X)
{
    Store(
        V, [V, X] { return V->WriteFloat(X); }, [V, X] { V->SetFloat(X); });
}

void TModulesForm::GuardedStoreFloat(TVariable* V, double X, const TvgControl* Guard)
{
    if (!V) return;
    // Checked here too, because the project-only branch below does not pass through Store.
    CheckSetting(V);
    if (Online() && !Guard->Enabled()) {
        // Into the project only: the module is not written.
        Later([V, X] {
            std::lock_guard lock(V->Owner->ValuesLock);
            V->SetFloat(X);
        });
        return;
    }
    StoreFloat(V, X);
}

// Spares an online write when the value read already equals X. Offline it is stored regardless.
void TModulesForm::StoreUIntIfChanged(TVariable* V, uint32_t X)
{
    if (!V) return;
    if (Online() && UIntOf(V) == X) return;
    StoreUInt(V, X);
}

// Flattens the controls into one text, so that "has the user changed anything" becomes a string
// comparison. A non-empty list never gives an empty text, which lets an empty State mean "not
// taken yet".
std::string TModulesForm::ControlState(const std::vector<const TvgObject*>& Controls) const
{
    std::string s;
    for (const TvgObject* c : Controls) {
        if (auto* r = dynamic_cast<const TvgRadioButton*>(c))
            s += r->IsChecked() ? "1" : "0";
        else if (auto* b = dynamic_cast<const TvgCheckBox*>(c))
            s += b->IsChecked() ? "1" : "0";
        else if (auto* o = dynamic_cast<const TvgComboBox*>(c))
            s += std::to_string(o->ItemIndex());
        else if (auto* n = dynamic_cast<const TvgSpinBox*>(c))
            s += std::to_string(n->Value());
        else if (auto* t = dynamic_cast<const TvgCustomTextBox*>(c))
            s += t->Text();
        // The separator keeps neighbours apart: "1" and "23" give "1|23|", "12" and "3" give
        // "12|3|".
        s += '|';
    }
    return s;
}

void TModulesForm::NoteUnread(TVariable* V, std::initializer_list<const TvgObject*> Controls)
{
    // State stays empty here; ShowAdvancedSettings takes it once the fill is over.
    if (V) FUnread.push_back({V, std::vector<const TvgObject*>(Controls), {}});
}

void TModulesForm::NoteMirrored(TVariable* V, std::initializer_list<const TvgObject*> Controls)
{
    if (!V) return;
    // A variable that already has a note keeps that one, with its own controls.
    for (const TUnread& u : FUnread)
        if (u.Variable == V) return;
    NoteUnread(V, Controls);
}

void TModulesForm::UnmarkEdited(TPersistent*)
{
    // The mark says the editor would not give the value: once the user has edited it into the
    // setting, that is no longer true.
    std::vector<TvgVisualObject*> edited;
    // The edited controls are gathered first and unmarked afterwards, since erasing from FMarked
    // inside this loop would invalidate its iterator.
    for (TvgVisualObject* c : FMarked) {
        // The contacts have no single control to compare, so their Tag is held against the value
        // it had at the fill.
        if (c == ContactorStateTabControl) {
            if (ContactorStateTabControl->Tag != FContactsAtFill) edited.push_back(c);
            continue;
        }
        for (const TUnread& u : FUnread) {
            // A note whose state the fill has not taken yet: the fill is still running.
            if (u.State.empty() || std::find(u.Controls.begin(), u.Controls.end(), c) == u.Controls.end()) continue;
            if (ControlState(u.Controls) == u.State) continue;
            // A number outside the setting's limits is not yet a value the user has set, so the
            // mark stays: with limits 0 to 100, typing 150 does not remove it.
            double lo = 0, hi = 0;
            if (auto* box = dynamic_cast<TvgSpinBox*>(c); box && u.Variable->Descriptor &&
                                                          SettingLimits(*u.Variable->Descriptor, lo, hi) &&
                                                          (box->Value() < lo || box->Value() > hi))
                continue;
            // A combo box with nothing selected gives no value either.
            if (auto* combo = dynamic_cast<TvgComboBox*>(c); combo && combo->ItemIndex() < 0) continue;
            edited.push_back(c);
        }
    }
    for (TvgVisualObject* c : edited) {
        // MarkKept also marks tab items inside a control, so those lose their mark together with
        // it.
        std::vector<TvgObject*> inside;
        c->AddObjectsToList(inside);
        inside.push_back(c);
        for (TvgObject* o : inside) {
            auto* v = dynamic_cast<TvgVisualObject*>(o);
            auto it = std::find(FMarked.begin(), FMarked.end(), v);
            // A control gathered twice, through two notes, is no longer in FMarked the second time
            // and is passed over.
            if (!v || it == FMarked.end()) continue;
            v->SetHint("");
            v->SetShowHint(false);
            if (auto mark = FMarks.find(v); mark != FMarks.end()) mark->second->SetVisible(false);
            FMarked.erase(it);
        }
    }
}

// True while the noted controls still show what they showed after the fill. A variable without a
// note gives false.
bool TModulesForm::KeptAndUnchanged(const TVariable* V) const
{
    for (const TUnread& u : FUnread)
        if (u.Variable == V) return ControlState(u.Controls) == u.State;
    return false;
}

bool TModulesForm::Unsettable(const TVariable* V) const
{
    double lo = 0, hi = 0;
    // Usable also rejects null, so the descriptor is reached only through an existing variable. A
    // setting without limits is never unsettable.
    if (!Usable(V) || !SettingLimits(*V->Descriptor, lo, hi)) return false;
    const double x = FloatOf(V);
    // The bounds are register steps times a scale: a value read as the bound itself is in.
    const double slack = 1e-9 * std::max(1.0, std::fabs(hi));
    return x < lo - slack || x > hi + slack;
}

void TModulesForm::NoteKept(TVariable* V, std::initializer_list<const TvgObject*> Controls, TvgVisualObject* Shown)
{
    NoteUnread(V, Controls);
    MarkKept(Shown);
}

void TModulesForm::ClearKept()
{
    // Notes and marks go together. The frames are only hidden and stay in FMarks, ready for the
    // next mark on the same control.
    FUnread.clear();
    FContactsUnread = false;
    for (TvgVisualObject* c : FMarked) {
        c->SetHint("");
        c->SetShowHint(false);
        if (auto it = FMarks.find(c); it != FMarks.end()) it->second->SetVisible(false);
    }
    FMarked.clear();
}

void TModulesForm::MarkKept(TvgVisualObject* C)
{
    // One mark per control, so that removing it once is enough.
    if (!C || std::find(FMarked.begin(), FMarked.end(), C) != FMarked.end()) return;
    C->SetHint(TextHandler.GetText(
        "Modules", "KeptValueHint",
        "The module holds a value this editor does not set: it is kept as it is unless you change it."));
    C->SetShowHint(true);
    // The keyboard stands on a tab inside a framed tab control (the contacts): F1 there shows it too.
    std::vector<TvgObject*> inside;
    C->AddObjectsToList(inside);
    // A tab with a hint of its own keeps it. The others enter FMarked, which is what gets the
    // borrowed hint cleared again later.
    for (TvgObject* o : inside)
        if (auto* v = dynamic_cast<TvgTabItem*>(o); v && v->Hint().empty()) {
            v->SetHint(C->Hint());
            v->SetShowHint(true);
            FMarked.push_back(v);
        }
    // A frame over the control's edge, beside it in its layout: the control's own children are its style's.
    TvgRectangle*& frame = FMarks[C];
    // The map yields null the first time a control is marked; after that its frame is reused.
    if (!frame) {
        frame = new TvgRectangle(this);
        frame->SetParent(C->Parent());
        // Clicks must pass through the frame to the control beneath it.
        frame->SetHitTest(false);
        frame->SetLocked(true);
        frame->SetStored(false);
        frame->Fill().SetStyle(vgBrushNone);
        // Amber: a value to look at, not an error.
        frame->Stroke().SetColor("#FFE0900A");
        frame->SetStrokeThickness(2);
        frame->SetxRadius(4);
        frame->SetyRadius(4);
    }
    // On the control's own edge: the boxes sit at their layout's right edge, which clips.
    frame->Position()->SetPoint(C->Position()->GetPoint());
    // Frame and control share a parent, so the position carries over directly. Place and size are
    // taken afresh at each marking, in case the control has been laid out differently since.
    frame->SetWidth(C->Width());
    frame->SetHeight(C->Height());
    frame->SetVisible(true);
    FMarked.push_back(C);
}

const TModulesForm::TEditorSteps* TModulesForm::EditorOf(const TModule* M)
{
    // The order must follow the tab constants from kInputsTab to kMeasureTab, because the tab
    // number minus kInputsTab is the index. A type whose tab lies outside that range has no editor
    // and gives null.
    static const TEditorSteps editors[] = {
        {&TModulesForm::FillInputs, &TModulesForm::SaveInputs},
        {&TModulesForm::FillContactor, &TModulesForm::SaveContactor},
        {&TModulesForm::FillBreaker, &TModulesForm::SaveBreaker},
        {&TModulesForm::FillOutputs, &TModulesForm::SaveOutputs},
        {&TModulesForm::FillPulseCounter, &TModulesForm::SavePulseCounter},
        {&TModulesForm::FillMeasure, &TModulesForm::SaveMeasure},
    };
    const int tab = TabOfType(EditorTypeOf(M));
    return tab >= kInputsTab && tab <= kMeasureTab ? &editors[tab - kInputsTab] : nullptr;
}

// Offline is always editable; online needs a module set whose CommStatus is 1.
void TModulesForm::ComputeEditable() { FEditable = !Online() || (FModuleSet && FModuleSet->CommStatus() == 1); }

void TModulesForm::ShowAdvancedSettings(TModule* Module)
{
    const int i = ModelComboBox->ItemIndex();
    // Nothing is filled when neither the combo box nor the module itself names a model.
    if (!Module || (i < 0 && !Module->Model)) return;
    ComputeEditable();
    if (const TEditorSteps* e = EditorOf(Module)) (this->*e->Fill)(Module);
    // What the controls of unread values show once the fill and its change events are done.
    for (TUnread& u : FUnread) u.State = ControlState(u.Controls);
}

void TModulesForm::SaveButtonClick(TPersistent*)
{
    try {
        SaveSelected();
    } catch (const std::exception& e) {
        ShowError(MainForm, UiFormat("Modules", "ErrorSaving", "An error occurred saving device configuration.\n%s"),
                  {std::string(e.what())});
    }
    // The save disabled the button that had the focus: the keyboard goes on to the editor's first
    // control, not back to the top of the page ("+", where Space would open the Add list).
    if (TvgVisualObject* f = vgScene->GetFocused(); !f || !f->CheckParentVisible() || !f->GetAbsoluteEnabled()) {
        // Climbs the parents of each candidate, so only a control somewhere inside TabControl
        // qualifies.
        const bool inEditor = vgScene->FocusFirst([this](TvgVisualObject* o) {
            for (TvgObject* p = o; p; p = p->Parent())
                if (p == TabControl) return true;
            return false;
        });
        if (!inEditor) EnsureFocus();
    }
}

// With a module selected, its editor's settings are saved; with none, a new module is created from
// the model chosen in the combo box.
void TModulesForm::SaveSelected()
{
    if (TModule* m = SelectedModule()) {
        try {
            if (const TEditorSteps* e = EditorOf(m)) SaveCollected(m, e->Save);
        } catch (...) {
            // Names and the project-only parts of guarded stores may have changed before the failure.
            if (FModuleSet) FModuleSet->ProjectOf().Modified = true;
            // Rethrown so that SaveButtonClick shows the error; EndOfSave is skipped and the save
            // button is not disabled here.
            throw;
        }
        EndOfSave(m, false);
        return;
    }
    const int i = ModelComboBox->ItemIndex();
    if (i < 0 || !FModuleSet) throw TModuleSaveError("List index error");
    auto* model = static_cast<TModuleModel*>(ModelComboBox->Items().GetObject(i));
    // A set holds one module per model, so a second one is refused before anything is created.
    if (FModuleSet->FindByModel(model))
        throw TModuleSaveError(
            FormatText(UiFormat("Modules", "DuplicatedModule",
                                "A module of the same model is already present.\nPlease select a different model."),
                       {}));
    // Until AddModule takes it over, the new module is freed if a step throws. Afterwards only the
    // returned pointer is used.
    auto module = std::make_unique<TModule>();
    if (!module->InitFromModel(model, true)) throw TModuleSaveError("List index error");
    TModule* added = FModuleSet->AddModule(std::move(module));
    EndOfSave(added, true);
}

void TModulesForm::EndOfSave(TModule* M, bool Created)
{
    // A created module has no row yet, so UpdateListItem gets null in place of the selected one.
    auto* selected = Created ? nullptr : dynamic_cast<TvgListBoxItem*>(ListBox->GetItem(ListBox->ItemIndex()));
    TvgListBoxItem* item = UpdateListItem(M, selected);
    if (Created) ListBox->StoreItemIndex(-1);
    ListBox->SetItemIndex(ItemIndexOf(item));
    ModuleSetsButton->SetEnabled(true);
    // Deleting is offered offline only.
    DeleteButton->SetEnabled(!Online());
    SaveButton->SetEnabled(false);
    ShowHint(TextHandler.GetText("Modules", "Saved", "Module saved"), true);
    if (FModuleSet) FModuleSet->ProjectOf().Modified = true;
}
