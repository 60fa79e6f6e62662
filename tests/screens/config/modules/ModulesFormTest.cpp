// The settings editors on the modules page's form without a display. Offline: what each fill shows
// from a module's values and what each save stores into the project, with the clamps, the
// interlock, the contact count, the load-shedding panel and the user's decimal separator. Online,
// against the field simulator: the stores a set in error still allows. The controls are driven as
// a click or a key would drive them; the journeys on screen are the other modules suites'.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "../../../model/ProjectModels.h"
#include "Clock.h"
#include "Config.h"
#include "FakeTimerQueue.h"
#include "FieldBench.h"
#include "Hands.h"
#include "LocaleFolder.h"
#include "ModelTypes.h"
#include "Module.h"
#include "ModuleModels.h"
#include "ModuleSets.h"
#include "ModulesForm.h"
#include "ModulesSettings.h"
#include "PageFrame.h"
#include "ProjectFile.h"
#include "ProjectTags.h"
#include "Rtu.h"
#include "ShellApp.h"
#include "UiTextHandler.h"
#include "Variable.h"
#include "VariablesLoop.h"
#include "vg_boxes.h"
#include "vg_buttons.h"
#include "vg_combos.h"
#include "vg_layouts.h"
#include "vg_lists.h"
#include "vg_resources.h"
#include "vg_scene.h"
#include "vg_spinbox.h"
#include "vg_tabs.h"
#include "vg_text_controls.h"
#include "vg_textbox.h"

