#pragma once
// The modules page: the modules of one set in a list sorted by model type, and the settings of one
// module at a time in its editor (inputs, outputs, breaker command, contactor, pulse counter,
// measure, load shedding). Offline the editors change the project; online every value goes to the
// module through the live loop's pending-write slot, each store on the busy wait.
//
// Sections of the implementation:
//   ModulesForm.cpp            the page: list, model choice, add, delete, LED, tabs, timer, leaving
//   ModulesStore.cpp           the store rules, the fill bookkeeping and the save dispatch
//   ModulesEditors.cpp         inputs (type 22), outputs (30), breaker command (31), contactor
//                              (32, 33, 37), pulse counter (34), measure (35, 36, 44, 49 to 54) and
//                              load shedding
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "PageForm.h"
// The types of the members VG_BOUND declares are complete wherever the page is included.
#include "PageHelpers.h"
#include "vg_animations.h"
#include "vg_buttons.h"
#include "vg_combos.h"
#include "vg_layouts.h"
#include "vg_lists.h"
#include "vg_popup.h"
#include "vg_spinbox.h"
#include "vg_tabs.h"
#include "vg_text_controls.h"
#include "vg_textbox.h"

class TModule;
class TModuleModel;
class TModuleSet;
class TVariable;
class TvgAnimation;
class TvgCheckBox;
class TvgComboBox;
class TvgControl;
class TvgRadioButton;
class TvgRectangle;
class TvgTabItem;

// A failure of a save: its message is put into "ErrorSaving".
class TModuleSaveError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TModulesForm : public TPageForm {
    VG_DECLARE_CLASS
public:
    explicit TModulesForm(TComponent* AOwner);
    ~TModulesForm() override;

    // Prepares the page for a set; the caller shows it next.
    void Load(TModuleSet* Set, bool IsOnline);

    // The set on show; the load-shedding state the module had when it was shown (1 on).
    TModuleSet* ModuleSet() const { return FModuleSet; }
    int32_t LoadSheddingWasOn() const { return FLoadSheddingWasOn; }

    // The communication-status refresh, every second while the page is online.
    TvgTimer* UpdateTimer = nullptr;

    // The tab of a model's advanced settings; 0 when it has none.
    static int AdvancedTabOf(const TModuleModel* Model);
    static int TabOfType(int32_t Type);
    // The advanced tabs of the editors, as AdvancedTabOf gives them.
    enum : int { kInputsTab = 1, kContactorTab, kBreakerTab, kOutputsTab, kPulseCounterTab, kMeasureTab };
    // The model type whose editor serves a module: its own (a model not offered in the combo box
    // is still edited as what it is).
    static int32_t EditorTypeOf(const TModule* Module);

    // The save without the message: throws TModuleSaveError (or what the model throws).
    void SaveSelected();
    // The module of the selected item; none while a new module is chosen or the set is empty.
    TModule* SelectedModule() const;

protected:
    void PageCreate() override;
    void ApplyPageTexts() override;
    bool HasUnsavedChanges() const override;
    void BeforeHeaderLeave(THeaderButton Button) override;

private:
    // The page's widgets (the frame's are TPageForm's); tests find them by name on the scene.
    VG_BOUND(TvgLabel, LeftTitleLabel);
    VG_BOUND(TvgListBox, ListBox);
    VG_BOUND(TvgPathButton, AddButton);
    VG_BOUND(TvgPopup, AddPopup);
    VG_BOUND(TvgListBox, AddListBox);
    VG_BOUND(TvgListBoxItem, AddListBoxItem);
    VG_BOUND(TvgListBoxItem, DuplicateListBoxItem);
    VG_BOUND(TvgButton, ModuleSetsButton);
    VG_BOUND(TvgLabel, RightTitleLabel);
    VG_BOUND(TvgButton, SettingsButton);
    VG_BOUND(TvgButton, AdvancedButton);
    VG_BOUND(TvgTabControl, TabControl);
    VG_BOUND(TvgPathButton, SaveButton);
    VG_BOUND(TvgPathButton, DeleteButton);
    VG_BOUND(TvgFloatAnimation, AdvancedTabControlAnimation);

    // Settings tab and load shedding.
    VG_BOUND(TvgLabel, ModelLabel);
    VG_BOUND(TvgStringComboBox, ModelComboBox);
    VG_BOUND(TvgLayout, LoadSheddingLayout);
    VG_BOUND(TvgPathButton, LoadSheddingEnableButton);
    VG_BOUND(TvgLayout, LoadSheddingDataLayout);
    VG_BOUND(TvgLabel, LsHintLabel);
    VG_BOUND(TvgLabel, LsMeasureLabel);
    VG_BOUND(TvgStringComboBox, LsMeasureComboBox);
    VG_BOUND(TvgLabel, LsThresholdLabel);
    VG_BOUND(TvgTextBox, LsThresholdTextBox);
    VG_BOUND(TvgLabel, LsHysteresisLabel);
    VG_BOUND(TvgSpinBox, LsHysteresisSpinBox);
    VG_BOUND(TvgLabel, LsDelayLabel);
    VG_BOUND(TvgSpinBox, LsDelaySpinBox);

