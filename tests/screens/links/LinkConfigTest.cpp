// The link editor offline, over modules built in the project: which modules and entities it offers,
// refused choices, LED requests, what each entity loads, the measure lists and the threshold's
// scaling under two locales, the write table of Save, and DeleteLink's resets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "../../model/ProjectModels.h"
#include "Clock.h"
#include "Hands.h"
#include "LinkConfigDriver.h"
#include "LinkConfigForm.h"
#include "LocaleFolder.h"
#include "MainForm.h"
#include "MenuForm.h"
#include "Module.h"
#include "ModuleModels.h"
#include "ModuleSets.h"
#include "NumberLocale.h"
#include "PageFrame.h"
#include "SceneDriver.h"
#include "Screens.h"
#include "ShellApp.h"
#include "ShellFixture.h"
#include "Variable.h"
#include "vg_animation.h"
#include "vg_boxes.h"
#include "vg_buttons.h"
#include "vg_combos.h"
#include "vg_layouts.h"
#include "vg_messagepopup.h"
#include "vg_resources.h"
#include "vg_spinbox.h"
#include "vg_tabs.h"
#include "vg_text_controls.h"
#include "vg_textbox.h"

namespace {

using hands::V;

// The editor on screen in the program, over modules built in the project: what the tests do to it
// goes through the display as a person's clicks and keys; what they read are its controls.
class LinkEditor : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        if (HasFatalFailure())
            return;
        RegisterScreens();
        Start({"-nosplash"});
        WaitForMenu();
        // The program's own model table beside the fixtures': every measure model type.
        std::string missing = "Type;ModelId;Name;ObjectCode;PickerOrder;Firmware\n";
        std::istringstream table(ReadText(JEK_SOURCE_DIR "/resources/bundle/modeltable.txt"));
        std::string line;
        for (std::getline(table, line); std::getline(table, line);)
            if (!line.empty() && !ModuleModels.FindByType(std::atoi(line.c_str())))
                missing += line + "\n";
        const auto problems = ModuleModels.Load(missing);
        ASSERT_TRUE(problems.empty()) << problems.front();
        page = LinkConfigForm;
        ASSERT_NE(page, nullptr);
        ui = std::make_unique<TLinkConfigDriver>(page);
    }
    void TearDown() override
    {
        if (ModuleSets.LoopRunning())
            ModuleSets.StopVariablesLoop();
        ShellFixture::TearDown();
        ResetScreenSlots();
        OfflineEditing = false;
    }
    // Every measure entry of every model saved and reopened takes its time under the sanitizers.
    int WatchdogSeconds() const override { return 900; }

    // A module of the model type with an identity of its own, as the links name their modules by it.
    static TModule* Add(TModuleSet* set, int32_t type, uint32_t id = 0)
    {
        TModule* m = AddModuleOf(set, type, true);
        m->IdLow = id;
        m->IdHigh = 0x2000;
        return m;
    }
    static TModulesLink* AddLink(TModule* trigger, TModule* action, int32_t te, int32_t ae, uint8_t alarm = 0)
    {
        auto l = std::make_unique<TModulesLink>();
        l->Trigger = trigger;
        l->Action = action;
        l->TriggerEntity = te;
        l->ActionEntity = ae;
        l->HasAction = action ? 1 : 0;
        l->Alarm = alarm;
        return ModuleSets.AddLink(std::move(l));
    }
    static std::string ReadText(const char* path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // The editor opened as the links page opens it.
    void Open(TModulesLink* link = nullptr)
    {
        if (MainForm->CurrentPage == page)
            MainForm->ShowMenu();
        PageCalls.EditLink(link, false);
        gui::Settle();
    }
    void Leave() { MainForm->ShowMenu(); }
    static std::vector<std::string> Texts(TvgStringComboBox* c)
    {
        std::vector<std::string> t;
        for (int i = 0; i < c->Items().Count(); ++i)
            t.push_back(c->Items().Get(i));
        return t;
    }
    static int IndexOf(TvgStringComboBox* c, const void* object)
    {
        return c->Items().IndexOfObject(const_cast<void*>(object));
    }
    static int IndexOfCode(TvgStringComboBox* c, int code) { return TLinkConfigDriver::IndexOfCode(c, code); }

    // ---- a person's hands
    TvgCustomScene& Scene() { return *page->vgScene; }
    // A number as a person types it under the user's locale.
    static std::string Number(double v)
    {
        char text[32];
        std::snprintf(text, sizeof text, "%g", v);
        std::string t = text;
        std::replace(t.begin(), t.end(), '.', UserDecimalSeparator()[0]);
        return t;
    }
    void Choose(TModule* trigger, int triggerCode, TModule* action, int actionCode)
    {
        ASSERT_TRUE(ui->Choose(trigger, triggerCode, action, actionCode));
    }
    testing::AssertionResult Pick(TvgStringComboBox* combo, int index, int expected = -2)
    {
        return hands::Pick(Scene(), combo->Name(), index, expected);
    }
    testing::AssertionResult PickModule(TvgStringComboBox* combo, const TModule* module, int expected = -2)
    {
        return Pick(combo, IndexOf(combo, module), expected);
    }
    testing::AssertionResult PickCode(TvgStringComboBox* combo, int code)
    {
        return Pick(combo, IndexOfCode(combo, code));
    }
    testing::AssertionResult Click(const TvgObject* control) { return hands::Click(Scene(), control->Name()); }
    testing::AssertionResult Check(const TvgCheckBox* box, bool checked)
    {
        return hands::Check(Scene(), box->Name(), checked);
    }
    testing::AssertionResult Type(const TvgObject* box, const std::string& text)
    {
        return hands::Type(Scene(), box->Name(), text);
    }
    // The trigger module chosen again, as a person makes the page read its event anew: another
    // module, then this one.
    testing::AssertionResult ChooseTriggerAgain(const TModule* other)
    {
        const TModule* module = page->SelectedTriggerModule();
        if (auto r = PickModule(ui->TriggerModuleComboBox, other); !r)
            return r;
        return PickModule(ui->TriggerModuleComboBox, module);
    }
    // Save as a person clicks it: the button shown enabled, the click through the display.
    testing::AssertionResult Save()
    {
        if (!ui->SaveButton->Enabled())
            return testing::AssertionFailure() << "Save is shown disabled";
        return Click(ui->SaveButton);
    }

    TLinkConfigForm* page = nullptr;
    std::unique_ptr<TLinkConfigDriver> ui;  // the page's private controls, read
};