namespace {

// The clock and queue live as long as the process: the animation clock, once made, keeps its queue.
FakeClock& FormClock()
{
    static auto* clock = new FakeClock(1'000'000);
    return *clock;
}
FakeTimerQueue& FormQueue()
{
    static auto* queue = new FakeTimerQueue(FormClock());
    return *queue;
}

std::string ReadText(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

using hands::V;

// The page's form with its layout, the program's style and model table, its timers on a fake clock.
class ModulesEditorsForm : public ::testing::Test {
protected:
    void SetUp() override
    {
        OfflineEditing = false;
        ModuleModels.Clear();
        const auto problems = ModuleModels.Load(ReadText(JEK_SOURCE_DIR "/resources/bundle/modeltable.txt"));
        ASSERT_TRUE(problems.empty()) << problems.front();
        SetDefaultClock(&FormClock());
        SetDefaultTimerQueue(&FormQueue());
        SetFormsFolder(JEK_SOURCE_DIR "/resources/forms");
        RegisterShellClasses();
        RegisterClass(TModulesForm::StaticClassInfo());
        RegisterFormClass<TModulesForm>();
        TvgResources& style = Style();
        ASSERT_NE(style.Root(), nullptr) << style.ReadError();
        page = CreateForm<TModulesForm>(nullptr);
        ASSERT_NE(page, nullptr);
        page->vgScene->SetStyle(&style);
    }
    void TearDown() override
    {
        delete page;
        page = nullptr;
        Clear();
        FormQueue().Advance(10000);  // animations and hint timers started here end
        SetDefaultTimerQueue(nullptr);
        SetDefaultClock(nullptr);
        SetFormsFolder("");
        ModuleModels.Clear();
        OfflineEditing = false;
    }
    static void Clear()
    {
        while (!ModuleSets.Sets.empty())
            ModuleSets.RemoveSet(ModuleSets.Sets.back().get());
        ModuleSets.Modified = false;
    }

    // As the module-sets page opens it offline: loaded for the set, then shown.
    void Open(TModuleSet* set)
    {
        page->Load(set, false);
        page->OnShow(page);
        Rest();
    }
    // The module's row selected as a click selects it, so its editor is filled from what the
    // module holds now (a click on the selected row fills it anew as well).
    void Select(const TModule* m)
    {
        auto* list = Named<TvgListBox>("ListBox");
        ASSERT_NE(list, nullptr);
        int index = -1;
        for (int i = 0; i < list->Count(); ++i)
            if (TagModule(list->GetItem(i)) == m)
                index = i;
        ASSERT_GE(index, 0) << "no row for the module";
        list->StoreItemIndex(-1);
        list->SetItemIndex(index);
        ASSERT_EQ(page->SelectedModule(), m);
        Rest();
    }
    // The page's control of that name, found on its scene as a person finds it.
    template <class T>
    T* Named(const std::string& name) const
    {
        return hands::Named<T>(*page->vgScene, name);
    }
    // A button's click, as the mouse's release over it makes it.
    static void Click(TvgCustomButton* button)
    {
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->Visible() && button->Enabled()) << "no click reaches a hidden or disabled button";
        button->Click();
        Rest();
    }
    // An entry of a combo box taken as a click on its row takes it.
    static void Pick(TvgStringComboBox* combo, int index)
    {
        ASSERT_TRUE(combo->Enabled());
        ASSERT_GE(index, 0);
        ASSERT_LT(index, combo->Items().Count());
        combo->SetItemIndex(index);
        ASSERT_EQ(combo->ItemIndex(), index);
    }
    // Keys typed into the emptied box, committed with Enter.
    static void Type(TvgCustomTextBox* box, const std::string& text, bool enter = true)
    {
        box->SetText("");
        for (char ch : text) {
            uint16_t key = 0;
            char32_t c = static_cast<unsigned char>(ch);
            box->KeyDown(key, c, {});
        }
        if (!enter)
            return;
        uint16_t key = vkReturn;
        char32_t c = 0;
        box->KeyDown(key, c, {});
    }
    // Fades and hint timers run out on the fake clock.
    static void Rest() { FormQueue().Advance(600); }

    // The program's style, read once: every case's form takes it as it is.
    static TvgResources& Style()
    {
        static auto* style = [] {
            auto* r = new TvgResources(nullptr);
            r->Resource().SetTextStr(ReadText(JEK_SOURCE_DIR "/resources/bundle/style.txt"));
            return r;
        }();
        return *style;
    }
    TModulesForm* page = nullptr;
};

TEST_F(ModulesEditorsForm, InputsShowBitZeroAndStoreBitsZeroAndFourOnly)
{
    TModuleSet* set = AddSetOf(ModuleSets, 1, "Set", {22}, true);
    TModule* m = set->Modules[0].get();
    V(m, "Options 1").SetUInt(0x05);
    V(m, "Options 2").SetUInt(0x00);
    V(m, "Options 3").SetUInt(0xF0);
    m->Labels["Input 2 Tag"] = "Door";
    Open(set);
    Select(m);
    EXPECT_EQ(Named<TvgTabControl>("TabControl")->ItemIndex(), 0) << "the settings tab is shown first";
    EXPECT_TRUE(Named<TvgButton>("AdvancedButton")->Visible());
    EXPECT_TRUE(Named<TvgRadioButton>("Gi1ActiveStateOffRadioButton")->IsChecked());
    EXPECT_TRUE(Named<TvgRadioButton>("Gi2ActiveStateOnRadioButton")->IsChecked());
    EXPECT_EQ(Named<TvgTextBox>("Gi2NameTextBox")->Text(), "Door");
    EXPECT_FALSE(Named<TvgPathButton>("SaveButton")->Enabled()) << "a fill is no edit";

    Named<TvgRadioButton>("Gi1ActiveStateOnRadioButton")->SetIsChecked(true);
    Named<TvgRadioButton>("Gi2ActiveStateOffRadioButton")->SetIsChecked(true);
    Named<TvgTextBox>("Gi2NameTextBox")->SetText("");
    EXPECT_TRUE(Named<TvgPathButton>("SaveButton")->Enabled());
    page->SaveSelected();
    EXPECT_EQ(V(m, "Options 1").AsUInt(), 0x14u) << "bits 0 and 4 replaced, bit 2 kept";
    EXPECT_EQ(V(m, "Options 2").AsUInt(), 0x11u);
    EXPECT_EQ(V(m, "Options 3").AsUInt(), 0xF0u) << "bit 4 was set already";
    EXPECT_EQ(m->GetLabel("Input 2 Tag"), "") << "an empty name is stored as such";
    EXPECT_TRUE(m->Labels.count("Input 2 Tag"));
    EXPECT_FALSE(Named<TvgPathButton>("SaveButton")->Enabled());
    EXPECT_TRUE(ModuleSets.Modified);
}

TEST_F(ModulesEditorsForm, OutputsKeepTheirWordAndTheInterlockTiesBothOutputs)
{
    TModuleSet* set = AddSetOf(ModuleSets, 1, "Set", {30}, true);
    TModule* m = set->Modules[0].get();
    V(m, "Options 1").SetUInt(0x0B);
    V(m, "Options 2").SetUInt(0x3B);  // with bits above the editor's
    V(m, "Time 1").SetFloat(2.5);
    V(m, "Time 2").SetFloat(4);
    Open(set);
    Select(m);
    EXPECT_TRUE(Named<TvgRadioButton>("Gc1NormalStateClosedRadioButton")->IsChecked());
    EXPECT_EQ(Named<TvgStringComboBox>("Gc1ActivationComboBox")->ItemIndex(), 1);
    EXPECT_TRUE(Named<TvgCheckBox>("Gc1InterlockedCheckBox")->IsChecked());
    EXPECT_TRUE(Named<TvgCheckBox>("Gc2InterlockedCheckBox")->IsChecked());
    EXPECT_FALSE(Named<TvgSpinBox>("Gc1ActivationTimeSpinBox")->Enabled()) << "a maintained output has no time";
    page->SaveSelected();
    EXPECT_EQ(V(m, "Options 1").AsUInt(), 0x0Bu) << "saved unchanged";
    EXPECT_EQ(V(m, "Options 2").AsUInt(), 0x3Bu) << "bits above 3 kept";

    // Unticking one unticks the other; changes then stay on their own output.
    Click(Named<TvgButton>("AdvancedButton"));
    Named<TvgTabControl>("GenericCommandTabControl")->SetItemIndex(1);
    Named<TvgCheckBox>("Gc2InterlockedCheckBox")->SetIsChecked(false);
    EXPECT_FALSE(Named<TvgCheckBox>("Gc1InterlockedCheckBox")->IsChecked());
    Pick(Named<TvgStringComboBox>("Gc2ActivationComboBox"), 0);
    EXPECT_TRUE(Named<TvgSpinBox>("Gc2ActivationTimeSpinBox")->Enabled());
    EXPECT_EQ(Named<TvgStringComboBox>("Gc1ActivationComboBox")->ItemIndex(), 1);
    Named<TvgSpinBox>("Gc2ActivationTimeSpinBox")->SetValue(7);
    Named<TvgSpinBox>("Gc2DelaySpinBox")->SetValue(3);
    // Ticking output 2's box copies output 2 to output 1.
    Named<TvgCheckBox>("Gc2InterlockedCheckBox")->SetIsChecked(true);
    EXPECT_TRUE(Named<TvgCheckBox>("Gc1InterlockedCheckBox")->IsChecked());
    EXPECT_EQ(Named<TvgStringComboBox>("Gc1ActivationComboBox")->ItemIndex(), 0);
    EXPECT_TRUE(Named<TvgSpinBox>("Gc1ActivationTimeSpinBox")->Enabled());
    EXPECT_FLOAT_EQ(Named<TvgSpinBox>("Gc1ActivationTimeSpinBox")->Value(), 7);
    EXPECT_FLOAT_EQ(Named<TvgSpinBox>("Gc1DelaySpinBox")->Value(), 3);
    // Maintained on output 1 while interlocked: both lose their time.
    Named<TvgTabControl>("GenericCommandTabControl")->SetItemIndex(0);
    Pick(Named<TvgStringComboBox>("Gc1ActivationComboBox"), 1);
    EXPECT_FALSE(Named<TvgSpinBox>("Gc1ActivationTimeSpinBox")->Enabled());
    EXPECT_EQ(Named<TvgStringComboBox>("Gc2ActivationComboBox")->ItemIndex(), 1);
    EXPECT_FALSE(Named<TvgSpinBox>("Gc2ActivationTimeSpinBox")->Enabled());
    Pick(Named<TvgStringComboBox>("Gc1ActivationComboBox"), 0);
    page->SaveSelected();
    EXPECT_EQ(V(m, "Options 1").AsUInt(), 0x09u);
    EXPECT_EQ(V(m, "Options 2").AsUInt(), 0x39u);
    EXPECT_DOUBLE_EQ(V(m, "Time 1").AsFloat(), 7);
    EXPECT_DOUBLE_EQ(V(m, "Delay 1").AsFloat(), 3);
}

// Two command modules of one type shown one after the other: each shows and saves its own times,
// whatever the interlock of the one before left in the boxes.
TEST_F(ModulesEditorsForm, InterlockedOutputsOfTheNextModuleShowTheirOwnValues)
{
    struct Values {
        float time, delay;
    };
    auto build = [](uint8_t address, Values v) {
        TModuleSet* set = AddSetOf(ModuleSets, address, "Set " + std::to_string(address), {30}, true);
        TModule* m = set->Modules[0].get();
        for (const char* o : {"Options 1", "Options 2"})
            V(m, o).SetUInt(0x08);  // interlocked, impulsive
        for (const char* t : {"Time 1", "Time 2"})
            V(m, t).SetFloat(v.time);
        for (const char* d : {"Delay 1", "Delay 2"})
            V(m, d).SetFloat(v.delay);
        return set;
    };
    TModuleSet* first = build(17, {2.0f, 0.5f});
    TModuleSet* second = build(18, {3.0f, 1.5f});
    Open(first);
    Select(first->Modules[0].get());
    EXPECT_FLOAT_EQ(Named<TvgSpinBox>("Gc1ActivationTimeSpinBox")->Value(), 2.0f);
    Open(second);
    TModule* m = second->Modules[0].get();
    Select(m);
    for (const std::string g : {"Gc1", "Gc2"}) {
        EXPECT_TRUE(Named<TvgCheckBox>(g + "InterlockedCheckBox")->IsChecked());
        EXPECT_FLOAT_EQ(Named<TvgSpinBox>(g + "ActivationTimeSpinBox")->Value(), 3.0f);
        EXPECT_FLOAT_EQ(Named<TvgSpinBox>(g + "DelaySpinBox")->Value(), 1.5f);
    }
    page->SaveSelected();
    for (const char* t : {"Time 1", "Time 2"})
        EXPECT_DOUBLE_EQ(V(m, t).AsFloat(), 3.0) << t;
    for (const char* d : {"Delay 1", "Delay 2"})
        EXPECT_DOUBLE_EQ(V(m, d).AsFloat(), 1.5) << d;
}

// The time boxes take the setting's 0 to 6000 s (the register's unsigned word carries 6000.0 as
// 60000), show one decimal, and refuse what they cannot store as shown: a value beyond the setting
// in a box widened for a kept value, and 3276.8, whose word is the "not available" marker.
TEST_F(ModulesEditorsForm, TimeBoxesTakeTheSettingAndRefuseWhatTheModuleCannotHold)
{
    testlocale::UserLocale locale("C");
    // Boxes no module has filled yet show the form's value with the box's one decimal.
    for (const std::string b : {"BcO", "BcC"}) {
        EXPECT_EQ(Named<TvgSpinBox>(b + "ActivationTimeSpinBox")->Text(), "0.0");
        EXPECT_EQ(Named<TvgSpinBox>(b + "DelaySpinBox")->Text(), "0.0");
    }
    TModuleSet* set = AddSetOf(ModuleSets, 1, "Set", {31}, true);
    TModule* m = set->Modules[0].get();
    V(m, "Delay Open").SetFloat(6000);  // the setting's top, as a field may hold it
    Open(set);
    Select(m);
    for (const std::string b : {"BcO", "BcC"}) {
        EXPECT_FLOAT_EQ(Named<TvgSpinBox>(b + "ActivationTimeSpinBox")->Max(), 6000.0f);
        EXPECT_FLOAT_EQ(Named<TvgSpinBox>(b + "DelaySpinBox")->Max(), 6000.0f);
    }
    EXPECT_EQ(Named<TvgSpinBox>("BcODelaySpinBox")->Text(), "6000.0");
    EXPECT_FALSE(Named<TvgSpinBox>("BcODelaySpinBox")->ShowHint()) << "a value the editor gives is not marked";
    auto* delay = Named<TvgSpinBox>("BcCDelaySpinBox");
    Type(delay, "5000");
    EXPECT_EQ(delay->Text(), "5000.0");
    page->SaveSelected();
    EXPECT_NEAR(V(m, "Delay Close").AsFloat(), 5000, 1e-3);
    uint16_t words[2] = {};
    TVariable probe = V(m, "Delay Close");
    probe.ValueToWrite = probe.Value;
    ASSERT_EQ(probe.EncodeRegisters(words), 1);
    EXPECT_EQ(words[0], 50000);
    EXPECT_NEAR(V(m, "Delay Open").AsFloat(), 6000, 1e-3);
    // Beyond the setting: limited in sight as it is committed, never stored as another value.
    Type(delay, "99999");
    EXPECT_EQ(delay->Text(), "6000.0");
    EXPECT_TRUE(delay->Noticed());
    page->SaveSelected();
    EXPECT_NEAR(V(m, "Delay Close").AsFloat(), 6000, 1e-3);
    // The marker's value is refused with words, and nothing is stored.
    Type(delay, "3276.8");
    EXPECT_THROW(page->SaveSelected(), TModuleSaveError);
    EXPECT_TRUE(delay->Noticed());
    EXPECT_EQ(delay->Hint(), "The module cannot hold 3276.8: it would read it back as no value. Please type another.");
    EXPECT_NEAR(V(m, "Delay Close").AsFloat(), 6000, 1e-3);

    // A time the module holds beyond the setting is shown in a widened box, marked; an edit that
    // stays beyond the setting fails the save with the range, one into it takes the mark away.
    V(m, "Delay Close").SetFloat(6500);
    Select(m);
    ASSERT_FLOAT_EQ(delay->Max(), 6500);
    EXPECT_TRUE(delay->ShowHint());
    Type(delay, "6400");
    try {
        page->SaveSelected();
        ADD_FAILURE() << "6400 was saved";
    } catch (const TModuleSaveError& e) {
        EXPECT_STREQ(e.what(), "The value must be between 0.0 and 6000.0.");
    }
    EXPECT_NEAR(V(m, "Delay Close").AsFloat(), 6500, 1e-3) << "kept as read";
    EXPECT_TRUE(delay->ShowHint()) << "still beyond the setting";
    Type(delay, "4000");
    EXPECT_FALSE(delay->ShowHint()) << "edited into the setting: the mark's hint would be false";
    page->SaveSelected();
    EXPECT_NEAR(V(m, "Delay Close").AsFloat(), 4000, 1e-3);
}

// A value the editor would not give is marked until the user edits it into the setting: its hint
// would be false then. An edit that stays beyond the setting keeps the mark.
TEST_F(ModulesEditorsForm, TheKeptMarkGoesOnceTheValueIsEditedIntoTheSetting)
{
    testlocale::UserLocale locale("C");
    const struct Case {
        int32_t type;
        const char* variable;
        double held;
        const char* tab;      // the advanced tab's item to show first; "" for the settings tab
        const char* control;  // the marked control
        const char* beyond;   // typed, still beyond the setting; "" where none can be typed
        const char* into;     // typed, or the index picked, or the contacts removed
    } cases[] = {
        {31, "Delay Open", 6500, "", "BcODelaySpinBox", "6400", "10"},
        {44, "Hysteresis Ev1", 150, "settings", "LsHysteresisSpinBox", "120", "50"},
        {44, "CT Ratio", 20000, "", "MsCtRatioTextBox", "", "300"},
        {34, "Unit 1", 30, "", "Pc1UnitComboBox", "", "3"},
        {33, "Contacts", 6, "", "ContactorStateTabControl", "", "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variable);
        Clear();
        TModuleSet* set = AddSetOf(ModuleSets, 17, "Set",
                                   c.type == 44 ? std::vector<int32_t>{44, 30} : std::vector<int32_t>{c.type}, true);
        TModule* m = set->FindByType(c.type);
        if (TModule* command = c.type == 44 ? set->FindByType(30) : nullptr) {
            V(m, "Measure Ev1").SetUInt(0x502A);
            V(command, "Map position 1").SetUInt(0x5000);
            command->DipSwitches = 0;
        }
        if (V(m, c.variable).ValueType() == kValueReal)
            V(m, c.variable).SetFloat(c.held);
        else
            V(m, c.variable).SetUInt(uint32_t(c.held));
        Open(set);
        Select(m);
        Click(Named<TvgButton>(std::string(c.tab) == "settings" ? "SettingsButton" : "AdvancedButton"));
        auto* marked = Named<TvgVisualObject>(c.control);
        ASSERT_NE(marked, nullptr);
        EXPECT_TRUE(marked->ShowHint()) << "marked as read";
        if (*c.beyond) {
            Type(Named<TvgCustomTextBox>(c.control), c.beyond);
            EXPECT_TRUE(marked->ShowHint()) << "still beyond the setting";
        }
        if (auto* combo = dynamic_cast<TvgStringComboBox*>(marked))
            Pick(combo, std::atoi(c.into));
        else if (dynamic_cast<TvgTabControl*>(marked))
            Click(Named<TvgButton>("CcsContactRemoveButton"));
        else
            Type(Named<TvgCustomTextBox>(c.control), c.into);
        EXPECT_FALSE(marked->ShowHint()) << "edited into the setting";
        EXPECT_EQ(marked->Hint(), "");
    }
}

TEST_F(ModulesEditorsForm, BreakerShowsItsOptionsOnlyAndStoresTimes)
{
    TModuleSet* set = AddSetOf(ModuleSets, 1, "Set", {31}, true);
    TModule* m = set->Modules[0].get();
    V(m, "Options Open").SetUInt(0x04);
    V(m, "Options Close").SetUInt(0x03);
    Open(set);
    Select(m);
    EXPECT_TRUE(Named<TvgRadioButton>("BcONormalStateOpenRadioButton")->IsChecked());
    EXPECT_EQ(Named<TvgStringComboBox>("BcOActivationComboBox")->ItemIndex(), 2) << "the empty third item";
    EXPECT_TRUE(Named<TvgRadioButton>("BcCNormalStateClosedRadioButton")->IsChecked());
    EXPECT_EQ(Named<TvgStringComboBox>("BcCActivationComboBox")->ItemIndex(), 1);
    for (const std::string b : {"BcO", "BcC"}) {
        EXPECT_FALSE(Named<TvgRadioButton>(b + "NormalStateOpenRadioButton")->Enabled());
        EXPECT_FALSE(Named<TvgStringComboBox>(b + "ActivationComboBox")->Enabled());
        EXPECT_TRUE(Named<TvgSpinBox>(b + "ActivationTimeSpinBox")->Enabled());
    }
    Named<TvgSpinBox>("BcCDelaySpinBox")->SetValue(12.5f);
    page->SaveSelected();
    EXPECT_DOUBLE_EQ(V(m, "Delay Close").AsFloat(), 12.5);
    EXPECT_EQ(V(m, "Options Open").AsUInt(), 0x04u) << "never stored";
}

TEST_F(ModulesEditorsForm, ContactCountDrivesTabsAndButtons)
{
    TModuleSet* set = AddSetOf(ModuleSets, 1, "Set", {33, 37, 32}, true);
    TModule* c33 = set->FindByType(33);
    TModule* c37 = set->FindByType(37);
    TModule* c32 = set->FindByType(32);
    Open(set);
    struct Case {
        TModule* m;
        bool command, contacts;
    } parts[] = {{c33, true, true}, {c32, true, false}, {c37, false, true}};
    for (const Case& c : parts) {
        Select(c.m);
        EXPECT_EQ(Named<TvgLayout>("ContactorCommandLayout")->Visible(), c.command) << c.m->ModelType();
        EXPECT_EQ(Named<TvgTabControl>("ContactorStateTabControl")->Visible(), c.contacts) << c.m->ModelType();
        EXPECT_EQ(Named<TvgButton>("CcsContactAddButton")->Visible(), c.contacts)
            << c.m->ModelType() << ": \"+\" goes with the contacts";
        EXPECT_EQ(Named<TvgButton>("CcsContactRemoveButton")->Visible(), c.contacts) << c.m->ModelType();
        if (!c.contacts)
            continue;
        // The contacts start right under the command, or at the editor's top without one: no blank band.
        const float editorTop = Named<TvgLayout>("ContactorCommandLayout")->AbsoluteRect().Top;
        const float expected =
            c.command ? Named<TvgLayout>("ContactorCommandLayout")->AbsoluteRect().Bottom : editorTop;
        EXPECT_NEAR(Named<TvgTabControl>("ContactorStateTabControl")->AbsoluteRect().Top, expected, 6)
            << c.m->ModelType();
        EXPECT_NEAR(Named<TvgButton>("CcsContactAddButton")->AbsoluteRect().Top, expected + 4, 6) << c.m->ModelType();
    }

    V(c37, "Contacts").SetInt(2);
    V(c37, "Options 2").SetUInt(1);
    c37->Labels["Contact 3 Tag"] = "kept";
    Select(c37);
    Click(Named<TvgButton>("AdvancedButton"));
    auto* tabs = Named<TvgTabControl>("ContactorStateTabControl");
    EXPECT_EQ(tabs->ItemIndex(), 0);
    EXPECT_TRUE(Named<TvgTabItem>("CcsContact2TabItem")->Enabled());
    EXPECT_FALSE(Named<TvgTabItem>("CcsContact3TabItem")->Enabled());
    EXPECT_TRUE(Named<TvgButton>("CcsContactAddButton")->Enabled());
    EXPECT_TRUE(Named<TvgButton>("CcsContactRemoveButton")->Enabled());
    EXPECT_TRUE(Named<TvgRadioButton>("Ccs2NormalStateClosedRadioButton")->IsChecked());

    Click(Named<TvgButton>("CcsContactAddButton"));
    EXPECT_EQ(tabs->ItemIndex(), 2) << "the new contact's tab";
    EXPECT_TRUE(Named<TvgTabItem>("CcsContact3TabItem")->Enabled());
    Click(Named<TvgButton>("CcsContactAddButton"));
    EXPECT_FALSE(Named<TvgButton>("CcsContactAddButton")->Enabled());
    // No click reaches the disabled +, and the keys that press a button press it no more.
    for (uint16_t key : {uint16_t(vkReturn), uint16_t(' ')}) {
        char32_t c = 0;
        Named<TvgButton>("CcsContactAddButton")->KeyDown(key, c, {});
    }
    Rest();
    EXPECT_EQ(tabs->ItemIndex(), 3) << "at four, + adds no fifth contact";
    EXPECT_EQ(tabs->Tag, 4);

    // The fourth contact's tab clicked.
    ASSERT_TRUE(Named<TvgTabItem>("CcsContact4TabItem")->Enabled());
    tabs->SetItemIndex(3);
    ASSERT_EQ(tabs->ItemIndex(), 3);
    Click(Named<TvgButton>("CcsContactRemoveButton"));
    EXPECT_EQ(tabs->ItemIndex(), 2) << "removing the shown last contact shows the one before";
    Click(Named<TvgButton>("CcsContactRemoveButton"));
    Named<TvgTextBox>("Ccs1NameTextBox")->SetText("Main");
    Named<TvgTextBox>("Ccs3NameTextBox")->SetText("dropped");
    page->SaveSelected();
    EXPECT_EQ(V(c37, "Contacts").AsInt(), 2);
    EXPECT_EQ(c37->GetLabel("Contact 1 Tag"), "Main");
    EXPECT_EQ(c37->GetLabel("Contact 3 Tag"), "kept") << "contacts above the count are not stored";

    Select(c37);
    Click(Named<TvgButton>("CcsContactRemoveButton"));
    Click(Named<TvgButton>("CcsContactRemoveButton"));
    EXPECT_EQ(tabs->ItemIndex(), -1) << "no contact, no tab";
    EXPECT_FALSE(Named<TvgButton>("CcsContactRemoveButton")->Enabled());
    for (int c = 1; c <= 4; ++c)
        EXPECT_FALSE(Named<TvgTabItem>("CcsContact" + std::to_string(c) + "TabItem")->Enabled()) << c;

    // A count outside 0..4 names no widget past the fourth contact; the module's count is kept,
    // marked, until "-" or "+" changes it.
    V(c37, "Contacts").SetInt(9);
    Select(c37);
    EXPECT_EQ(tabs->Tag, 4);
    EXPECT_TRUE(tabs->ShowHint());
    Named<TvgTextBox>("Ccs1NameTextBox")->SetText("Main again");
    page->SaveSelected();
    EXPECT_EQ(V(c37, "Contacts").AsInt(), 9);
    Select(c37);
    Click(Named<TvgButton>("CcsContactRemoveButton"));
    page->SaveSelected();
    EXPECT_EQ(V(c37, "Contacts").AsInt(), 3);
    Select(c37);
    EXPECT_FALSE(tabs->ShowHint()) << "a count the editor gives is not marked";
}

TEST_F(ModulesEditorsForm, PulseWeightsAndUnitsAreClampedAndStored)
{
    for (const char* localeName : {"C", "de_DE.UTF-8"}) {
        testlocale::UserLocale locale(localeName);
        if (!locale.Why().empty())
            GTEST_SKIP() << locale.Why();
        SCOPED_TRACE(localeName);
        const std::string sep = std::string(localeName) == "C" ? "." : ",";
        auto n = [&sep](std::string s) {
            if (const size_t dot = s.find('.'); dot != std::string::npos)
                s.replace(dot, 1, sep);
            return s;
        };
        // A limited weight is said on the hint line in the program's language: English, or Italian.
        TextHandler.Texts.reset();
        if (sep == ",") {
            ASSERT_TRUE(TextHandler.LoadTextFile(JEK_SOURCE_DIR "/resources/Language/common.xml", "it-IT"));
        }
        const std::string limited = sep == "," ? "Il valore deve essere compreso tra 0,00 e 655,35."
                                               : "The value must be between 0.00 and 655.35.";
        Clear();
        TModuleSet* set = AddSetOf(ModuleSets, 1, "Set", {34}, true);
        TModule* m = set->Modules[0].get();
        V(m, "Unit 1").SetUInt(30);
        V(m, "Weight 2").SetFloat(0.5);
        Open(set);
        Select(m);
        Click(Named<TvgButton>("AdvancedButton"));
        EXPECT_EQ(Named<TvgStringComboBox>("Pc1UnitComboBox")->ItemIndex(), -1) << "a unit past the list shows none";
        EXPECT_TRUE(Named<TvgStringComboBox>("Pc1UnitComboBox")->ShowHint()) << "marked";
        EXPECT_EQ(Named<TvgTextBox>("Pc2WeightTextBox")->Text(), n("0.50"));
        struct Case {
            const char* typed;
            const char* shown;
            double stored;
            bool said;  // limited, and the box shows it
        } cases[] = {   // The register holds hundredths up to 0xFFFF.
                     {"123456789", "655.35", 655.35, true},
                     {"400", "400.00", 400, false},
                     {"2.5", "2.50", 2.5, false},
                     {"", "0.00", 0, true},
                     {"abc", "0.00", 0, true}};
        for (const Case& c : cases) {
            Named<TvgTextBox>("Pc1WeightTextBox")->SetText(n(c.typed));
            if (Named<TvgStringComboBox>("Pc1UnitComboBox")->ItemIndex() != 9)
                Pick(Named<TvgStringComboBox>("Pc1UnitComboBox"), 9);
            page->SaveSelected();
            EXPECT_EQ(Named<TvgTextBox>("Pc1WeightTextBox")->Text(), n(c.shown)) << c.typed;
            EXPECT_EQ(Named<TvgTextBox>("Pc1WeightTextBox")->Noticed(), c.said) << c.typed;
            if (c.said) {
                EXPECT_EQ(Named<TvgTextBox>("Pc1WeightTextBox")->Hint(), limited) << c.typed;
            }
            EXPECT_DOUBLE_EQ(V(m, "Weight 1").AsFloat(), c.stored) << c.typed;
            EXPECT_EQ(V(m, "Unit 1").AsUInt(), 9u);
            EXPECT_TRUE(V(m, "Weight 1").Valid);
        }
        // 327.68 goes out as the "not available" word: refused with words, nothing stored.
        Named<TvgTextBox>("Pc1WeightTextBox")->SetText(n("327.68"));
        EXPECT_THROW(page->SaveSelected(), TModuleSaveError);
        EXPECT_TRUE(Named<TvgTextBox>("Pc1WeightTextBox")->Noticed());
        EXPECT_EQ(Named<TvgTextBox>("Pc1WeightTextBox")->Hint(),
                  n("The module cannot hold 327.68: it would read it back as no value. Please type another."));
        EXPECT_DOUBLE_EQ(V(m, "Weight 1").AsFloat(), 0);
        // A weight limited as it is typed is said on the page's hint line at once.
        Type(Named<TvgTextBox>("Pc1WeightTextBox"), "700");
        EXPECT_EQ(Named<TvgTextBox>("Pc1WeightTextBox")->Text(), n("655.35"));
        EXPECT_EQ(Named<TvgLabel>("HintLabel")->Text(), limited);
        // The box takes a point or a comma as the user's separator, and only one of them.
        Type(Named<TvgTextBox>("Pc1WeightTextBox"), "1.5,5");
        EXPECT_EQ(Named<TvgTextBox>("Pc1WeightTextBox")->Text(), n("1.55"));
        EXPECT_TRUE(Named<TvgTextBox>("Pc1WeightTextBox")->Noticed()) << "the second separator is refused in sight";
        page->SaveSelected();
        EXPECT_DOUBLE_EQ(V(m, "Weight 1").AsFloat(), 1.55);
    }
    TextHandler.Texts.reset();
}

TEST_F(ModulesEditorsForm, MeasureNetworkSupplyAndCtRatio)
{
    TModuleSet* set = AddSetOf(ModuleSets, 1, "Set", {44, 35}, true);
    TModule* m44 = set->FindByType(44);
    TModule* m35 = set->FindByType(35);
    V(m44, "Options").SetUInt(0x3401);
    V(m35, "Options").SetUInt(0x3300);
    Open(set);
    Select(m44);
    EXPECT_TRUE(Named<TvgStringComboBox>("MsNetwork1Ph3PhComboBox")->Visible());
    EXPECT_EQ(Named<TvgStringComboBox>("MsNetwork1Ph3PhComboBox")->ItemIndex(), 2) << "code 0x34";
    EXPECT_EQ(Named<TvgStringComboBox>("MsSupplyComboBox")->ItemIndex(), 1);
    EXPECT_TRUE(Named<TvgTextBox>("MsCtRatioTextBox")->Visible());
    struct Case {
        const char* typed;
        uint32_t stored;
        bool said;  // put in place of what was typed, and the box shows it
    } ratios[] = {{"0", 1, true}, {"", 50, true}, {"99999", 10000, true}, {"250", 250, false}};
    for (const Case& c : ratios) {
        Named<TvgTextBox>("MsCtRatioTextBox")->SetText(c.typed);
        page->SaveSelected();
        EXPECT_EQ(V(m44, "CT Ratio").AsUInt(), c.stored) << c.typed;
        EXPECT_EQ(Named<TvgTextBox>("MsCtRatioTextBox")->Text(), std::to_string(c.stored));
        EXPECT_EQ(Named<TvgTextBox>("MsCtRatioTextBox")->Noticed(), c.said) << c.typed;
    }
    Click(Named<TvgButton>("AdvancedButton"));
    Pick(Named<TvgStringComboBox>("MsNetwork1Ph3PhComboBox"), 0);
    Pick(Named<TvgStringComboBox>("MsSupplyComboBox"), 0);
    page->SaveSelected();
    EXPECT_EQ(V(m44, "Options").AsUInt(), 0x1100u) << "the whole word";

    // A code the type's list lacks: the save stops before it stores anything.
    Select(m35);
    EXPECT_TRUE(Named<TvgStringComboBox>("MsNetwork1PhComboBox")->Visible());
    EXPECT_EQ(Named<TvgStringComboBox>("MsNetwork1PhComboBox")->ItemIndex(), -1);
    EXPECT_FALSE(Named<TvgTextBox>("MsCtRatioTextBox")->Visible());
    try {
        page->SaveSelected();
        ADD_FAILURE() << "saved without a network";
    } catch (const TModuleSaveError& e) {
        EXPECT_STREQ(e.what(), "Please choose the measuring network.");
    }
    EXPECT_EQ(V(m35, "Options").AsUInt(), 0x3300u);
}

// The load-shedding panel of a measure module beside a command module of type 30.
class LoadSheddingForm : public ModulesEditorsForm {
protected:
    void Build()
    {
        set = AddSetOf(ModuleSets, 1, "Set", {44, 30}, true);
        meter = set->FindByType(44);
        command = set->FindByType(30);
    }
    TModuleSet* set = nullptr;
    TModule* meter = nullptr;
    TModule* command = nullptr;
};

TEST_F(LoadSheddingForm, ShownOnlyBesideAnUnconfiguredCommandModule)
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
        EXPECT_EQ(Named<TvgLayout>("LoadSheddingLayout")->Visible(), c.shown) << int(c.dip);
    }
    Select(command);
    EXPECT_FALSE(Named<TvgLayout>("LoadSheddingLayout")->Visible()) << "no measure function";

