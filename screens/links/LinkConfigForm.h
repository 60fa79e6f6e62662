#pragma once
// The link editor: one push & link automation between a trigger module's entity and an action
// module's entity (or only an alarm), with the settings of both sides; saved into the modules'
// variables and the project, linked, tested and deleted in the field when online.
//
// Online the page runs the live loop (read once, flags cleared, every module on the configuration
// poll group) from SetLink on; its writes go through the loop's pending-write slot and its own field
// jobs (link, unlink, test) run with the loop stopped around them. Every such wait is a busy wait.
#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "PageForm.h"

class TvgStringComboBox;
class TvgCheckBox;
class TvgRadioButton;
class TvgSpinBox;
class TvgTextBox;
class TvgTabControl;
class TvgTabItem;
class TvgLayout;
class TvgPanel;
class TvgCalloutPanel;
class TModule;
class TVariable;
struct TModulesLink;

// One entry of a measure list: the measure's variable name, its unit and the crossing direction.
// Min and max are set on every choice of the entry.
struct TMeasureSpec {
    std::string name;
    double min = 0;
    double max = 0;
    std::string unit;
    bool under = false;
};

// The controls of one half of a breaker command ("Bc" + prefix + ...).
struct TBreakerHalfControls {
    TvgRadioButton* NormalOpen = nullptr;
    TvgRadioButton* NormalClosed = nullptr;
    TvgStringComboBox* Activation = nullptr;
    TvgSpinBox* Time = nullptr;
    TvgSpinBox* Delay = nullptr;
};

// Raised by a step of Save that cannot go on; the text is shown once.
struct TLinkSaveError {
    std::string Text;
};

class TLinkConfigForm : public TPageForm {
    VG_DECLARE_CLASS
public:
    explicit TLinkConfigForm(TComponent* AOwner);
    ~TLinkConfigForm() override;

    // ---- widgets
    TvgLabel* TriggerTitleLabel = nullptr;
    TvgLabel* ActionTitleLabel = nullptr;
    TvgLabel* ModuleTitleLabel = nullptr;
    TvgLabel* EntityTitleLabel = nullptr;
    TvgStringComboBox* TriggerModuleComboBox = nullptr;
    TvgCheckBox* TriggerModuleLightCheckBox = nullptr;
    TvgStringComboBox* TriggerEntityComboBox = nullptr;
    TvgLayout* TriggerLayout = nullptr;
    TvgStringComboBox* ActionModuleComboBox = nullptr;
    TvgCheckBox* ActionModuleLightCheckBox = nullptr;
    TvgStringComboBox* ActionEntityComboBox = nullptr;
    TvgLabel* NoActionModuleHintLabel = nullptr;
    TvgTabControl* ActionSettingsTabControl = nullptr;
    TvgPathButton* TestButton = nullptr;
    TvgPathButton* DeleteButton = nullptr;
    TvgPathButton* SaveButton = nullptr;
    TvgCalloutPanel* CalloutPanel = nullptr;
    TvgLabel* CalloutLabel = nullptr;

    // trigger settings
    TvgLayout* TriggerSettingsLayout = nullptr;
    TvgLabel* SettingsTitleLabel = nullptr;
    TvgTabControl* TriggerSettingsTabControl = nullptr;
    TvgTabItem* MeasureTabItem = nullptr;
    TvgLabel* GiTriggerActiveStateLabel = nullptr;
    TvgRadioButton* GiTriggerActiveStateOnRadioButton = nullptr;
    TvgRadioButton* GiTriggerActiveStateOffRadioButton = nullptr;
    TvgLayout* TriggerAlarmLayout = nullptr;
    TvgLabel* AlarmTitleLabel = nullptr;
    TvgLabel* AlarmLabel = nullptr;
    TvgCheckBox* AlarmCheckBox = nullptr;
    TvgLabel* AlarmMessageLabel = nullptr;
    TvgTextBox* AlarmMessageTextBox = nullptr;
    TvgTabControl* AlarmTabControl = nullptr;
    TvgLabel* GiAlarmStateLabel = nullptr;
    TvgRadioButton* GiAlarmStateOnRadioButton = nullptr;
    TvgRadioButton* GiAlarmStateOffRadioButton = nullptr;
    TvgLabel* GiAlarmTimeLabel = nullptr;
    TvgSpinBox* GiAlarmTimeSpinBox = nullptr;