TEST_F(LinkEditor, ListsEligibleModulesUnderBoldSetHeadersAndKeepsLimits)
{
    TModuleSet* a = AddSetOf(ModuleSets, 1, "Board");
    TModule* inputs = Add(a, 22, 1);
    TModule* output = Add(a, 30, 2);
    TModule* meter = Add(a, 44, 3);
    TModuleSet* b = AddSetOf(ModuleSets, 2, "Feeder");
    TModule* breaker = Add(b, 23, 4);
    TModule* command = Add(b, 31, 5);
    AddSetOf(ModuleSets, 3, "Empty");
    Add(AddSetOf(ModuleSets, 4, "Counters"), 34, 6);  // neither trigger nor action: no header either
    Open();
    EXPECT_EQ(Texts(ui->TriggerModuleComboBox),
              (std::vector<std::string>{"\u25BC Board", inputs->DisplayName(), meter->DisplayName(), "\u25BC Feeder",
                                        breaker->DisplayName()}));
    EXPECT_EQ(Texts(ui->ActionModuleComboBox),
              (std::vector<std::string>{"\u25BC Board", inputs->DisplayName(), output->DisplayName(), "\u25BC Feeder",
                                        command->DisplayName()}));
    auto* header = dynamic_cast<TvgListBoxItem*>(ui->TriggerModuleComboBox->ListBox()->GetItem(0));
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->Font().Style() & vgFontBold, vgFontBold);
    EXPECT_TRUE(ui->TriggerModuleComboBox->Enabled());
    EXPECT_FALSE(ui->TriggerEntityComboBox->Enabled());
    EXPECT_FALSE(ui->SaveButton->Enabled());
    EXPECT_FALSE(ui->DeleteButton->Enabled());
    EXPECT_TRUE(OfflineEditing);
    EXPECT_FALSE(pageframe::Part<TvgPathPanel>(*page, "OnlineIconPanel")->Visible());

    // Limits: alarm bytes summed over a module's links, and any link with an action when strict.
    struct Case {
        TModule* module;
        int alarms;
        bool expected;
    };
    for (const Case& c : {Case{inputs, 2, true}, Case{inputs, 3, false}, Case{meter, 9, true}, Case{meter, 10, false},
                          Case{breaker, 0, true}, Case{breaker, 1, false}}) {
        ModuleSets.ClearLinks();
        for (int k = 0; k < c.alarms; ++k)
            AddLink(c.module, nullptr, 1, 0, 1);
        EXPECT_EQ(page->CanBeTrigger(c.module, true), c.expected) << c.module->ModelType() << " with " << c.alarms;
    }
    ModuleSets.ClearLinks();
    TModulesLink* used = AddLink(breaker, command, 1, 1);
    EXPECT_FALSE(page->CanBeTrigger(breaker, true));
    EXPECT_TRUE(page->CanBeTrigger(breaker, false));
    EXPECT_FALSE(page->CanBeAction(command));
    Open();
    EXPECT_EQ(IndexOf(ui->TriggerModuleComboBox, breaker), -1);
    EXPECT_EQ(IndexOf(ui->ActionModuleComboBox, command), -1);
    // The link's own modules are always offered on their sides.
    Open(used);
    EXPECT_EQ(page->SelectedTriggerModule(), breaker);
    EXPECT_EQ(page->SelectedActionModule(), command);
    EXPECT_FALSE(ui->TriggerModuleComboBox->Enabled());
    EXPECT_TRUE(ui->DeleteButton->Enabled());
    EXPECT_FALSE(ui->TestButton->Enabled()) << "offline";
}

TEST_F(LinkEditor, RefusedChoicesGoBackAndLedRequestsQueue)
{
    TModuleSet* a = AddSetOf(ModuleSets, 1, "Board");
    TModule* inputs = Add(a, 22, 1);
    TModule* inputs2 = Add(a, 22, 2);
    TModule* output = Add(a, 30, 3);
    Add(a, 22, 4);
    TModule* output2 = Add(a, 30, 5);
    Open();
    EXPECT_TRUE(PickModule(ui->TriggerModuleComboBox, inputs));
    ASSERT_EQ(ui->TriggerModuleComboBox->ItemIndex(), 1);
    // A set header after the page is shown is refused.
    EXPECT_TRUE(Pick(ui->TriggerModuleComboBox, 0, 1));
    // Inputs cannot drive inputs: the action choice goes back.
    EXPECT_TRUE(PickModule(ui->ActionModuleComboBox, inputs2, -1));
    EXPECT_TRUE(PickModule(ui->ActionModuleComboBox, output));
    EXPECT_EQ(page->SelectedActionModule(), output);
    // The closed action box stepped by keys passes over the modules the editor refuses (inputs drive
    // no inputs) as it passes over the set's header, instead of stopping before them.
    TWindow& w = *MainForm->Window();
    for (int tabs = 0; tabs < 30 && Scene().GetFocused() != ui->ActionModuleComboBox; ++tabs)
        gui::PressKey(w, vk::Tab);
    ASSERT_EQ(Scene().GetFocused(), ui->ActionModuleComboBox);
    const struct {
        uint16_t key;
        const char* name;
        TModule* after;
    } steps[] = {{vk::Down, "Down", output2},
                 {vk::Up, "Up", output},
                 {vk::End, "End", output2},
                 {vk::Home, "Home", output},
                 {vk::Up, "Up", output}};
    for (const auto& step : steps) {
        gui::PressKey(w, step.key);
        EXPECT_EQ(page->SelectedActionModule(), step.after) << step.name;
        EXPECT_FALSE(ui->ActionModuleComboBox->DropDownShown()) << step.name;
    }

    // LED: each click asks for the state the box turns to; another module unchecks it without a
    // request.
    inputs->Requests.Clear();
    EXPECT_TRUE(Check(ui->TriggerModuleLightCheckBox, true));
    EXPECT_TRUE(Check(ui->TriggerModuleLightCheckBox, false));
    EXPECT_TRUE(Check(ui->TriggerModuleLightCheckBox, true));
    // Space and Enter on the box ask as a click does.
    ui->TriggerModuleLightCheckBox->SetFocus();
    gui::PressKey(w, vk::Space);
    EXPECT_FALSE(ui->TriggerModuleLightCheckBox->IsChecked());
    gui::PressKey(w, vk::Return);
    EXPECT_TRUE(ui->TriggerModuleLightCheckBox->IsChecked());
    for (TExtCommRequest expected : {reqLedOn, reqLedOff, reqLedOn, reqLedOff, reqLedOn}) {
        TExtCommRequest r;
        ASSERT_TRUE(inputs->Requests.Take(r));
        EXPECT_EQ(r, expected);
    }
    EXPECT_TRUE(PickModule(ui->TriggerModuleComboBox, inputs2));
    EXPECT_FALSE(ui->TriggerModuleLightCheckBox->IsChecked());
    EXPECT_TRUE(inputs2->Requests.Empty());

    // The frame's row: an edit makes Back ask; No stays with the edit, Yes leaves for Home.
    ASSERT_TRUE(ui->Unsaved());
    OnDialog([&](TvgMessagePopup* popup) { EXPECT_TRUE(gui::ClickObject(*PopupScene(popup), "NoButton")); });
    EXPECT_TRUE(hands::Click(Scene(), "BackButton"));
    EXPECT_EQ(MainForm->CurrentPage, page);
    EXPECT_TRUE(ui->Unsaved());
    OnDialog([&](TvgMessagePopup* popup) { EXPECT_TRUE(gui::ClickObject(*PopupScene(popup), "YesButton")); });
    EXPECT_TRUE(hands::Click(Scene(), "HomeButton"));
    EXPECT_EQ(MainForm->CurrentPage, MenuForm);
    EXPECT_FALSE(ui->HoldsNewLink()) << "the unsaved new link went with the page";
}