    // Measuring types without the measure editor: its save would never store the panel.
    TModuleSet* breakers = AddSetOf(ModuleSets, 5, "Breakers", {1000, 1010, 1011, 30}, true);
    breakers->FindByType(30)->DipSwitches = 255;
    Open(breakers);
    for (int32_t type : {1000, 1010, 1011}) {
        TModule* m = breakers->FindByType(type);
        ASSERT_NE(m->Model->FunctionMask(3), 0u) << type << " measures";
        Select(m);
        EXPECT_FALSE(Named<TvgLayout>("LoadSheddingLayout")->Visible()) << type;
    }
}

// The module keeps the threshold times the factor as a whole number: the page shows and stores
// the nearest value it can hold, so the project file and the field keep what the user saw.
TEST_F(LoadSheddingForm, ThresholdIsKeptInTheStepsTheModuleHolds)
{
    testlocale::UserLocale locale("C");
    Build();
    command->DipSwitches = 255;
    Open(set);
    Select(meter);
    ASSERT_TRUE(Named<TvgLayout>("LoadSheddingLayout")->Visible());
    Click(Named<TvgPathButton>("LoadSheddingEnableButton"));
    ASSERT_TRUE(Named<TvgLayout>("LoadSheddingDataLayout")->Visible());
    Type(Named<TvgTextBox>("LsThresholdTextBox"), "40.5");
    EXPECT_EQ(Named<TvgTextBox>("LsThresholdTextBox")->Text(), "41.00") << "what a factor of 1 lets the module hold";
    Click(Named<TvgPathButton>("SaveButton"));
    EXPECT_DOUBLE_EQ(V(meter, "Threshold Ev1").AsFloat(), 41);
    EXPECT_EQ(V(meter, "Threshold Ev1").Format("", ""), "41") << "as the project file writes it";

    struct Case {
        int32_t factor;
        const char* typed;
        const char* shown;
        double stored;
    } cases[] = {{10, "123.46", "123.50", 1235},
                 {10, "200.5", "200.50", 2005},
                 {1, "-7.6", "-8.00", -8},
                 {1, "12", "12.00", 12}};
    for (const Case& c : cases) {
        V(meter, "3P factor").SetInt(c.factor);
        Select(meter);
        Named<TvgTextBox>("LsThresholdTextBox")->SetText(c.typed);
        Click(Named<TvgPathButton>("SaveButton"));
        EXPECT_EQ(Named<TvgTextBox>("LsThresholdTextBox")->Text(), c.shown) << c.typed;
        EXPECT_DOUBLE_EQ(V(meter, "Threshold Ev1").AsFloat(), c.stored) << c.typed;
    }
}

