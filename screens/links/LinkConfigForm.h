#pragma once
// The link editor: one push & link automation between a trigger module's entity and an action
// module's entity (or only an alarm), with the settings of both sides; saved into the modules'
// variables and the project, linked, tested and deleted in the field when online. What it decides
// per module type is LinkConfigLogic's; the page shows, reads its controls and applies.
//
// Online the page runs the live loop (read once, flags cleared, every module on the configuration
// poll group) from SetLink on; its writes go through the loop's pending-write slot and its own field
// jobs (link, unlink, test) run with the loop stopped around them. Every such wait is a busy wait.
#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "LinkConfigLogic.h"
#include "PageForm.h"
// Complete classes: each bound member checks its object's class when the layout is read.
#include "vg_boxes.h"
#include "vg_buttons.h"
#include "vg_combos.h"
#include "vg_layouts.h"
#include "vg_spinbox.h"
#include "vg_tabs.h"
#include "vg_text_controls.h"
#include "vg_textbox.h"

class TVariable;

// The rows of a command's settings, "Gc", "Ccs", "Bc", "BcO" or "BcC" + the row's name.
struct TCommandRows {
    TvgLabel* NormalStateLabel = nullptr;
    TvgRadioButton* NormalOpen = nullptr;
    TvgRadioButton* NormalClosed = nullptr;
    TvgLabel* ActivationLabel = nullptr;
    TvgStringComboBox* Activation = nullptr;
    TvgLabel* TimeLabel = nullptr;
    TvgSpinBox* Time = nullptr;
    TvgLabel* DelayLabel = nullptr;
    TvgSpinBox* Delay = nullptr;
};

class TLinkConfigForm : public TPageForm {
    VG_DECLARE_CLASS
public:
    explicit TLinkConfigForm(TComponent* AOwner);
    ~TLinkConfigForm() override;

    // Prepares the page for one visit on a link of the project, or on a new one (none); the caller
    // shows the page afterwards.
    void SetLink(TModulesLink* ALink, bool AOnline);
    // Resets the link's settings in both modules, unlinks them in the field when online, removes the
    // link from the project. 0, or the unlink job's field result. Leaves the live loop as it found it.
    uint32_t DeleteLink(TModulesLink* ALink, bool AOnline);
    // What to tell the user after DeleteLink: its failed unlink, else its first reset that did not
    // reach the module; empty when all went well.
    std::string DeleteLinkError(uint32_t Result) const;

    // The page's eligibility rules for the link on the page.
    bool CanBeTrigger(const TModule* Module, bool Strict) const { return ::CanBeTrigger(Module, Strict, Link); }
    bool CanBeAction(const TModule* Module) const { return ::CanBeAction(Module, Link); }
    bool IsEntityFree(const TModule* Module, int32_t Code, bool Strict) const
    {
        return ::IsEntityFree(Module, Code, Strict, Link);
    }
    // The modules the page holds now (none without a selection).
    TModule* SelectedTriggerModule() const;
    TModule* SelectedActionModule() const;
    // The link of the visit (none once the page was left on a new one), and whether it is a new one
    // the page holds until Save puts it into the project.
    const TModulesLink* LinkOnPage() const { return Link; }
    bool HoldsNewLink() const { return OwnsLink; }
    bool HasUnsavedChanges() const override { return Unsaved; }

protected:
    void PageCreate() override;
    void ApplyPageTexts() override;

private:
    friend struct TLinkConfigBench;  // the benchmarks time its handlers alone