TEST_F(LinkEditor, EntityListsAndWhatEachEntityLoads)
{
    TModuleSet* a = AddSetOf(ModuleSets, 1, "Board");
    TModule* inputs = Add(a, 22, 1);
    TModule* output = Add(a, 30, 2);
    TModule* command = Add(a, 31, 3);
    TModule* contacts = Add(a, 33, 4);
    TModule* breaker1011 = Add(AddSetOf(ModuleSets, 2, "Breaker"), 1011, 5);
    TModule* other = Add(a, 30, 6);
    TModule* other2 = Add(a, 30, 7);
    // Editing the link on input 1: input 2 is taken by another link with an action, input 3 only by
    // an alarm.
    TModulesLink* own = AddLink(inputs, other, 1, 1);
    AddLink(inputs, other2, 2, 1);
    AddLink(inputs, nullptr, 3, 0, 1);
    V(inputs, "Options 1").SetUInt(0x07);  // OFF, alarm, alarm state OFF
    V(inputs, "Alarm time 1").SetFloat(2.5);
    inputs->Labels["Event 1 Tag"] = "Door open";
    V(output, "Options 1").SetUInt(0x02 | 0x08 | 0x01);  // N.C., interlocked, maintained
    V(output, "Time 1").SetFloat(3);
    V(contacts, "Contacts").SetUInt(9);  // more than a module has
    Open(own);

    ASSERT_EQ(page->SelectedTriggerModule(), inputs);
    EXPECT_EQ(TLinkConfigDriver::EntityCodes(ui->TriggerEntityComboBox), (std::vector<int32_t>{1, 3}));
    EXPECT_TRUE(ui->GiTriggerActiveStateOffRadioButton->IsChecked());
    EXPECT_TRUE(ui->AlarmCheckBox->IsChecked());
    EXPECT_TRUE(ui->GiAlarmStateOffRadioButton->IsChecked());
    EXPECT_FLOAT_EQ(ui->GiAlarmTimeSpinBox->Value(), 2.5f);
    EXPECT_EQ(ui->AlarmMessageTextBox->Text(), "Door open");
    EXPECT_TRUE(ui->TriggerSettingsTabControl->Visible());
    EXPECT_TRUE(ui->TriggerAlarmLayout->Visible());
    EXPECT_FLOAT_EQ(ui->TriggerSettingsLayout->Height(), 54);
    EXPECT_EQ(ui->SelectedRegister(ui->TriggerEntityComboBox), V(inputs, "Input 1").Descriptor->Register);
    EXPECT_FALSE(ui->SaveButton->Enabled());
    EXPECT_FALSE(ui->Unsaved());

    ModuleSets.ClearLinks();
    for (auto& m : a->Modules)
        m->Links.clear();
    Open();
    EXPECT_TRUE(PickModule(ui->TriggerModuleComboBox, breaker1011));
    EXPECT_EQ(ui->TriggerEntityComboBox->Items().Count(), 12) << "measure event and eleven protection events";
    EXPECT_TRUE(PickCode(ui->TriggerEntityComboBox, 22));
    EXPECT_FALSE(ui->TriggerSettingsTabControl->Visible()) << "a protection event has no settings";
    EXPECT_TRUE(PickCode(ui->TriggerEntityComboBox, 1));
    EXPECT_TRUE(ui->TriggerSettingsTabControl->Visible());
    EXPECT_EQ(ui->TriggerSettingsTabControl->ItemIndex(), 1);
    EXPECT_FLOAT_EQ(ui->TriggerSettingsLayout->Height(), 186);

    // Inputs as an action list all three with the mapping registers.
    EXPECT_TRUE(PickModule(ui->ActionModuleComboBox, inputs));
    ASSERT_EQ(ui->ActionEntityComboBox->Items().Count(), 3);
    EXPECT_EQ(ui->SelectedRegister(ui->ActionEntityComboBox), V(inputs, "Map position 1").Descriptor->Register);

    EXPECT_TRUE(PickModule(ui->ActionModuleComboBox, output));
    EXPECT_EQ(ui->ActionSettingsTabControl->ItemIndex(), 4);
    EXPECT_TRUE(ui->Gc.NormalClosed->IsChecked());
    EXPECT_TRUE(ui->GcInterlockedCheckBox->IsChecked());
    EXPECT_EQ(ui->Gc.Activation->ItemIndex(), 1);
    EXPECT_FALSE(ui->Gc.Time->Enabled()) << "maintained";
    EXPECT_TRUE(Pick(ui->Gc.Activation, 0));
    EXPECT_TRUE(ui->Gc.Time->Enabled());

    EXPECT_TRUE(PickModule(ui->ActionModuleComboBox, command));
    EXPECT_TRUE(PickCode(ui->ActionEntityComboBox, 1));
    EXPECT_EQ(ui->ActionSettingsTabControl->ItemIndex(), 2);
    EXPECT_TRUE(PickCode(ui->ActionEntityComboBox, 4));
    EXPECT_EQ(ui->ActionSettingsTabControl->ItemIndex(), 3);
    EXPECT_EQ(ui->BreakerCommand2TabControl->ItemIndex(), 0);

    // A contactor's contacts as a trigger: at most four and only those it has.
    EXPECT_TRUE(PickModule(ui->TriggerModuleComboBox, contacts));
    std::vector<std::string> has;
    for (int k = 1; k <= 9; ++k)
        if (contacts->FindVariable("Contact " + std::to_string(k)))
            has.push_back("Contact " + std::to_string(k));
    ASSERT_FALSE(has.empty());
    ASSERT_LE(has.size(), 4u);
    EXPECT_EQ(ui->TriggerEntityComboBox->Items().Count(), int(has.size()));
}