TEST_F(LoadSheddingForm, FillsWithTheFactorAndStoresInBothModules)
{
    for (const char* localeName : {"C", "de_DE.UTF-8"}) {
        testlocale::UserLocale locale(localeName);
        if (!locale.Why().empty())
            GTEST_SKIP() << locale.Why();
        const std::string sep = std::string(localeName) == "C" ? "." : ",";
        SCOPED_TRACE(localeName);
        Clear();
        Build();
        Open(set);
        // Off: the defaults.
        Select(meter);
        ASSERT_TRUE(Named<TvgLayout>("LoadSheddingLayout")->Visible());
        EXPECT_FALSE(Named<TvgLayout>("LoadSheddingDataLayout")->Visible());
        EXPECT_EQ(Named<TvgTextBox>("LsThresholdTextBox")->Text(), "25" + sep + "00");
        EXPECT_FLOAT_EQ(Named<TvgSpinBox>("LsHysteresisSpinBox")->Value(), 5);
        EXPECT_FLOAT_EQ(Named<TvgSpinBox>("LsDelaySpinBox")->Value(), 1);
        EXPECT_EQ(page->LoadSheddingWasOn(), 0);

        // On, with a factor of 10.
        V(meter, "Measure Ev1").SetUInt(0x502A);
        V(command, "Map position 1").SetUInt(0x5000);
        V(meter, "Threshold Ev1").SetFloat(1234);
        V(meter, "3P factor").SetInt(10);
        Select(meter);
        EXPECT_TRUE(Named<TvgLayout>("LoadSheddingDataLayout")->Visible());
        EXPECT_EQ(Named<TvgTextBox>("LsThresholdTextBox")->Text(), "123" + sep + "40");
        EXPECT_EQ(page->LoadSheddingWasOn(), 1);
        Named<TvgTextBox>("LsThresholdTextBox")->SetText("200" + sep + "5");
        page->SaveSelected();
        EXPECT_DOUBLE_EQ(V(meter, "Threshold Ev1").AsFloat(), 2005) << "stored times the factor";
        EXPECT_EQ(V(meter, "Options Ev1").AsUInt(), 2u);

        // Switched off: both modules get the off code, and the panel shows off when selected again.
        Click(Named<TvgPathButton>("LoadSheddingEnableButton"));
        page->SaveSelected();
        EXPECT_EQ(V(meter, "Measure Ev1").AsUInt(), 0x8000u);
        EXPECT_EQ(V(command, "Map position 1").AsUInt(), 0x8000u);
        Select(meter);
        EXPECT_FALSE(Named<TvgLayout>("LoadSheddingDataLayout")->Visible());

        // Switched on from off.
        Click(Named<TvgPathButton>("LoadSheddingEnableButton"));
        page->SaveSelected();
        EXPECT_EQ(V(meter, "Measure Ev1").AsUInt(), 0x502Au);
        EXPECT_EQ(V(command, "Map position 1").AsUInt(), 0x5000u);
        EXPECT_DOUBLE_EQ(V(meter, "Hysteresis Ev1").AsFloat(), 5);
        EXPECT_DOUBLE_EQ(V(meter, "Delay Ev1").AsFloat(), 1);
    }
}

// Offline the list shows no communication state: the last online session's errors are not the
// project's. A contacts-only module without contacts says how to add one.
TEST_F(ModulesEditorsForm, OfflineListShowsNoOldErrorsAndAnEmptyContactFrameSaysWhatToDo)
{
    TModuleSet* set = AddSetOf(ModuleSets, 1, "Set", {37}, true);
    TModule* m = set->Modules[0].get();
    m->CommStatus = 2;
    V(m, "Contacts").SetUInt(0);
    Open(set);
    Select(m);
    auto* icon = dynamic_cast<TvgVisualObject*>(Named<TvgListBox>("ListBox")->GetItem(0)->FindBinding("commstatus"));
    ASSERT_NE(icon, nullptr);
    EXPECT_FALSE(icon->Visible());
    EXPECT_TRUE(Named<TvgLabel>("CcsNoContactsLabel")->Visible());
    EXPECT_EQ(Named<TvgLabel>("CcsNoContactsLabel")->Text(), "No contacts in use: press \"+\" to add one.");
    Click(Named<TvgButton>("CcsContactAddButton"));
    EXPECT_FALSE(Named<TvgLabel>("CcsNoContactsLabel")->Visible());
}

// An unread "3P factor" (its optional block absent) counts as 1: switched on, the threshold is shown
// and stored with the rest of the event, never on without it. An emptied threshold keeps its value;
// the delay is kept in whole seconds, as the module holds it.
TEST_F(LoadSheddingForm, SwitchedOnWithAnUnreadFactorStoresTheWholeEvent)
{
    testlocale::UserLocale locale("C");
    Build();
    command->DipSwitches = 255;
    Open(set);
    // As online: everything read but the factor's optional block.
    OfflineEditing = false;
    for (TModule* m : {meter, command})
        for (auto& v : m->Variables)
            v->Valid = true;
    V(meter, "3P factor").Valid = false;
    Select(meter);
    EXPECT_EQ(Named<TvgPathButton>("LoadSheddingEnableButton")->Text(), "Click to activate load shedding");
    Click(Named<TvgPathButton>("LoadSheddingEnableButton"));
    EXPECT_EQ(Named<TvgPathButton>("LoadSheddingEnableButton")->Text(), "Click to deactivate load shedding");
    EXPECT_TRUE(Named<TvgTextBox>("LsThresholdTextBox")->Enabled());
    EXPECT_EQ(Named<TvgTextBox>("LsThresholdTextBox")->Text(), "25.00");
    Type(Named<TvgTextBox>("LsThresholdTextBox"), "");
    EXPECT_EQ(Named<TvgTextBox>("LsThresholdTextBox")->Text(), "25.00") << "an emptied box keeps the threshold";
    Named<TvgSpinBox>("LsDelaySpinBox")->SetValue(2.5f);
    EXPECT_EQ(Named<TvgSpinBox>("LsDelaySpinBox")->DecimalDigits(), 0);
    page->SaveSelected();
    EXPECT_EQ(V(meter, "Measure Ev1").AsUInt(), 0x502Au);
    EXPECT_DOUBLE_EQ(V(meter, "Threshold Ev1").AsFloat(), 25) << "with the factor 1";
    EXPECT_DOUBLE_EQ(V(meter, "Delay Ev1").AsFloat(), std::round(Named<TvgSpinBox>("LsDelaySpinBox")->Value()));
    EXPECT_EQ(V(meter, "Delay Ev1").AsFloat(), std::trunc(V(meter, "Delay Ev1").AsFloat())) << "whole seconds";
    EXPECT_EQ(V(meter, "Options Ev1").AsUInt(), 2u);
    EXPECT_EQ(Named<TvgPathButton>("LoadSheddingEnableButton")->Text(), "Click to deactivate load shedding");
}