    // ---- widgets
    VG_BOUND(TvgLabel, TriggerTitleLabel);
    VG_BOUND(TvgLabel, ActionTitleLabel);
    VG_BOUND(TvgLabel, ModuleTitleLabel);
    VG_BOUND(TvgLabel, EntityTitleLabel);
    VG_BOUND(TvgStringComboBox, TriggerModuleComboBox);
    VG_BOUND(TvgCheckBox, TriggerModuleLightCheckBox);
    VG_BOUND(TvgStringComboBox, TriggerEntityComboBox);
    VG_BOUND(TvgLayout, TriggerLayout);
    VG_BOUND(TvgStringComboBox, ActionModuleComboBox);
    VG_BOUND(TvgCheckBox, ActionModuleLightCheckBox);
    VG_BOUND(TvgStringComboBox, ActionEntityComboBox);
    VG_BOUND(TvgLabel, NoActionModuleHintLabel);
    VG_BOUND(TvgTabControl, ActionSettingsTabControl);
    VG_BOUND(TvgPathButton, TestButton);
    VG_BOUND(TvgPathButton, DeleteButton);
    VG_BOUND(TvgPathButton, SaveButton);
    VG_BOUND(TvgCalloutPanel, CalloutPanel);
    VG_BOUND(TvgLabel, CalloutLabel);
    // trigger settings
    VG_BOUND(TvgLayout, TriggerSettingsLayout);
    VG_BOUND(TvgLabel, SettingsTitleLabel);
    VG_BOUND(TvgTabControl, TriggerSettingsTabControl);
    VG_BOUND(TvgLabel, GiTriggerActiveStateLabel);
    VG_BOUND(TvgRadioButton, GiTriggerActiveStateOnRadioButton);
    VG_BOUND(TvgRadioButton, GiTriggerActiveStateOffRadioButton);
    VG_BOUND(TvgLayout, TriggerAlarmLayout);
    VG_BOUND(TvgLabel, AlarmTitleLabel);
    VG_BOUND(TvgLabel, AlarmLabel);
    VG_BOUND(TvgCheckBox, AlarmCheckBox);
    VG_BOUND(TvgLabel, AlarmMessageLabel);
    VG_BOUND(TvgTextBox, AlarmMessageTextBox);
    VG_BOUND(TvgTabControl, AlarmTabControl);
    VG_BOUND(TvgLabel, GiAlarmStateLabel);
    VG_BOUND(TvgRadioButton, GiAlarmStateOnRadioButton);
    VG_BOUND(TvgRadioButton, GiAlarmStateOffRadioButton);
    VG_BOUND(TvgLabel, GiAlarmTimeLabel);
    VG_BOUND(TvgSpinBox, GiAlarmTimeSpinBox);
    // measure event
    VG_BOUND(TvgLabel, MsMeasureLabel);
    VG_BOUND(TvgStringComboBox, MsMeasure4PComboBox);
    VG_BOUND(TvgStringComboBox, MsMeasure2PComboBox);
    VG_BOUND(TvgLabel, MsThresholdLabel);
    VG_BOUND(TvgTextBox, MsThresholdTextBox);
    VG_BOUND(TvgLabel, MsHysteresisLabel);
    VG_BOUND(TvgPanel, MsThresholdConflictPanel);
    VG_BOUND(TvgSpinBox, MsHysteresisSpinBox);
    VG_BOUND(TvgLabel, MsDelayLabel);
    VG_BOUND(TvgSpinBox, MsDelaySpinBox);
    // action settings
    VG_BOUND(TvgLabel, GiActionActiveStateLabel);
    VG_BOUND(TvgRadioButton, GiActionActiveStateOnRadioButton);
    VG_BOUND(TvgRadioButton, GiActionActiveStateOffRadioButton);
    TCommandRows Ccs;                // the contactor command
    std::array<TCommandRows, 3> Bc;  // the breaker command: one half ("Bc"), both ("BcO", "BcC")
    VG_BOUND(TvgTabControl, BreakerCommand2TabControl);
    VG_BOUND(TvgTabItem, BcOpenTabItem);
    VG_BOUND(TvgTabItem, BcCloseTabItem);
    TCommandRows Gc;  // the generic command's output
    VG_BOUND(TvgLabel, GcInterlockedLabel);
    VG_BOUND(TvgCheckBox, GcInterlockedCheckBox);

    // ---- state of the visit
    TModulesLink* Link = nullptr;
    bool OwnsLink = false;
    bool IsNewLink = false;
    int32_t OpeningTriggerEntity = 0;
    int32_t OpeningActionEntity = 0;
    uint8_t OpeningAlarm = 0;
    int LastTriggerModuleIndex = -1;
    int LastActionModuleIndex = -1;
    bool Unsaved = false;

    // ---- opening and module choice
    void BindCommandRows(const std::string& Prefix, TCommandRows& Rows);
    void FormShow(TPersistent* Sender);
    void FormHide(TPersistent* Sender);
    void FillModuleLists();
    void ModuleComboBoxesChange(TPersistent* Sender);
    void ModuleLightCheckBoxesClick(TPersistent* Sender);
    void EditControlsChange(TPersistent* Sender);
    bool Validate();