    // Inputs.
    VG_BOUND(TvgTabControl, GenericInputTabControl);
    struct TInputWidgets {
        TvgTabItem* TabItem = nullptr;
        TvgLabel* NameLabel = nullptr;
        TvgTextBox* NameTextBox = nullptr;
        TvgLabel* ActiveStateLabel = nullptr;
        TvgRadioButton* OnRadioButton = nullptr;
        TvgRadioButton* OffRadioButton = nullptr;
    } Gi[3];

    // The command part that outputs, breaker command and contactor share.
    struct TCommandWidgets {
        TvgLabel* NormalStateLabel = nullptr;
        TvgRadioButton* OpenRadioButton = nullptr;
        TvgRadioButton* ClosedRadioButton = nullptr;
        TvgLabel* ActivationLabel = nullptr;
        TvgStringComboBox* ActivationComboBox = nullptr;
        TvgLabel* ActivationTimeLabel = nullptr;
        TvgSpinBox* ActivationTimeSpinBox = nullptr;
        TvgLabel* DelayLabel = nullptr;
        TvgSpinBox* DelaySpinBox = nullptr;
    };

    // Outputs.
    VG_BOUND(TvgTabControl, GenericCommandTabControl);
    struct TOutputWidgets : TCommandWidgets {
        TvgTabItem* TabItem = nullptr;
        TvgLabel* NameLabel = nullptr;
        TvgTextBox* NameTextBox = nullptr;
        TvgLabel* InterlockedLabel = nullptr;
        TvgCheckBox* InterlockedCheckBox = nullptr;
    } Gc[2];

    // Breaker command: [0] open, [1] close.
    VG_BOUND(TvgTabControl, BreakerCommandTabControl);
    struct TBreakerWidgets : TCommandWidgets {
        TvgTabItem* TabItem = nullptr;
    } Bc[2];

    // Contactor: command part and contacts.
    VG_BOUND(TvgLayout, ContactorCommandLayout);
    TCommandWidgets Cc;
    VG_BOUND(TvgTabControl, ContactorStateTabControl);
    VG_BOUND(TvgButton, CcsContactRemoveButton);
    VG_BOUND(TvgButton, CcsContactAddButton);
    VG_BOUND(TvgLabel, CcsNoContactsLabel);
    struct TContactWidgets {
        TvgTabItem* TabItem = nullptr;
        TvgLabel* NameLabel = nullptr;
        TvgTextBox* NameTextBox = nullptr;
        TvgLabel* NormalStateLabel = nullptr;
        TvgRadioButton* OpenRadioButton = nullptr;
        TvgRadioButton* ClosedRadioButton = nullptr;
    } Ccs[4];

    // Pulse counter.
    VG_BOUND(TvgTabControl, PulseCounterTabControl);
    struct TPulseWidgets {
        TvgTabItem* TabItem = nullptr;
        TvgLabel* WeightLabel = nullptr;
        TvgTextBox* WeightTextBox = nullptr;
        TvgLabel* UnitLabel = nullptr;
        TvgStringComboBox* UnitComboBox = nullptr;
    } Pc[3];

    // Measure.
    VG_BOUND(TvgLabel, MsNetworkLabel);
    VG_BOUND(TvgStringComboBox, MsNetwork1PhComboBox);
    VG_BOUND(TvgStringComboBox, MsNetwork3PhComboBox);
    VG_BOUND(TvgStringComboBox, MsNetwork1Ph3PhComboBox);
    VG_BOUND(TvgLabel, MsSupplyLabel);
    VG_BOUND(TvgStringComboBox, MsSupplyComboBox);
    VG_BOUND(TvgLabel, MsCtRatioLabel);
    VG_BOUND(TvgTextBox, MsCtRatioTextBox);
    // The measure editor's network items: the combo box, the item's index and the network it stands for.
    struct TNetworkItem {
        TvgStringComboBox* TModulesForm::*Combo;
        int Index;
        uint32_t Code;
    };
    static const TNetworkItem kNetworkItems[];