// A new measure event, its settings never read (as online before the loop got to them): Save writes
// what the page shows, the proposals included, and the threshold as the module holds it.
TEST_F(LinkEditor, AMeasureEventWritesWhatItShows)
{
    TModuleSet* a = AddSetOf(ModuleSets, 1, "Board");
    TModule* meter = Add(a, 44, 1);
    TModule* output = Add(a, 30, 2);
    for (TModule* m : {meter, output})
        for (auto& v : m->Variables)
            v->Valid = true;
    V(meter, "Measure Ev1").SetUInt(V(meter, "V1").Descriptor->Register);
    V(meter, "Options Ev1").SetUInt(0);
    V(meter, "Options").SetUInt(0x3300);
    for (const char* n : {"Threshold Ev1", "Hysteresis Ev1", "Delay Ev1"}) {
        V(meter, n).SetFloat(77);
        V(meter, n).Valid = false;
    }
    ASSERT_DOUBLE_EQ(V(meter, "V1").Descriptor->Scale, 1.0);
    V(meter, "V1").Dependency->SetInt(10);
    Open();
    OfflineEditing = false;
    Choose(meter, 1, output, 1);
    ASSERT_GE(ui->MsMeasure4PComboBox->ItemIndex(), 0);
    ASSERT_TRUE(ui->SaveButton->Enabled());
    const std::string sep = UserDecimalSeparator();
    const std::string shownThreshold = ui->MsThresholdTextBox->Text();
    const float hysteresis = ui->MsHysteresisSpinBox->Value(), delay = ui->MsDelaySpinBox->Value();
    ASSERT_TRUE(Save());
    ASSERT_EQ(ModuleSets.Links.size(), 1u) << "saved, no question: output 1 maps nothing";
    EXPECT_EQ(ui->MsThresholdTextBox->Text(), shownThreshold);
    EXPECT_EQ(FormatFixed(V(meter, "Threshold Ev1").AsFloat() / 10, 1, sep), shownThreshold);
    EXPECT_FLOAT_EQ(float(V(meter, "Hysteresis Ev1").AsFloat()), hysteresis);
    EXPECT_FLOAT_EQ(float(V(meter, "Delay Ev1").AsFloat()), delay);
    EXPECT_EQ(V(meter, "Options Ev1").AsUInt() & 2, 2u);
    // Typed between two of the module's steps: stored on the nearer one and shown so, before Save
    // and after it.
    // Typed with the other separator it means the same; beyond the measure's range it is limited
    // in sight.
    EXPECT_TRUE(Type(ui->MsThresholdTextBox, "99999999"));
    EXPECT_TRUE(ui->MsThresholdTextBox->Noticed()) << ui->MsThresholdTextBox->Text();
    // Leaving the box commits again: the limited value stays shown as limited.
    EXPECT_TRUE(Click(ui->MsHysteresisSpinBox));
    EXPECT_TRUE(ui->MsThresholdTextBox->Noticed());
    // ... and said in words on the page's hint line, where the user looks.
    EXPECT_EQ(ui->HintLabel->Text(), ui->MsThresholdTextBox->Hint());
    EXPECT_NE(ui->HintLabel->Text().find("must be between"), std::string::npos) << ui->HintLabel->Text();
    gui::SavePng(gui::Composed(*MainForm->Window()), gui::ArtefactDir() / "link-editor-threshold-limited.png");
    EXPECT_TRUE(Type(ui->MsThresholdTextBox, "12" + std::string(sep == "," ? "." : ",") + "55"));
    EXPECT_EQ(ui->MsThresholdTextBox->Text(), "12" + sep + "6");
    EXPECT_FALSE(ui->MsThresholdTextBox->Noticed());
    EXPECT_TRUE(Type(ui->MsThresholdTextBox, "12" + sep + "55"));
    EXPECT_EQ(ui->MsThresholdTextBox->Text(), "12" + sep + "6");
    EXPECT_TRUE(Type(ui->MsDelaySpinBox, Number(2.5f)));
    ASSERT_TRUE(Save());
    EXPECT_NEAR(V(meter, "Threshold Ev1").AsFloat(), 126.0, 1e-9) << "12.6 V at scale 1 and factor 10";
    EXPECT_EQ(ui->MsThresholdTextBox->Text(), "12" + sep + "6");
    const double heldDelay = V(meter, "Delay Ev1").AsFloat();
    EXPECT_EQ(heldDelay, std::round(heldDelay)) << "the module keeps whole seconds";
    EXPECT_FLOAT_EQ(ui->MsDelaySpinBox->Value(), float(heldDelay));
}

// A typed threshold as the module keeps it and the screen then shows it, worked out apart from the
// page in whole numbers: the text in thousandths, over the module's step (its scale, a power of
// ten, divided by the factor), rounded half up; shown again with the measure's decimals.
struct TKeptThreshold {
    long long stored = 0;
    std::string shown;
};
testing::AssertionResult KeptThreshold(const std::string& typed, double scale, long long factor, int decimals, char sep,
                                       TKeptThreshold& kept)
{
    const auto power = [](int n) {
        long long p = 1;
        while (n-- > 0)
            p *= 10;
        return p;
    };
    long long thousandths = 0;
    int fraction = -1;
    for (char c : typed) {
        if (c == '.') {
            fraction = 0;
            continue;
        }
        if (c < '0' || c > '9' || fraction >= 3)
            return testing::AssertionFailure() << "cannot read " << typed;
        thousandths = thousandths * 10 + (c - '0');
        if (fraction >= 0)
            ++fraction;
    }
    thousandths *= power(3 - std::max(fraction, 0));
    const int k = int(std::lround(std::log10(scale)));
    if (std::fabs(scale - std::pow(10.0, k)) > 1e-12 * std::pow(10.0, k) || factor <= 0)
        return testing::AssertionFailure() << "scale " << scale << ", factor " << factor;
    // stored = thousandths / 1000 / 10^k x factor
    long long num = thousandths * factor, den = 1000;
    if (k >= 0)
        den *= power(k);
    else
        num *= power(-k);
    kept.stored = (num + den / 2) / den;
    // shown x 10^decimals = stored x 10^k / factor x 10^decimals
    num = kept.stored;
    den = factor;
    if (k + decimals >= 0)
        num *= power(k + decimals);
    else
        den *= power(-(k + decimals));
    const long long shown = (num + den / 2) / den;
    kept.shown = std::to_string(shown / power(decimals));
    if (decimals > 0) {
        std::string part = std::to_string(shown % power(decimals));
        kept.shown += sep + std::string(size_t(decimals) - part.size(), '0') + part;
    }
    return testing::AssertionSuccess();
}