// Output 1 follows measure event 1 for a link made in the link editor as it does for load shedding.
// The panel shows the event the module holds, marked, and a save of another setting keeps it;
// choosing Power stores load shedding whole.
TEST_F(LoadSheddingForm, AnEventTheLinkEditorSetIsShownAsItIsAndKeptUntilPowerIsChosen)
{
    testlocale::UserLocale locale("C");
    struct Case {
        uint32_t measure;
        uint32_t options;
        double threshold;
        const char* item;   // the measure box's entry for the event
        const char* label;  // the threshold's label
        const char* shown;  // the threshold as the box shows it
        double power;       // "Threshold Ev1" once Power is chosen and saved
    } cases[] = {
        {0x500E, 7, 230, "V1 \u2193", "Threshold [V] :", "230.0", 25},        // a voltage, under, alarm
        {0x5031, 6, 4900, "f \u2193", "Threshold [Hz] :", "49.00", 25},       // scaled by 0.01
        {kMeasureCodeP, 3, 40, "P \u2191", "Threshold [kW] :", "40.00", 40},  // Power with the alarm
        {kMeasureCodeP, 6, 40, "P \u2193", "Threshold [kW] :", "40.00", 40},  // Power, under
    };
    Build();
    command->DipSwitches = 255;
    Open(set);
    auto* measureBox = Named<TvgStringComboBox>("LsMeasureComboBox");
    auto shownMeasure = [measureBox] {
        const int i = measureBox->ItemIndex();
        return i >= 0 ? measureBox->Items().Get(i) : std::string();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        V(meter, "Measure Ev1").SetUInt(c.measure);
        V(meter, "Options Ev1").SetUInt(c.options);
        V(meter, "Threshold Ev1").SetFloat(c.threshold);
        V(meter, "Hysteresis Ev1").SetFloat(3);
        V(meter, "Delay Ev1").SetFloat(4);
        V(command, "Map position 1").SetUInt(0x5000);
        Select(meter);
        ASSERT_TRUE(Named<TvgLayout>("LoadSheddingDataLayout")->Visible()) << "output 1 follows the event";
        EXPECT_EQ(shownMeasure(), c.item);
        EXPECT_TRUE(measureBox->ShowHint()) << "marked as a value the editor does not set";
        EXPECT_EQ(Named<TvgLabel>("LsThresholdLabel")->Text(), c.label);
        EXPECT_EQ(Named<TvgTextBox>("LsThresholdTextBox")->Text(), c.shown);
        EXPECT_FALSE(Named<TvgTextBox>("LsThresholdTextBox")->Enabled()) << "the link editor sets it";
        EXPECT_FLOAT_EQ(Named<TvgSpinBox>("LsHysteresisSpinBox")->Value(), 3);
        EXPECT_FLOAT_EQ(Named<TvgSpinBox>("LsDelaySpinBox")->Value(), 4);

        // Another setting of the editor saved: the event stays as the module holds it.
        Click(Named<TvgButton>("AdvancedButton"));
        auto* supply = Named<TvgStringComboBox>("MsSupplyComboBox");
        const int direction = 1 - std::max(0, supply->ItemIndex());
        Pick(supply, direction);
        Click(Named<TvgPathButton>("SaveButton"));
        EXPECT_EQ(V(meter, "Options").AsUInt() & 0xFF, direction == 1 ? 1u : 0u) << "the save ran";
        EXPECT_EQ(V(meter, "Measure Ev1").AsUInt(), c.measure);
        EXPECT_EQ(V(meter, "Options Ev1").AsUInt(), c.options);
        EXPECT_DOUBLE_EQ(V(meter, "Threshold Ev1").AsFloat(), c.threshold);
        EXPECT_EQ(V(command, "Map position 1").AsUInt(), 0x5000u);
        EXPECT_EQ(shownMeasure(), c.item) << "still shown after the save";

        // The delay changed alone: the event keeps its measure, direction and alarm.
        Click(Named<TvgButton>("SettingsButton"));
        Type(Named<TvgSpinBox>("LsDelaySpinBox"), "6");
        Click(Named<TvgPathButton>("SaveButton"));
        EXPECT_DOUBLE_EQ(V(meter, "Delay Ev1").AsFloat(), 6);
        EXPECT_EQ(V(meter, "Measure Ev1").AsUInt(), c.measure);
        EXPECT_EQ(V(meter, "Options Ev1").AsUInt(), c.options);

        // Power chosen: load shedding, stored whole.
        Pick(measureBox, 0);
        EXPECT_TRUE(Named<TvgTextBox>("LsThresholdTextBox")->Enabled());
        EXPECT_EQ(Named<TvgLabel>("LsThresholdLabel")->Text(), "Threshold [kW] :");
        Click(Named<TvgPathButton>("SaveButton"));
        EXPECT_EQ(V(meter, "Measure Ev1").AsUInt(), kMeasureCodeP);
        EXPECT_EQ(V(meter, "Options Ev1").AsUInt(), 2u);
        EXPECT_DOUBLE_EQ(V(meter, "Threshold Ev1").AsFloat(), c.power);
        EXPECT_DOUBLE_EQ(V(meter, "Hysteresis Ev1").AsFloat(), 3);
        EXPECT_EQ(V(command, "Map position 1").AsUInt(), 0x5000u);
        Select(meter);
        EXPECT_EQ(measureBox->Items().Count(), 1) << "load shedding's own event";
        EXPECT_FALSE(measureBox->ShowHint());
    }
}

// ---- values the editors would not give

// Every setting an editor takes as a number, by the model type whose editor shows it: the numbers
// of the editors' settings table (the event's reals among them).
struct TSweepSetting {
    int32_t type;
    const char* name;
};

// The model type of the sweep's module for an editor's tab.
int32_t SweptTypeOfTab(int tab)
{
    switch (tab) {
    case TModulesForm::kInputsTab: return 22;
    case TModulesForm::kContactorTab: return 33;
    case TModulesForm::kBreakerTab: return 31;
    case TModulesForm::kOutputsTab: return 30;
    case TModulesForm::kPulseCounterTab: return 34;
    default: return 44;
    }
}

const std::vector<TSweepSetting>& SweepSettings()
{
    static const std::vector<TSweepSetting> rows = [] {
        std::vector<TSweepSetting> r;
        for (const TModuleSetting& s : ModuleSettings())
            if (s.Kind == TSettingKind::Number ||
                (s.Kind == TSettingKind::Event && s.Name != "Measure Ev1" && s.Name != "Options Ev1"))
                r.push_back({SweptTypeOfTab(s.Tab), s.Name.data()});
        return r;
    }();
    return rows;
}

// The group address of each editor's module in the "editors" scenario.
uint8_t SweepAddress(int32_t type)
{
    switch (type) {
    case 31: return 10;
    case 33: return 12;
    case 34: return 13;
    default: return 17;  // the measure module beside the command module of its load shedding
    }
}

// The register words a value goes out as; empty when its register cannot carry it.
std::vector<uint16_t> WordsOf(const TVariable& v, double x)
{
    TVariable probe = v;
    probe.SetWriteFloat(x);
    if (v.ValueType() != kValueReal && (x < 0 || x != std::trunc(x)))
        return {};
    uint16_t words[2] = {};
    const int n = probe.EncodeRegisters(words);
    if (n == 0 || (words[0] == kNotAvailable && (n == 1 || words[1] == 0)))
        return {};
    return std::vector<uint16_t>(words, words + n);
}

// The value as the project file writes it.
std::string FileText(const TVariable& v, double x)
{
    char text[64];
    if (v.ValueType() == kValueReal)
        std::snprintf(text, sizeof text, "%.*f", v.Descriptor->Decimals, x);
    else
        std::snprintf(text, sizeof text, "%.0f", x);
    return text;
}

// The rows of a setting: the editor's lowest and highest, one register step beyond each, the
// register's lowest and highest.
std::vector<double> SweepValues(TModule* m, const TVariable& v)
{
    double lo = 0, hi = 0, rlo = 0, rhi = 0;
    if (std::string(v.Name()) == "Threshold Ev1")
        EXPECT_TRUE(m->MeasureRange("P", lo, hi));  // with the factor 1
    else
        EXPECT_TRUE(SettingLimits(*v.Descriptor, lo, hi)) << v.Name();
    EXPECT_TRUE(RegisterSpan(*v.Descriptor, rlo, rhi));
    const double step = v.Descriptor->Scale > 0 ? v.Descriptor->Scale : 1;
    std::vector<double> values;
    // An unsigned word's "not available" marker lies inside its span.
    const bool unsignedWord = v.Descriptor->DataFormat == kFormatU16;
    const double marker = unsignedWord ? kNotAvailable * step : lo;
    for (double x : {lo, hi, lo - step, hi + step, rlo, rhi, marker})
        if (x >= rlo - step / 2 && x <= rhi + step / 2 &&
            std::none_of(values.begin(), values.end(), [&](double y) { return std::fabs(x - y) < step / 2; }))
            values.push_back(x);
    return values;
}

// The save of another setting than the swept one, made as the user makes it (keys typed with Type).
void EditAnother(TModulesForm* page, const TSweepSetting& s, void (*Type)(TvgCustomTextBox*, const std::string&, bool))
{
    const std::string name = s.name;
    auto named = [page](const std::string& control) { return gui::FindObject(*page->vgScene, control); };
    auto flip = [&named](const std::string& pair) {
        auto* closed = dynamic_cast<TvgRadioButton*>(named(pair + "NormalStateClosedRadioButton"));
        auto* open = dynamic_cast<TvgRadioButton*>(named(pair + "NormalStateOpenRadioButton"));
        ASSERT_TRUE(closed && open) << pair;
        (closed->IsChecked() ? open : closed)->SetIsChecked(true);
    };
    switch (s.type) {
    case 30: flip("Gc1"); break;
    case 31: {
        auto* other = dynamic_cast<TvgSpinBox*>(
            named(name.find("Open") != std::string::npos ? "BcCDelaySpinBox" : "BcODelaySpinBox"));
        ASSERT_NE(other, nullptr);
        Type(other, other->Value() == 7 ? "8" : "7", true);
        break;
    }
    case 33: flip("Ccs1"); break;
    case 34: {
        auto* unit = dynamic_cast<TvgStringComboBox*>(
            named("Pc" + std::to_string((name.back() - '0') % 3 + 1) + "UnitComboBox"));
        ASSERT_NE(unit, nullptr);
        unit->SetItemIndex(unit->ItemIndex() == 1 ? 2 : 1);
        break;
    }
    default: {
        auto* supply = dynamic_cast<TvgStringComboBox*>(named("MsSupplyComboBox"));
        ASSERT_NE(supply, nullptr);
        supply->SetItemIndex(1 - std::max(0, supply->ItemIndex()));
        break;
    }
    }
}

// The sets of the sweep, as the scenario has them: load shedding on at 17.
void BuildSweepSets(TModuleSets& project, std::vector<std::unique_ptr<TModuleSet>>* unwalked)
{
    for (auto types : {std::vector<int32_t>{44, 30}, {31}, {33}, {34}}) {
        auto set = std::make_unique<TModuleSet>();
        set->Address = SweepAddress(types[0]);
        set->Name = "Sweep " + std::to_string(set->Address);
        for (int32_t t : types)
            AddModuleOf(set.get(), t, true);
        for (auto& m : set->Modules)
            m->CommStatus = 1;
        TModuleSet* s = nullptr;
        if (unwalked) {
            set->Project = &project;
            unwalked->push_back(std::move(set));
            s = unwalked->back().get();
        } else {
            s = project.AddSet(std::move(set));
        }
        if (TModule* meter = s->FindByType(44)) {
            meter->FindVariable("Measure Ev1")->SetUInt(0x502A);
            meter->FindVariable("Options")->SetUInt(0x3400);
            meter->FindVariable("3P factor")->SetInt(1);
            s->FindByType(30)->FindVariable("Map position 1")->SetUInt(0x5000);
            s->FindByType(30)->DipSwitches = 0;
        }
    }
}

TModuleSet* SetOfType(const std::vector<TModuleSet*>& sets, int32_t type)
{
    for (TModuleSet* s : sets)
        if (s->FindByType(type))
            return s;
    return nullptr;
}

// The values of a module as the live loop reads them from the field's registers.
void ReadFromField(fieldsim::FieldSimulator& sim, TModule* m, uint8_t address)
{
    std::lock_guard lock(m->ValuesLock);
    for (int pass = 0; pass < 2; ++pass)  // the scale factors first
        for (auto& v : m->Variables) {
            const int n = RegisterCount(v->Descriptor->DataFormat);
            if (v->ReadFunction != 3 || n == 0 || v->Descriptor->DataFormat > kFormatSm32)
                continue;
            if ((pass == 0) != (v->Name().find("factor") != std::string_view::npos))
                continue;
            const std::vector<uint16_t> words = sim.HoldingRegisters(address, v->Descriptor->Register, uint16_t(n));
            if (words.empty())
                v->Valid = false;
            else
                v->DecodeRegisters(words, 2 * n);
        }
}

