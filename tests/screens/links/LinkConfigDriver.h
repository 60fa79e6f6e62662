#pragma once
// The tests' eyes on the link editor: its controls found on screen by the names the layout gives
// them, what the page tells of its visit, and the entity lists by entity code, so that no test
// decodes the items' objects. What the tests do to the page goes through the display
// (Hands.h).
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "Hands.h"
#include "LinkConfigForm.h"
#include "vg_combos.h"

class TLinkConfigDriver {
    TLinkConfigForm* P;  // first: the controls below are found in its scene

    template <class T>
    T* Named(const std::string& Name) const
    {
        return hands::Named<T>(*P->vgScene, Name);
    }
    // A command's rows, "Gc", "Ccs", "Bc", "BcO" or "BcC" + the row's name.
    TCommandRows Rows(const std::string& Prefix) const
    {
        return {Named<TvgLabel>(Prefix + "NormalStateLabel"),
                Named<TvgRadioButton>(Prefix + "NormalStateOpenRadioButton"),
                Named<TvgRadioButton>(Prefix + "NormalStateClosedRadioButton"),
                Named<TvgLabel>(Prefix + "ActivationLabel"),
                Named<TvgStringComboBox>(Prefix + "ActivationComboBox"),
                Named<TvgLabel>(Prefix + "ActivationTimeLabel"),
                Named<TvgSpinBox>(Prefix + "ActivationTimeSpinBox"),
                Named<TvgLabel>(Prefix + "DelayLabel"),
                Named<TvgSpinBox>(Prefix + "DelaySpinBox")};
    }

public:
    explicit TLinkConfigDriver(TLinkConfigForm* Page) : P(Page) {}

    TLinkConfigForm* Page() const { return P; }
    TvgScene* vgScene = P->vgScene;
    TvgLabel* HintLabel = Named<TvgLabel>("HintLabel");

    // ---- controls
    TvgStringComboBox* TriggerModuleComboBox = Named<TvgStringComboBox>("TriggerModuleComboBox");
    TvgCheckBox* TriggerModuleLightCheckBox = Named<TvgCheckBox>("TriggerModuleLightCheckBox");
    TvgStringComboBox* TriggerEntityComboBox = Named<TvgStringComboBox>("TriggerEntityComboBox");
    TvgStringComboBox* ActionModuleComboBox = Named<TvgStringComboBox>("ActionModuleComboBox");
    TvgStringComboBox* ActionEntityComboBox = Named<TvgStringComboBox>("ActionEntityComboBox");
    TvgTabControl* ActionSettingsTabControl = Named<TvgTabControl>("ActionSettingsTabControl");
    TvgPathButton* TestButton = Named<TvgPathButton>("TestButton");
    TvgPathButton* DeleteButton = Named<TvgPathButton>("DeleteButton");
    TvgPathButton* SaveButton = Named<TvgPathButton>("SaveButton");
    TvgCalloutPanel* CalloutPanel = Named<TvgCalloutPanel>("CalloutPanel");
    TvgLayout* TriggerSettingsLayout = Named<TvgLayout>("TriggerSettingsLayout");
    TvgLabel* SettingsTitleLabel = Named<TvgLabel>("SettingsTitleLabel");
    TvgTabControl* TriggerSettingsTabControl = Named<TvgTabControl>("TriggerSettingsTabControl");
    TvgRadioButton* GiTriggerActiveStateOnRadioButton = Named<TvgRadioButton>("GiTriggerActiveStateOnRadioButton");
    TvgRadioButton* GiTriggerActiveStateOffRadioButton = Named<TvgRadioButton>("GiTriggerActiveStateOffRadioButton");
    TvgLayout* TriggerAlarmLayout = Named<TvgLayout>("TriggerAlarmLayout");
    TvgCheckBox* AlarmCheckBox = Named<TvgCheckBox>("AlarmCheckBox");
    TvgTextBox* AlarmMessageTextBox = Named<TvgTextBox>("AlarmMessageTextBox");
    TvgRadioButton* GiAlarmStateOnRadioButton = Named<TvgRadioButton>("GiAlarmStateOnRadioButton");
    TvgRadioButton* GiAlarmStateOffRadioButton = Named<TvgRadioButton>("GiAlarmStateOffRadioButton");
    TvgSpinBox* GiAlarmTimeSpinBox = Named<TvgSpinBox>("GiAlarmTimeSpinBox");
    TvgStringComboBox* MsMeasure4PComboBox = Named<TvgStringComboBox>("MsMeasure4PComboBox");
    TvgStringComboBox* MsMeasure2PComboBox = Named<TvgStringComboBox>("MsMeasure2PComboBox");
    TvgLabel* MsThresholdLabel = Named<TvgLabel>("MsThresholdLabel");
    TvgTextBox* MsThresholdTextBox = Named<TvgTextBox>("MsThresholdTextBox");
    TvgPanel* MsThresholdConflictPanel = Named<TvgPanel>("MsThresholdConflictPanel");
    TvgSpinBox* MsHysteresisSpinBox = Named<TvgSpinBox>("MsHysteresisSpinBox");
    TvgSpinBox* MsDelaySpinBox = Named<TvgSpinBox>("MsDelaySpinBox");
    std::array<TCommandRows, 3> Bc = {Rows("Bc"), Rows("BcO"), Rows("BcC")};
    TvgTabControl* BreakerCommand2TabControl = Named<TvgTabControl>("BreakerCommand2TabControl");
    TCommandRows Gc = Rows("Gc");
    TvgCheckBox* GcInterlockedCheckBox = Named<TvgCheckBox>("GcInterlockedCheckBox");