// Every entry of every measure list on every measure model type: saved with a typed threshold, it
// reopens as the same entry with the same threshold, and the module holds what the screen shows.
TEST_F(LinkEditor, EveryMeasureEntrySavesAndReopensAsItself)
{
    struct Model {
        int32_t type;
        uint32_t options;
        int entries;
    };
    const Model types[] = {{35, 0, 8},  {36, 0, 27}, {44, 0x1100, 8}, {44, 0x3300, 27}, {49, 0, 8},   {50, 0, 27},
                           {51, 0, 27}, {52, 0, 27}, {53, 0, 27},     {54, 0, 27},      {1011, 0, 27}};
    // Between two steps of most measures (off their middle), so that the module's rounding shows.
    const std::map<std::string, std::string> typed = {{"V", "231.46"}, {"A", "12.56"},   {"kW", "5.56"},
                                                      {"kVA", "7.26"}, {"Hz", "50.256"}, {"", "0.856"}};
    const std::string sep = UserDecimalSeparator();
    TModule* action = Add(AddSetOf(ModuleSets, 1, "Inputs"), 22, 100);  // no outputs module: no load shedding in play
    int saved = 0;
    uint32_t id = 1;
    for (const Model& t : types) {
        TModule* meter = Add(AddSetOf(ModuleSets, uint8_t(1 + id), "Meter " + std::to_string(id)), t.type, id);
        ++id;
        if (t.type == 44)
            V(meter, "Options").SetUInt(t.options);
        ModuleSets.ClearLinks();
        Open();
        Choose(meter, 1, action, 1);
        TvgStringComboBox* combo = ui->MeasureCombo();
        ASSERT_EQ(combo->Items().Count(), t.entries) << t.type;
        for (int i = 0; i < t.entries; ++i) {
            ASSERT_TRUE(Pick(combo, i));
            const auto* spec = static_cast<const TMeasureSpec*>(combo->Items().GetObject(i));
            SCOPED_TRACE(std::to_string(t.type) + " " + combo->Items().Get(i));
            const std::string variable = MeasureVariable(spec->name);
            ASSERT_NE(meter->FindVariable(variable), nullptr);
            // The proposal the module can hold, inside the measure's range; the neutral as a phase.
            double proposal = 0;
            ASSERT_TRUE(ParseLocaleNumber(ui->MsThresholdTextBox->Text(), sep, proposal))
                << ui->MsThresholdTextBox->Text();
            EXPECT_LE(std::fabs(StoredThreshold(meter, *spec, proposal)), double(0x7FFFFFFF));
            // Every measure has a range of its own (the breaker's from its registers).
            double lo = 0, hi = 0;
            EXPECT_TRUE(meter->MeasureRange(variable == "IN" ? "I1" : variable, lo, hi));
            EXPECT_GE(proposal, lo);
            EXPECT_LE(proposal, hi);
            if (spec->name == "IN") {
                EXPECT_EQ(std::make_pair(spec->min, spec->max), std::make_pair(lo, hi));
            }
            // What the module keeps and the screen shows, worked out apart from the page.
            const TVariable& measure = V(meter, variable);
            const TVariable* dependency = measure.Dependency;
            const long long factor = dependency && dependency->AsInt() != 0 ? dependency->AsInt() : 1;
            TKeptThreshold kept;
            ASSERT_TRUE(KeptThreshold(typed.at(spec->unit), measure.Descriptor->Scale, factor,
                                      measure.Descriptor->Decimals, sep[0], kept));
            const double typedValue = std::stod(typed.at(spec->unit));
            ASSERT_TRUE(typedValue >= lo && typedValue <= hi)
                << "typed " << typedValue << " outside " << lo << " to " << hi;
            std::string text = typed.at(spec->unit);
            std::replace(text.begin(), text.end(), '.', sep[0]);
            EXPECT_TRUE(Type(ui->MsThresholdTextBox, text));
            const std::string shown = ui->MsThresholdTextBox->Text();
            EXPECT_EQ(shown, kept.shown) << "typed " << text;
            ASSERT_TRUE(Save());
            ASSERT_EQ(ModuleSets.Links.size(), 1u);
            TModulesLink* link = ModuleSets.Links[0].get();
            EXPECT_EQ(V(meter, "Measure Ev1").AsUInt(), measure.Descriptor->Register);
            EXPECT_EQ(V(meter, "Threshold Ev1").AsFloat(), double(kept.stored)) << "whole units of the module";
            EXPECT_EQ(ui->MsThresholdTextBox->Text(), shown);
            // Reopened: the event loaded from the module afresh.
            Open(link);
            EXPECT_EQ(ui->MeasureCombo(), combo);
            EXPECT_EQ(combo->ItemIndex(), i);
            EXPECT_EQ(ui->MsThresholdTextBox->Text(), shown);
            ++saved;
        }
    }
    EXPECT_EQ(saved, 240) << "types x entries";
}

// The load-shedding question only where shedding would change: not with nothing mapped, not on a
// link's own mapping of output 1; with output 1 mapping the meter's page for shedding it is asked
// (and, answered No, nothing is written).
TEST_F(LinkEditor, LoadSheddingQuestionOnlyWhereSheddingIsSetUp)
{
    TModuleSet* a = AddSetOf(ModuleSets, 1, "Board");
    TModule* meter = Add(a, 36, 1);
    TModule* output = Add(a, 30, 2);
    V(meter, "Measure Ev1").SetUInt(0x8000);
    V(output, "Map position 1").SetUInt(0x8000);
    Open();
    Choose(meter, 1, output, 1);
    EXPECT_TRUE(Pick(ui->MeasureCombo(), 0));
    ASSERT_TRUE(Save());
    ASSERT_EQ(ModuleSets.Links.size(), 1u) << "nothing set up: no question";
    TModulesLink* link = ModuleSets.Links[0].get();
    ASSERT_EQ(V(output, "Map position 1").AsUInt() & 0xFF00, V(meter, "Measure Ev1").AsUInt() & 0xFF00);
    // Saved again, its own mapping is no shedding.
    Open(link);
    EXPECT_TRUE(Type(ui->MsDelaySpinBox, Number(7)));
    ASSERT_TRUE(Save());
    EXPECT_FLOAT_EQ(float(V(meter, "Delay Ev1").AsFloat()), 7.0f);
    // Shedding set up on output 1 (the meter's page, 0x5000 against 0x502A): a new link asks.
    ModuleSets.ClearLinks();
    V(output, "Map position 1").SetUInt(0x5000);
    V(meter, "Measure Ev1").SetUInt(0x502A);
    Open();
    Choose(meter, 1, output, 2);
    EXPECT_TRUE(Type(ui->MsDelaySpinBox, Number(9)));
    std::string question;
    OnDialog([&](TvgMessagePopup* popup) {
        question = MessageOf(popup);
        EXPECT_TRUE(gui::ClickObject(*PopupScene(popup), "NoButton"));
    });
    ASSERT_TRUE(Save());
    EXPECT_EQ(question.rfind("Selected modules are involved in a Load Shedding configuration;", 0), 0u) << question;
    EXPECT_TRUE(ModuleSets.Links.empty());
    EXPECT_FLOAT_EQ(float(V(meter, "Delay Ev1").AsFloat()), 7.0f);
}