// Opened from a file, a setting's value the editor would not give survives the save of another
// setting and the file saved after it; a value no register carries is refused naming its module.
TEST_F(ModulesEditorsForm, ValuesTheEditorWouldNotGiveSurviveAFileAndASaveOfAnotherSetting)
{
    testlocale::UserLocale locale("C");
    OfflineEditing = true;  // as the menu's offline editing is
    int rows = 0, refused = 0, failed = 0;
    for (const TSweepSetting& s : SweepSettings()) {
        Clear();
        BuildSweepSets(ModuleSets, nullptr);
        TModule* m = ModuleSets.FindSetByAddress(SweepAddress(s.type))->FindByType(s.type);
        const TVariable& v = *m->FindVariable(s.name);
        const std::string tag = ProjectTag(s.name);
        // Taken before each row builds the project anew.
        struct TRow {
            std::string text;
            bool carried;
        };
        std::vector<TRow> sweep;
        for (double x : SweepValues(m, v))
            sweep.push_back({FileText(v, x), !WordsOf(v, x).empty()});
        for (const TRow& row : sweep) {
            ++rows;
            const std::string& text = row.text;
            SCOPED_TRACE(std::string(s.name) + " of type " + std::to_string(s.type) + " = " + text);
            Clear();
            BuildSweepSets(ModuleSets, nullptr);
            pugi::xml_document file;
            ModuleSets.SaveXml(file);
            bool placed = false;
            for (pugi::xml_node set : file.child("devices").children("item"))
                for (pugi::xml_node module : set.child("jek_modules").children("item"))
                    if (module.child("model").text().as_int() ==
                            ModuleSets.FindSetByAddress(SweepAddress(s.type))->FindByType(s.type)->Model->ModelId &&
                        set.child("modbus_addr").text().as_int() == SweepAddress(s.type)) {
                        module.child(tag.c_str()).text().set(text.c_str());
                        placed = true;
                    }
            ASSERT_TRUE(placed);
            if (!row.carried) {
                ++refused;
                try {
                    ModuleSets.LoadXml(file);
                    ++failed;
                    ADD_FAILURE() << "a value no register carries was read";
                } catch (const std::runtime_error& e) {
                    const std::string why = e.what();
                    const bool named = why.find("<" + tag + "> (" + text + ") of the module ") != std::string::npos &&
                                       why.find(" in module set \"Sweep " + std::to_string(SweepAddress(s.type)) +
                                                "\"") != std::string::npos;
                    if (!named)
                        ++failed;
                    EXPECT_TRUE(named) << why;
                }
                continue;
            }
            try {
                ModuleSets.LoadXml(file);
            } catch (const std::exception& e) {
                ++failed;
                ADD_FAILURE() << "refused: " << e.what();
                continue;
            }
            TModuleSet* set = ModuleSets.FindSetByAddress(SweepAddress(s.type));
            TModule* opened = set->FindByType(s.type);
            Open(set);
            Select(opened);
            EditAnother(page, s, &Type);
            try {
                page->SaveSelected();
            } catch (const std::exception& e) {
                ++failed;
                ADD_FAILURE() << "save failed: " << e.what();
                continue;
            }
            pugi::xml_document saved;
            ModuleSets.SaveXml(saved);
            std::string after = "(none)";
            for (pugi::xml_node item : saved.child("devices").children("item"))
                if (item.child("modbus_addr").text().as_int() == SweepAddress(s.type))
                    for (pugi::xml_node module : item.child("jek_modules").children("item"))
                        if (module.child("model").text().as_int() == opened->Model->ModelId)
                            after = module.child(tag.c_str()).text().get();
            if (after != text)
                ++failed;
            EXPECT_EQ(after, text) << "saved back otherwise";
        }
    }
    std::cout << "[ sweep    ] file: " << rows << " rows (" << refused << " refused as no register carries them), "
              << failed << " failed\n";
    EXPECT_GT(refused, 0);
}

// ---- every register a save writes

// The sets of the register sweep: one module of each editor's type; the measure module beside the
// command module whose output 1 its load shedding drives (on), whose outputs are interlocked with
// output 1 holding other times than output 2; a command module alone, not interlocked.
struct TSweptModule {
    int32_t type;
    uint8_t address;
};
constexpr TSweptModule kSweptModules[] = {{22, 1},  {30, 30}, {30, 17}, {31, 10}, {32, 11},
                                          {33, 12}, {37, 16}, {34, 13}, {44, 17}};

void BuildRegisterSweepSets(TModuleSets& project)
{
    for (auto types : {std::vector<int32_t>{22}, {30}, {44, 30}, {31}, {32}, {33}, {34}, {37}}) {
        uint8_t address = 0;
        for (const TSweptModule& m : kSweptModules)
            if (m.type == types[0] && (types.size() > 1 || m.address != 17))
                address = m.address;
        TModuleSet* set = AddSetOf(project, address, "Registers " + std::to_string(address), types, true);
        if (TModule* meter = set->FindByType(44)) {
            meter->FindVariable("Measure Ev1")->SetUInt(0x502A);
            meter->FindVariable("Options")->SetUInt(0x3400);
            meter->FindVariable("3P factor")->SetInt(1);
            TModule* command = set->FindByType(30);
            command->FindVariable("Map position 1")->SetUInt(0x5000);
            command->DipSwitches = 0;
            command->FindVariable("Options 2")->SetUInt(kOutputOptionInterlocked);
            command->FindVariable("Time 1")->SetFloat(1.0);
            command->FindVariable("Delay 1")->SetFloat(0.5);
            command->FindVariable("Time 2")->SetFloat(4000.0);
            command->FindVariable("Delay 2")->SetFloat(5000.0);
        }
    }
}

// What a row's variable may hold, read from a field or a file: a number's limits and beyond them,
// option words and codes with the bits next to the editor's, the measure's networks with supply
// bytes the editor does not give.
std::vector<double> RegisterProbes(TModule* m, const TModuleSetting& s, const TVariable& v)
{
    std::vector<double> probes;
    if (s.Kind == TSettingKind::Word)
        probes = {0x1100, 0x1101, 0x1102, 0x11FF, 0x3300, 0x3401, 0x3402};
    else if (v.ValueType() == kValueReal)
        probes = SweepValues(m, v);
    else if (s.Kind == TSettingKind::Number)
        probes = SweepValues(m, v);
    else
        probes = {0, 1, 2, 3, 4, 6, 8, 0x0F, 0x10, 0x81, 0x5000, 0x502A, 0x7FFF, 0xFFFF};
    std::vector<double> carried;
    for (double x : probes)
        if (!WordsOf(v, x).empty())
            carried.push_back(x);
    return carried;
}

// The edit of another setting than the probed one, as a user makes it; the variable it changes and
// the value that then holds, none for a name.
struct TOtherEdit {
    TModule* holder = nullptr;
    std::string variable;
    double value = 0;
};
TOtherEdit EditOtherThan(TModulesForm* page, TModule* m, const std::string& probed,
                         void (*Type)(TvgCustomTextBox*, const std::string&, bool))
{
    auto named = [page](const std::string& control) { return gui::FindObject(*page->vgScene, control); };
    auto typeInto = [&](const std::string& box, const std::string& var) -> TOtherEdit {
        auto* b = dynamic_cast<TvgCustomTextBox*>(named(box));
        EXPECT_NE(b, nullptr) << box;
        if (!b)
            return {};
        const double x = m->FindVariable(var)->AsFloat() == 7 ? 8 : 7;
        Type(b, std::to_string(int(x)), true);
        return {m, var, x};
    };
    switch (m->ModelType()) {
    case 22: Type(dynamic_cast<TvgCustomTextBox*>(named("Gi2NameTextBox")), "Pump", true); return {};
    case 30: Type(dynamic_cast<TvgCustomTextBox*>(named("Gc1NameTextBox")), "Fan", true); return {};
    case 33:
    case 37: Type(dynamic_cast<TvgCustomTextBox*>(named("Ccs1NameTextBox")), "Coil", true); return {};
    case 31:
        return probed.find("Open") != std::string::npos ? typeInto("BcCDelaySpinBox", "Delay Close")
                                                        : typeInto("BcODelaySpinBox", "Delay Open");
    case 32:
        return probed == "Time" ? typeInto("CcsDelaySpinBox", "Delay") : typeInto("CcsActivationTimeSpinBox", "Time");
    case 34: {
        const int input = probed.back() == '1' ? 2 : 1;
        auto* unit = dynamic_cast<TvgStringComboBox*>(named("Pc" + std::to_string(input) + "UnitComboBox"));
        const int index = unit->ItemIndex() == 1 ? 2 : 1;
        unit->SetItemIndex(index);
        return {m, "Unit " + std::to_string(input), double(index)};
    }
    default: {
        if (probed != "CT Ratio")
            return typeInto("MsCtRatioTextBox", "CT Ratio");
        auto* supply = dynamic_cast<TvgStringComboBox*>(named("MsSupplyComboBox"));
        const int index = 1 - std::max(0, supply->ItemIndex());
        supply->SetItemIndex(index);
        return {m, "Options", double((m->FindVariable("Options")->AsUInt() & 0xFF00) | uint32_t(index))};
    }
    }
}

// What a save of another setting leaves in a row's variable that held Read: what was read, but for
// what the editors' own steps ask of a whole option word.
double AfterOtherSave(const TModuleSetting& s, TModule* m, double read)
{
    if (s.Kind != TSettingKind::OptionBits && s.Kind != TSettingKind::Word)
        return read;
    const auto r = uint32_t(read);
    if (s.Tab == TModulesForm::kInputsTab)
        return r | kInputOptionSaved;  // set by every save
    if (s.Tab == TModulesForm::kOutputsTab && s.Kind == TSettingKind::OptionBits) {
        // Both interlock boxes show output 2's bit; interlocked, output 1 shows output 2's
        // settings and is kept as read.
        const uint32_t o2 = m->FindVariable("Options 2")->AsUInt();
        if (s.Name == "Options 2" || (o2 & kOutputOptionInterlocked))
            return r;
        return (r & ~kOutputOptionInterlocked) | (o2 & kOutputOptionInterlocked);
    }
    if (s.Kind == TSettingKind::Word)  // network and supply, the supply byte as the list's index
        return (r & kMeasureOptionNetwork) | ((r & kMeasureOptionSupply) == kSupplyDownstreamToUpstream ? 1 : 0);
    return read;
}

TModule* HolderOf(TModuleSet* set, TModule* edited, const TModuleSetting& s)
{
    return s.Holder == TSettingHolder::CommandModule ? set->FindByType(kModelTypeGenericCommand) : edited;
}