    // measure event
    TvgLabel* MsMeasureLabel = nullptr;
    TvgStringComboBox* MsMeasure4PComboBox = nullptr;
    TvgStringComboBox* MsMeasure2PComboBox = nullptr;
    TvgLabel* MsThresholdLabel = nullptr;
    TvgTextBox* MsThresholdTextBox = nullptr;
    TvgLabel* MsHysteresisLabel = nullptr;
    TvgPanel* MsThreasholdConflictPanel = nullptr;
    TvgSpinBox* MsHysteresisSpinBox = nullptr;
    TvgLabel* MsDelayLabel = nullptr;
    TvgSpinBox* MsDelaySpinBox = nullptr;

    // action settings
    TvgLabel* GiActionActiveStateLabel = nullptr;
    TvgRadioButton* GiActionActiveStateOnRadioButton = nullptr;
    TvgRadioButton* GiActionActiveStateOffRadioButton = nullptr;
    TBreakerHalfControls Ccs;          // the contactor command's single half
    std::array<TBreakerHalfControls, 3> Bc;  // prefixes "", "O", "C"
    TvgTabControl* BreakerCommand2TabControl = nullptr;
    TvgTabItem* BcOpenTabItem = nullptr;
    TvgTabItem* BcCloseTabItem = nullptr;
    TvgRadioButton* GcNormalStateOpenRadioButton = nullptr;
    TvgRadioButton* GcNormalStateClosedRadioButton = nullptr;
    TvgCheckBox* GcInterlockedCheckBox = nullptr;
    TvgStringComboBox* GcActivationComboBox = nullptr;
    TvgSpinBox* GcActivationTimeSpinBox = nullptr;
    TvgSpinBox* GcDelaySpinBox = nullptr;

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
    void SetLink(TModulesLink* ALink, bool AOnline);
    void FormShow(TPersistent* Sender);
    void FormHide(TPersistent* Sender);
    void ModuleComboBoxesChange(TPersistent* Sender);
    void ModuleLightCheckBoxesClick(TPersistent* Sender);
    void EditControlsChange(TPersistent* Sender);
    bool Validate();
    bool CanBeTrigger(const TModule* Module, bool Strict) const;
    bool CanBeAction(const TModule* Module) const;
    bool IsEntityFree(const TModule* Module, int32_t Code, bool Strict) const;

    // ---- entities and settings
    void EntityComboBoxesChange(TPersistent* Sender);
    void FillEntityList(TModule* Module, TvgStringComboBox* Combo, bool TriggerSide);
    void FillEventList(TModule* Module, TvgStringComboBox* Combo, bool EarthLeakage, bool Protection, bool Measure);
    void TriggerSettingsTabControlChange(TPersistent* Sender);
    void AlarmCheckBoxChange(TPersistent* Sender);
    void GcActivationComboBoxChange(TPersistent* Sender);

    // ---- measure events
    void LoadEventSettings(TModule* Module, int32_t Type, int32_t Event);
    void MsMeasureComboBoxChange(TPersistent* Sender);
    void MsThresholdChange(TPersistent* Sender);
    void MsThreasholdConflictPanelClick(TPersistent* Sender);
    // "Threshold %s:" with the chosen measure's unit.
    void ShowThresholdLabel();
    // The visible measure list and its groups.
    TvgStringComboBox* MeasureCombo() const;
    // Stored threshold <-> shown threshold for a module's measure variable of that name.
    static double ThresholdFactor(const TModule* Module, const std::string& Name);
    // The module's variable that an entry of the measure lists names: the lists' "U13" is the
    // modules' "U31".
    static std::string MeasureVariable(const std::string& Name);
    // A shown threshold as the module stores it, in its own whole units, and back.
    static double StoredThreshold(const TModule* Module, const TMeasureSpec& Spec, double Shown);
    static double ShownThreshold(const TModule* Module, const TMeasureSpec& Spec, double Stored);
    // Another link of the selected trigger module uses a measure of the chosen item's group.
    bool ThresholdConflict(const TModule* Trigger, int Index, bool FourPole) const;