TEST_F(LinkEditor, MeasureListsAndThresholdScalingUnderTwoLocales)
{
    // A locale the machine lacks is skipped after the others ran, and the test says so.
    std::string missing;
    for (const char* localeName : {"C", "de_DE.UTF-8"}) {
        testlocale::UserLocale locale(localeName);
        if (!locale.Why().empty()) {
            missing += locale.Why();
            continue;
        }
        const std::string sep = std::string(localeName) == "C" ? "." : ",";
        SCOPED_TRACE(localeName);
        ModuleSets.ClearLinks();
        ModuleSets.Sets.clear();
        TModuleSet* a = AddSetOf(ModuleSets, 1, "Board");
        TModule* meter = Add(a, 44, 1);
        TModule* meter2p = Add(a, 35, 2);
        TModule* output = Add(a, 30, 3);
        TVariable& v1 = V(meter, "V1");
        // The over and the under entry share the register; bit 2 of the options picks one.
        V(meter, "Measure Ev1").SetUInt(v1.Descriptor->Register);
        V(meter, "Options Ev1").SetUInt(4);
        V(meter, "Options").SetUInt(0x3300);
        V(meter, "Threshold Ev1").SetFloat(230);
        // Shown = stored x scale / factor. V1 has scale 1, one decimal and a factor of its own.
        ASSERT_DOUBLE_EQ(v1.Descriptor->Scale, 1.0);
        ASSERT_EQ(v1.Descriptor->Decimals, 1);
        ASSERT_NE(v1.Dependency, nullptr);
        v1.Dependency->SetInt(1);
        Open();
        EXPECT_TRUE(PickModule(ui->TriggerModuleComboBox, meter));
        ASSERT_TRUE(ui->MsMeasure4PComboBox->Visible());
        EXPECT_EQ(ui->MsMeasure4PComboBox->ItemIndex(), 3) << "V1 under";
        EXPECT_EQ(ui->MsThresholdLabel->Text(), "Threshold [V] :");
        const int decimals = v1.Descriptor->Decimals;
        EXPECT_EQ(ui->MsThresholdTextBox->Text(), "230" + sep + "0");
        // With a factor of 10 the shown threshold is a tenth.
        v1.Dependency->SetInt(10);
        EXPECT_TRUE(ChooseTriggerAgain(meter2p));
        EXPECT_EQ(ui->MsThresholdTextBox->Text(), "23" + sep + "0");
        v1.Dependency->SetInt(1);
        // A text that is not a number becomes the min, one above the range the max.
        double lo = -1e10, hi = 1e10;
        meter->MeasureRange("V1", lo, hi);
        EXPECT_TRUE(Type(ui->MsThresholdTextBox, "abc"));
        EXPECT_EQ(ui->MsThresholdTextBox->Text(), FormatFixed(lo, decimals, sep));
        EXPECT_TRUE(Type(ui->MsThresholdTextBox, "99999999999"));
        EXPECT_EQ(ui->MsThresholdTextBox->Text(), FormatFixed(hi, decimals, sep));
        // Power factor: no unit, no brackets.
        EXPECT_TRUE(Pick(ui->MsMeasure4PComboBox, 26));
        EXPECT_EQ(ui->MsThresholdLabel->Text(), "Threshold :");
        // The frequency: scale 0.01, two decimals, no factor: a stored 230 shows as 2.30.
        TVariable& f = V(meter, "f");
        ASSERT_DOUBLE_EQ(f.Descriptor->Scale, 0.01);
        ASSERT_EQ(f.Descriptor->Decimals, 2);
        ASSERT_EQ(f.Dependency, nullptr);
        V(meter, "Measure Ev1").SetUInt(f.Descriptor->Register);
        V(meter, "Options Ev1").SetUInt(0);
        EXPECT_TRUE(ChooseTriggerAgain(meter2p));
        EXPECT_EQ(ui->MsMeasure4PComboBox->ItemIndex(), 24) << "f over";
        EXPECT_EQ(ui->MsThresholdTextBox->Text(), "2" + sep + "30");
        // Two-pole modules and a type-44 on a single-phase network show the short list.
        EXPECT_TRUE(PickModule(ui->TriggerModuleComboBox, meter2p));
        EXPECT_TRUE(ui->MsMeasure2PComboBox->Visible());
        V(meter, "Options").SetUInt(0x1100);
        EXPECT_TRUE(PickModule(ui->TriggerModuleComboBox, meter));
        EXPECT_TRUE(ui->MsMeasure2PComboBox->Visible());
        EXPECT_FALSE(ui->MsMeasure4PComboBox->Visible());

        // Save stores the threshold in the module's units: 50.25 Hz at scale 0.01 gives 5025 (the
        // frequency's range keeps 12.5 out: it would become 45).
        EXPECT_TRUE(Pick(ui->MsMeasure2PComboBox, 5));  // f over
        EXPECT_TRUE(Type(ui->MsThresholdTextBox, "50" + sep + "25"));
        EXPECT_TRUE(PickModule(ui->ActionModuleComboBox, output));
        ASSERT_TRUE(ui->SaveButton->Enabled());
        ASSERT_TRUE(Save());
        EXPECT_EQ(V(meter, "Measure Ev1").AsUInt(), f.Descriptor->Register);
        EXPECT_NEAR(V(meter, "Threshold Ev1").AsFloat(), 5025.0, 1e-6);
        EXPECT_EQ(V(meter, "Options Ev1").AsUInt() & 7, 2u);
        Leave();
    }
    if (!missing.empty())
        GTEST_SKIP() << missing;
}