// Every register an editor's save writes, after a save of another setting (a name where the editor
// has one), holds what was read or what the user typed; the project file saved after it holds the
// same. The rows are the editors' settings table, so a setting added there is swept.
TEST_F(ModulesEditorsForm, ASaveOfOneSettingLeavesEveryOtherRegisterAsRead)
{
    testlocale::UserLocale locale("C");
    OfflineEditing = true;
    int rows = 0, failed = 0;
    for (const TSweptModule& swept : kSweptModules) {
        const int32_t type = swept.type;
        const int tab = TModulesForm::TabOfType(type);
        for (const TModuleSetting& s : ModuleSettings()) {
            if (s.Tab != tab)
                continue;
            Clear();
            BuildRegisterSweepSets(ModuleSets);
            TModuleSet* set = ModuleSets.FindSetByAddress(swept.address);
            TModule* edited = set->FindByType(type);
            ASSERT_NE(edited, nullptr) << type;
            TModule* holder = HolderOf(set, edited, s);
            if (!holder || !holder->FindVariable(std::string(s.Name)))
                continue;  // this type of the editor has no such setting
            const std::vector<double> probes = RegisterProbes(edited, s, *holder->FindVariable(std::string(s.Name)));
            for (const double x : probes) {
                ++rows;
                SCOPED_TRACE(std::string(s.Name) + " of type " + std::to_string(type) + " at " +
                             std::to_string(swept.address) + " = " + std::to_string(x));
                Clear();
                BuildRegisterSweepSets(ModuleSets);
                set = ModuleSets.FindSetByAddress(swept.address);
                edited = set->FindByType(type);
                holder = HolderOf(set, edited, s);
                TVariable& v = *holder->FindVariable(std::string(s.Name));
                if (v.ValueType() == kValueReal)
                    v.SetFloat(x);
                else
                    v.SetUInt(uint32_t(x));
                // What every row's variable holds before the save.
                struct TBefore {
                    const TModuleSetting* row;
                    TVariable* variable;
                    double value;
                };
                std::vector<TBefore> before;
                for (const TModuleSetting& r : ModuleSettings())
                    if (r.Tab == tab)
                        if (TModule* h = HolderOf(set, edited, r))
                            if (TVariable* w = h->FindVariable(std::string(r.Name)))
                                before.push_back({&r, w, w->AsFloat()});
                Open(set);
                Select(edited);
                const TOtherEdit other = EditOtherThan(page, edited, std::string(s.Name), &Type);
                try {
                    page->SaveSelected();
                } catch (const std::exception& e) {
                    ++failed;
                    ADD_FAILURE() << "save failed: " << e.what();
                    continue;
                }
                bool good = true;
                for (const TBefore& b : before) {
                    const bool edit = other.holder && b.variable == other.holder->FindVariable(other.variable);
                    const double expected =
                        edit ? other.value : AfterOtherSave(*b.row, HolderOf(set, edited, *b.row), b.value);
                    const double now = b.variable->AsFloat();
                    const double slack =
                        b.variable->ValueType() == kValueReal ? 1e-6 * std::max(1.0, std::fabs(expected)) : 0;
                    if (std::fabs(now - expected) > slack) {
                        good = false;
                        ADD_FAILURE() << b.row->Name << " holds " << now << ", not " << expected
                                      << (edit ? " (the edit)" : " (as read: " + std::to_string(b.value) + ")");
                    }
                }
                // The file saved after it holds the probed value as the save left it.
                pugi::xml_document file;
                ModuleSets.SaveXml(file);
                std::string text = "(none)";
                for (pugi::xml_node item : file.child("devices").children("item"))
                    if (item.child("modbus_addr").text().as_int() == set->Address)
                        for (pugi::xml_node module : item.child("jek_modules").children("item"))
                            if (module.child("model").text().as_int() == holder->Model->ModelId)
                                text = module.child(ProjectTag(std::string(s.Name)).c_str()).text().get();
                const bool edit = other.holder == holder && other.variable == s.Name;
                const std::string expectedText = FileText(v, edit ? other.value : AfterOtherSave(s, holder, x));
                if (text != expectedText) {
                    good = false;
                    ADD_FAILURE() << "the file holds " << text << ", not " << expectedText;
                }
                if (!good)
                    ++failed;
            }
        }
    }
    std::cout << "[ sweep    ] registers: " << rows << " rows, " << failed << " failed\n";
    EXPECT_GT(rows, 0) << "the editors' settings table is empty";
}

// Online against the field simulator: the live loop on the system clock serves the page's writes.
class ModulesOnlineForm : public ModulesEditorsForm {
protected:
    void SetUp() override
    {
        ModulesEditorsForm::SetUp();
        SetDefaultClock(nullptr);
    }
    void TearDown() override
    {
        if (ModuleSets.LoopRunning())
            ModuleSets.StopVariablesLoop();
        ModulesEditorsForm::TearDown();
    }
    struct Write {
        uint8_t slave;
        uint16_t address;
        uint16_t value;
    };
    // The register writes (functions 6 and 16, first register) the simulator answered, in order.
    static std::vector<Write> Writes(const std::vector<fieldsim::RequestRecord>& log)
    {
        std::vector<Write> w;
        for (const auto& r : log) {
            if (r.failed || r.request.size() < 6)
                continue;
            const uint16_t address = uint16_t(r.request[2] << 8 | r.request[3]);
            if (r.function == 6)
                w.push_back({r.slave, address, uint16_t(r.request[4] << 8 | r.request[5])});
            else if (r.function == 16 && r.request.size() >= 9)
                w.push_back({r.slave, address, uint16_t(r.request[7] << 8 | r.request[8])});
        }
        return w;
    }
    // Holding registers of the simulated field, asked directly (not through the program's client).
    static std::vector<uint16_t> Holding(fieldsim::FieldSimulator& sim, uint8_t slave, uint16_t start, uint16_t count)
    {
        // Read past the line: the test's look must not take the program's place on it.
        return sim.HoldingRegisters(slave, start, count);
    }
    void Open(TModuleSet* set)
    {
        page->Load(set, true);
        page->OnShow(page);
        Rest();
    }
    // Save as the user presses it: the edits must have enabled it.
    void ClickSave()
    {
        ASSERT_TRUE(Named<TvgPathButton>("SaveButton")->Enabled()) << "no edit enabled Save";
        Click(Named<TvgPathButton>("SaveButton"));
        EXPECT_EQ(pageframe::Hint(*page), "Module saved");
        // A hint still showing would not be shown anew by the next save.
        page->ShowHint("", false);
    }
};

TEST_F(ModulesOnlineForm, ASetInErrorLeavesOnlyTheTimeOfAnImpulsiveOutput)
{
    FieldBench bench("editors.json");
    AddSetOf(ModuleSets, 1, "Inputs", {22}, true);  // walked by the loop, which so serves the page's writes
    // Not walked: the statuses stay as the test sets them.
    TModuleSet board;
    board.Project = &ModuleSets;
    board.Address = 17;
    board.Name = "Board";
    for (int32_t type : {30, 33}) {
        auto m = std::make_unique<TModule>();
        m->InitFromModel(ModuleModels.FindByType(type), true);
        board.AddModule(std::move(m));
    }
    TModule* outputs = board.FindByType(30);
    TModule* contactor = board.FindByType(33);
    V(contactor, "Contacts").SetInt(2);
    V(outputs, "Options 1").SetUInt(0x00);  // N.O., Impulsive
    V(outputs, "Options 2").SetUInt(0x02);  // Maintained
    V(outputs, "Time 1").SetFloat(2.5);
    V(outputs, "Delay 1").SetFloat(1);
    outputs->CommStatus = 2;
    ASSERT_TRUE(ModuleSets.VariablesLoop({.Start = true, .Port = Preferences.ComPort}));
    Open(&board);
    Select(outputs);
    Click(Named<TvgButton>("AdvancedButton"));
    for (const std::string g : {"Gc1", "Gc2"}) {
        EXPECT_FALSE(Named<TvgRadioButton>(g + "NormalStateOpenRadioButton")->Enabled());
        EXPECT_FALSE(Named<TvgRadioButton>(g + "NormalStateClosedRadioButton")->Enabled());
        EXPECT_FALSE(Named<TvgStringComboBox>(g + "ActivationComboBox")->Enabled());
        EXPECT_FALSE(Named<TvgCheckBox>(g + "InterlockedCheckBox")->Enabled());
        EXPECT_FALSE(Named<TvgSpinBox>(g + "DelaySpinBox")->Enabled());
    }
    EXPECT_TRUE(Named<TvgSpinBox>("Gc1ActivationTimeSpinBox")->Enabled()) << "an impulsive output keeps its time";
    EXPECT_FALSE(Named<TvgSpinBox>("Gc2ActivationTimeSpinBox")->Enabled()) << "a maintained one has none";
    Type(Named<TvgSpinBox>("Gc1ActivationTimeSpinBox"), "4");
    bench.Simulator().ClearLog();
    Click(Named<TvgPathButton>("SaveButton"));
    EXPECT_EQ(pageframe::Hint(*page), "Module saved");
    const std::vector<Write> w = Writes(bench.Simulator().Log());
    auto at = [&](uint16_t address) {
        return std::count_if(w.begin(), w.end(), [&](const Write& x) { return x.slave == 17 && x.address == address; });
    };
    EXPECT_EQ(at(0x1102), 1) << "Time 1, its box enabled";
    EXPECT_EQ(Holding(bench.Simulator(), 17, 0x1102, 1).at(0), 40);
    EXPECT_EQ(at(0x1103), 0) << "Delay 1, its box disabled";
    EXPECT_DOUBLE_EQ(V(outputs, "Delay 1").AsFloat(), 1.0) << "kept in the project";
    EXPECT_TRUE(V(outputs, "Delay 1").Valid);

    // The contactor of the same set: no contact tab and neither button can be used.
    Select(contactor);
    for (int c = 1; c <= 4; ++c)
        EXPECT_FALSE(Named<TvgTabItem>("CcsContact" + std::to_string(c) + "TabItem")->Enabled()) << c;
    EXPECT_FALSE(Named<TvgButton>("CcsContactRemoveButton")->Enabled());
    EXPECT_FALSE(Named<TvgButton>("CcsContactAddButton")->Enabled());
}

// Read from the field, a setting's value the editor would not give survives the save of another
// setting: the module's registers keep it and no write reaches them.
TEST_F(ModulesOnlineForm, ValuesTheEditorWouldNotGiveSurviveASaveOfAnotherSetting)
{
    testlocale::UserLocale locale("C");
    FieldBench bench("editors.json");
    fieldsim::FieldSimulator& sim = bench.Simulator();
    AddSetOf(ModuleSets, 1, "Inputs", {22}, true);  // walked by the loop, which so serves the page's writes
    std::vector<std::unique_ptr<TModuleSet>> unwalked;
    BuildSweepSets(ModuleSets, &unwalked);
    std::vector<TModuleSet*> sets;
    for (auto& u : unwalked)
        sets.push_back(u.get());
    // The field as the project has it, load shedding on.
    for (TModuleSet* set : sets)
        for (auto& m : set->Modules)
            for (const char* name : {"Measure Ev1", "Map position 1", "Options"})
                if (TVariable* v = m->FindVariable(name); v && v->Valid) {
                    ASSERT_TRUE(
                        sim.SetHoldingRegisters(set->Address, v->Descriptor->Register, WordsOf(*v, v->AsFloat())));
                }
    ASSERT_TRUE(ModuleSets.VariablesLoop({.Start = true, .Port = Preferences.ComPort}));
    int rows = 0, failed = 0;
    TModuleSet* shown = nullptr;
    for (const TSweepSetting& s : SweepSettings()) {
        TModuleSet* set = SetOfType(sets, s.type);
        TModule* m = set->FindByType(s.type);
        TVariable& v = *m->FindVariable(s.name);
        const uint16_t reg = v.Descriptor->Register;
        for (double x : SweepValues(m, v)) {
            const std::vector<uint16_t> words = WordsOf(v, x);
            if (words.empty())
                continue;  // no field holds it
            ++rows;
            SCOPED_TRACE(std::string(s.name) + " of type " + std::to_string(s.type) + " = " + FileText(v, x));
            ASSERT_TRUE(sim.SetHoldingRegisters(set->Address, reg, words));
            ReadFromField(sim, m, set->Address);
            ASSERT_TRUE(v.Valid);
            if (set != shown)
                Open(set);
            shown = set;
            Select(m);
            EditAnother(page, s, &Type);
            sim.ClearLog();
            ClickSave();
            const std::vector<Write> w = Writes(sim.Log());
            const bool written = std::any_of(w.begin(), w.end(), [&](const Write& x) {
                return x.slave == set->Address && x.address >= reg && x.address < reg + words.size();
            });
            // Written again as it is (a value in the editor's range is stored by every save) or not at all.
            const bool kept = Holding(sim, set->Address, reg, uint16_t(words.size())) == words;
            if (!kept)
                ++failed;
            EXPECT_TRUE(kept) << "the field holds " << Holding(sim, set->Address, reg, 1).at(0) << ", not " << words[0]
                              << (written ? " (written)" : "");
            EXPECT_FALSE(w.empty()) << "the other setting was written";
        }
    }
    std::cout << "[ sweep    ] field: " << rows << " rows, " << failed << " failed\n";
}

