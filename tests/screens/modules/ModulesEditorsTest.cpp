// The settings editors offline, on the form: what each fill shows from a module's values and what
// each save stores into the project, with the clamps, the interlock and the contact count.
#include <gtest/gtest.h>

#include "LocaleFolder.h"
#include "ModulesSupport.h"
#include "SceneDriver.h"
#include "vg_boxes.h"
#include "vg_buttons.h"
#include "vg_combos.h"
#include "vg_layouts.h"
#include "vg_spinbox.h"
#include "vg_tabs.h"
#include "vg_textbox.h"

namespace {

// The shell's start is most of a case; on a busy machine a table of cases needs more than the default.
// The editors never leave the page: the program's other pages are not made.
class ModulesEditors : public ModulesFixture {
protected:
    int WatchdogSeconds() const override { return 300; }
    void RegisterPages() override { RegisterOnly({RegisterModulesScreen}); }
};

// Bit 0 of an "Options" word holds the rest state, set for off and clear for on. A save rewrites
// that bit, sets bit 4 and leaves the others alone. Gi counts from 0 while the value and label
// names count from 1, so Gi[1] goes with "Options 2" and "Input 2 Tag".
TEST_F(ModulesEditors, InputsShowBitZeroAndStoreBitsZeroAndFourOnly)
{
    TModuleSet* set = MakeSet({22});
    TModule* m = set->Modules[0].get();
    // 0x05 is bits 0 and 2: bit 0 makes input 1 show off, and bit 2 is there to prove that a save
    // keeps what it does not edit.
    V(m, "Options 1").SetUInt(0x05);
    V(m, "Options 2").SetUInt(0x00);
    V(m, "Options 3").SetUInt(0xF0);
    m->Labels["Input 2 Tag"] = "Door";
    Open(set);
    Select(m);
    EXPECT_EQ(page->TabControl->ItemIndex(), 0) << "the settings tab is shown first";
    EXPECT_TRUE(page->AdvancedButton->Visible());
    EXPECT_TRUE(page->Gi[0].OffRadioButton->IsChecked());
    EXPECT_TRUE(page->Gi[1].OnRadioButton->IsChecked());
    EXPECT_EQ(page->Gi[1].NameTextBox->Text(), "Door");
    EXPECT_FALSE(page->SaveButton->Enabled()) << "a fill is no edit";

    page->Gi[0].OnRadioButton->SetIsChecked(true);
    page->Gi[1].OffRadioButton->SetIsChecked(true);
    page->Gi[1].NameTextBox->SetText("");
    EXPECT_TRUE(page->SaveButton->Enabled());
    page->SaveSelected();
    // Turning input 1 on clears bit 0 and the save adds bit 4: 0x05 becomes 0x04, then 0x14. Input
    // 2 goes the other way, from 0x00 to 0x11.
    EXPECT_EQ(V(m, "Options 1").AsUInt(), 0x14u) << "bits 0 and 4 replaced, bit 2 kept";
    EXPECT_EQ(V(m, "Options 2").AsUInt(), 0x11u);
    EXPECT_EQ(V(m, "Options 3").AsUInt(), 0xF0u) << "bit 4 was set already";
    EXPECT_EQ(m->GetLabel("Input 2 Tag"), "") << "an empty name is stored as such";
    // The key has to remain in the map: emptying a name stores an empty string and does not erase
    // the entry.
    EXPECT_TRUE(m->Labels.count("Input 2 Tag"));
    EXPECT_FALSE(page->SaveButton->Enabled());
    // The two flags part ways here: the page has no pending edit left, but the project now differs
    // and is marked modified.
    EXPECT_TRUE(ModuleSets.Modified);
}

// The low four bits of each output's word belong to the editor, with the activation's list index
// starting at bit 1. The interlock makes the two outputs share their settings, whichever side was
// edited, so a change to one handler has to be checked from both tabs.
TEST_F(ModulesEditors, OutputsKeepTheirWordAndTheInterlockTiesBothOutputs)
{
    TModuleSet* set = MakeSet({30});
    TModule* m = set->Modules[0].get();
    // 0x0B is bits 0, 1 and 3, which fill as closed, activation index 1 and interlocked. 0x3B has
    // the same low bits plus bits 4 and 5.
    V(m, "Options 1").SetUInt(0x0B);
    V(m, "Options 2").SetUInt(0x3B);  // with bits above the editor's
    V(m, "Time 1").SetFloat(2.5);
    V(m, "Time 2").SetFloat(4);
    Open(set);
    Select(m);
    auto& g1 = page->Gc[0];
    auto& g2 = page->Gc[1];
    EXPECT_TRUE(g1.ClosedRadioButton->IsChecked());
    EXPECT_EQ(g1.ActivationComboBox->ItemIndex(), 1);
    EXPECT_TRUE(g1.InterlockedCheckBox->IsChecked());
    EXPECT_TRUE(g2.InterlockedCheckBox->IsChecked());
    EXPECT_FALSE(g1.ActivationTimeSpinBox->Enabled()) << "a maintained output has no time";
    // Saving straight after the fill checks the round trip: reading the words into the widgets and
    // writing them back must lose nothing.
    page->SaveSelected();
    EXPECT_EQ(V(m, "Options 1").AsUInt(), 0x0Bu) << "saved unchanged";
    EXPECT_EQ(V(m, "Options 2").AsUInt(), 0x3Bu) << "bits above 3 kept";

    // Unticking one unticks the other; changes then stay on their own output.
    Click("AdvancedButton");
    Click("GcOutput2TabItem");
    g2.InterlockedCheckBox->SetIsChecked(false);
    EXPECT_FALSE(g1.InterlockedCheckBox->IsChecked());
    EXPECT_TRUE(Pick("Gc2ActivationComboBox", 0));
    EXPECT_TRUE(g2.ActivationTimeSpinBox->Enabled());
    // With the interlock off, output 1 stays at index 1 although output 2 has just moved to 0.
    EXPECT_EQ(g1.ActivationComboBox->ItemIndex(), 1);
    // 7 and 3 differ from the 2.5 and 4 loaded as times, so the copy checked below can't pass on
    // values that were there before.
    g2.ActivationTimeSpinBox->SetValue(7);
    g2.DelaySpinBox->SetValue(3);
    // Ticking output 2's box copies output 2 to output 1.
    g2.InterlockedCheckBox->SetIsChecked(true);
    EXPECT_TRUE(g1.InterlockedCheckBox->IsChecked());
    EXPECT_EQ(g1.ActivationComboBox->ItemIndex(), 0);
    EXPECT_TRUE(g1.ActivationTimeSpinBox->Enabled());
    EXPECT_FLOAT_EQ(g1.ActivationTimeSpinBox->Value(), 7);
    EXPECT_FLOAT_EQ(g1.DelaySpinBox->Value(), 3);
    // Maintained on output 1 while interlocked: both lose their time.
    Click("GcOutput1TabItem");
    EXPECT_TRUE(Pick("Gc1ActivationComboBox", 1));
    EXPECT_FALSE(g1.ActivationTimeSpinBox->Enabled());
    EXPECT_EQ(g2.ActivationComboBox->ItemIndex(), 1);
    EXPECT_FALSE(g2.ActivationTimeSpinBox->Enabled());
    // Back to index 0 enables the times again. The 7 entered earlier has outlasted the disabled
    // spell and is what the save stores as "Time 1".
    EXPECT_TRUE(Pick("Gc1ActivationComboBox", 0));
    page->SaveSelected();
    // Activation index 0 clears bit 1 in both words: 0x0B becomes 0x09 and 0x3B becomes 0x39, with
    // bits 4 and 5 intact.
    EXPECT_EQ(V(m, "Options 1").AsUInt(), 0x09u);
    EXPECT_EQ(V(m, "Options 2").AsUInt(), 0x39u);
    EXPECT_DOUBLE_EQ(V(m, "Time 1").AsFloat(), 7);
    EXPECT_DOUBLE_EQ(V(m, "Delay 1").AsFloat(), 3);
}

// Bc[0] is the open side and Bc[1] the close side. Their options are display only, while time and
// delay can be edited, so a save must write the times without touching the option words.
TEST_F(ModulesEditors, BreakerShowsItsOptionsOnlyAndStoresTimes)
{
    TModuleSet* set = MakeSet({31});
    TModule* m = set->Modules[0].get();
    // Bit 0 picks open or closed and the bits above it the activation: 0x04 is open with index 2,
    // 0x03 is closed with index 1.
    V(m, "Options Open").SetUInt(0x04);
    V(m, "Options Close").SetUInt(0x03);
    Open(set);
    Select(m);
    EXPECT_TRUE(page->Bc[0].OpenRadioButton->IsChecked());
    EXPECT_EQ(page->Bc[0].ActivationComboBox->ItemIndex(), 2) << "the empty third item";
    EXPECT_TRUE(page->Bc[1].ClosedRadioButton->IsChecked());
    EXPECT_EQ(page->Bc[1].ActivationComboBox->ItemIndex(), 1);
    for (auto& b : page->Bc) {
        EXPECT_FALSE(b.OpenRadioButton->Enabled());
        EXPECT_FALSE(b.ActivationComboBox->Enabled());
        EXPECT_TRUE(b.ActivationTimeSpinBox->Enabled());
    }
    page->Bc[1].DelaySpinBox->SetValue(12.5f);
    page->SaveSelected();
    EXPECT_DOUBLE_EQ(V(m, "Delay Close").AsFloat(), 12.5);
    EXPECT_EQ(V(m, "Options Open").AsUInt(), 0x04u) << "never stored";
}

// The contact count lives in the tab control's Tag while the user edits and goes into "Contacts"
// on save. It decides which contact tabs are enabled, which of the two buttons work and how many
// contacts are stored.
TEST_F(ModulesEditors, ContactCountDrivesTabsAndButtons)
{
    TModuleSet* set = MakeSet({33, 37, 32});
    TModule* c33 = set->FindByType(33);
    TModule* c37 = set->FindByType(37);
    TModule* c32 = set->FindByType(32);
    Open(set);
    struct Case {
        TModule* m;
        bool command, contacts;
    } parts[] = {{c33, true, true}, {c32, true, false}, {c37, false, true}};
    // One page serves the three types in turn, so each selection must also hide what the previous
    // type had shown.
    for (const Case& c : parts) {
        Select(c.m);
        EXPECT_EQ(page->ContactorCommandLayout->Visible(), c.command) << c.m->ModelType();
        EXPECT_EQ(page->ContactorStateTabControl->Visible(), c.contacts) << c.m->ModelType();
        EXPECT_EQ(page->CcsContactAddButton->Visible(), c.contacts) << c.m->ModelType() << ": \"+\" goes with the contacts";
        EXPECT_EQ(page->CcsContactRemoveButton->Visible(), c.contacts) << c.m->ModelType();
    }

    // The values change behind the page's back, and c37 was also the last module of the loop
    // above. Selecting it again has to refill the widgets from the module.
    V(c37, "Contacts").SetInt(2);
    V(c37, "Options 2").SetUInt(1);
    c37->Labels["Contact 3 Tag"] = "kept";
    Select(c37);
    Click("AdvancedButton");
    auto* tabs = page->ContactorStateTabControl;
    // Contacts count from 1 and tab indexes from 0: with a count of 2, tabs 0 and 1 are enabled
    // and tab 2 is the first disabled one.
    EXPECT_EQ(tabs->ItemIndex(), 0);
    EXPECT_TRUE(page->Ccs[1].TabItem->Enabled());
    EXPECT_FALSE(page->Ccs[2].TabItem->Enabled());
    EXPECT_TRUE(page->CcsContactAddButton->Enabled());
    EXPECT_TRUE(page->CcsContactRemoveButton->Enabled());
    EXPECT_TRUE(page->Ccs[1].ClosedRadioButton->IsChecked());

    Click("CcsContactAddButton");
    EXPECT_EQ(tabs->ItemIndex(), 2) << "the new contact's tab";
    EXPECT_TRUE(page->Ccs[2].TabItem->Enabled());
    // The count goes from 3 to 4, the highest the page has tabs for, so the add button switches
    // itself off.
    Click("CcsContactAddButton");
    EXPECT_FALSE(page->CcsContactAddButton->Enabled());
    // Its handler run anyway (no click reaches a disabled button).
    page->CcsAddRemoveContactsButtonsClick(page->CcsContactAddButton);
    EXPECT_EQ(tabs->ItemIndex(), 0) << "at four, + only shows the first tab";
    EXPECT_EQ(tabs->Tag, 4);

    Click("CcsContact4TabItem");
    ASSERT_EQ(tabs->ItemIndex(), 3);
    Click("CcsContactRemoveButton");
    EXPECT_EQ(tabs->ItemIndex(), 2) << "removing the shown last contact shows the one before";
    // This second removal brings the count from 3 to 2, so Ccs[2] lies outside it when its name is
    // changed below.
    Click("CcsContactRemoveButton");
    page->Ccs[0].NameTextBox->SetText("Main");
    page->Ccs[2].NameTextBox->SetText("dropped");
    page->SaveSelected();
    EXPECT_EQ(V(c37, "Contacts").AsInt(), 2);
    EXPECT_EQ(c37->GetLabel("Contact 1 Tag"), "Main");
    EXPECT_EQ(c37->GetLabel("Contact 3 Tag"), "kept") << "contacts above the count are not stored";

    // The refill starts from the saved count of 2, so two removals reach zero, where the tab index
    // becomes -1.
    Select(c37);
    Click("CcsContactRemoveButton");
    Click("CcsContactRemoveButton");
    EXPECT_EQ(tabs->ItemIndex(), -1) << "no contact, no tab";
    EXPECT_FALSE(page->CcsContactRemoveButton->Enabled());
    for (auto& c : page->Ccs) EXPECT_FALSE(c.TabItem->Enabled());

    // A count outside 0..4 names no widget past the fourth contact.
    V(c37, "Contacts").SetInt(9);
    Select(c37);
    EXPECT_EQ(tabs->Tag, 4);
    // The save writes the clamped count, so a stored 9 is replaced by 4 even though nobody edited
    // it.
    page->SaveSelected();
    EXPECT_EQ(V(c37, "Contacts").AsInt(), 4);
}

// Everything runs once per locale because the weight box formats and parses with the user's
// decimal separator. The stored numbers must come out the same in both.
TEST_F(ModulesEditors, PulseWeightsAndUnitsAreClampedAndStored)
{
    for (const char* localeName : {"C", "de_DE.UTF-8"}) {
        testlocale::UserLocale locale(localeName);
        // GTEST_SKIP leaves the whole test, not just this pass. With "C" first in the list, its
        // checks have already run when the German locale can't be set up.
        if (!locale.Why().empty()) GTEST_SKIP() << locale.Why();
        SCOPED_TRACE(localeName);
        const std::string sep = std::string(localeName) == "C" ? "." : ",";
        // The tables below are written with a dot; this swaps the first one for the locale's
        // separator, so "2.50" becomes "2,50". Text without a dot passes unchanged.
        auto n = [&sep](std::string s) {
            if (const size_t dot = s.find('.'); dot != std::string::npos) s.replace(dot, 1, sep);
            return s;
        };
        // Drops the set of the previous pass, so the second locale starts from fresh module
        // values.
        ModuleSets.Sets.clear();
        TModuleSet* set = MakeSet({34});
        TModule* m = set->Modules[0].get();
        // 30 lies past the end of the unit list and must fall back to the first entry instead of
        // leaving the box without a choice.
        V(m, "Unit 1").SetUInt(30);
        V(m, "Weight 2").SetFloat(0.5);
        Open(set);
        Select(m);
        Click("AdvancedButton");
        EXPECT_EQ(page->Pc[0].UnitComboBox->ItemIndex(), 0) << "a unit past the list shows Wh";
        EXPECT_EQ(page->Pc[1].WeightTextBox->Text(), n("0.50"));
        struct Case {
            const char* typed;
            const char* shown;
            double stored;
        } cases[] = {{"123456789", "10000000.00", 10000000}, {"2.5", "2.50", 2.5}, {"", "0.00", 0}, {"abc", "0.00", 0}};
        for (const Case& c : cases) {
            page->Pc[0].WeightTextBox->SetText(n(c.typed));
            // The first case finds the fallback index 0 and picks 9. Later cases find 9 still
            // chosen, since a save leaves the unit as it is.
            if (page->Pc[0].UnitComboBox->ItemIndex() != 9) {
                EXPECT_TRUE(Pick("Pc1UnitComboBox", 9));
            }
            page->SaveSelected();
            // The save also rewrites the box, so the user sees the clamped value and not what was
            // typed.
            EXPECT_EQ(page->Pc[0].WeightTextBox->Text(), n(c.shown)) << c.typed;
            EXPECT_DOUBLE_EQ(V(m, "Weight 1").AsFloat(), c.stored) << c.typed;
            EXPECT_EQ(V(m, "Unit 1").AsUInt(), 9u);
            EXPECT_TRUE(V(m, "Weight 1").Valid);
        }
        // The box takes the user's separator as typed and refuses the other one.
        auto* box = page->Pc[0].WeightTextBox;
        box->SetText("");
        WaitForRest();
        // The text holds both separators, so each locale must drop a different one: "C" refuses
        // the comma and gives "1.55", German refuses the dot and gives "15,5".
        ASSERT_TRUE(gui::TypeInto(*page->vgScene, "Pc1WeightTextBox", "1.5,5"));
        EXPECT_EQ(box->Text(), sep == "." ? "1.55" : "15,5");
    }
}

// The high byte of "Options" is the network code and the low byte the supply. The list index is
// not the code, so a code must be looked up in the list of the module's type, and that lookup can
// fail.
TEST_F(ModulesEditors, MeasureNetworkSupplyAndCtRatio)
{
    TModuleSet* set = MakeSet({44, 35});
    TModule* m44 = set->FindByType(44);
    TModule* m35 = set->FindByType(35);
    // 0x3401 splits into network code 0x34, third in this type's list, and supply 1.
    V(m44, "Options").SetUInt(0x3401);
    V(m35, "Options").SetUInt(0x3300);
    Open(set);
    Select(m44);
    EXPECT_TRUE(page->MsNetwork1Ph3PhComboBox->Visible());
    EXPECT_EQ(page->MsNetwork1Ph3PhComboBox->ItemIndex(), 2) << "code 0x34";
    EXPECT_EQ(page->MsSupplyComboBox->ItemIndex(), 1);
    EXPECT_TRUE(page->MsCtRatioTextBox->Visible());
    struct Case {
        const char* typed;
        uint32_t stored;
    } ratios[] = {{"0", 1}, {"", 50}, {"99999", 10000}, {"250", 250}};
    for (const Case& c : ratios) {
        page->MsCtRatioTextBox->SetText(c.typed);
        page->SaveSelected();
        EXPECT_EQ(V(m44, "CT Ratio").AsUInt(), c.stored) << c.typed;
        EXPECT_EQ(page->MsCtRatioTextBox->Text(), std::to_string(c.stored));
    }
    Click("AdvancedButton");
    EXPECT_TRUE(Pick("MsNetwork1Ph3PhComboBox", 0));
    EXPECT_TRUE(Pick("MsSupplyComboBox", 0));
    page->SaveSelected();
    // The first network entry has code 0x11 and the first supply is 0, so both bytes of 0x3401 are
    // replaced.
    EXPECT_EQ(V(m44, "Options").AsUInt(), 0x1100u) << "the whole word";

    // A code the type's list lacks: the save stops before it stores anything.
    Select(m35);
    EXPECT_TRUE(page->MsNetwork1PhComboBox->Visible());
    // Code 0x33 has no entry here, so the box shows no choice. The save must refuse this state, as
    // there is no code to write.
    EXPECT_EQ(page->MsNetwork1PhComboBox->ItemIndex(), -1);
    EXPECT_FALSE(page->MsCtRatioTextBox->Visible());
    try {
        page->SaveSelected();
        ADD_FAILURE() << "saved without a network";
    } catch (const TModuleSaveError& e) {
        EXPECT_STREQ(e.what(), "Please choose the measuring network.");
    }
    EXPECT_EQ(V(m35, "Options").AsUInt(), 0x3300u);
}

// The load-shedding panel of a measure module beside a command module of type 30.
class LoadShedding : public ModulesFixture {
protected:
    int WatchdogSeconds() const override { return 300; }
    void RegisterPages() override { RegisterOnly({RegisterModulesScreen}); }
    void Build()
    {
        set = MakeSet({44, 30});
        meter = set->FindByType(44);
        command = set->FindByType(30);
    }
    // Borrowed pointers: the set owns its modules. Build fills all three again after the sets have
    // been cleared, and the old values must not be used in between.
    TModuleSet* set = nullptr;
    TModule* meter = nullptr;
    TModule* command = nullptr;
};

// DIP values 0 and 255 count as unconfigured; 3 stands for a configured module. The panel's
// visibility is worked out on selection, so the switches are set before each Select.
TEST_F(LoadShedding, ShownOnlyBesideAnUnconfiguredCommandModule)
{
    Build();
    struct Case {
        uint8_t dip;
        bool shown;
    } cases[] = {{255, true}, {0, true}, {3, false}};
    Open(set);
    for (const Case& c : cases) {
        command->DipSwitches = c.dip;
        Select(meter);
        EXPECT_EQ(page->LoadSheddingLayout->Visible(), c.shown) << int(c.dip);
    }
    Select(command);
    EXPECT_FALSE(page->LoadSheddingLayout->Visible()) << "no measure function";

    // Measuring types without the measure editor: its save would never store the panel.
    TModuleSet* breakers = MakeSet({1000, 1010, 1011, 30}, 5, "Breakers");
    // With an unconfigured command module present, the panel can stay hidden only because of the
    // breaker's own type.
    breakers->FindByType(30)->DipSwitches = 255;
    Open(breakers);
    for (int32_t type : {1000, 1010, 1011}) {
        TModule* m = breakers->FindByType(type);
        // Guards the check below: if a type did not measure at all, a hidden panel would prove
        // nothing about the missing editor.
        ASSERT_NE(m->Model->FunctionMask(3), 0u) << type << " measures";
        Select(m);
        EXPECT_FALSE(page->LoadSheddingLayout->Visible()) << type;
    }
}

// The module keeps the threshold times the factor as a whole number: the page shows and stores
// the nearest value it can hold, so the project file and the field keep what the user saw.
TEST_F(LoadShedding, ThresholdIsKeptInTheStepsTheModuleHolds)
{
    // Fixes the separator, since the expected texts here are written with a dot.
    testlocale::UserLocale locale("C");
    Build();
    command->DipSwitches = 255;
    Open(set);
    Select(meter);
    ASSERT_TRUE(page->LoadSheddingLayout->Visible());
    ASSERT_TRUE(gui::ClickObject(*page->vgScene, "LoadSheddingEnableButton"));
    ASSERT_TRUE(page->LoadSheddingDataLayout->Visible());
    page->LsThresholdTextBox->SetText("");
    ASSERT_TRUE(gui::TypeInto(*page->vgScene, "LsThresholdTextBox", "40.5"));
    // Return commits the text, and the box is rounded at that moment, before any save: 40.5 times
    // 1 is not whole and becomes 41.
    gui::PressKey(*MainForm->Window(), vkReturn);
    EXPECT_EQ(page->LsThresholdTextBox->Text(), "41.00") << "what a factor of 1 lets the module hold";
    ASSERT_TRUE(gui::ClickObject(*page->vgScene, "SaveButton"));
    gui::Settle();
    EXPECT_DOUBLE_EQ(V(meter, "Threshold Ev1").AsFloat(), 41);
    EXPECT_EQ(V(meter, "Threshold Ev1").Format("", ""), "41") << "as the project file writes it";

    struct Case {
        int32_t factor;
        const char* typed;
        const char* shown;
        double stored;
    } cases[] = {{10, "123.46", "123.50", 1235}, {10, "200.5", "200.50", 2005}, {1, "-7.6", "-8.00", -8}, {1, "12", "12.00", 12}};
    for (const Case& c : cases) {
        // The factor has to be in the module before Select, so that the page is filled with the
        // factor the save will multiply by.
        V(meter, "3P factor").SetInt(c.factor);
        Select(meter);
        page->LsThresholdTextBox->SetText(c.typed);
        page->SaveButtonClick(page->SaveButton);
        EXPECT_EQ(page->LsThresholdTextBox->Text(), c.shown) << c.typed;
        EXPECT_DOUBLE_EQ(V(meter, "Threshold Ev1").AsFloat(), c.stored) << c.typed;
    }
}

// Load shedding spans two modules: the meter's "Measure Ev1" and the command module's "Map
// position 1" have to change together. Each pass goes through off, on, off and on again, saving
// after each change made on the page.
TEST_F(LoadShedding, FillsWithTheFactorAndStoresInBothModules)
{
    for (const char* localeName : {"C", "de_DE.UTF-8"}) {
        testlocale::UserLocale locale(localeName);
        if (!locale.Why().empty()) GTEST_SKIP() << locale.Why();
        const std::string sep = std::string(localeName) == "C" ? "." : ",";
        SCOPED_TRACE(localeName);
        ModuleSets.Sets.clear();
        Build();
        Open(set);
        // Off: the defaults.
        Select(meter);
        ASSERT_TRUE(page->LoadSheddingLayout->Visible());
        EXPECT_FALSE(page->LoadSheddingDataLayout->Visible());
        EXPECT_EQ(page->LsThresholdTextBox->Text(), "25" + sep + "00");
        EXPECT_FLOAT_EQ(page->LsHysteresisSpinBox->Value(), 5);
        EXPECT_FLOAT_EQ(page->LsDelaySpinBox->Value(), 1);
        EXPECT_EQ(page->LoadSheddingWasOn, 0);

        // On, with a factor of 10.
        V(meter, "Measure Ev1").SetUInt(0x502A);
        V(command, "Map position 1").SetUInt(0x5000);
        V(meter, "Threshold Ev1").SetFloat(1234);
        V(meter, "3P factor").SetInt(10);
        Select(meter);
        EXPECT_TRUE(page->LoadSheddingDataLayout->Visible());
        EXPECT_EQ(page->LsThresholdTextBox->Text(), "123" + sep + "40");
        EXPECT_EQ(page->LoadSheddingWasOn, 1);
        page->LsThresholdTextBox->SetText("200" + sep + "5");
        page->SaveSelected();
        EXPECT_DOUBLE_EQ(V(meter, "Threshold Ev1").AsFloat(), 2005) << "stored times the factor";
        EXPECT_EQ(V(meter, "Options Ev1").AsUInt(), 2u);

        // Switched off: both modules get the off code, and the panel shows off when selected again.
        page->LoadSheddingEnableButtonClick(page->LoadSheddingEnableButton);
        page->SaveSelected();
        EXPECT_EQ(V(meter, "Measure Ev1").AsUInt(), 0x8000u);
        EXPECT_EQ(V(command, "Map position 1").AsUInt(), 0x8000u);
        Select(meter);
        EXPECT_FALSE(page->LoadSheddingDataLayout->Visible());

        // Switched on from off.
        page->LoadSheddingEnableButtonClick(page->LoadSheddingEnableButton);
        page->SaveSelected();
        // Switching on must replace the off code 0x8000 in both modules and store the hysteresis
        // and delay as well, here at their defaults of 5 and 1.
        EXPECT_EQ(V(meter, "Measure Ev1").AsUInt(), 0x502Au);
        EXPECT_EQ(V(command, "Map position 1").AsUInt(), 0x5000u);
        EXPECT_DOUBLE_EQ(V(meter, "Hysteresis Ev1").AsFloat(), 5);
        EXPECT_DOUBLE_EQ(V(meter, "Delay Ev1").AsFloat(), 1);
    }
}

}  // namespace