    // ---- entities and settings
    uint32_t SelectedEntity(const TvgStringComboBox* Combo) const;
    void SelectEntity(TvgStringComboBox* Combo, int32_t Code);
    void FillEntityList(TModule* Module, TvgStringComboBox* Combo, bool TriggerSide);
    void EntityComboBoxesChange(TPersistent* Sender);
    void LoadInputTrigger(TModule* M, int32_t Code);
    void LoadInputAction(TModule* M, int32_t Code);
    void LoadGenericCommand(TModule* M, int32_t Code);
    void LoadCommandRows(TModule* M, TCommandRows& Rows, const std::string& Suffix);
    void TriggerSettingsTabControlChange(TPersistent* Sender);
    void AlarmCheckBoxChange(TPersistent* Sender);
    void GcActivationComboBoxChange(TPersistent* Sender);
    // A control whose value the page may write: loaded from a variable that counted, or changed by
    // the user since.
    bool Known(std::initializer_list<const TvgObject*> Controls) const;
    void MarkLoaded(std::initializer_list<const TvgObject*> Controls);
    // Before a side's panel loads: what it held belonged to the previous entity or module.
    void ForgetSide(bool Trigger);

    // ---- measure events
    void LoadEventSettings(TModule* Module, int32_t Type, int32_t Event);
    void MsMeasureComboBoxChange(TPersistent* Sender);
    void MsThresholdChange(TPersistent* Sender);
    void MsThresholdConflictPanelClick(TPersistent* Sender);
    // "Threshold %s:" with the chosen measure's unit.
    void ShowThresholdLabel();
    // The visible measure list.
    TvgStringComboBox* MeasureCombo() const;

    // ---- saving, testing, deleting (LinkConfigSave.cpp)
    void SaveButtonClick(TPersistent* Sender);
    void TestButtonClick(TPersistent* Sender);
    void DeleteButtonClick(TPersistent* Sender);
    // What the controls hold, as Save needs it; the measure event's values as the module will hold them.
    TLinkControls ReadControls(TModule* Trigger) const;
    // One write of the logic: online through the loop, offline into the project; false when it did not
    // reach the module.
    bool Apply(TModule* M, const TLinkWrite& W, bool AOnline);
    // Online: a variable never read is read before its bits are merged; false when it could not be.
    bool ReadBeforeMasking(TVariable* V);
    // Online: the variables read from their modules again; false when not all of them could be.
    bool ReadBack(const std::vector<TVariable*>& Vars);
    // Save's writes, and what each variable or label held before them.
    using TModuleWrites = std::vector<std::pair<TModule*, TLinkWrite>>;
    struct TPrior {
        bool Known = false;  // read (online), or a label that existed
        uint32_t UInt = 0;
        double Real = 0;
        std::string Text;
    };
    std::vector<TPrior> Remember(const TModuleWrites& Writes) const;
    // The first Count writes set back, last first, and read back: empty when the modules hold what
    // they held before, else a line per variable that does not (or could not be read).
    std::string UndoWrites(const TModuleWrites& Writes, const std::vector<TPrior>& Priors, size_t Count);
    // After a failed Save: the writes undone, the failure shown with what the field then holds; the
    // user may try the undo again while it is not whole.
    void SetBack(const TModuleWrites& Writes, const std::vector<TPrior>& Priors, size_t Count,
                 const std::string& Failure);
    // The name of the first variable whose reset did not reach the module (online), else empty.
    std::string ResetSide(TModulesLink* ALink, bool Trigger, bool AOnline);
    // After a refused link job on a link the field never took: the link out of the project and the
    // page back on a new link (the caller sets its writes back).
    void RollBackUnlinked();
    void LoopStart(bool ClearFlags);

    std::vector<TMeasureSpec> FMeasures4P, FMeasures2P;
    bool FShowing = false;        // inside FormShow
    bool FLoading = false;        // inside an entity's loading: control changes are not the user's
    bool FLinkedInField = false;  // the field holds the link: opened on one, or linked in this visit
    std::set<const TvgObject*> FLoaded, FTouched;
    TMeasureSpec* FThresholdSpec = nullptr;       // the text box's tag object
    int FThresholdDecimals = 0;                   // the text box's Tag
    std::string FailedReset;                      // the variable of the last DeleteLink's first failed reset
    const TModule* FFailedResetModule = nullptr;  // and its module
    uint32_t FResetLosses = 0;                    // the port's losses before those resets
};

extern TLinkConfigForm* LinkConfigForm;