// Read from the field, the option words of the outputs (interlocked, output 1 with other times than
// output 2) and of the contacts, with bits beside the editor's, survive a save of a name: the
// module's registers hold what was read, or what the editor's steps ask of their bits.
TEST_F(ModulesOnlineForm, OptionWordsReadFromTheFieldSurviveASaveOfAName)
{
    testlocale::UserLocale locale("C");
    FieldBench bench("editors.json");
    fieldsim::FieldSimulator& sim = bench.Simulator();
    AddSetOf(ModuleSets, 1, "Inputs", {22}, true);  // walked by the loop, which so serves the page's writes
    std::vector<std::unique_ptr<TModuleSet>> unwalked;
    BuildSweepSets(ModuleSets, &unwalked);
    std::vector<TModuleSet*> sets;
    for (auto& u : unwalked)
        sets.push_back(u.get());
    for (TModuleSet* set : sets)
        for (auto& m : set->Modules)
            for (const char* name : {"Measure Ev1", "Map position 1", "Options"})
                if (TVariable* v = m->FindVariable(name); v && v->Valid)
                    ASSERT_TRUE(
                        sim.SetHoldingRegisters(set->Address, v->Descriptor->Register, WordsOf(*v, v->AsFloat())));
    TModule* outputs = SetOfType(sets, 30)->FindByType(30);
    const struct {
        const char* name;
        uint16_t word;
    } base[] = {
        {"Options 2", kOutputOptionInterlocked}, {"Time 1", 10}, {"Delay 1", 5}, {"Time 2", 40000}, {"Delay 2", 50000}};
    for (const auto& b : base)
        ASSERT_TRUE(sim.SetHoldingRegisters(17, V(outputs, b.name).Descriptor->Register, {b.word}));
    ASSERT_TRUE(ModuleSets.VariablesLoop({.Start = true, .Port = Preferences.ComPort}));
    int rows = 0, failed = 0;
    TModuleSet* shown = nullptr;
    for (const int32_t type : {30, 33}) {
        TModuleSet* set = SetOfType(sets, type);
        TModule* m = set->FindByType(type);
        const int tab = TModulesForm::TabOfType(type);
        for (const TModuleSetting& s : ModuleSettings()) {
            TVariable* probed =
                s.Tab == tab && s.Kind == TSettingKind::OptionBits ? m->FindVariable(std::string(s.Name)) : nullptr;
            if (!probed)
                continue;
            const std::vector<uint16_t> before = Holding(sim, set->Address, probed->Descriptor->Register, 1);
            for (const uint16_t x : {0x03, 0x0F, 0x10, 0x81, 0xFFFF}) {
                ++rows;
                SCOPED_TRACE(std::string(s.Name) + " of type " + std::to_string(type) + " = " + std::to_string(x));
                ASSERT_TRUE(sim.SetHoldingRegisters(set->Address, probed->Descriptor->Register, {x}));
                ReadFromField(sim, m, set->Address);
                struct TRead {
                    const TModuleSetting* row;
                    TVariable* variable;
                    std::vector<uint16_t> words;
                };
                std::vector<TRead> read;
                for (const TModuleSetting& r : ModuleSettings())
                    if (r.Tab == tab)
                        if (TVariable* w = m->FindVariable(std::string(r.Name)))
                            read.push_back({&r, w, Holding(sim, set->Address, w->Descriptor->Register, 1)});
                if (set != shown)
                    Open(set);
                shown = set;
                Select(m);
                Type(Named<TvgTextBox>(type == 30 ? "Gc2NameTextBox" : "Ccs1NameTextBox"), "Name " + std::to_string(x));
                ClickSave();
                for (const TRead& r : read) {
                    const uint16_t held = Holding(sim, set->Address, r.variable->Descriptor->Register, 1).at(0);
                    const bool option = r.row->Kind == TSettingKind::OptionBits;
                    const uint16_t expected =
                        option ? uint16_t(AfterOtherSave(*r.row, m, r.words.at(0))) : r.words.at(0);
                    if (held != expected) {
                        ++failed;
                        ADD_FAILURE() << r.row->Name << ": the field holds " << held << ", not " << expected;
                    }
                }
            }
            ASSERT_TRUE(sim.SetHoldingRegisters(set->Address, probed->Descriptor->Register, before));
        }
    }
    std::cout << "[ sweep    ] option words in the field: " << rows << " rows, " << failed << " failed\n";
}

TEST_F(ModulesOnlineForm, ValuesNeverReadAreWrittenOnlyWhenChanged)
{
    FieldBench bench("editors.json");
    AddSetOf(ModuleSets, 1, "Inputs", {22}, true);
    std::vector<std::unique_ptr<TModuleSet>> unwalked;
    // Values the test gives a variable mark it read; the unread ones are marked again after.
    auto setOf = [&](uint8_t address, std::initializer_list<int32_t> types, std::initializer_list<const char*> unread) {
        auto set = std::make_unique<TModuleSet>();
        set->Project = &ModuleSets;
        set->Address = address;
        set->Name = "Unread " + std::to_string(address);
        for (int32_t t : types) {
            auto m = std::make_unique<TModule>();
            m->InitFromModel(ModuleModels.FindByType(t), true);
            for (auto& v : m->Variables)
                v->Valid = std::none_of(unread.begin(), unread.end(), [&](const char* n) { return v->Name() == n; });
            m->CommStatus = 1;  // the module answers; these values were not read yet
            set->AddModule(std::move(m));
        }
        unwalked.push_back(std::move(set));
        return unwalked.back().get();
    };
    auto writesAt = [&](uint8_t slave, uint16_t address) {
        const std::vector<Write> w = Writes(bench.Simulator().Log());
        return std::count_if(w.begin(), w.end(),
                             [&](const Write& x) { return x.slave == slave && x.address == address; });
    };
    ASSERT_TRUE(ModuleSets.VariablesLoop({.Start = true, .Port = Preferences.ComPort}));

    // The breaker with "Time Close" never read: its box keeps what it showed before and is off.
    TModuleSet* breakerSet = setOf(10, {31}, {"Time Close"});
    TModule* breaker = breakerSet->Modules[0].get();
    V(breaker, "Time Close").SetFloat(2.0);
    V(breaker, "Time Close").Valid = false;
    Named<TvgSpinBox>("BcCActivationTimeSpinBox")->SetValue(9.9f);
    Open(breakerSet);
    Select(breaker);
    EXPECT_FALSE(Named<TvgSpinBox>("BcCActivationTimeSpinBox")->Enabled());
    Click(Named<TvgButton>("AdvancedButton"));
    Type(Named<TvgSpinBox>("BcODelaySpinBox"), "4");
    bench.Simulator().ClearLog();
    ClickSave();
    EXPECT_EQ(writesAt(10, 0x4802), 1) << "Delay Open, changed";
    EXPECT_EQ(writesAt(10, 0x4805), 1) << "Delay Close, read";
    EXPECT_EQ(writesAt(10, 0x4804), 0) << "Time Close, never read";
    EXPECT_DOUBLE_EQ(V(breaker, "Time Close").AsFloat(), 2.0) << "nor put into the project";
    EXPECT_FALSE(V(breaker, "Time Close").Valid);

    // The contactor's count never read: left alone nothing is written (it would set the field's
    // three contacts to the project's one); one more contact writes the count.
    TModuleSet* contactorSet = setOf(12, {33}, {"Contacts"});
    TModule* contactor = contactorSet->Modules[0].get();
    V(contactor, "Contacts").SetInt(1);
    V(contactor, "Contacts").Valid = false;
    Open(contactorSet);
    Select(contactor);
    Click(Named<TvgButton>("AdvancedButton"));
    Type(Named<TvgSpinBox>("CcsDelaySpinBox"), "3");
    bench.Simulator().ClearLog();
    ClickSave();
    EXPECT_EQ(writesAt(12, 0x4902), 1) << "Delay, changed";
    EXPECT_EQ(writesAt(12, 0x4100), 0) << "Contacts, never read and left alone";
    EXPECT_EQ(Holding(bench.Simulator(), 12, 0x4100, 1).at(0), 3);
    EXPECT_EQ(V(contactor, "Contacts").AsInt(), 1);
    Click(Named<TvgButton>("CcsContactAddButton"));
    bench.Simulator().ClearLog();
    ClickSave();
    EXPECT_EQ(writesAt(12, 0x4100), 1) << "the count the user changed";
    EXPECT_EQ(Holding(bench.Simulator(), 12, 0x4100, 1).at(0), 2);
    EXPECT_EQ(V(contactor, "Contacts").AsInt(), 2);

    // Load shedding on (its measure and map read) with threshold, delay and hysteresis never read:
    // the boxes keep another module's values, which must not reach this one.
    TModuleSet* boardSet = setOf(17, {44, 30}, {"Threshold Ev1", "Delay Ev1", "Hysteresis Ev1"});
    TModule* meter = boardSet->FindByType(44);
    V(meter, "Measure Ev1").SetUInt(0x502A);
    V(boardSet->FindByType(30), "Map position 1").SetUInt(0x5000);
    V(meter, "Threshold Ev1").SetFloat(300);
    V(meter, "Delay Ev1").SetFloat(2);
    V(meter, "Hysteresis Ev1").SetFloat(1.5);
    for (const char* n : {"Threshold Ev1", "Delay Ev1", "Hysteresis Ev1"})
        V(meter, n).Valid = false;
    Named<TvgTextBox>("LsThresholdTextBox")->SetText("99.00");
    Named<TvgSpinBox>("LsDelaySpinBox")->SetValue(9);
    Named<TvgSpinBox>("LsHysteresisSpinBox")->SetValue(9);
    Open(boardSet);
    Select(meter);
    ASSERT_TRUE(Named<TvgLayout>("LoadSheddingDataLayout")->Visible()) << "load shedding is on";
    Click(Named<TvgButton>("AdvancedButton"));
    Type(Named<TvgTextBox>("MsCtRatioTextBox"), "300");
    bench.Simulator().ClearLog();
    ClickSave();
    EXPECT_EQ(writesAt(17, 0x5001), 1) << "CT Ratio, changed";
    EXPECT_EQ(writesAt(17, 0x500D), 0) << "Measure Ev1, read and left alone";
    for (uint16_t a : {0x500E, 0x5010, 0x5011})
        EXPECT_EQ(writesAt(17, a), 0) << std::hex << a << ": never read";
    EXPECT_DOUBLE_EQ(V(meter, "Threshold Ev1").AsFloat(), 300);
    EXPECT_DOUBLE_EQ(V(meter, "Delay Ev1").AsFloat(), 2);
    EXPECT_DOUBLE_EQ(V(meter, "Hysteresis Ev1").AsFloat(), 1.5);
    Click(Named<TvgButton>("SettingsButton"));
    Type(Named<TvgSpinBox>("LsDelaySpinBox"), "7");
    bench.Simulator().ClearLog();
    ClickSave();
    EXPECT_EQ(writesAt(17, 0x5010), 1) << "the delay the user changed";
    EXPECT_EQ(Holding(bench.Simulator(), 17, 0x5010, 1).at(0), 7);
    for (uint16_t a : {0x500E, 0x5011})
        EXPECT_EQ(writesAt(17, a), 0) << std::hex << a << ": still never read";

    // The threshold read but its "3P factor" not (its block is optional): the factor counts as 1, so
    // the box shows and keeps the module's raw value; load shedding is never on without a threshold.
    TModuleSet* scaledSet = setOf(17, {44, 30}, {"3P factor"});
    TModule* scaled = scaledSet->FindByType(44);
    V(scaled, "Measure Ev1").SetUInt(0x502A);
    V(scaledSet->FindByType(30), "Map position 1").SetUInt(0x5000);
    V(scaled, "Threshold Ev1").SetFloat(400);
    V(scaled, "3P factor").SetInt(10);
    V(scaled, "3P factor").Valid = false;
    Open(scaledSet);
    Select(scaled);
    ASSERT_TRUE(Named<TvgLayout>("LoadSheddingDataLayout")->Visible());
    EXPECT_EQ(Named<TvgTextBox>("LsThresholdTextBox")->Text(), "400.00");
    EXPECT_TRUE(Named<TvgTextBox>("LsThresholdTextBox")->Enabled());
    Type(Named<TvgSpinBox>("LsDelaySpinBox"), "5");
    bench.Simulator().ClearLog();
    ClickSave();
    EXPECT_EQ(writesAt(17, 0x5010), 1) << "the delay the user changed";
    EXPECT_DOUBLE_EQ(V(scaled, "Threshold Ev1").AsFloat(), 400) << "the raw value kept";
    // Once the factor is read the threshold shows in kW and can be typed again.
    V(scaled, "3P factor").Valid = true;
    Select(scaled);
    EXPECT_TRUE(Named<TvgTextBox>("LsThresholdTextBox")->Enabled());
    EXPECT_EQ(Named<TvgTextBox>("LsThresholdTextBox")->Text(), "40.00");
}

}  // namespace
