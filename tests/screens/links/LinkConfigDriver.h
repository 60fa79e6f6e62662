#pragma once
// The tests' hands on the link editor: its controls and visit state by the page's own names, its
// handlers as the controls run them, and the entity lists by entity code, so that no test decodes
// the items' objects. The page keeps all of these private.
#include <array>
#include <cstdint>
#include <vector>

#include "LinkConfigForm.h"
#include "vg_combos.h"

class TLinkConfigDriver {
    TLinkConfigForm* P;  // first: the references below are bound through it

public:
    explicit TLinkConfigDriver(TLinkConfigForm* Page) : P(Page) {}

    TLinkConfigForm* Page() const { return P; }
    TvgScene*& vgScene = P->vgScene;
    TvgLabel*& HintLabel = P->HintLabel;

    // ---- controls
    TvgStringComboBox*& TriggerModuleComboBox = P->TriggerModuleComboBox;
    TvgCheckBox*& TriggerModuleLightCheckBox = P->TriggerModuleLightCheckBox;
    TvgStringComboBox*& TriggerEntityComboBox = P->TriggerEntityComboBox;
    TvgStringComboBox*& ActionModuleComboBox = P->ActionModuleComboBox;
    TvgStringComboBox*& ActionEntityComboBox = P->ActionEntityComboBox;
    TvgTabControl*& ActionSettingsTabControl = P->ActionSettingsTabControl;
    TvgPathButton*& TestButton = P->TestButton;
    TvgPathButton*& DeleteButton = P->DeleteButton;
    TvgPathButton*& SaveButton = P->SaveButton;
    TvgCalloutPanel*& CalloutPanel = P->CalloutPanel;
    TvgLayout*& TriggerSettingsLayout = P->TriggerSettingsLayout;
    TvgLabel*& SettingsTitleLabel = P->SettingsTitleLabel;
    TvgTabControl*& TriggerSettingsTabControl = P->TriggerSettingsTabControl;
    TvgRadioButton*& GiTriggerActiveStateOnRadioButton = P->GiTriggerActiveStateOnRadioButton;
    TvgRadioButton*& GiTriggerActiveStateOffRadioButton = P->GiTriggerActiveStateOffRadioButton;
    TvgLayout*& TriggerAlarmLayout = P->TriggerAlarmLayout;
    TvgCheckBox*& AlarmCheckBox = P->AlarmCheckBox;
    TvgTextBox*& AlarmMessageTextBox = P->AlarmMessageTextBox;
    TvgRadioButton*& GiAlarmStateOnRadioButton = P->GiAlarmStateOnRadioButton;
    TvgRadioButton*& GiAlarmStateOffRadioButton = P->GiAlarmStateOffRadioButton;
    TvgSpinBox*& GiAlarmTimeSpinBox = P->GiAlarmTimeSpinBox;
    TvgStringComboBox*& MsMeasure4PComboBox = P->MsMeasure4PComboBox;
    TvgStringComboBox*& MsMeasure2PComboBox = P->MsMeasure2PComboBox;
    TvgLabel*& MsThresholdLabel = P->MsThresholdLabel;
    TvgTextBox*& MsThresholdTextBox = P->MsThresholdTextBox;
    TvgPanel*& MsThresholdConflictPanel = P->MsThresholdConflictPanel;
    TvgSpinBox*& MsHysteresisSpinBox = P->MsHysteresisSpinBox;
    TvgSpinBox*& MsDelaySpinBox = P->MsDelaySpinBox;
    std::array<TCommandRows, 3>& Bc = P->Bc;
    TvgTabControl*& BreakerCommand2TabControl = P->BreakerCommand2TabControl;
    TCommandRows& Gc = P->Gc;
    TvgCheckBox*& GcInterlockedCheckBox = P->GcInterlockedCheckBox;

    // ---- state of the visit
    bool& Unsaved = P->Unsaved;
    bool& OwnsLink = P->OwnsLink;
    TModulesLink*& Link = P->Link;
    int& LastTriggerModuleIndex = P->LastTriggerModuleIndex;

    // ---- handlers, as their controls and the form run them
    void FormShow(TPersistent* Sender) { P->FormShow(Sender); }
    void FormHide(TPersistent* Sender) { P->FormHide(Sender); }
    void ModuleLightCheckBoxesClick(TPersistent* Sender) { P->ModuleLightCheckBoxesClick(Sender); }
    void EditControlsChange(TPersistent* Sender) { P->EditControlsChange(Sender); }
    void EntityComboBoxesChange(TPersistent* Sender) { P->EntityComboBoxesChange(Sender); }
    void MsThresholdChange(TPersistent* Sender) { P->MsThresholdChange(Sender); }
    void MsThresholdConflictPanelClick(TPersistent* Sender) { P->MsThresholdConflictPanelClick(Sender); }
    void SaveButtonClick(TPersistent* Sender) { P->SaveButtonClick(Sender); }
    void DeleteButtonClick(TPersistent* Sender) { P->DeleteButtonClick(Sender); }
    TvgStringComboBox* MeasureCombo() const { return P->MeasureCombo(); }

    // ---- entities by code
    static int32_t CodeAt(const TvgStringComboBox* Combo, int Index)
    {
        return EntityCode(uint32_t(reinterpret_cast<uintptr_t>(Combo->Items().GetObject(Index))));
    }
    static int IndexOfCode(const TvgStringComboBox* Combo, int32_t Code)
    {
        for (int i = 0; i < Combo->Items().Count(); ++i)
            if (CodeAt(Combo, i) == Code) return i;
        return -1;
    }
    static std::vector<int32_t> EntityCodes(const TvgStringComboBox* Combo)
    {
        std::vector<int32_t> codes;
        for (int i = 0; i < Combo->Items().Count(); ++i) codes.push_back(CodeAt(Combo, i));
        return codes;
    }
    // A user's choice of a module and of an entity by its code, as the lists offer them; false when
    // the page did not take it.
    bool ChooseModule(TvgStringComboBox* Combo, const TModule* Module)
    {
        Combo->SetItemIndex(Combo->Items().IndexOfObject(const_cast<TModule*>(Module)));
        return (Combo == TriggerModuleComboBox ? P->SelectedTriggerModule() : P->SelectedActionModule()) == Module;
    }
    bool ChooseEntity(TvgStringComboBox* Combo, int32_t Code)
    {
        Combo->SetItemIndex(IndexOfCode(Combo, Code));
        return Combo->ItemIndex() >= 0 && CodeAt(Combo, Combo->ItemIndex()) == Code;
    }
    // Both sides at once; no action module leaves the action side as it is.
    bool Choose(const TModule* Trigger, int32_t TriggerCode, const TModule* Action, int32_t ActionCode)
    {
        if (!ChooseModule(TriggerModuleComboBox, Trigger) || !ChooseEntity(TriggerEntityComboBox, TriggerCode)) return false;
        return !Action || (ChooseModule(ActionModuleComboBox, Action) && ChooseEntity(ActionEntityComboBox, ActionCode));
    }
    // The register the chosen entity of the combo box carries (0 without a choice).
    uint16_t SelectedRegister(const TvgStringComboBox* Combo) const { return EntityRegister(P->SelectedEntity(Combo)); }
};