// The write table of Save, offline: what each module holds afterwards.
TEST_F(LinkEditor, SaveWritesEachSideByTypeAndAddsTheLinkOnce)
{
    TModuleSet* a = AddSetOf(ModuleSets, 1, "Board");
    TModule* inputs = Add(a, 22, 1);
    TModule* output = Add(a, 30, 2);
    TModule* command = Add(a, 31, 3);
    TModule* breaker = Add(a, 23, 4);
    Open();
    Choose(inputs, 2, output, 2);
    EXPECT_TRUE(Click(ui->GiTriggerActiveStateOnRadioButton));
    EXPECT_TRUE(Check(ui->AlarmCheckBox, true));
    EXPECT_TRUE(Click(ui->GiAlarmStateOffRadioButton));
    EXPECT_TRUE(Type(ui->AlarmMessageTextBox, "Pump fault"));
    for (int k = 1; k <= 3; ++k)
        V(inputs, "Options " + std::to_string(k)).SetUInt(0x20);
    ASSERT_TRUE(ui->SaveButton->Enabled());
    const uint16_t r = V(inputs, "Input 2").Descriptor->Register;
    ASSERT_TRUE(Save());
    EXPECT_EQ(V(inputs, "Options 2").AsUInt() & 0x37, 0x36u);
    EXPECT_EQ(V(inputs, "Options 1").AsUInt() & 0x20, 0u);
    EXPECT_EQ(V(inputs, "Options 3").AsUInt() & 0x20, 0u);
    EXPECT_EQ(V(inputs, "Map position 2").AsUInt(), 0x8000u);
    EXPECT_FALSE(V(inputs, "Map position 2").Valid);
    EXPECT_EQ(inputs->GetLabel("Event 2 Tag"), "Pump fault");
    EXPECT_EQ(V(output, "Map position 1").AsUInt(), 0x8000u);
    EXPECT_FALSE(V(output, "Map position 1").Valid);
    EXPECT_EQ(V(output, "Map position 2").AsUInt(), r);
    EXPECT_TRUE(V(output, "Map position 2").Valid);
    ASSERT_EQ(ModuleSets.Links.size(), 1u);
    TModulesLink* link = ModuleSets.Links[0].get();
    EXPECT_EQ(link->TriggerEntity, 2);
    EXPECT_EQ(link->ActionEntity, 2);
    EXPECT_EQ(link->TriggerAddress, r);
    EXPECT_EQ(link->Alarm, 1);
    EXPECT_FALSE(ui->SaveButton->Enabled());
    EXPECT_TRUE(ui->DeleteButton->Enabled());
    EXPECT_EQ(pageframe::Hint(*page), "Link saved");
    // Saved again: still once in every list.
    EXPECT_TRUE(Type(ui->Gc.Delay, Number(2)));
    ASSERT_TRUE(Save());
    EXPECT_EQ(ModuleSets.Links.size(), 1u);
    EXPECT_EQ(inputs->Links.size(), 1u);
    EXPECT_EQ(output->Links.size(), 1u);
    // Saved by the keyboard: the ring goes on to the editor's first control still enabled (the module
    // boxes are fixed once saved), not nowhere, where the next Tab would start at "back". Not to a
    // light box: a second Space, as a held key sends, would light the module's LED.
    EXPECT_TRUE(Type(ui->Gc.Delay, Number(3)));
    TWindow& w = *MainForm->Window();
    for (int tabs = 0; tabs < 60 && Scene().GetFocused() != ui->SaveButton; ++tabs)
        gui::PressKey(w, vk::Tab);
    ASSERT_EQ(Scene().GetFocused(), ui->SaveButton);
    inputs->Requests.Clear();
    gui::PressKey(w, vk::Space);
    gui::Settle();
    EXPECT_FALSE(ui->SaveButton->Enabled()) << "Space did not save";
    EXPECT_EQ(Scene().GetFocused(), ui->TriggerEntityComboBox)
        << "the ring went to " << (Scene().GetFocused() ? Scene().GetFocused()->Name() : "nowhere");
    gui::WaitFor(gui::AnimationsAtRest);
    gui::SavePng(gui::Composed(*MainForm->Window()), gui::ArtefactDir() / "link-editor-saved-by-keys.png");
    gui::PressKey(w, vk::Space);
    gui::Settle();
    EXPECT_FALSE(ui->TriggerModuleLightCheckBox->IsChecked());
    EXPECT_TRUE(inputs->Requests.Empty()) << "the second Space asked for the LED";
    gui::PressKey(w, vk::Escape);
    gui::Settle();

    // A breaker-state trigger after an inputs trigger with the alarm checked: the box keeps its
    // state while its panel is hidden, and the link is saved with the alarm.
    ModuleSets.ClearLinks();
    for (auto& m : a->Modules)
        m->Links.clear();
    Open();
    Choose(inputs, 1, command, 1);
    EXPECT_TRUE(Check(ui->AlarmCheckBox, true));
    EXPECT_TRUE(PickModule(ui->TriggerModuleComboBox, breaker));
    EXPECT_TRUE(PickCode(ui->TriggerEntityComboBox, 2));
    EXPECT_FALSE(ui->TriggerAlarmLayout->Visible());
    EXPECT_TRUE(ui->AlarmCheckBox->IsChecked());
    ASSERT_TRUE(ui->SaveButton->Enabled());
    ASSERT_TRUE(Save());
    ASSERT_EQ(ModuleSets.Links.size(), 1u);
    EXPECT_EQ(ModuleSets.Links[0]->Trigger, breaker);
    EXPECT_EQ(ModuleSets.Links[0]->Alarm, 1);

    // An alarm link moved from input 1 to input 3 takes input 1's alarm bit with it.
    ModuleSets.ClearLinks();
    for (auto& m : a->Modules)
        m->Links.clear();
    V(inputs, "Options 1").SetUInt(0x32);
    V(inputs, "Options 3").SetUInt(0);
    TModulesLink* moved = AddLink(inputs, output, 1, 1, 1);
    Open(moved);
    EXPECT_TRUE(PickCode(ui->TriggerEntityComboBox, 3));
    EXPECT_TRUE(Check(ui->AlarmCheckBox, true));
    ASSERT_TRUE(ui->SaveButton->Enabled());
    ASSERT_TRUE(Save());
    EXPECT_EQ(V(inputs, "Options 1").AsUInt(), 0x10u) << "bits 1 and 5 cleared, the rest kept";
    EXPECT_EQ(V(inputs, "Options 3").AsUInt() & 0x32, 0x32u);
    EXPECT_EQ(moved->TriggerEntity, 3);

    // A measure trigger whose set holds an output mapped to the measure's register page (0x5000
    // against 0x502A) asks the load-shedding question even for another action; No writes nothing.
    TModule* meter = Add(a, 36, 5);
    V(meter, "Measure Ev1").SetUInt(0x502A);
    V(meter, "Options Ev1").SetUInt(0);
    V(output, "Map position 1").SetUInt(0x5000);
    V(command, "Map position Open").SetUInt(0x8000);
    ModuleSets.ClearLinks();
    for (auto& m : a->Modules)
        m->Links.clear();
    Open();
    Choose(meter, 1, command, 1);
    ASSERT_TRUE(ui->SaveButton->Enabled());
    const uint32_t meterRegister = ui->SelectedRegister(ui->TriggerEntityComboBox);
    std::string question;
    for (const char* answer : {"NoButton", "YesButton"}) {
        SCOPED_TRACE(answer);
        OnDialog([&](TvgMessagePopup* popup) {
            question = MessageOf(popup);
            EXPECT_TRUE(gui::ClickObject(*PopupScene(popup), answer));
        });
        ASSERT_TRUE(Save());
        EXPECT_EQ(question.rfind("Selected modules are involved in a Load Shedding configuration;", 0), 0u) << question;
        const bool yes = std::string(answer) == "YesButton";
        EXPECT_EQ(ModuleSets.Links.size(), yes ? 1u : 0u);
        EXPECT_EQ(V(command, "Map position Open").AsUInt(), yes ? meterRegister : 0x8000u);
        EXPECT_EQ(V(meter, "Options Ev1").AsUInt() & 2, yes ? 2u : 0u);
        question.clear();
    }
}

// As online, where only what was read counts: what input 1 loaded is forgotten when input 3, never
// read, is chosen, so Save leaves input 3's active and alarm states and alarm time as the module has them.
TEST_F(LinkEditor, ChoosingAnotherEntityForgetsWhatThePreviousOneLoaded)
{
    TModuleSet* a = AddSetOf(ModuleSets, 1, "Board");
    TModule* inputs = Add(a, 22, 1);
    TModule* output = Add(a, 30, 2);
    for (TModule* m : {inputs, output})
        for (auto& v : m->Variables)
            v->Valid = true;
    V(inputs, "Options 1").SetUInt(0x07);  // OFF, alarm, alarm state OFF
    V(inputs, "Alarm time 1").SetFloat(2.5);
    V(inputs, "Options 3").SetUInt(0x02);  // ON, alarm, alarm state ON
    V(inputs, "Alarm time 3").SetFloat(7);
    V(inputs, "Options 3").Valid = false;
    V(inputs, "Alarm time 3").Valid = false;
    Open();
    OfflineEditing = false;
    Choose(inputs, 1, output, 1);
    ASSERT_TRUE(ui->GiTriggerActiveStateOffRadioButton->IsChecked());
    ASSERT_TRUE(ui->GiAlarmStateOffRadioButton->IsChecked());
    EXPECT_TRUE(PickCode(ui->TriggerEntityComboBox, 3));
    ASSERT_TRUE(ui->AlarmCheckBox->IsChecked());
    ASSERT_TRUE(ui->SaveButton->Enabled());
    ASSERT_TRUE(Save());
    EXPECT_EQ(V(inputs, "Options 3").AsUInt() & 0x37, 0x32u) << "link, alarm and used bits only";
    EXPECT_FLOAT_EQ(float(V(inputs, "Alarm time 3").AsFloat()), 7.0f);
    // What the user sets after the choice is written.
    EXPECT_TRUE(Click(ui->GiTriggerActiveStateOnRadioButton));
    EXPECT_TRUE(Click(ui->GiTriggerActiveStateOffRadioButton));
    EXPECT_TRUE(Type(ui->GiAlarmTimeSpinBox, Number(4)));
    ASSERT_TRUE(Save());
    EXPECT_EQ(V(inputs, "Options 3").AsUInt() & 0x01, 0x01u);
    EXPECT_FLOAT_EQ(float(V(inputs, "Alarm time 3").AsFloat()), 4.0f);
}