    // Handlers, bound to the scene's objects in PageCreate.
    void FormShow(TPersistent* Sender);
    void ListBoxChange(TPersistent* Sender);
    void AddButtonClick(TPersistent* Sender);
    void AddListBoxItemClick(TPersistent* Sender);
    void LightLedButtonClick(TPersistent* Sender);
    void TabButtonsClick(TPersistent* Sender);
    void AdvancedTabControlChange(TPersistent* Sender);
    void EditControlsChange(TPersistent* Sender);
    void DeleteButtonClick(TPersistent* Sender);
    void ModuleSetsButtonClick(TPersistent* Sender);
    void UpdateTimerTimer(TPersistent* Sender);
    void SaveButtonClick(TPersistent* Sender);
    void GcActivationComboBoxesChange(TvgStringComboBox* Combo);
    void GcInterlockedControlsChange(TPersistent* Sender);
    void CcsAddRemoveContactsButtonsClick(TPersistent* Sender);
    void PcWeightTextBoxChange(TPersistent* Sender);
    void LoadSheddingEnableButtonClick(TPersistent* Sender);
    void LsThresholdChange(TPersistent* Sender);
    void LsMeasureComboBoxChange(TPersistent* Sender);
    TvgListBoxItem* UpdateListItem(TModule* Module, TvgListBoxItem* Item);
    void UpdateItemStatus(TvgListBoxItem* Item);
    void ShowAdvancedSettings(TModule* Module);
    void ShowLoadShedding(TModule* Module);

    // ---- store rules (ModulesStore.cpp)
    bool Usable(const TVariable* V) const;
    // Values as one snapshot each: the live loop may be writing them meanwhile.
    uint32_t UIntOf(const TVariable* V, uint32_t Mask = 0xFFFFFFFFu) const;
    int32_t IntOf(const TVariable* V) const;
    double FloatOf(const TVariable* V) const;
    TVariable* Var(TModule* M, const std::string& Name) const;
    // The plain store: offline into the project under the mask, online through the slot.
    void StoreUInt(TVariable* V, uint32_t X, uint32_t Mask = 0xFFFFFFFFu);
    void StoreInt(TVariable* V, int32_t X);
    void StoreFloat(TVariable* V, double X);
    // Online with a disabled guard the value goes into the project only.
    void GuardedStoreFloat(TVariable* V, double X, const TvgControl* Guard);
    void StoreUIntIfChanged(TVariable* V, uint32_t X);
    void WriteOnline(TVariable* V, const std::function<bool()>& Write);
    // Every store is of a setting the editors' table (ModulesSettings.h) lists; else a logic error.
    void CheckSetting(const TVariable* V) const;
    // A change of the project or the page that a save makes between its stores (a name, the
    // project-only part of a guarded store, the load-shedding state): online it waits in the
    // save's queue, so it happens only when every write before it succeeded.
    void Later(std::function<void()> Apply);
    // An online save collects its writes and changes, then runs the writes in their order on one
    // busy wait; the first write that fails ends it, and only the changes before that failure are
    // made. Offline everything happens at once.
    void SaveCollected(TModule* M, void (TModulesForm::*Save)(TModule*));
    // Online through the slot with W, offline S under the module's values lock.
    template <class Write, class Set>
    void Store(TVariable* V, Write&& W, Set&& S);
    // The fill's bookkeeping of variables that were not usable: what their controls showed, so a
    // save stores them only when the user changed them.
    std::string ControlState(const std::vector<const TvgObject*>& Controls) const;
    void NoteUnread(TVariable* V, std::initializer_list<const TvgObject*> Controls);
    // A variable whose controls show another one's value (interlocked output 1): kept as read
    // unless those controls change. A variable noted already keeps its first note.
    void NoteMirrored(TVariable* V, std::initializer_list<const TvgObject*> Controls);
    // An edit of a marked control that brings its value into the setting takes the mark away.
    void UnmarkEdited(TPersistent* Sender);
    // The variable's value is kept: it was not usable at the fill, or is one this editor does not
    // set, and its controls show what they showed then.
    bool KeptAndUnchanged(const TVariable* V) const;
    // A usable value outside the setting's range: the module holds what this editor would not give.
    bool Unsettable(const TVariable* V) const;
    // Such a value kept as it is until its controls change; Shown is marked, its hint says why.
    void NoteKept(TVariable* V, std::initializer_list<const TvgObject*> Controls, TvgVisualObject* Shown);
    void MarkKept(TvgVisualObject* C);
    // Forgets what the last fill kept and takes its marks away.
    void ClearKept();
    // ---- editors
    void FillInputs(TModule* M);
    void SaveInputs(TModule* M);
    void FillOutputs(TModule* M);
    void SaveOutputs(TModule* M);
    void FillBreaker(TModule* M);
    void SaveBreaker(TModule* M);
    void FillContactor(TModule* M);
    void SaveContactor(TModule* M);
    void FillPulseCounter(TModule* M);
    void SavePulseCounter(TModule* M);
    void FillMeasure(TModule* M);
    void SaveMeasure(TModule* M);
    void SaveLoadShedding(TModule* M);
    TvgStringComboBox* NetworkComboOf(int32_t Type) const;
    // Clamped weight and threshold; the box shows the number again. The threshold comes back as
    // the module holds it: times the factor, in its register's steps.
    // The weight within what its register carries.
    double ReadWeight(TvgTextBox* Box, const TVariable* V) const;
    double ReadThreshold(TModule* M);
    // The load-shedding button's text for the state the editor shows.
    void ShowLoadSheddingState();
    // The threshold's label, box and text for the measure chosen: Power, or the event the module
    // holds when it is not one the panel sets (a link's measure, "under", the alarm).
    void ShowLsMeasure();
    int PrecisionOfP(TModule* M) const;
    double FactorOf(TModule* M) const;

