#pragma once
// The tests' eyes on the link editor: its controls and visit state by the page's own names, and the
// entity lists by entity code, so that no test decodes the items' objects (the page keeps all of
// these private). What the tests do to the page goes through the display (LinkEditorHands.h).
#include <array>
#include <cstdint>
#include <vector>

#include "LinkConfigForm.h"
#include "LinkEditorHands.h"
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
    // A user's choice of a module and of an entity by its code, picked from the lists on screen.
    testing::AssertionResult ChooseModule(TvgStringComboBox* Combo, const TModule* Module)
    {
        return hands::Pick(*vgScene, Combo->Name(), Combo->Items().IndexOfObject(const_cast<TModule*>(Module)));
    }
    testing::AssertionResult ChooseEntity(TvgStringComboBox* Combo, int32_t Code)
    {
        return hands::Pick(*vgScene, Combo->Name(), IndexOfCode(Combo, Code));
    }
    // Both sides at once; no action module leaves the action side as it is.
    testing::AssertionResult Choose(const TModule* Trigger, int32_t TriggerCode, const TModule* Action, int32_t ActionCode)
    {
        if (auto r = ChooseModule(TriggerModuleComboBox, Trigger); !r) return r;
        if (auto r = ChooseEntity(TriggerEntityComboBox, TriggerCode); !r) return r;
        if (!Action) return testing::AssertionSuccess();
        if (auto r = ChooseModule(ActionModuleComboBox, Action); !r) return r;
        return ChooseEntity(ActionEntityComboBox, ActionCode);
    }
    // The register the chosen entity of the combo box carries (0 without a choice).
    uint16_t SelectedRegister(const TvgStringComboBox* Combo) const { return EntityRegister(P->SelectedEntity(Combo)); }
};