TEST_F(LinkEditor, OfflineDeleteResetsBothModulesAndHidingDropsAnUnsavedLink)
{
    TModuleSet* a = AddSetOf(ModuleSets, 1, "Board");
    TModule* inputs = Add(a, 22, 1);
    TModule* output = Add(a, 30, 2);
    for (int k = 1; k <= 3; ++k)
        V(inputs, "Options " + std::to_string(k)).SetUInt(0x22);
    V(output, "Map position 1").SetUInt(0x1001);
    TModulesLink* link = AddLink(inputs, output, 2, 1, 1);
    link->TriggerAddress = 0x1001;
    ModuleSets.Modified = false;
    EXPECT_EQ(page->DeleteLink(link, false), 0u);
    EXPECT_TRUE(ModuleSets.Links.empty());
    EXPECT_TRUE(inputs->Links.empty());
    EXPECT_TRUE(ModuleSets.Modified);
    EXPECT_EQ(V(inputs, "Options 2").AsUInt(), 0u) << "alarm bit and link bit";
    EXPECT_EQ(V(inputs, "Options 1").AsUInt(), 0x02u) << "link bit only";
    EXPECT_EQ(V(output, "Map position 1").AsUInt(), 0x8000u);
    EXPECT_FALSE(V(output, "Map position 1").Valid);

    // A link whose entities could not be decoded still loses its mappings and its link bits (which
    // input's alarm was its own is not known: those stay).
    for (int k = 1; k <= 3; ++k)
        V(inputs, "Options " + std::to_string(k)).SetUInt(0x22);
    V(output, "Map position 2").SetUInt(0x1001);
    EXPECT_EQ(page->DeleteLink(AddLink(inputs, output, 0, 0), false), 0u);
    EXPECT_EQ(V(output, "Map position 2").AsUInt(), 0x8000u);
    EXPECT_EQ(V(inputs, "Options 1").AsUInt(), 0x02u);
    EXPECT_EQ(V(inputs, "Options 3").AsUInt(), 0x02u);

    // The editor's Delete goes back to the links page.
    TModulesLink* again = AddLink(inputs, output, 2, 1);
    Open(again);
    // Yes; then the links page reads the field, which is not there: OK.
    bool readFailed = false;
    OnDialog([&](TvgMessagePopup* popup) {
        EXPECT_TRUE(gui::ClickObject(*PopupScene(popup), "YesButton"));
        OnDialog([&](TvgMessagePopup* popup) {
            readFailed = true;
            EXPECT_TRUE(gui::ClickObject(*PopupScene(popup), "OkButton"));
        });
    });
    EXPECT_TRUE(Click(ui->DeleteButton));
    EXPECT_TRUE(gui::WaitFor([&] { return readFailed && !MainForm->MessagePopup(); }));
    EXPECT_TRUE(ModuleSets.Links.empty());
    EXPECT_EQ(MainForm->CurrentPage, ScreenForm(TScreenSlot::Links));

    // A new link never saved goes when the page is hidden.
    Open();
    EXPECT_TRUE(ui->HoldsNewLink());
    MainForm->ShowMenu();
    gui::Settle();
    EXPECT_FALSE(ui->HoldsNewLink());
    EXPECT_TRUE(ModuleSets.Links.empty());
}

// Another link of the meter watches a voltage: choosing any voltage shows the conflict icon, whose
// click opens the callout above it; a current does not. Pictures of that and of a code-4 breaker
// command.
TEST_F(LinkEditor, MeasureConflictCalloutAndBreakerCommandPictures)
{
    TModuleSet* a = AddSetOf(ModuleSets, 1, "Board");
    TModule* meter = Add(a, 44, 1);
    TModule* output = Add(a, 30, 2);
    TModule* command = Add(a, 31, 3);
    TModule* breaker = Add(a, 23, 4);
    V(meter, "Measure Ev1").SetUInt(V(meter, "U12").Descriptor->Register);
    V(meter, "Options").SetUInt(0x3300);
    AddLink(meter, nullptr, 1, 0, 1);  // an alarm on event 1
    Open();
    EXPECT_TRUE(PickModule(ui->TriggerModuleComboBox, meter));
    EXPECT_TRUE(PickCode(ui->TriggerEntityComboBox, 1));
    ASSERT_TRUE(ui->MsMeasure4PComboBox->Visible());
    EXPECT_TRUE(Pick(ui->MsMeasure4PComboBox, 0));  // V1: same group as U12
    EXPECT_TRUE(ui->MsThresholdConflictPanel->Visible());
    EXPECT_TRUE(Pick(ui->MsMeasure4PComboBox, 12));  // I1
    EXPECT_FALSE(ui->MsThresholdConflictPanel->Visible());
    EXPECT_TRUE(Pick(ui->MsMeasure4PComboBox, 1));
    EXPECT_TRUE(PickModule(ui->ActionModuleComboBox, output));
    ASSERT_TRUE(ui->MsThresholdConflictPanel->Visible());
    EXPECT_TRUE(Click(ui->MsThresholdConflictPanel));
    EXPECT_TRUE(ui->CalloutPanel->Visible());
    gui::Settle();
    gui::WaitFor(gui::AnimationsAtRest);
    gui::SavePng(gui::Composed(*MainForm->Window()), gui::ArtefactDir() / "link-editor-measure-conflict.png");
    EXPECT_TRUE(Click(ui->MsThresholdConflictPanel));
    EXPECT_FALSE(ui->CalloutPanel->Visible());

    Open();
    EXPECT_TRUE(PickModule(ui->TriggerModuleComboBox, breaker));
    EXPECT_TRUE(PickModule(ui->ActionModuleComboBox, command));
    EXPECT_TRUE(PickCode(ui->ActionEntityComboBox, 4));
    EXPECT_EQ(ui->ActionSettingsTabControl->ItemIndex(), 3);
    EXPECT_FALSE(ui->Bc[1].NormalOpen->Enabled()) << "shown only";
    gui::Settle();
    gui::WaitFor(gui::AnimationsAtRest);
    gui::SavePng(gui::Composed(*MainForm->Window()), gui::ArtefactDir() / "link-editor-breaker-command.png");
}

}  // namespace