    // ---- the visit, as the page tells it
    bool Unsaved() const { return P->HasUnsavedChanges(); }
    bool HoldsNewLink() const { return P->HoldsNewLink(); }
    const TModulesLink* Link() const { return P->LinkOnPage(); }

    // The measure list on show (one of two, by the trigger module's phases).
    TvgStringComboBox* MeasureCombo() const
    {
        return MsMeasure4PComboBox->Visible() ? MsMeasure4PComboBox : MsMeasure2PComboBox;
    }

    // ---- entities by code
    static uint32_t EntityAt(const TvgStringComboBox* Combo, int Index)
    {
        if (Index < 0 || Index >= Combo->Items().Count())
            return 0;
        return uint32_t(reinterpret_cast<uintptr_t>(Combo->Items().GetObject(Index)));
    }
    static int32_t CodeAt(const TvgStringComboBox* Combo, int Index) { return EntityCode(EntityAt(Combo, Index)); }
    static int IndexOfCode(const TvgStringComboBox* Combo, int32_t Code)
    {
        for (int i = 0; i < Combo->Items().Count(); ++i)
            if (CodeAt(Combo, i) == Code)
                return i;
        return -1;
    }
    static std::vector<int32_t> EntityCodes(const TvgStringComboBox* Combo)
    {
        std::vector<int32_t> codes;
        for (int i = 0; i < Combo->Items().Count(); ++i)
            codes.push_back(CodeAt(Combo, i));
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
    testing::AssertionResult Choose(const TModule* Trigger, int32_t TriggerCode, const TModule* Action,
                                    int32_t ActionCode)
    {
        if (auto r = ChooseModule(TriggerModuleComboBox, Trigger); !r)
            return r;
        if (auto r = ChooseEntity(TriggerEntityComboBox, TriggerCode); !r)
            return r;
        if (!Action)
            return testing::AssertionSuccess();
        if (auto r = ChooseModule(ActionModuleComboBox, Action); !r)
            return r;
        return ChooseEntity(ActionEntityComboBox, ActionCode);
    }
    // The register the chosen entity of the combo box carries (0 without a choice).
    static uint16_t SelectedRegister(const TvgStringComboBox* Combo)
    {
        return EntityRegister(EntityAt(Combo, Combo->ItemIndex()));
    }
};