    // ---- saving, testing, deleting
    void SaveButtonClick(TPersistent* Sender);
    void TestButtonClick(TPersistent* Sender);
    void DeleteButtonClick(TPersistent* Sender);
    // Resets the link's settings in both modules, unlinks them in the field when online, removes the
    // link from the project. 0, or the unlink job's field result. Leaves the live loop as it found it.
    uint32_t DeleteLink(TModulesLink* ALink, bool AOnline);
    // What to tell the user after DeleteLink: its failed unlink, else its first reset that did not
    // reach the module; empty when all went well.
    std::string DeleteLinkError(uint32_t Result) const;
    std::string FailedReset;  // the variable of the last DeleteLink's first failed reset

    // The modules and codes the page holds now (none / 0 without a selection).
    TModule* SelectedTriggerModule() const;
    TModule* SelectedActionModule() const;
    uint32_t SelectedEntity(const TvgStringComboBox* Combo) const;

    std::vector<TMeasureSpec>& Measures4P() { return FMeasures4P; }
    std::vector<TMeasureSpec>& Measures2P() { return FMeasures2P; }

protected:
    void PageCreate() override;
    void ApplyPageTexts() override;
    bool HasUnsavedChanges() const override { return Unsaved; }

private:
    bool Counts(const TVariable* V) const;
    // A control whose value the page may write: loaded from a variable that counted, or changed by
    // the user since.
    bool Known(std::initializer_list<const TvgObject*> Controls) const;
    void MarkLoaded(std::initializer_list<const TvgObject*> Controls);
    // Before a side's panel loads: what it held belonged to the previous entity or module.
    void ForgetSide(bool Trigger);
    void FillModuleLists();
    void SelectEntity(TvgStringComboBox* Combo, int32_t Code);
    bool AskLoadShedding(TModule* Trigger, TModule* Action);
    void WriteTrigger(TModule* M, int32_t C);
    void WriteAction(TModule* M, int32_t C, uint16_t R);
    // One variable: online through the loop (a refused write stops Save), offline into the project.
    void PutUInt(TModule* M, const std::string& Name, uint32_t Value, uint32_t Mask = 0xFFFFFFFFu);
    void PutFloat(TModule* M, const std::string& Name, double Value, bool FieldToo = true);
    void PutMapping(TModule* M, const std::string& Name, uint32_t Value);
    // Online: a variable never read is read before its bits are merged; false when it could not be.
    bool ReadBeforeMasking(TVariable* V);
    // The name of the first variable whose reset did not reach the module (online), else empty.
    std::string ResetSide(TModulesLink* ALink, bool Trigger, bool AOnline);
    // After a refused link job on a link the field never took: the settings written for it undone,
    // the link out of the project and the page back on a new link. The first reset that failed, else empty.
    std::string RollBackUnlinked();
    void LoopStart(bool ClearFlags);
    void LoopStop();

    std::vector<TMeasureSpec> FMeasures4P, FMeasures2P;
    bool FShowing = false;  // inside FormShow
    bool FLoading = false;  // inside an entity's loading: control changes are not the user's
    bool FLinkedInField = false;  // the field holds the link: opened on one, or linked in this visit
    std::set<const TvgObject*> FLoaded, FTouched;
    TMeasureSpec* FThresholdSpec = nullptr;  // the text box's tag object
    int FThresholdDecimals = 0;               // the text box's Tag
};

extern TLinkConfigForm* LinkConfigForm;