    // An editor's fill and save, by the advanced tab of the module's type; none without one.
    struct TEditorSteps {
        void (TModulesForm::*Fill)(TModule*);
        void (TModulesForm::*Save)(TModule*);
    };
    static const TEditorSteps* EditorOf(const TModule* M);

    void BindCommand(const std::string& Prefix, TCommandWidgets& W);
    // The command part's texts under Key + "NormalState", Key + No, ...
    static void ApplyCommandTexts(TCommandWidgets& W, const std::string& Key, const char* No, const char* Nc);
    // The fill and save of a command part and of a radio pair (the second button for the bit set).
    void ShowState(const TVariable* V, uint32_t Bit, TvgRadioButton* Clear, TvgRadioButton* Set) const;
    // The pair from its variable when usable, else noted as unread.
    void FillState(TVariable* V, uint32_t Bit, TvgRadioButton* Clear, TvgRadioButton* Set);
    void FillCommandOptions(TCommandWidgets& W, const TVariable* Options) const;
    // A spin box's value from its variable, noted when unread; enabled only when read and editable.
    bool FillSpin(TVariable* V, TvgSpinBox* Box);
    // The breaker's and contactor's command part: options shown only, times editable ("Options",
    // "Time", "Delay", each followed by " " + Suffix when one is given).
    void FillShownOnlyCommand(TCommandWidgets& W, TModule* M, const std::string& Suffix);
    void SaveSpin(TVariable* V, TvgSpinBox* Box);
    // The box's value from its variable: noted when unread; widened, noted and marked when the
    // editor would not give it.
    void FillSpinValue(TVariable* V, TvgSpinBox* Box);
    // The box's value in the setting's range (the box back in that range); a value beyond it, or
    // one its register cannot carry, fails the save with the box's notice.
    double EditedSpinValue(const TVariable* V, TvgSpinBox* Box) const;
    // A value that would go out as the register's "not available" word fails the save, said on
    // the box that shows it.
    void RefuseNotHeld(const TVariable* V, double Value, TvgCustomTextBox* Box, const std::string& Shown) const;

    void ComputeEditable();
    // The list index of an item; -1 when it is not one of the list's.
    int ItemIndexOf(const TvgObject* Item) const;
    void AddModelItems();
    void ShowTab(int Index);
    bool LoadSheddingApplies(TModule* M) const;
    void EndOfSave(TModule* M, bool Created);

    TModuleSet* FModuleSet = nullptr;
    int32_t FLoadSheddingWasOn = 0;
    bool FEditable = false;
    // The outputs are being filled: the interlock mirrors nothing until both are.
    bool FFillingOutputs = false;
    // The threshold the box showed last: what an emptied or unreadable text keeps.
    double FThresholdShown = 25;
    // The event 1 the module holds, when the panel does not set it: its threshold's label and text,
    // and the text the box takes when the user chooses Power instead.
    struct THeldEvent {
        bool Shown = false;
        std::string Unit, Threshold, PowerThreshold;
    } FHeldEvent;
    struct TPendingStep {
        std::function<bool()> Write;          // on the busy wait's worker; none for a change
        std::string Name;                     // of the written variable
        std::function<void()> Apply;          // on the GUI thread after the writes
        const TVariable* Variable = nullptr;  // the written one, whose result names the cause
    };
    bool FCollecting = false;
    std::vector<TPendingStep> FPending;
    struct TUnread {
        TVariable* Variable;
        std::vector<const TvgObject*> Controls;
        std::string State;
    };
    std::vector<TUnread> FUnread;
    int FContactsAtFill = 0;
    // The count was not read, or is one the editor does not set (more than four contacts).
    bool FContactsUnread = false;
    // The controls marked by the last fill, and each one's frame (made once, hidden when unmarked).
    std::vector<TvgVisualObject*> FMarked;
    std::map<const TvgVisualObject*, TvgRectangle*> FMarks;
};

// The form instance once the shell made it; nullptr before.
TModulesForm* ModulesFormInstance();
